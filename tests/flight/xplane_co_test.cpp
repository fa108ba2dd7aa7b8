// The aircraft control object: make, reset, the time-out, the input predicates, the dispatch of
// actions and the lengthening of the evaluation span.

#include "flight/reference_files.hpp"
#include "flight/scripted_flight.hpp"
#include "flight/xplane_co.hpp"
#include "support/failure.hpp"
#include "testkit/fails_with.hpp"
#include "testkit/scratch_folder.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <limits>
#include <string>

namespace velmora::flight_test {
namespace {

// Queues the two datagrams that make and reset receive: the tuning's (already tuned) and the
// one whose time starts the span.
void queue_reset(ScriptedFlight& flight, float start) {
    // The first datagram already shows 11130, so tuning ends after one receive with no key
    // pressed. Its time is one second before start, so a span start taken from the wrong datagram
    // would show.
    flight.sim.queue({ScriptedSimulator::time_record(start - 1.0f), record(94, {11130.0f})});
    flight.sim.queue_time(start);
}

// make sends the airport and set 59, receives once for tuning and once more for the start of the
// span. The span goes from 0 to 10 here; a later make leaves a span that is not 0 as it is.
TEST(XplaneCoMake, ResetsTheFlightTakesTheSpanStartAndSetsTheSpanOnlyWhileItIsZero) {
    ScriptedFlight flight;
    XplaneCo aircraft;
    EXPECT_EQ(aircraft.timeout_sec(), 0);
    EXPECT_EQ(aircraft.prev_time(), 0.0f);
    EXPECT_EQ(flight.sim.transcript(), ""); // construction sends nothing

    queue_reset(flight, 100.0f);
    aircraft.make();
    EXPECT_EQ(flight.sim.transcript(), "A:KJYO D:59 R R");
    EXPECT_EQ(aircraft.timeout_sec(), 10);
    EXPECT_EQ(aircraft.prev_time(), 100.0f);
    // The span and the flight's seconds count from the same datagram.
    EXPECT_EQ(flight.b->prev_time1, 100.0f);
    // Resetting the flight clears the sums after tuning, and the next datagram only sets the
    // origin, so no time has been integrated.
    EXPECT_EQ(flight.b->time_int, 0.0f);
}

// reset does the same sending and receiving as make but leaves the span alone. restart is held to
// the same transcript and also takes a new span start.
TEST(XplaneCoReset, ResetsTheFlightAndTheSpanStartButNotTheSpan) {
    ScriptedFlight flight;
    XplaneCo aircraft;
    queue_reset(flight, 100.0f);
    aircraft.make();
    // Clearing the transcript lets the next comparison cover the reset alone.
    flight.sim.clear_history();

    queue_reset(flight, 250.5f);
    aircraft.reset();
    EXPECT_EQ(flight.sim.transcript(), "A:KJYO D:59 R R");
    EXPECT_EQ(aircraft.prev_time(), 250.5f);
    EXPECT_EQ(aircraft.timeout_sec(), 10);

    flight.sim.clear_history();
    queue_reset(flight, 7.0f);
    aircraft.restart();
    EXPECT_EQ(flight.sim.transcript(), "A:KJYO D:59 R R");
    EXPECT_EQ(aircraft.prev_time(), 7.0f);

    // reset on an object never made leaves its span at 0.
    XplaneCo fresh;
    queue_reset(flight, 3.0f);
    fresh.reset();
    EXPECT_EQ(fresh.timeout_sec(), 0);
}

TEST(XplaneCoTimeout, IsStrictlyMoreThanTheSpanSinceTheSpanStartAndReceivesOnce) {
    struct Case {
        float time;
        bool timed_out;
    };
    const Case cases[] = {
        {100.0f, false},
        {109.99f, false},
        {110.0f, false},
        {110.01f, true},
        {99.0f, false},
        {500.0f, true},
        {std::numeric_limits<float>::quiet_NaN(), false},
    };
    ScriptedFlight flight;
    XplaneCo aircraft;
    queue_reset(flight, 100.0f);
    aircraft.make();
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "time " << c.time);
        const int before = flight.sim.receive_count();
        flight.sim.queue_time(c.time);
        EXPECT_EQ(aircraft.is_timed_out(), c.timed_out);
        EXPECT_EQ(flight.sim.receive_count(), before + 1);
    }
}

