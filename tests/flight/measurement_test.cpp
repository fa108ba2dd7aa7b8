#include "flight/x_plane_broker.hpp"
#include "testkit/scripted_simulator.hpp"

#include <algorithm>
#include <array>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace velmora {
namespace {

// A broker over a scripted simulator with reference tables of the test's own: by default a
// route of zeros and a check table that compares nothing.
class Measurement : public ::testing::Test {
protected:
    // The body runs after the member initialisers, so the tables exist by the time the broker is
    // given their addresses. A cell of -1 means its predicate is not compared, which leaves route
    // distance as the sole source of deviation unless a test changes a cell.
    Measurement() {
        for (int p = 1; p <= reference_seconds; ++p) {
            for (int i = 1; i <= check_columns; ++i) {
                checks.put(-1, p, i);
            }
        }
        broker->use_reference_tables(&route, &checks);
    }

    // A datagram of the simulated time and the position and velocity of set 19.
    void queue(float time, std::array<float, 6> set_19 = {}) {
        // The six values fill fields 1 to 6 (position, then velocity) and the remaining fields
        // stay 0.
        DataRecord position{19, {}};
        std::copy(set_19.begin(), set_19.end(), position.fields.begin());
        sim.queue({ScriptedSimulator::time_record(time), position});
    }

