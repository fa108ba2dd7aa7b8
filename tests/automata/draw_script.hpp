#pragma once

// Puts the shared generator of the state operators where a test wants its next draws.
// The generator's elements cannot be chosen one by one; what can be chosen is the element read
// by the next draw, after which the generator runs on as usual. To meet conditions on several
// successive draws, find_start searches the generator's own sequence for an element from which
// they all hold.

#include "evolution/my_random.hpp"

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <vector>

namespace velmora::draws {

inline constexpr std::int64_t modulus = MyRandom::modulus;

inline std::int64_t power_mod(std::int64_t base, std::int64_t exponent) {
    std::int64_t result = 1;
    base %= modulus;
    while (exponent > 0) {
        if (exponent & 1) {
            result = result * base % modulus;
        }
        base = base * base % modulus;
        exponent >>= 1;
    }
    return result;
}

inline std::int32_t successor(std::int32_t element) {
    return static_cast<std::int32_t>(std::int64_t{MyRandom::multiplier} * element % modulus);
}

// What real_item gives for an element.
inline float real_of(std::int32_t element) {
    return static_cast<float>(element) / static_cast<float>(MyRandom::modulus);
}

// The element read as exactly 1.0, and one read as exactly 0.5.
inline constexpr std::int32_t one = MyRandom::modulus - 1;
inline constexpr std::int32_t half = std::int32_t{1} << 30;

// The next draw (forth, then one read) of random reads element (1..2^31 - 2).
inline void next_draw_reads(MyRandom& random, std::int32_t element) {
    // After start the cursor is at 1; the next forth reads element 2 = seed * 16807^2.
    const std::int64_t inverse_square = power_mod(MyRandom::multiplier, 2 * (modulus - 2));
    random.start();
    random.set_seed(static_cast<std::int32_t>(element * inverse_square % modulus));
}

// A condition on the element that one draw reads.
using Condition = std::function<bool(std::int32_t element)>;

// The first element of the generator's sequence (walked from element 1) from which the
// following draws meet conditions, in order.
inline std::int32_t find_start(const std::vector<Condition>& conditions) {
    std::int32_t start = 1;
    for (int tries = 0; tries < 100000000; ++tries) {
        start = successor(start);
        std::int32_t e = start;
        bool all = true;
        for (const auto& condition : conditions) {
            if (!condition(e)) {
                all = false;
                break;
            }
            e = successor(e);
        }
        if (all) {
            return start;
        }
    }
    throw std::runtime_error("No start found for the draw conditions");
}

// The next draws of random meet conditions, in order.
inline void next_draws_meet(MyRandom& random, const std::vector<Condition>& conditions) {
    next_draw_reads(random, find_start(conditions));
}

// The draw's real lies in [low, high).
inline Condition within(float low, float high) {
    return [low, high](std::int32_t e) { return real_of(e) >= low && real_of(e) < high; };
}

// random_integer (a, b) on the draw gives v (asked of a generator of its own).
inline Condition integer_is(std::int32_t a, std::int32_t b, std::int32_t v) {
    return [a, b, v](std::int32_t e) {
        MyRandom probe;
        next_draw_reads(probe, e);
        probe.forth();
        return probe.random_integer(a, b) == v;
    };
}

// Any draw.
inline Condition any() {
    return [](std::int32_t) { return true; };
}

} // namespace velmora::draws

namespace velmora::draws {

// The element after which the generator reads element.
inline std::int32_t before(std::int32_t element) {
    const std::int64_t inverse = power_mod(MyRandom::multiplier, modulus - 2);
    return static_cast<std::int32_t>(element * inverse % modulus);
}

// An element whose real is r (within 2^-31; exactly r when r * 2^31 is an integer).
inline std::int32_t element_near(double r) {
    auto e = static_cast<std::int64_t>(r * 2147483648.0);
    if (e < 1) {
        e = 1;
    }
    if (e > one) {
        e = one;
    }
    return static_cast<std::int32_t>(e);
}

} // namespace velmora::draws