// Both calls move the broker on by one datagram, which the times 1 and 2 show in turn.
TEST(XplaneCoSteps, SimulateStepAndUpdateBrokerReceiveOneDatagramEach) {
    ScriptedFlight flight;
    XplaneCo aircraft;
    flight.sim.queue_time(1.0f);
    flight.sim.queue_time(2.0f);
    aircraft.simulate_step();
    EXPECT_EQ(flight.b->data[1][1], 1.0f);
    aircraft.update_broker();
    EXPECT_EQ(flight.b->data[1][1], 2.0f);
    EXPECT_EQ(flight.sim.transcript(), "R R");
}

TEST(XplaneCoFitness, IsTheBrokersFitnessRatioAndReceivesNothing) {
    ScriptedFlight flight;
    XplaneCo aircraft;
    flight.b->time_int = 10.0f;
    flight.b->defl_int = 500.0f;
    // The mean deviation is 500 / 10 = 50, and 0.77 * 150 = 115.5 is the divisor. The quotient is
    // formed in double precision and rounded once to single.
    EXPECT_EQ(aircraft.fitness(), static_cast<float>(10.0 / static_cast<double>(115.5f)));
    flight.b->time_int = 80.0f;
    flight.b->defl_int = 0.0f;
    // 80 / 77 is above 1 and is capped.
    EXPECT_EQ(aircraft.fitness(), 1.0f);
    EXPECT_EQ(flight.sim.receive_count(), 0);
    EXPECT_EQ(aircraft.predicate_count(), 7);
    EXPECT_EQ(aircraft.action_count(), 24);
}

// --- Input predicates ----------------------------------------------------------------------

// The table starts with the opposite answer's value nowhere: every field is 0 until the
// predicate's own datagram arrives, so a predicate that read before receiving would see 0.
TEST(InputPredicate, TestsTheDatagramItReceivesInSinglePrecision) {
    struct Case {
        int predicate;
        int set;
        int field;
        float value;
        bool expected;
    };
    const float not_a_number = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {1, 2, 2, 5.0f, true},
        {1, 2, 2, 4.99f, false},
        {1, 2, 2, not_a_number, false},
        {2, 2, 2, 70.0f, false},
        {2, 2, 2, 70.01f, true},
        {3, 2, 2, 100.0f, false},
        {3, 2, 2, 100.01f, true},
        {4, 18, 4, 1.0f, true},
        {4, 18, 4, 0.99f, false},
        {4, 18, 4, not_a_number, false},
        {5, 18, 4, 15.0f, false},
        {5, 18, 4, 14.99f, true},
        {5, 18, 4, not_a_number, false},
        {6, 18, 3, 660.0f, false},
        {6, 18, 3, 660.01f, true},
        {7, 99, 3, from_bits(0x3F19999A), false},
        {7, 99, 3, from_bits(0x3F199999), true},
        {7, 99, 3, not_a_number, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "predicate " << c.predicate << " with data[" << c.set
                                          << "][" << c.field << "] = " << c.value);
        ScriptedFlight flight;
        DataRecord r{c.set, {}};
        r.fields[static_cast<std::size_t>(c.field - 1)] = c.value;
        flight.sim.queue({r});
        XplaneCo aircraft;
        EXPECT_EQ(aircraft.predicate(c.predicate), c.expected);
        EXPECT_EQ(flight.sim.receive_count(), 1);
    }
}

TEST(XplaneCoPredicate, ANumberOutsideOneToSevenIsAFailureAndReceivesNothing) {
    ScriptedFlight flight;
    XplaneCo aircraft;
    for (const int i : {0, 8}) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(fails_with([&] { aircraft.predicate(i); }, out_of_bounds_error));
    }
    EXPECT_EQ(flight.sim.receive_count(), 0);
}

