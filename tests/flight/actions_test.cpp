// The 24 actions: the exact receives, keys and staged writes of each, in order.

#include "flight/scripted_flight.hpp"
#include "flight/xplane_co.hpp"
#include "support/failure.hpp"
#include "testkit/fails_with.hpp"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace velmora::flight_test {
namespace {

// The fields of data set s as the broker holds them.
DataRecord row_of(const XPlaneBroker& b, int s) {
    // The broker numbers fields 1 to 8, while the record's array starts at 0, hence the k - 1.
    DataRecord r{s, {}};
    for (int k = 1; k <= 8; ++k) {
        r.fields[static_cast<std::size_t>(k - 1)] = b.data[s][k];
    }
    return r;
}

// Every datagram carries the time, set 94 and set 104 with field 4 = 45 (the dividend of action
// 23, which action 24 must not write); every other field reads 0, so the conditions of actions 5,
// 6, 7 and 10 fail and that of 11 does not hold.
TEST(EveryAction, ReceivesSendsAndStagesExactlyAsListed) {
    struct Case {
        int action;
        // What data[94][1] reads in every datagram (the tuning of actions 1 and 2 needs it).
        float frequency;
        // R stands for a receive, K:x for key x and D:n for sending data set n, in the order they
        // happened.
        const char* transcript;
        // Empty when the action sends no data set. Otherwise it is the whole record, in which
        // staged() leaves the fields it isn't given at -999.
        std::optional<DataRecord> written;
    };
    // Check predicate 1 accepts 11175.5, which is within 1 of 11175, and check predicate 2 accepts
    // 11130, so actions 1 and 2 finish after a single receive. Actions 15 to 19 have no R because
    // they send without receiving first. Action 23 stores 45 / 30 = 1.5.
    const Case cases[] = {
        {1, 11175.5f, "R", std::nullopt},
        {2, 11130.0f, "R", std::nullopt},
        {3, 11130.0f, "R K:t", std::nullopt},
        {4, 11130.0f, "R K:q R K:q", std::nullopt},
        {5, 11130.0f, "R R K:% R R K:%", std::nullopt},
        {6, 11130.0f, "R R K:y R R K:y", std::nullopt},
        {7, 11130.0f, "R R K:o R R K:o", std::nullopt},
        {8, 11130.0f, "R K:p", std::nullopt},
        {9, 11130.0f, "R K:r", std::nullopt},
        {10, 11130.0f, "R R R K:e", std::nullopt},
        {11, 11130.0f, "R R R", std::nullopt},
        {12, 11130.0f, "R D:23", staged(23, {{1, 1.0f}, {2, 1.0f}, {3, 1.0f}, {4, 1.0f}})},
        {13, 11130.0f, "R D:23", staged(23, {{1, 0.5f}, {2, 0.5f}, {3, 0.5f}, {4, 0.5f}})},
        {14, 11130.0f, "R D:23", staged(23, {{1, 0.0f}, {2, 0.0f}, {3, 0.0f}, {4, 0.0f}})},
        {15, 11130.0f, "D:11", staged(11, {{5, 0.0f}})},
        {16, 11130.0f, "D:11", staged(11, {{5, 0.3f}})},
        {17, 11130.0f, "D:11", staged(11, {{5, 1.0f}})},
        {18, 11130.0f, "D:12", staged(12, {{1, 1.0f}})},
        {19, 11130.0f, "D:12", staged(12, {{1, 0.0f}})},
        {20, 11130.0f, "R D:103", staged(103, {{4, 0.0f}})},
        {21, 11130.0f, "R D:103", staged(103, {{4, 2.0f}})},
        {22, 11130.0f, "R D:112", staged(112, {{3, 100.0f}, {4, 700.0f}})},
        {23, 11130.0f, "R D:7", staged(7, {{3, 1.5f}})},
        {24, 11130.0f, "R D:7", staged(7, {{3, 0.0f}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("action " + std::to_string(c.action));
        ScriptedFlight flight;
        float t = 50.0f;
        // A source answers as many receives as the action makes, so the table need not say how
        // many datagrams to queue. The time moves on by 0.25 with each one, starting at 50.25. The
        // lambda refers to t and c, which both outlive the flight's use of it.
        flight.sim.set_source([&] {
            t += 0.25f;
            return ScriptedSimulator::data_datagram({ScriptedSimulator::time_record(t),
                                                     record(94, {c.frequency}),
                                                     record(104, {0, 0, 0, 45.0f})});
        });
        XplaneCo aircraft;
        aircraft.perform_action(c.action);

        EXPECT_EQ(flight.sim.transcript(), c.transcript);
        const std::vector<DataRecord> sent = flight.sim.sent_data();
        if (c.written) {
            // Comparing the whole vector also shows that the set was sent exactly once.
            EXPECT_EQ(sent, std::vector<DataRecord>{*c.written});
            // The staged row stays in the table: no datagram has carried the set since.
            EXPECT_EQ(row_of(*flight.b, c.written->set), *c.written);
        } else {
            EXPECT_TRUE(sent.empty());
        }
    }
}

TEST(PerformAction, ANumberOutsideOneToTwentyFourIsAFailureAndDoesNothing) {
    ScriptedFlight flight;
    XplaneCo aircraft;
    // 0 and 25 are the nearest numbers on each side of the valid range. The failure must carry the
    // rejected number in its text.
    for (const int i : {0, 25, -1}) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(fails_with([&] { aircraft.perform_action(i); }, out_of_bounds_error,
                               {std::to_string(i)}));
    }
    // Read after all three calls, so none of them received, pressed a key or sent anything before
    // failing.
    EXPECT_EQ(flight.sim.transcript(), "");
}

// --- Conditions of actions 5, 6 and 7: tested on the two receives just before each test ----

TEST(ConditionedKeys, PressTheKeyOnlyWhileTheCheckFails) {
    struct Case {
        const char* name;
        int action;
        // Fields 2, 3, 6 and 7 of set 111 in each of the four datagrams.
        std::array<std::array<float, 4>, 4> set_111;
        const char* transcript;
    };
    // Rows: {data[111][2], data[111][3], data[111][6], data[111][7]}.
    constexpr std::array<float, 4> a5_in_range{2.0f, 0.0f, 0.0f, 0.0f};
    // Field 2 at 3.0 is above the upper bound of 2.5, and field 6 at 0.2 is too low to make up for
    // it, so the key is pressed.
    constexpr std::array<float, 4> a5_out_low_6{3.0f, 0.0f, 0.2f, 0.0f};
    // Field 2 is just as far out, but field 6 at 0.5 satisfies the condition by itself, so no key
    // follows.
    constexpr std::array<float, 4> a5_out_6_on{3.0f, 0.0f, 0.5f, 0.0f};
    // Each action runs two rounds of two receives and a test. In the row that goes out, in, in,
    // out, the first round ends in range and presses nothing, while the second ends out of range
    // and presses the key. Short rows such as {1.5f} set field 2 only and leave fields 3, 6 and 7
    // at 0. For action 7 the second number, field 3, is the one in question.
    const Case cases[] = {
        {"A5InRange", 5, {a5_in_range, a5_in_range, a5_in_range, a5_in_range}, "R R R R"},
        {"A5OutOfRange",
         5,
         {a5_out_low_6, a5_out_low_6, a5_out_low_6, a5_out_low_6},
         "R R K:% R R K:%"},
        {"A5OutOfRangeField6AtHalf",
         5,
         {a5_out_6_on, a5_out_6_on, a5_out_6_on, a5_out_6_on},
         "R R R R"},
        // Only the second of each pair counts: out, in, in, out gives one key, at the end.
        {"A5SecondOfEachPairCounts",
         5,
         {a5_out_low_6, a5_in_range, a5_in_range, a5_out_low_6},
         "R R R R K:%"},
        {"A5LowerBound", 5, {{{1.5f}, {1.5f}, {1.5f}, {1.5f}}}, "R R R R"},
        {"A5AboveUpperBound", 5, {{{2.51f}, {2.51f}, {2.51f}, {2.51f}}}, "R R K:% R R K:%"},
        {"A6AtUpperBound", 6, {{{1.5f}, {1.5f}, {1.5f}, {1.5f}}}, "R R R R"},
        {"A6AboveUpperBound", 6, {{{1.6f}, {1.6f}, {1.6f}, {1.6f}}}, "R R K:y R R K:y"},
        {"A6AtLowerBound", 6, {{{0.5f}, {0.5f}, {0.5f}, {0.5f}}}, "R R R R"},
        {"A6BelowLowerBound", 6, {{{0.49f}, {0.49f}, {0.49f}, {0.49f}}}, "R R K:y R R K:y"},
        {"A7AtBounds", 7, {{{0, 8.5f}, {0, 8.5f}, {0, 9.5f}, {0, 9.5f}}}, "R R R R"},
        {"A7OutOfRange",
         7,
         {{{0, 9.6f, 0, 0.2f}, {0, 9.6f, 0, 0.2f}, {0, 8.4f, 0, 0.2f}, {0, 8.4f, 0, 0.2f}}},
         "R R K:o R R K:o"},
        {"A7OutOfRangeField7AtHalf",
         7,
         {{{0, 9.6f, 0, 0.5f}, {0, 9.6f, 0, 0.5f}, {0, 9.6f, 0, 0.5f}, {0, 9.6f, 0, 0.5f}}},
         "R R R R"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedFlight flight;
        float t = 10.0f;
        for (const auto& f : c.set_111) {
            t += 0.1f;
            // Spreads the four numbers over the record: f[0] goes to field 2, f[1] to 3, f[2] to 6
            // and f[3] to 7.
            flight.sim.queue({ScriptedSimulator::time_record(t),
                              record(111, {0.0f, f[0], f[1], 0.0f, 0.0f, f[2], f[3], 0.0f})});
        }
        XplaneCo aircraft;
        aircraft.perform_action(c.action);
        EXPECT_EQ(flight.sim.transcript(), c.transcript);
        // Nothing may be left in the queue, so the action used all four datagrams.
        EXPECT_EQ(flight.sim.pending(), 0u);
    }
}

// --- Actions 10 and 11: check predicate 11 after the third receive ---------------------------

TEST(Actions10And11, TestDataSet12Field2AfterTheirThirdReceive) {
    struct Case {
        float third; // data[12][2] in the third datagram (the first two read 0.9)
        const char* action_10;
        const char* action_11;
    };
    // Check predicate 11 needs more than 0.5, so at exactly 0.5 it fails: action 10 presses e and
    // action 11 doesn't. In the rows with 0.5 and 0.0 the first two datagrams would give the
    // opposite answer, so a test made too early would show. In the row with 0.51 all three agree.
    const Case cases[] = {
        {0.5f, "R R R K:e", "R R R"},
        {0.51f, "R R R", "R R R K:e"},
        {0.0f, "R R R K:e", "R R R"},
    };
    for (const Case& c : cases) {
        // Both actions get the same three datagrams, and exactly one of them presses the key.
        for (const int action : {10, 11}) {
            SCOPED_TRACE(::testing::Message()
                         << "action " << action << " with data[12][2] = " << c.third);
            ScriptedFlight flight;
            flight.sim.queue({record(12, {0.0f, 0.9f})});
            flight.sim.queue({record(12, {0.0f, 0.9f})});
            flight.sim.queue({record(12, {0.0f, c.third})});
            XplaneCo aircraft;
            aircraft.perform_action(action);
            EXPECT_EQ(flight.sim.transcript(), action == 10 ? c.action_10 : c.action_11);
        }
    }
}

// --- Staging -------------------------------------------------------------------------------

TEST(Staging, Action12StagesAfterItsReceiveAndTheRowLastsUntilSet23IsReceived) {
    ScriptedFlight flight;
    // The action's own receive carries set 23: the staging comes after it and overwrites it.
    flight.sim.queue({record(23, {7, 7, 7, 7, 7, 7, 7, 7})});
    flight.sim.queue_time(1.0f);
    flight.sim.queue({record(23, {0.25f, 2, 3, 4, 5, 6, 7, 8})});
    XplaneCo aircraft;
    aircraft.perform_action(12);
    const DataRecord expected = staged(23, {{1, 1.0f}, {2, 1.0f}, {3, 1.0f}, {4, 1.0f}});
    EXPECT_EQ(row_of(*flight.b, 23), expected);
    // Field 1 now reads 1.0, the middle of what check predicate 12 accepts.
    EXPECT_TRUE(flight.b->check_predicate_12());

    flight.b->update(); // a datagram without set 23
    EXPECT_EQ(row_of(*flight.b, 23), expected);
    flight.b->update(); // set 23 again
    EXPECT_EQ(row_of(*flight.b, 23), record(23, {0.25f, 2, 3, 4, 5, 6, 7, 8}));
    // The received row puts field 1 back to 0.25, too far from 1.0 for the predicate.
    EXPECT_FALSE(flight.b->check_predicate_12());
}

TEST(Staging, Action16WritesTheSingleNearestToPointThreeWithoutAReceive) {
    ScriptedFlight flight;
    XplaneCo aircraft;
    aircraft.perform_action(16);
    EXPECT_EQ(flight.sim.receive_count(), 0);
    ASSERT_EQ(flight.sim.sent_data().size(), 1u);
    // Comparing bits leaves no room for a neighbouring value. Index 4 of the record is field 5 of
    // the set.
    EXPECT_EQ(bits_of(flight.sim.sent_data()[0].fields[4]), 0x3E99999Au);
    // Widening a single to double is exact, so the stored value shows as 0.30000001192092896 and
    // not as 0.3.
    EXPECT_EQ(static_cast<double>(flight.b->data[11][5]), 0.30000001192092896);
}

TEST(Staging, Action19LeavesDataSet12Field2AtMinus999SoCheckPredicate11Fails) {
    ScriptedFlight flight;
    flight.sim.queue({record(12, {1.0f, 0.9f})});
    flight.b->update();
    // Makes sure that the predicate holds beforehand; otherwise its failure after the action would
    // prove nothing.
    ASSERT_TRUE(flight.b->check_predicate_11());
    XplaneCo aircraft;
    aircraft.perform_action(19);
    // The R comes from the update above; the action itself only sends.
    EXPECT_EQ(flight.sim.transcript(), "R D:12");
    // The action gives a value for field 1 alone, and staging overwrites the rest of the row, so
    // the 0.9 received earlier is lost.
    EXPECT_EQ(flight.b->data[12][2], -999.0f);
    EXPECT_FALSE(flight.b->check_predicate_11());
    EXPECT_FALSE(flight.b->check_predicate_18());
}

TEST(Staging, Action23DividesSet104Field4AsLeftByItsReceiveByThirty) {
    struct Case {
        float field_4;
        float expected;
    };
    const Case cases[] = {
        {45.0f, 1.5f},
        {0.7f, static_cast<float>(0.7f / 30.0)},
        {-12.0f, -0.4f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "data[104][4] = " << c.field_4);
        ScriptedFlight flight;
        // An older value of 99 is already in the table. An action that divided it before receiving
        // would store 3.3 and fail the comparison.
        flight.sim.queue({record(104, {0, 0, 0, 99.0f})});
        flight.b->update();
        // The action's receive brings the value it divides.
        flight.sim.queue({record(104, {0, 0, 0, c.field_4})});
        XplaneCo aircraft;
        aircraft.perform_action(23);
        EXPECT_EQ(flight.sim.sent_data(), std::vector<DataRecord>{staged(7, {{3, c.expected}})});
        // Check predicate 22 computes the same quotient, so it holds on the staged value.
        EXPECT_TRUE(flight.b->check_predicate_22());
    }
}

TEST(Staging, Action22MakesCheckPredicate21HoldUntilSet112IsReceived) {
    ScriptedFlight flight;
    flight.sim.queue_time(1.0f);
    // Field 3 stays at 100, so field 4 at 690 instead of 700 is what makes the predicate fail
    // after the second receive.
    flight.sim.queue({record(112, {0, 0, 100.0f, 690.0f})});
    XplaneCo aircraft;
    aircraft.perform_action(22);
    EXPECT_TRUE(flight.b->check_predicate_21());
    flight.b->update();
    EXPECT_FALSE(flight.b->check_predicate_21());
}

TEST(SendQTwice, IsAction4WithoutItsFirstReceive) {
    ScriptedFlight flight;
    // One datagram is enough, as the only receive lies between the two key presses.
    flight.sim.queue_time(1.0f);
    flight.b->send_q_twice();
    EXPECT_EQ(flight.sim.transcript(), "K:q R K:q");
}

TEST(SendSet12, FixedFormsSendOneAndZero) {
    ScriptedFlight flight;
    flight.b->send_set_12_true();
    flight.b->send_set_12_false();
    EXPECT_EQ(flight.sim.sent_data(),
              (std::vector<DataRecord>{staged(12, {{1, 1.0f}}), staged(12, {{1, 0.0f}})}));
}

TEST(SetData73, WritesTheFieldAloneAndSendsNothing) {
    ScriptedFlight flight;
    // A marker in a neighbouring field: had the setter staged the whole row, this 4.0 would have
    // become -999.
    flight.b->data[7][1] = 4.0f;
    flight.b->set_data_7_3(2.5f);
    EXPECT_EQ(flight.b->data[7][3], 2.5f);
    EXPECT_EQ(flight.b->data[7][1], 4.0f);
    EXPECT_EQ(flight.sim.transcript(), "");
}

} // namespace
} // namespace velmora::flight_test
