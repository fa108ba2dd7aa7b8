/*
 * Tests Array, a container whose inclusive lower and upper bounds are chosen at construction, and
 * the text a Failure reports. The array tests start with default elements and the bounds check,
 * then go on to copies, which must not share elements, and moves, which must leave the source
 * empty.
 */
#include "support/array.hpp"

#include <gtest/gtest.h>
#include <utility>

namespace velmora {
namespace {

TEST(Array, HasExplicitBoundsAndDefaultElements) {
    Array<float> a(0, 125);
    EXPECT_EQ(a.lower(), 0);
    EXPECT_EQ(a.upper(), 125);
    EXPECT_EQ(a.count(), 126);
    EXPECT_EQ(a[0], 0.0f);
    EXPECT_EQ(a[125], 0.0f);
    Array<bool> b(1, 7);
    b[7] = true;
    // Binding a plain bool& compiles only if elements are stored as real bools; a packed store
    // like std::vector<bool> hands out proxies instead.
    bool& ref = b[3];
    ref = true;
    EXPECT_TRUE(b[3]);
    EXPECT_FALSE(b[1]);
}

TEST(Array, IndexOutsideBoundsIsAFailure) {
    Array<int> a(1, 3);
    EXPECT_THROW(a[0], Failure);
    EXPECT_THROW(a[4], Failure);
    EXPECT_NO_THROW(a[1]);
    Array<int> empty;
    EXPECT_TRUE(empty.empty());
    EXPECT_THROW(empty[1], Failure);
}

TEST(Array, CopiesAreDeep) {
    Array<int> a(1, 3, 5);
    Array<int> b = a;
    b[2] = 9;
    EXPECT_EQ(a[2], 5);
    EXPECT_FALSE(a == b);
    b[2] = 5;
    EXPECT_TRUE(a == b);
}

TEST(Array, AMovedFromArrayIsEmpty) {
    Array<int> a(3, 5, 1);
    Array<int> b = std::move(a);
    EXPECT_EQ(b.count(), 3);
    EXPECT_TRUE(a.empty()); // NOLINT(bugprone-use-after-move): the moved-from state is the point
    EXPECT_THROW(a[3], Failure);
    // Starts with bounds 0..0, so lower() == 3 below shows that move assignment replaces the
    // bounds too.
    Array<int> c(0, 0);
    c = std::move(b);
    EXPECT_EQ(c.lower(), 3);
    EXPECT_TRUE(b.empty()); // NOLINT(bugprone-use-after-move)
}

TEST(Failure, ReportNamesNatureAndMessage) {
    Failure f(operating_system_error, "No such file or directory");
    EXPECT_EQ(f.nature(), "Operating system error.");
    EXPECT_EQ(f.report(), "Operating system error. No such file or directory");
    EXPECT_STREQ(f.what(), "Operating system error. No such file or directory");
}

} // namespace
} // namespace velmora