TEST(XplaneCoInputVector, TestsPredicateIOnTheIthOfSevenDatagrams) {
    ScriptedFlight flight;
    // Each datagram makes its own predicate's answer differ from what the one before it, or
    // the empty table, would give.
    flight.sim.queue({record(2, {0, 3.0f})});              // 1: speed 3       -> false
    flight.sim.queue({record(2, {0, 80.0f})});             // 2: speed 80      -> true
    // The 80 of the datagram before would fail the bound of 100, so a true answer needs this one.
    flight.sim.queue({record(2, {0, 150.0f})});            // 3: speed 150     -> true
    flight.sim.queue({record(18, {0, 0, 0, 0.5f})});       // 4: 18/4 = 0.5    -> false
    // The 0.5 of the datagram before is below 15 and would answer true, so a false answer proves
    // that predicate 5 received again.
    flight.sim.queue({record(18, {0, 0, 0, 20.0f})});      // 5: 18/4 = 20    -> false
    flight.sim.queue({record(18, {0, 0, 700.0f, 20.0f})}); // 6: 18/3 = 700 -> true
    flight.sim.queue({record(99, {0, 0, 0.7f})});          // 7: 99/3 = 0.7 -> false
    XplaneCo aircraft;
    // Building the vector costs seven receives, one per predicate in ascending order, so its
    // elements describe seven successive moments and not a single one.
    const BitVector v = aircraft.input_vector();
    ASSERT_EQ(v.lower(), 1);
    ASSERT_EQ(v.upper(), 7);
    const bool expected[] = {false, true, true, false, false, true, false};
    for (int i = 1; i <= 7; ++i) {
        EXPECT_EQ(v.item(i), expected[i - 1]) << "element " << i;
    }
    EXPECT_EQ(flight.sim.receive_count(), 7);
    // An empty queue confirms that each scripted datagram was used.
    EXPECT_EQ(flight.sim.pending(), 0u);
}

// --- Actions -------------------------------------------------------------------------------

TEST(XplaneCoApplyActions, PerformsTheSetElementsInAscendingOrderEachToItsEnd) {
    ScriptedFlight flight;
    // A source answers any number of receives, so the test need not queue a datagram for each one
    // an action makes.
    flight.sim.set_source([] { return ScriptedSimulator::data_datagram({record(5, {1.0f})}); });
    XplaneCo aircraft;

    BitVector none(1, 24);
    // A vector with no element set neither sends nor receives.
    aircraft.apply_actions(none);
    EXPECT_EQ(flight.sim.transcript(), "");

    BitVector v(1, 24);
    v.put(true, 17);
    v.put(true, 3);
    aircraft.apply_actions(v);
    EXPECT_EQ(flight.sim.transcript(), "R K:t D:11");

    flight.sim.clear_history();
    BitVector w(1, 24);
    for (const int i : {24, 11, 10, 4}) {
        w.put(true, i);
    }
    aircraft.apply_actions(w);
    EXPECT_EQ(flight.sim.transcript(), "R K:q R K:q R R R K:e R R R R D:7");
}

// The upper bound is not checked beforehand. Action 3 is carried out, its key stays sent, and the
// failure comes only when element 25 is reached.
TEST(XplaneCoApplyActions, AVectorReachingPastTheActionsFailsAtThatElement) {
    ScriptedFlight flight;
    flight.sim.set_source([] { return ScriptedSimulator::data_datagram({record(5, {1.0f})}); });
    XplaneCo aircraft;
    BitVector v(1, 25);
    v.put(true, 3);
    v.put(true, 25);
    EXPECT_THROW(aircraft.apply_actions(v), Failure);
    EXPECT_EQ(flight.sim.transcript(), "R K:t");
}

// --- Lengthening the span ------------------------------------------------------------------

// The shared best_fit table is read once per process from "best_fit.txt" in the current
// directory; every test here gives it the same content, in a directory of its own. The entry of
// span s reads (790 + s) / 1000: 0.8 for span 10, and a value of its own for every span.
class LengthenTimeout : public ::testing::Test {
protected:
    static std::string entry_text(int s) {
        const int thousandths = 790 + s;
        char text[16];
        std::snprintf(text, sizeof text, "%d.%03d", thousandths / 1000, thousandths % 1000);
        return text;
    }

