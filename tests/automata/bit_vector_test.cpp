/*
 * Checks BitVector's bounds, integer conversion and copying through its public calls. make_vector
 * builds a vector from literals and elements_of reads one back as a std::vector<bool>, so contents
 * can be compared apart from bounds. The conversion tests pin one rule in both directions: element
 * i weighs 2^(upper - i), whatever lower is, within 32 bits. The copy tests change one vector
 * after another was made from it, to show that the two share no storage.
 */
#include "automata/bit_vector.hpp"
#include "support/failure.hpp"

#include <cstdint>
#include <gtest/gtest.h>
#include <initializer_list>
#include <vector>

namespace velmora {
namespace {

// A vector lower..lower + n - 1 holding the given elements in ascending index order.
BitVector make_vector(int lower, std::initializer_list<bool> elements) {
    // An empty list gives upper = lower - 1, the form of an empty vector, and the loop then puts
    // nothing. The cast keeps the arithmetic in int, so a negative lower works.
    BitVector v(lower, lower + static_cast<int>(elements.size()) - 1);
    int i = lower;
    for (const bool e : elements) {
        v.put(e, i++);
    }
    return v;
}

std::vector<bool> elements_of(const BitVector& v) {
    std::vector<bool> result;
    for (int i = v.lower(); i <= v.upper(); ++i) {
        result.push_back(v.item(i));
    }
    return result;
}

TEST(BitVector, IsMadeAllFalseWithItsBounds) {
    const BitVector v(3, 9);
    EXPECT_EQ(v.lower(), 3);
    EXPECT_EQ(v.upper(), 9);
    EXPECT_EQ(v.count(), 7);
    EXPECT_EQ(elements_of(v), std::vector<bool>(7, false));
    EXPECT_THROW((void)v.item(2), Failure);
    EXPECT_THROW((void)v.item(10), Failure);
}

TEST(BitVector, EmptyVectorConvertsToZeroAndIgnoresIntegers) {
    BitVector v(1, 0);
    EXPECT_EQ(v.count(), 0);
    EXPECT_EQ(v.to_integer(), 0);
    // Every bit of -1 is set, so an element wrongly added here would make the conversion below
    // nonzero.
    v.set_from_integer(-1);
    EXPECT_EQ(v.count(), 0);
    EXPECT_EQ(v.to_integer(), 0);
}

// Weights depend only on the distance from upper: with lower -2, {T, T, F, T} is 8 + 4 + 1 = 13.
// Each case runs both ways, to the integer and back.
TEST(BitVector, UpperElementIsTheLeastSignificantBit) {
    struct Case {
        int lower;
        std::initializer_list<bool> elements;
        std::int32_t value;
    };
    const bool T = true;
    const bool F = false;
    const Case cases[] = {
        {1, {F, F, F, F, F, F, T}, 1},
        {1, {T, F, F, F, F, F, F}, 64},
        {1, {T, T, T, T, T, T, T}, 127},
        {1, {F, F, F, F, F, F, F}, 0},
        {1, {F, T, F, T}, 5},
        {3, {T, F, F}, 4},
        {-2, {T, T, F, T}, 13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "lower " << c.lower << ", value " << c.value);
        const BitVector v = make_vector(c.lower, c.elements);
        EXPECT_EQ(v.to_integer(), c.value);
        BitVector back(v.lower(), v.upper());
        back.set_from_integer(c.value);
        EXPECT_TRUE(back == v);
    }
}

TEST(BitVector, ConversionWrapsAroundAtThirtyTwoBits) {
    BitVector v(1, 31);
    v.put(true, 1);
    EXPECT_EQ(v.to_integer(), 1 << 30);

    BitVector w(1, 32);
    w.put(true, 1);
    // Element 1 is 31 places below upper, so it lands on the sign bit; element 32 then adds 1.
    EXPECT_EQ(w.to_integer(), INT32_MIN);
    w.put(true, 32);
    EXPECT_EQ(w.to_integer(), INT32_MIN + 1);

    // Elements further than 32 from upper weigh nothing.
    BitVector x(1, 40);
    x.put(true, 1);
    // Element 8 is 32 places below upper, just past element 9, which holds the sign bit, so only
    // element 40 counts.
    x.put(true, 8);
    x.put(true, 40);
    EXPECT_EQ(x.to_integer(), 1);
    x.fill(true);
    EXPECT_EQ(x.to_integer(), -1);
}

TEST(BitVector, SetFromIntegerDropsHighBitsAndShiftsArithmetically) {
    BitVector two(1, 2);
    // 5 is binary 101; two elements keep the low 01, with the lowest bit in element 2.
    two.set_from_integer(5);
    EXPECT_EQ(elements_of(two), (std::vector<bool>{false, true}));

    // A negative number keeps shifting in its sign: every element beyond bit 31 is true.
    BitVector wide(1, 40);
    wide.set_from_integer(-2);
    std::vector<bool> expected(40, true);
    expected.back() = false;
    EXPECT_EQ(elements_of(wide), expected);

    BitVector full(1, 32);
    full.set_from_integer(INT32_MIN + 5);
    EXPECT_EQ(full.to_integer(), INT32_MIN + 5);
}

TEST(BitVector, CopyTakesBoundsAndElementsIntoOwnStorage) {
    BitVector source = make_vector(1, {true, false, true, true, false, false, true});
    // Shorter than the source, so the copy has to take over a larger size as well as the values.
    BitVector target(1, 3);
    target.put(true, 2);
    target.copy(source);
    EXPECT_EQ(target.lower(), 1);
    EXPECT_EQ(target.upper(), 7);
    EXPECT_TRUE(target == source);

    source.put(false, 1);
    EXPECT_TRUE(target.item(1));
    target.put(true, 2);
    EXPECT_FALSE(source.item(2));

    const BitVector before = target;
    target.copy(target);
    EXPECT_TRUE(target == before);

    // A copy onto a shorter vector of other bounds takes the bounds too.
    BitVector shifted = make_vector(5, {true, true});
    shifted.copy(make_vector(0, {false}));
    EXPECT_EQ(shifted.lower(), 0);
    EXPECT_EQ(shifted.upper(), 0);
    EXPECT_FALSE(shifted.item(0));
}

TEST(BitVector, DuplicateIsIndependentOfTheSource) {
    BitVector source = make_vector(2, {true, false, true});
    const BitVector twin = source.duplicate();
    EXPECT_TRUE(twin == source);
    // Both puts invert an element, so shared storage would make twin read false, true, true.
    source.put(true, 3);
    source.put(false, 2);
    EXPECT_EQ(elements_of(twin), (std::vector<bool>{true, false, true}));
    EXPECT_EQ(twin.lower(), 2);
}

TEST(BitVector, ClearAllKeepsTheBounds) {
    BitVector v = make_vector(4, {true, true, false, true});
    v.clear_all();
    EXPECT_EQ(v.lower(), 4);
    EXPECT_EQ(v.upper(), 7);
    EXPECT_EQ(v.to_integer(), 0);
    EXPECT_EQ(elements_of(v), std::vector<bool>(4, false));
}

} // namespace
} // namespace velmora
