#pragma once

#include "support/array.hpp"

#include <cstdint>

namespace velmora {

// A bounded array of booleans that also reads and writes itself as a 32-bit integer, the element
// at the upper index being the least significant bit. It carries the automaton's input and action
// vectors, the output rows of the state tables and the masks of significant predicates.
// Every vector owns its elements: copies (copy, duplicate, C++ copies) never share storage.
class BitVector : public Array<bool> {
public:
    // An empty vector 1..0.
    BitVector() = default;
    // Elements lower..upper, all false; none when upper < lower.
    BitVector(int lower, int upper) : Array<bool>(lower, upper, false) {}

    // Takes other's bounds and elements into this vector's own storage.
    void copy(const BitVector& other);
    // A new vector with the same bounds and elements.
    BitVector duplicate() const { return *this; }
    // Every element := false; bounds unchanged.
    void clear_all() { fill(false); }

    // Binary value, element upper weighing 1, upper - 1 weighing 2, and so on. Sum and weight wrap
    // around modulo 2^32: the 32nd element from upper weighs -2^31, elements beyond it nothing.
    std::int32_t to_integer() const;
    // Element upper := bit 0 of n, upper - 1 := bit 1, ... (arithmetic shift); bits beyond the
    // vector's count are dropped and the bounds stay.
    void set_from_integer(std::int32_t n);
};

} // namespace velmora