    // A tenth of the entry of span s, widened to double and rounded back to single.
    static float threshold(int s) {
        const float entry = std::strtof(entry_text(s).c_str(), nullptr);
        return static_cast<float>(static_cast<double>(entry) * 0.1);
    }

    void SetUp() override {
        std::string text;
        for (int s = 1; s <= reference_seconds; ++s) {
            text += entry_text(s) + "\r\n";
        }
        write_whole_file("best_fit.txt", text);
    }

    // A made aircraft object (span 10).
    XplaneCo made() {
        // The object is returned by value while the flight stays in the fixture, so the broker is
        // still in the shared place when the test goes on to use the aircraft.
        XplaneCo aircraft;
        queue_reset(flight_, 100.0f);
        aircraft.make();
        return aircraft;
    }

    ScratchFolder folder_;
    CurrentFolderGuard in_folder_{folder_.path()};
    ScriptedFlight flight_;
};

TEST_F(LengthenTimeout, NeedsAFitnessStrictlyAboveATenthOfTheReferenceToTheBit) {
    XplaneCo aircraft = made();
    // 0.8 widened to double, times 0.1, rounded to single: bits 3DA3D70A.
    aircraft.lengthen_timeout(from_bits(0x3DA3D70A));
    EXPECT_EQ(aircraft.timeout_sec(), 10);
    for (const float f : {-1.0f, 0.0f, 0.08f, -std::numeric_limits<float>::infinity(),
                          std::numeric_limits<float>::quiet_NaN()}) {
        SCOPED_TRACE(f);
        aircraft.lengthen_timeout(f);
        EXPECT_EQ(aircraft.timeout_sec(), 10);
    }
    aircraft.lengthen_timeout(from_bits(0x3DA3D70B));
    EXPECT_EQ(aircraft.timeout_sec(), 12);
    EXPECT_EQ(flight_.sim.transcript(), "A:KJYO D:59 R R"); // nothing sent or received
}

// At every span a fitness equal to a tenth of that span's own entry keeps the span and the next
// single above it lengthens it; the entries grow with the span, so reading another one shows.
TEST_F(LengthenTimeout, ComparesWithTheReferenceOfTheCurrentSpan) {
    XplaneCo aircraft = made();
    for (int span = 10; span < 300; span += 2) {
        const float at = threshold(span);
        aircraft.lengthen_timeout(at);
        ASSERT_EQ(aircraft.timeout_sec(), span);
        aircraft.lengthen_timeout(std::nextafter(at, 1.0f));
        ASSERT_EQ(aircraft.timeout_sec(), span + 2);
    }
}

// Fifteen successes add 2 each, taking 10 to 40. The second make finds a span that is not 0 and
// keeps it, but takes 900 as the new start.
TEST_F(LengthenTimeout, StopsAt300AndALaterMakeKeepsTheSpan) {
    XplaneCo aircraft = made();
    for (int k = 0; k < 15; ++k) {
        aircraft.lengthen_timeout(1.0f);
    }
    EXPECT_EQ(aircraft.timeout_sec(), 40);
    queue_reset(flight_, 900.0f);
    aircraft.make();
    EXPECT_EQ(aircraft.timeout_sec(), 40);
    EXPECT_EQ(aircraft.prev_time(), 900.0f);

    // From 40 the loop needs 129 steps to reach 298. One more gives exactly 300, and the call
    // after that changes nothing, so the span never passes the 300 seconds the reference tables
    // cover.
    while (aircraft.timeout_sec() < 298) {
        aircraft.lengthen_timeout(1.0f);
    }
    EXPECT_EQ(aircraft.timeout_sec(), 298);
    aircraft.lengthen_timeout(1.0f);
    EXPECT_EQ(aircraft.timeout_sec(), 300);
    aircraft.lengthen_timeout(1.0f);
    EXPECT_EQ(aircraft.timeout_sec(), 300);
}

} // namespace
} // namespace velmora::flight_test
