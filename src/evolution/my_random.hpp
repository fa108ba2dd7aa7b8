#pragma once

#include "support/array.hpp"

#include <cstdint>

namespace velmora {

// The random source of the genetic algorithm: the Park-Miller minimal standard generator
// (element n + 1 = 16807 * element n mod 2^31 - 1, element 0 being the seed), read through a
// cursor. Each draw is forth followed by one read (real_item, random_integer, roulette); the
// reads do not move the cursor. The last element computed is cached, so reading the element
// after it costs one step of the recurrence.
class MyRandom {
public:
    static constexpr std::int32_t multiplier = 16807;
    static constexpr std::int32_t increment = 0;
    static constexpr std::int32_t modulus = 2147483647;
    static constexpr std::int32_t default_seed = 123457;

    // Seeds the generator from the clock's millisecond (see seed_for_millisecond), then start.
    // When the clock gives the seed that apart_from has (the clock at the same millisecond as
    // when that was made), the seed is seed_apart_from that one instead, so that the two do not
    // run the same sequence.
    explicit MyRandom(const MyRandom* apart_from = nullptr);

    // The seed that a clock reading with this millisecond (0..999) gives:
    // (millisecond * default_seed) div 1000, or default_seed when that is 0.
    static std::int32_t seed_for_millisecond(int millisecond);
    // The seed taken in place of one that another instance already has: the element about a
    // quarter of the way round the generator's cycle from it. Half the way round, the sequence
    // is the other's mirrored (each element the modulus minus the other's); a quarter keeps as
    // far from both as can be.
    static std::int32_t seed_apart_from(std::int32_t taken);

    // index := 1.
    void start() noexcept { index_ = 1; }
    // index := index + 1.
    void forth() noexcept;
    // seed := s and the cache holds element 0; the cursor does not move.
    void set_seed(std::int32_t s) noexcept;

    // Element number index scaled to [0, 1] in single precision (1.0 included).
    float real_item();
    // r * (b - a) + a in single precision, r being real_item.
    float random_real(float a, float b);
    // min (b, a + floor ((b - a + 1) * r)), the product in single precision; b when b < a.
    std::int32_t random_integer(std::int32_t a, std::int32_t b);
    // r < p.
    bool random_boolean(float p);
    // The first index k at which r - weights[lower] - ... - weights[k] is 0 or less; lower when
    // r is 0 or less, and upper when r is still positive after the last weight.
    std::int32_t roulette(const Array<float>& weights);

    // The element at the cursor, through the cache.
    std::int32_t item();

    std::int32_t index() const noexcept { return index_; }
    std::int32_t seed() const noexcept { return seed_; }
    std::int32_t last_item() const noexcept { return last_item_; }
    std::int32_t last_result() const noexcept { return last_result_; }

private:
    std::int32_t index_ = 0;
    std::int32_t seed_ = 0;
    std::int32_t last_item_ = 0;
    std::int32_t last_result_ = 0;
};

// The shared generator of the population's tournaments, made at its first use.
MyRandom& selection_random();
// The shared generator of the states' genetic operators, made at its first use; independent of
// selection_random. Whichever of the two is made second is made apart from the first.
MyRandom& state_random();

} // namespace velmora
