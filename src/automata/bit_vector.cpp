#include "automata/bit_vector.hpp"

namespace velmora {

void BitVector::copy(const BitVector& other) {
    if (&other != this) {
        Array<bool>::operator=(other);
    }
}

std::int32_t BitVector::to_integer() const {
    // Unsigned arithmetic gives the wrap-around modulo 2^32 without overflow.
    std::uint32_t sum = 0;
    std::uint32_t weight = 1;
    for (int i = upper(); i >= lower(); --i) {
        if (item(i)) {
            sum += weight;
        }
        weight *= 2U;
    }
    return static_cast<std::int32_t>(sum);
}

void BitVector::set_from_integer(std::int32_t n) {
    for (int i = upper(); i >= lower(); --i) {
        put((n & 1) == 1, i);
        // Right shift of a negative value is arithmetic (guaranteed since C++20).
        n >>= 1;
    }
}

} // namespace velmora
