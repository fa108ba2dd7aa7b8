/*
 * Checks a small value type with the three items 0 for false, 1 for true and 2 for undecided,
 * printed as F, T and NEVERMIND. Objects are copied by value, and the shared undecided value
 * serves for comparison only.
 */
#include "automata/trinary.hpp"
#include "support/array.hpp"
#include "support/failure.hpp"

#include <gtest/gtest.h>

namespace velmora {
namespace {

// An undecided value answers false to is_true, so item or a comparison with nevermind is needed to
// tell it from a real false.
TEST(Trinary, FreshValuesAreNevermind) {
    const Trinary single;
    EXPECT_EQ(single.item(), 2);
    EXPECT_FALSE(single.is_true());
    EXPECT_EQ(single.out(), "NEVERMIND");

    const Array<Trinary> pattern(1, 3);
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(pattern[i].item(), 2);
        EXPECT_TRUE(pattern[i] == Trinary::nevermind());
        EXPECT_EQ(pattern[i].out(), "NEVERMIND");
    }
}

TEST(Trinary, SetBooleanFixesTheValue) {
    Trinary f;
    f.set_boolean(false);
    EXPECT_EQ(f.item(), 0);
    EXPECT_FALSE(f.is_true());
    EXPECT_EQ(f.out(), "F");
    EXPECT_FALSE(f == Trinary::nevermind());

    Trinary t;
    t.set_boolean(true);
    EXPECT_EQ(t.item(), 1);
    EXPECT_TRUE(t.is_true());
    EXPECT_EQ(t.out(), "T");
    EXPECT_FALSE(t == Trinary::nevermind());
    EXPECT_FALSE(t == f);

    // The copy keeps true after its source changes to false.
    Trinary copy = t;
    t.set_boolean(false);
    EXPECT_TRUE(copy.is_true());
    EXPECT_TRUE(t == f);

    t.make_default();
    EXPECT_TRUE(t == Trinary::nevermind());
}

TEST(Trinary, NevermindIsOneSharedValue) {
    EXPECT_EQ(&Trinary::nevermind(), &Trinary::nevermind());
    EXPECT_EQ(Trinary::nevermind().item(), 2);
    // Setting the copy must leave the shared value at 2, on which other comparisons rely.
    Trinary kept = Trinary::nevermind();
    kept.set_boolean(true);
    EXPECT_EQ(Trinary::nevermind().item(), 2);
}

// set_item stores a number outside 0..2 without complaint; the failure comes only when the value
// is printed.
TEST(Trinary, ItemOutsideTheThreeValuesHasNoPrintableForm) {
    Trinary odd;
    odd.set_item(3);
    EXPECT_THROW((void)odd.out(), Failure);
    odd.set_item(-1);
    EXPECT_THROW((void)odd.out(), Failure);
}

} // namespace
} // namespace velmora