    // Must be declared before the broker, because the broker's initialiser calls make_broker() on
    // it.
    ScriptedSimulator sim;
    std::unique_ptr<XPlaneBroker> broker = sim.make_broker();
    ReferenceRoute route{1, reference_seconds};
    CheckTable checks{reference_seconds, check_columns};
};

// The interval is the old data[1][1] minus prev_time. The first update only stores 50 in prev_time
// and 52 as the origin; the second then adds 52 - 50 = 2.
TEST_F(Measurement, TheFirstStepAfterAResetSetsTheOriginAndIntegratesNothing) {
    broker->data[1][1] = 50.0f; // the time of the last datagram before the reset
    queue(52.0f, {100, 100, 100, 100, 100, 100});
    broker->update();
    EXPECT_EQ(broker->prev_time, 50.0f);
    EXPECT_EQ(broker->prev_time1, 52.0f);
    EXPECT_EQ(broker->defl_int, 0.0f);
    EXPECT_EQ(broker->time_int, 0.0f);
    // The second step's interval reaches back to the datagram before the first step.
    queue(53.0f);
    broker->update();
    EXPECT_EQ(broker->time_int, 2.0f);
    EXPECT_EQ(broker->prev_time, 52.0f);
}

TEST_F(Measurement, TheCurrentSecondIsTheCeilingOfTheTimeSinceTheOrigin) {
    // route[k].pos.x = k and set 19 all 0, so one step with an interval of 1 adds P to defl_int.
    for (int k = 1; k <= reference_seconds; ++k) {
        route[k].pos.x = static_cast<float>(k);
    }
    struct Case {
        float time;
        int second; // 0: nothing integrated
    };
    const Case cases[] = {{100.5f, 1},
                          {101.0f, 1},
                          {101.25f, 2},
                          {100.0f, 0},
                          {399.5f, 300},
                          {400.0f, 300},
                          {400.5f, 0},
                          {99.9f, 0},
                          {-1.0e30f, 0},
                          {1.0e30f, 0},
                          {std::numeric_limits<float>::quiet_NaN(), 0},
                          {std::numeric_limits<float>::infinity(), 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "time " << c.time);
        ScriptedSimulator fresh;
        auto b = fresh.make_broker();
        b->use_reference_tables(&route, &checks);
        b->prev_time1 = 100.0f;
        b->prev_time = 99.0f;
        b->data[1][1] = 100.0f;
        fresh.queue({ScriptedSimulator::time_record(c.time)});
        b->update();
        EXPECT_EQ(b->defl_int, static_cast<float>(c.second));
        EXPECT_EQ(b->time_int, c.second == 0 ? 0.0f : 1.0f);
        EXPECT_EQ(b->prev_time1, 100.0f);
    }
}

// An origin of 0 stands for "not set yet", so a datagram with time 0 cannot set it and the one at
// 3.0 does.
TEST_F(Measurement, AFirstTimeOfExactlyZeroLeavesTheOriginForTheNextDatagram) {
    queue(0.0f);
    broker->update();
    EXPECT_EQ(broker->prev_time1, 0.0f);
    queue(3.0f);
    broker->update();
    EXPECT_EQ(broker->prev_time1, 3.0f);
}

TEST_F(Measurement, DeviationIsFiftyPerMismatchPlusTheRouteDistanceTimesTheInterval) {
    // The distance is the sum of the absolute differences in position and velocity: |1-0| + |2-4|
    // + |3-0| + 0.5 + 0.5 = 7.
    route[1].pos = {1.0f, 2.0f, 3.0f};
    route[1].vel = {0.5f, -0.5f, 0.0f};
    // Predicates 1 and 2 fail on the datagram, and their cells expect them to hold.
    checks.put(1, 1, 1);
    checks.put(1, 1, 2);
    // Time 1.0 is 0.8 seconds after this origin, so row 1 of both tables applies.
    broker->prev_time1 = 0.2f;
    broker->prev_time = 0.1f;
    broker->data[1][1] = 0.2f; // dt = 0.2 - 0.1 = 0.1 exactly in single precision
    queue(1.0f, {0.0f, 4.0f, 0.0f, 0.0f, 0.0f, 0.0f});
    // Sums that start above zero show that the step adds to them instead of replacing them. Two
    // mismatches give 100, the route gives 7, and 107 * 0.1 = 10.7 is added to 1.
    broker->defl_int = 1.0f;
    broker->time_int = 2.0f;
    broker->update();
    EXPECT_EQ(broker->defl_int, (100.0f + 7.0f) * 0.1f + 1.0f);
    EXPECT_EQ(broker->defl_int - 1.0f, 10.7f);
    EXPECT_EQ(broker->time_int, 0.1f + 2.0f);
}

// The second comes from the new datagram but the weight from the two before it. At 11.75 the
// distance is 2 and the weight 0.5, adding 1; at 12.0 it is 2 * 1.25 = 2.5; at 310.0 it is 300 *
// 0.25 = 75.
TEST_F(Measurement, EachDatagramIsWeightedByTheIntervalOfTheTwoBeforeIt) {
    for (int k = 1; k <= reference_seconds; ++k) {
        route[k].pos.x = static_cast<float>(k);
    }
    queue(10.0f);  // origin
    queue(10.5f);  // second 1, but no interval known yet
    queue(11.75f); // second 2, weighted by 10.5 - 10
    queue(12.0f);  // second 2, weighted by 11.75 - 10.5
    queue(310.0f); // second 300, weighted by 12 - 11.75
    queue(410.5f); // second 301: nothing
    broker->update();
    broker->update();
    // The time 10.5 lies in second 1, yet nothing is added, since prev_time was still 0 when it
    // arrived.
    EXPECT_EQ(broker->time_int, 0.0f);
    broker->update();
    EXPECT_EQ(broker->time_int, 0.5f);
    EXPECT_EQ(broker->defl_int, 1.0f);
    broker->update();
    EXPECT_EQ(broker->time_int, 1.75f);
    EXPECT_EQ(broker->defl_int, 1.0f + 2.5f);
    broker->update();
    EXPECT_EQ(broker->time_int, 2.0f);
    EXPECT_EQ(broker->defl_int, 3.5f + 300.0f * 0.25f);
    broker->update();
    EXPECT_EQ(broker->time_int, 2.0f);
    // prev_time moves on even when the datagram lies past the last second and nothing is
    // integrated.
    EXPECT_EQ(broker->prev_time, 310.0f);
    EXPECT_EQ(sim.receive_count(), 6);
}

// The interval is 15 - 20 = -5 and is not clamped. Time 15 is second 5 after the origin at 10,
// where the distance is 2, so the deviation falls by 10.
TEST_F(Measurement, ATimeGoingBackIntegratesANegativeInterval) {
    broker->prev_time1 = 10.0f;
    broker->prev_time = 20.0f;
    broker->data[1][1] = 15.0f;
    route[5].pos.x = 2.0f;
    queue(15.0f);
    broker->update();
    EXPECT_EQ(broker->time_int, -5.0f);
    EXPECT_EQ(broker->defl_int, -10.0f);
}

TEST_F(Measurement, SimTimeReceivesOneDatagramPerCall) {
    queue(7.0f);
    queue(7.25f);
    EXPECT_EQ(broker->sim_time(), 7.0f);
    EXPECT_EQ(broker->sim_time(), 7.25f);
    EXPECT_EQ(sim.receive_count(), 2);
}

// The values are put straight into the data table, so a getter that received first would show up
// in the receive count.
TEST_F(Measurement, AccessorsReadSet19AndTheOthersReceiveNothing) {
    for (int k = 1; k <= 6; ++k) {
        broker->data[19][k] = static_cast<float>(k);
    }
    broker->data[96][1] = 9.0f;
    EXPECT_EQ(broker->pos_x(), 1.0f);
    EXPECT_EQ(broker->pos_y(), 2.0f);
    EXPECT_EQ(broker->pos_z(), 3.0f);
    EXPECT_EQ(broker->vel_x(), 4.0f);
    EXPECT_EQ(broker->vel_y(), 5.0f);
    EXPECT_EQ(broker->vel_z(), 6.0f);
    EXPECT_EQ(broker->hdef1(), 9.0f);
    (void)broker->fitness_ratio();
    (void)broker->is_penalized();
    EXPECT_EQ(sim.receive_count(), 0);
}

// T / (0.77 (D / T + 100)) for the time T and deviation D integrated, a tenth of it when
// penalized, at most 1.
TEST_F(Measurement, FitnessIsTheTimeOverTheScaledMeanDeviation) {
    struct Case {
        float time_int;
        float defl_int;
        float penalty; // data[110][7]
        float expected;
    };
    const Case cases[] = {
        {10.0f, 0.0f, 0.0f, static_cast<float>(10.0 / 77.0)},
        {10.0f, 500.0f, 0.0f, static_cast<float>(10.0 / 115.5)},
        {10.0f, 500.0f, 10.5f, static_cast<float>(10.0 / 115.5) / 10.0f},
        {10.0f, 500.0f, 10.0f, static_cast<float>(10.0 / 115.5)},
        // A mean deviation that is no round number: the divisor is rounded to single precision
        // (in double precision throughout, the fitness would be 0x1.09b554p-3).
        {10.0f, 1.0f, 0.0f, 0x1.09b556p-3f},
        {76.0f, 0.0f, 0.0f, static_cast<float>(76.0 / 77.0)},
        {77.0f, 0.0f, 0.0f, 1.0f},
        {500.0f, 0.0f, 0.0f, 1.0f},
        {500.0f, 0.0f, 11.0f, static_cast<float>(500.0 / 77.0) / 10.0f}, // the cap comes last
        {0.0f, 0.0f, 0.0f, 0.0f},
        {0.0f, 1000.0f, 20.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "T " << c.time_int << " D " << c.defl_int << " penalty " << c.penalty);
        broker->time_int = c.time_int;
        broker->defl_int = c.defl_int;
        broker->data[110][7] = c.penalty;
        EXPECT_EQ(broker->fitness_ratio(), c.expected);
        EXPECT_EQ(broker->is_penalized(), c.penalty > 10.0f);
    }
    // The cases' quotients as the arithmetic rounds them.
    broker->data[110][7] = 10.5f;
    broker->time_int = 10.0f;
    broker->defl_int = 500.0f;
    EXPECT_NEAR(broker->fitness_ratio(), 1.0 / 115.5, 1e-7);
}

} // namespace
} // namespace velmora
