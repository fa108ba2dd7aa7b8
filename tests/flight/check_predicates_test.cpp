/*
 * Pins down when the broker's 23 check predicates hold and how check_mismatch compares them with a
 * row of the check table. Tests write straight into the broker's data table, so no datagram is
 * involved. The fixture starts from zeros, on which five predicates already hold, and the mismatch
 * tests build their expected counts on that. The last test compares the count with the predicates'
 * own answers on pseudo-random tables.
 */
#include "flight/x_plane_broker.hpp"
#include "support/failure.hpp"
#include "testkit/fails_with.hpp"
#include "testkit/scripted_simulator.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <vector>

namespace velmora {
namespace {

float from_bits(std::uint32_t bits) {
    return std::bit_cast<float>(bits);
}

class CheckPredicates : public ::testing::Test {
protected:
    // The broker reads the tables through these pointers, so cells that a test puts into checks
    // later are seen by check_mismatch.
    CheckPredicates() { broker->use_reference_tables(&route, &checks); }

    // The numbers of the check predicates that hold, ascending.
    std::vector<int> holding() const {
        std::vector<int> result;
        for (int i = 1; i <= 23; ++i) {
            if (broker->check_predicate(i)) {
                result.push_back(i);
            }
        }
        return result;
    }

    ScriptedSimulator sim;
    std::unique_ptr<XPlaneBroker> broker = sim.make_broker();
    ReferenceRoute route{1, reference_seconds};
    CheckTable checks{reference_seconds, check_columns};
};

TEST_F(CheckPredicates, OnATableOfZerosOnly14_15_19_22And23Hold) {
    // These five expect values near 0. Predicate 22 is among them because 0 / 30 equals the 0 in
    // data[7][3].
    EXPECT_EQ(holding(), (std::vector<int>{14, 15, 19, 22, 23}));
}

constexpr float inf = std::numeric_limits<float>::infinity();

// One field set on a table of zeros, and what one predicate then gives; the last rows take
// infinities, which lie outside every tolerance and beyond every threshold and range.
TEST_F(CheckPredicates, EachTestHasItsStrictSinglePrecisionBounds) {
    struct Case {
        int set;
        int field;
        float value;
        int predicate;
        bool holds;
    };
    // Tolerance tests exclude their limit: 11174 and 11176 are exactly 1 away from 11175 and fail,
    // while 11174.5 passes. The range rules 5 to 7 include theirs. For predicate 22, 1.4 / 30 is
    // about 0.047 and passes against 0, but 1.6 / 30 is about 0.053 and fails. Rounding to single
    // decides some rows: 1.3f lies slightly less than 0.3 above 1 and passes predicate 12, while
    // 0.7f lies slightly more than 0.3 below it and fails.
    const Case cases[] = {
        {94, 1, 11175.0f, 1, true}, {94, 1, 11174.0f, 1, false}, {94, 1, 11176.0f, 1, false},
        {94, 1, 11174.5f, 1, true}, {94, 1, 11130.0f, 2, true},  {94, 1, 11131.0f, 2, false},
        {99, 1, 10.5f, 3, true},    {99, 1, 12.0f, 3, false},    {104, 2, 2.9f, 4, true},
        {104, 2, 1.0f, 4, false},   {111, 2, 1.5f, 5, true},     {111, 2, 2.5f, 5, true},
        {111, 2, 1.49f, 5, false},  {111, 2, 2.51f, 5, false},   {111, 2, 1.5f, 6, true},
        {111, 2, 0.5f, 6, true},    {111, 2, 1.6f, 6, false},    {111, 2, 0.49f, 6, false},
        {111, 3, 8.5f, 7, true},    {111, 3, 9.5f, 7, true},     {111, 3, 9.6f, 7, false},
        {111, 7, 0.5f, 7, true},    {111, 7, 0.49f, 7, false},   {111, 3, 7.9f, 8, true},
        {111, 3, 8.0f, 8, false},   {111, 5, 1.4f, 9, true},     {111, 5, 1.5f, 9, false},
        {111, 3, 3.5f, 10, true},   {111, 3, 5.0f, 10, false},   {12, 2, 0.5f, 11, false},
        {12, 2, 0.51f, 11, true},   {23, 1, 0.7f, 12, false},    {23, 1, 1.3f, 12, true},
        {23, 1, 1.0f, 12, true},    {23, 1, 0.5f, 13, true},     {23, 1, 0.8f, 13, false},
        {23, 1, 0.29f, 14, true},   {23, 1, -0.3f, 14, false},   {11, 5, 0.24f, 15, true},
        {11, 5, -0.25f, 15, false}, {11, 5, 0.05f, 16, false},   {11, 5, 0.55f, 16, false},
        {11, 5, 0.3f, 16, true},    {11, 5, 0.76f, 17, true},    {11, 5, 0.75f, 17, false},
        {12, 1, 0.5f, 18, false},   {12, 1, 1.0f, 18, true},     {103, 4, 0.49f, 19, true},
        {103, 4, -0.5f, 19, false}, {103, 4, 2.49f, 20, true},   {103, 4, 1.5f, 20, false},
        {7, 3, 0.049f, 23, true},   {7, 3, -0.05f, 23, false},   {7, 3, 0.05f, 22, false},
        {104, 4, 1.4f, 22, true},   {104, 4, 1.6f, 22, false},   {23, 1, -0.0f, 14, true},
        {94, 1, inf, 1, false},     {23, 1, -inf, 14, false},    {103, 4, -inf, 19, false},
        {7, 3, inf, 23, false},     {104, 4, inf, 22, false},    {111, 2, inf, 5, false},
        {111, 2, -inf, 6, false},   {111, 3, inf, 7, false},     {111, 7, inf, 7, true},
        {12, 2, inf, 11, true},     {12, 1, -inf, 18, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "predicate " << c.predicate << " with data[" << c.set
                                          << "][" << c.field << "] = " << c.value);
        // A new broker for each row, so that a field set by one row can't affect the next.
        ScriptedSimulator fresh;
        auto b = fresh.make_broker();
        b->data[c.set][c.field] = c.value;
        EXPECT_EQ(b->check_predicate(c.predicate), c.holds);
    }
}

TEST_F(CheckPredicates, RangeRulesHoldWhileTheSecondFieldIsHighEnough) {
    broker->data[111][2] = 3.0f;
    broker->data[111][6] = 0.5f;
    EXPECT_TRUE(broker->check_predicate_5());
    broker->data[111][6] = 0.49f;
    EXPECT_FALSE(broker->check_predicate_5());
    // Back within 1.5 to 2.5, the first field is enough and the low field 6 no longer matters.
    broker->data[111][2] = 2.0f;
    EXPECT_TRUE(broker->check_predicate_5());
}

TEST_F(CheckPredicates, TwoFieldTestsNeedBoth) {
    broker->data[112][3] = 100.0f;
    broker->data[112][4] = 700.0f;
    EXPECT_TRUE(broker->check_predicate_21());
    // Field 4 still has its accepted 700, so one field out of tolerance is enough to fail.
    broker->data[112][3] = 102.0f;
    EXPECT_FALSE(broker->check_predicate_21());
    broker->data[112][3] = 98.5f;
    broker->data[112][4] = 698.0f;
    EXPECT_FALSE(broker->check_predicate_21());
}

TEST_F(CheckPredicates, Predicate22ComparesWithTheDoublePrecisionQuotient) {
    // q is 45 / 30 rounded to single: exactly what the action stores.
    broker->data[104][4] = 45.0f;
    broker->data[7][3] = 1.5f;
    EXPECT_TRUE(broker->check_predicate_22());
    broker->data[104][4] = 10.0f;
    // 10 / 30 has no exact single, but the rounding error is far below the tolerance of 0.05.
    broker->data[7][3] = static_cast<float>(10.0 / 30.0);
    EXPECT_TRUE(broker->check_predicate_22());
    // 0.05 as a single is 0.0500000007: a difference of exactly that does not pass.
    broker->data[104][4] = 0.0f;
    broker->data[7][3] = 0.05f;
    EXPECT_FALSE(broker->check_predicate_22());
    // For a positive number, one less in the bit pattern is the next smaller single, about
    // 0.049999997, which is just under the limit.
    broker->data[7][3] = from_bits(std::bit_cast<std::uint32_t>(0.05f) - 1);
    EXPECT_TRUE(broker->check_predicate_22());
}

TEST_F(CheckPredicates, ANotANumberFailsEveryComparisonButMakesTheRangeRulesHold) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (int i = 0; i <= 125; ++i) {
        for (int k = 1; k <= 8; ++k) {
            broker->data[i][k] = nan;
        }
    }
    // A comparison with NaN is false. Tests that need a comparison to succeed therefore fail,
    // while the range rules fail only if a value is found out of range, which NaN never is.
    EXPECT_EQ(holding(), (std::vector<int>{5, 6, 7}));
    // Only one of the two fields of a range rule not a number: the rule holds all the same.
    ScriptedSimulator fresh;
    auto b = fresh.make_broker();
    b->data[111][2] = 3.0f;
    b->data[111][6] = nan;
    // Field 2 at 3.0 is out of range, but NaN in field 6 doesn't count as below 0.5, so the rule
    // still holds.
    EXPECT_TRUE(b->check_predicate_5());
    b->data[111][3] = nan;
    EXPECT_TRUE(b->check_predicate_7());
    // Infinity over 30 is infinity, and infinity minus infinity is not a number.
    b->data[104][4] = inf;
    b->data[7][3] = inf;
    EXPECT_FALSE(b->check_predicate_22());
}

TEST_F(CheckPredicates, ANumberOutsideTheTableIsAFailure) {
    for (const int i : {0, 24, -1}) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(fails_with([&] { (void)broker->check_predicate(i); }, out_of_bounds_error));
    }
}

