#include "evolution/my_random.hpp"
#include "support/array.hpp"

#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <set>
#include <vector>

namespace velmora {
namespace {

// 2^31 - 1, the modulus of the sequence. It is prime, which seed_before relies on.
constexpr std::int64_t M = 2147483647;

// Squares base once per bit of the exponent and multiplies it into the result where the bit is
// set; exponent 5, binary 101, uses base^1 and base^4. Both factors stay below 2^31, so each
// product fits in 64 bits. The exponent must not be negative, as the loop would then be skipped
// and give 1.
std::int64_t power_mod(std::int64_t base, std::int64_t exponent) {
    std::int64_t result = 1;
    base %= M;
    while (exponent > 0) {
        if ((exponent & 1) != 0) {
            result = result * base % M;
        }
        base = base * base % M;
        exponent >>= 1;
    }
    return result;
}

// Every seed that a reading of the clock gives.
std::set<std::int32_t> clock_seeds() {
    std::set<std::int32_t> seeds;
    for (int ms = 0; ms < 1000; ++ms) {
        seeds.insert(MyRandom::seed_for_millisecond(ms));
    }
    return seeds;
}

// The seed whose element 1 is the given value, so that after set_seed and start the generator
// reads exactly that value.
std::int32_t seed_before(std::int64_t element1) {
    // For a prime M, a^(M-2) is the inverse of a modulo M, so multiplying by it undoes one step by
    // 16807. Element 16807, for example, leads back to seed 1. The element must lie in 1 to M - 1,
    // because 0 would give seed 0.
    const std::int64_t inverse = power_mod(16807, M - 2);
    return static_cast<std::int32_t>(element1 * inverse % M);
}

// A generator standing on an element of the given value.
MyRandom on_element(std::int64_t value) {
    MyRandom r;
    r.set_seed(seed_before(value));
    r.start();
    return r;
}

// The element whose real_item is exactly x (x a multiple of 2^-31).
std::int64_t element_for(double x) {
    // ldexp scales by a power of two without rounding, so 0.5 becomes exactly 1073741824.
    return static_cast<std::int64_t>(std::ldexp(x, 31));
}

TEST(MyRandom, FollowsTheMinimalStandardSequence) {
    MyRandom r;
    r.set_seed(1);
    r.start();
    EXPECT_EQ(r.item(), 16807);
    r.forth();
    EXPECT_EQ(r.item(), 282475249);
    // The cursor already stands on element 2, so the loop starts at 3 to end on element 10000.
    for (int n = 3; n <= 10000; ++n) {
        r.forth();
    }
    EXPECT_EQ(r.index(), 10000);
    EXPECT_EQ(r.item(), 1043618065);
    EXPECT_EQ(r.last_item(), 10000);
    EXPECT_EQ(r.last_result(), 1043618065);
}

TEST(MyRandom, SeedComesFromTheMillisecond) {
    EXPECT_EQ(MyRandom::seed_for_millisecond(1), 123);
    EXPECT_EQ(MyRandom::seed_for_millisecond(999), 999 * 123457 / 1000);
    // 500 x 123457 / 1000 is 61728.5, and the fraction is cut off.
    EXPECT_EQ(MyRandom::seed_for_millisecond(500), 61728);
    // A millisecond of 0 would give seed 0, on which the sequence stays 0 forever.
    EXPECT_EQ(MyRandom::seed_for_millisecond(0), MyRandom::default_seed);
    for (int ms = 0; ms < 1000; ++ms) {
        const std::int32_t s = MyRandom::seed_for_millisecond(ms);
        EXPECT_GE(s, 1) << ms;
        EXPECT_LE(s, 2147483646) << ms;
        if (ms > 0) {
            // The time-of-day fraction formula, wherever double rounding does not blur it.
            EXPECT_EQ(s, static_cast<std::int64_t>(ms) * 123457 / 1000) << ms;
        }
    }
}

// Whether walking `steps` elements from seed `from` meets seed `to` or its mirror (modulus - to),
// from which on the numbers are those of `to`, or those subtracted from 1.
bool meets_within(std::int32_t from, std::int32_t to, int steps) {
    MyRandom r;
    r.set_seed(from);
    r.start();
    std::int64_t element = from; // element 0
    for (int n = 0; n <= steps; ++n) {
        if (element == to || element == M - to) {
            return true;
        }
        element = r.item(); // element n + 1
        r.forth();
    }
    return false;
}

TEST(MyRandom, TheSeedApartFromAnotherNeverRunsItsSequence) {
    for (int ms = 0; ms < 1000; ++ms) {
        const std::int32_t taken = MyRandom::seed_for_millisecond(ms);
        const std::int32_t apart = MyRandom::seed_apart_from(taken);
        EXPECT_NE(apart, taken) << ms;
        EXPECT_GE(apart, 1) << ms;
        EXPECT_LE(apart, 2147483646) << ms;
    }
    // Neither sequence reaches the other's numbers, nor their mirror image, within 2^22 draws.
    for (const int ms : {0, 1, 500, 999}) {
        SCOPED_TRACE(::testing::Message() << "millisecond " << ms);
        const std::int32_t taken = MyRandom::seed_for_millisecond(ms);
        const std::int32_t apart = MyRandom::seed_apart_from(taken);
        EXPECT_FALSE(meets_within(taken, apart, 1 << 22));
        EXPECT_FALSE(meets_within(apart, taken, 1 << 22));
    }
}

// Two instances made within one millisecond, as the shared ones are on a resumed run.
TEST(MyRandom, AnInstanceMadeApartFromAnotherTakesAnotherSeed) {
    int clashes = 0;
    for (int attempt = 0; attempt < 10000 && clashes < 3; ++attempt) {
        const MyRandom first;
        const MyRandom second(&first);
        EXPECT_NE(second.seed(), first.seed());
        if (second.seed() == MyRandom::seed_apart_from(first.seed())) {
            ++clashes;
        }
        EXPECT_EQ(second.index(), 1);
        EXPECT_EQ(second.last_item(), 0);
        EXPECT_EQ(second.last_result(), second.seed());
    }
    ASSERT_EQ(clashes, 3) << "never made two within one millisecond";

    // A seed that no clock reading gives is never met: the clock's seed is kept.
    MyRandom other;
    other.set_seed(5);
    const std::set<std::int32_t> possible = clock_seeds();
    EXPECT_EQ(possible.count(MyRandom(&other).seed()), 1U);
}

TEST(MyRandom, MakeSeedsFromTheClockAndStandsOnElementOne) {
    const std::set<std::int32_t> possible = clock_seeds();
    MyRandom r;
    EXPECT_EQ(r.index(), 1);
    EXPECT_EQ(r.last_item(), 0);
    EXPECT_EQ(r.last_result(), r.seed());
    EXPECT_EQ(possible.count(r.seed()), 1U);

    // The first draw reads element 2.
    const std::int32_t s = r.seed();
    r.forth();
    const std::int64_t e1 = 16807LL * s % M;
    EXPECT_EQ(r.item(), 16807LL * e1 % M);
}

TEST(MyRandom, SetSeedResetsTheCacheButNotTheCursor) {
    MyRandom r;
    r.set_seed(1);
    r.start();
    r.forth();
    r.forth();
    EXPECT_EQ(r.index(), 3);
    (void)r.item();
    r.set_seed(42);
    EXPECT_EQ(r.index(), 3);
    EXPECT_EQ(r.seed(), 42);
    EXPECT_EQ(r.last_item(), 0);
    EXPECT_EQ(r.last_result(), 42);
    // The cursor stayed on 3, so reading takes three steps from the new seed.
    EXPECT_EQ(r.item(), 16807LL * (16807LL * (16807LL * 42 % M) % M) % M);
}

TEST(MyRandom, ReadsDoNotMoveTheCursorAndRewindingRecomputes) {
    MyRandom r;
    r.set_seed(1);
    r.start();
    for (int n = 2; n <= 50; ++n) {
        r.forth();
    }
    const float first = r.real_item();
    EXPECT_EQ(r.real_item(), first);
    // A draw reads the element under the cursor without moving on. Callers that want a new value
    // must call forth first.
    EXPECT_EQ(r.random_integer(1, 1000), r.random_integer(1, 1000));
    EXPECT_EQ(r.index(), 50);
    const std::int32_t element50 = r.item();

    // Back to element 10, which lies before the cached element 50: computed again from the seed.
    r.start();
    for (int n = 2; n <= 10; ++n) {
        r.forth();
    }
    std::int64_t expected = 1;
    for (int n = 1; n <= 10; ++n) {
        expected = expected * 16807 % M;
    }
    EXPECT_EQ(r.item(), expected);
    for (int n = 11; n <= 50; ++n) {
        r.forth();
    }
    EXPECT_EQ(r.item(), element50);
}

TEST(MyRandom, RealItemCoversZeroToOneIncluded) {
    EXPECT_EQ(on_element(1).real_item(), std::ldexp(1.0f, -31));
    EXPECT_EQ(on_element(2147483648LL - 65).real_item(), 0.99999994f);
    for (const std::int64_t e :
         {std::int64_t{2147483648LL - 64}, std::int64_t{2147483600}, std::int64_t{2147483646}}) {
        SCOPED_TRACE(::testing::Message() << "element " << e);
        EXPECT_EQ(on_element(e).real_item(), 1.0f);
    }
    EXPECT_EQ(on_element(element_for(0.5)).real_item(), 0.5f);
}

TEST(MyRandom, RandomIntegerStaysInItsRange) {
    EXPECT_EQ(on_element(2147483646).random_integer(1, 12), 12);
    EXPECT_EQ(on_element(element_for(0.5)).random_integer(1, 12), 7);
    EXPECT_EQ(on_element(element_for(0.5)).random_integer(2, 1), 1);
    EXPECT_EQ(on_element(element_for(0.5)).random_integer(10, -3), -3);
    EXPECT_EQ(on_element(1).random_integer(1, 12), 1);
    EXPECT_EQ(on_element(1).random_integer(-5, 5), -5);
    // Just below a quarter of the way still gives the first value, a quarter the second.
    EXPECT_EQ(on_element(element_for(0.25) - 64).random_integer(1, 4), 1);
    EXPECT_EQ(on_element(element_for(0.25)).random_integer(1, 4), 2);
    // The product is rounded to single precision: 12 * 0.416666657 is 5.0 there, 4.9999999 in
    // double precision, which would give 5.
    EXPECT_EQ(on_element(element_for(0.416666657f)).random_integer(1, 12), 6);
    // The full 32-bit range does not overflow.
    EXPECT_EQ(on_element(2147483646).random_integer(INT32_MIN, INT32_MAX), INT32_MAX);
    EXPECT_EQ(on_element(1).random_integer(INT32_MIN, INT32_MAX), INT32_MIN + 2);
}

TEST(MyRandom, RandomRealAndBoolean) {
    EXPECT_EQ(on_element(element_for(0.5)).random_real(2.0f, 6.0f), 4.0f);
    EXPECT_EQ(on_element(2147483646).random_real(-3.0f, 7.5f), 7.5f);
    // The comparison is strict: a draw equal to the probability gives false. The next two lines
    // move first the draw and then the probability by 2^-24 to get true.
    EXPECT_FALSE(on_element(element_for(0.5)).random_boolean(0.5f));
    EXPECT_TRUE(on_element(element_for(0.5) - 128).random_boolean(0.5f));
    EXPECT_TRUE(on_element(element_for(0.5)).random_boolean(0.50000006f));
}

TEST(MyRandom, RouletteWalksTheWeights) {
    Array<float> weights(1, 3);
    weights[1] = 0.25f;
    weights[2] = 0.25f;
    weights[3] = 0.5f;
    EXPECT_EQ(on_element(element_for(0.25)).roulette(weights), 1);
    EXPECT_EQ(on_element(element_for(0.25) + 128).roulette(weights), 2);
    EXPECT_EQ(on_element(element_for(0.5)).roulette(weights), 2);
    EXPECT_EQ(on_element(element_for(0.75)).roulette(weights), 3);
    EXPECT_EQ(on_element(2147483646).roulette(weights), 3);
    EXPECT_EQ(on_element(1).roulette(weights), 1);

    Array<float> zero_first(1, 2);
    zero_first[2] = 1.0f;
    for (const std::int64_t e : {std::int64_t{1}, element_for(0.5), std::int64_t{2147483646}}) {
        SCOPED_TRACE(::testing::Message() << "element " << e);
        EXPECT_EQ(on_element(e).roulette(zero_first), 2);
    }

    // Zero weights are passed over, and the bounds need not start at 1.
    Array<float> offset(5, 8);
    offset[6] = 0.5f;
    offset[8] = 0.5f;
    EXPECT_EQ(on_element(element_for(0.5)).roulette(offset), 6);
    EXPECT_EQ(on_element(element_for(0.75)).roulette(offset), 8);
}

TEST(MyRandom, RouletteStopsAtUpperWhenTheWeightsRunOut) {
    Array<float> short_weights(1, 2, 0.25f);
    // The sums end at 0.5, below the draw of 0.75, so the walk falls back to the last index.
    EXPECT_EQ(on_element(element_for(0.75)).roulette(short_weights), 2);
    const Array<float> zeros(3, 5);
    EXPECT_EQ(on_element(element_for(0.5)).roulette(zeros), 5);
}

TEST(MyRandom, SharedInstancesAreKeptAndIndependent) {
    // Made one right after the other, as on a resumed run, they still take different seeds.
    EXPECT_NE(selection_random().seed(), state_random().seed());
    EXPECT_EQ(&selection_random(), &selection_random());
    EXPECT_EQ(&state_random(), &state_random());
    EXPECT_NE(&selection_random(), &state_random());

    selection_random().set_seed(7);
    selection_random().start();
    state_random().set_seed(7);
    state_random().start();
    for (int n = 0; n < 5; ++n) {
        selection_random().forth();
        (void)selection_random().random_integer(1, 100);
    }
    EXPECT_EQ(selection_random().index(), 6);
    EXPECT_EQ(state_random().index(), 1);
    EXPECT_EQ(state_random().last_item(), 0);
    EXPECT_EQ(state_random().last_result(), 7);

    state_random().forth();
    const float state_draw = state_random().real_item();
    EXPECT_EQ(selection_random().index(), 6);
    MyRandom reference;
    reference.set_seed(7);
    reference.start();
    reference.forth();
    EXPECT_EQ(state_draw, reference.real_item());
}

} // namespace
} // namespace velmora