TEST_F(CheckPredicates, AccessorsReadTheirFields) {
    // Four different values, so an accessor that reads the wrong field gives itself away.
    broker->data[94][1] = 1.0f;
    broker->data[11][5] = 2.0f;
    broker->data[7][3] = 3.0f;
    broker->data[23][1] = 4.0f;
    broker->data[12][2] = 0.6f;
    EXPECT_EQ(broker->frequency(), 1.0f);
    EXPECT_EQ(broker->data_11_5(), 2.0f);
    EXPECT_EQ(broker->data_7_3(), 3.0f);
    EXPECT_EQ(broker->data_23_1(), 4.0f);
    EXPECT_TRUE(broker->data_12_2_on());
    // Field 1 of set 12 was left at 0, so this also shows that the two accessors for that set read
    // different fields.
    EXPECT_FALSE(broker->data_12_1_on());
}

TEST_F(CheckPredicates, MismatchCountsTheCellsThatDisagree) {
    // Row 1: every cell negative. Row 2: each cell the opposite of its predicate on zeros.
    // Row 3: cells of 2 and more never agree. Row 300: every cell agrees.
    const std::vector<int> zeros_hold{14, 15, 19, 22, 23};
    const auto holds_on_zeros = [&](int i) {
        return std::find(zeros_hold.begin(), zeros_hold.end(), i) != zeros_hold.end();
    };
    for (int i = 1; i <= 23; ++i) {
        // Gives -2 down to -24. Negative cells are left out of the count, whatever the predicate
        // says.
        checks.put(-1 - i, 1, i);
        checks.put(holds_on_zeros(i) ? 0 : 1, 2, i);
        checks.put(i == 1 ? 7 : 2, 3, i);
        checks.put(holds_on_zeros(i) ? 1 : 0, 300, i);
    }
    EXPECT_EQ(broker->check_mismatch(1), 0.0f);
    EXPECT_EQ(broker->check_mismatch(2), 23.0f);
    EXPECT_EQ(broker->check_mismatch(3), 23.0f);
    EXPECT_EQ(broker->check_mismatch(300), 0.0f);
    // Row 4 all 0: the five predicates that hold disagree.
    EXPECT_EQ(broker->check_mismatch(4), 5.0f);
    EXPECT_EQ(broker->check_mismatch(0), 0.0f);
    EXPECT_EQ(broker->check_mismatch(-5), 0.0f);
    // Row numbers outside the table count as no mismatch instead of failing. Had 301 been a row
    // left at zeros, it would give 5 as row 4 does.
    EXPECT_EQ(broker->check_mismatch(301), 0.0f);

    // The count follows the table as it stands now.
    broker->data[23][1] = 1.0f; // 12 now holds, 14 no longer
    // Row 300 was filled for a table of zeros, so both predicates that changed now disagree with
    // their cells.
    EXPECT_EQ(broker->check_mismatch(300), 2.0f);
}

TEST_F(CheckPredicates, MismatchCountsWhatThePredicatesGiveOnAnyTable) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<float> values{0.0f,     -0.0f,    0.3f, 0.5f, 1.0f,   1.5f,
                                    2.0f,     2.5f,     7.0f, 9.0f, 100.0f, 700.0f,
                                    11130.0f, 11175.0f, inf,  -inf, nan};
    // A fixed seed makes failures repeatable. The values are picked with a remainder and not with
    // a standard distribution, whose results may differ between libraries.
    std::mt19937 random(23);
    for (int p = 1; p <= reference_seconds; ++p) {
        // These are the ten sets that the predicates read.
        for (const int s : {7, 11, 12, 23, 94, 99, 103, 104, 111, 112}) {
            for (int k = 1; k <= 8; ++k) {
                broker->data[s][k] = values[random() % values.size()];
            }
        }
        float expected = 0.0f;
        for (int i = 1; i <= 23; ++i) {
            // Gives -1 to 2: -1 is left out of the count, 0 and 1 may agree, and 2 always
            // disagrees.
            const int cell = static_cast<int>(random() % 4) - 1;
            checks.put(cell, p, i);
            if (cell >= 0 && cell != static_cast<int>(broker->check_predicate(i))) {
                expected += 1.0f;
            }
        }
        ASSERT_EQ(broker->check_mismatch(p), expected) << "row " << p;
    }
}

} // namespace
} // namespace velmora
