// One evaluation of an automaton individual flying the aircraft against the scripted simulator,
// with the receives and the fitness worked out independently from the script.

#include "automata/auto.hpp"
#include "automata/automated_object.hpp"
#include "automata/reduced_table_state.hpp"
#include "flight/scripted_flight.hpp"
#include "flight/xplane_co.hpp"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace velmora::flight_test {
namespace {

// The script: datagram n (counted from 1 over the whole test) carries these values.
float time_of(int n) {
    return 100.0f + 0.1f * static_cast<float>(n) + (n % 2 != 0 ? 0.03f : 0.0f);
}
float speed_of(int n) {
    return n % 3 == 0 ? 10.0f : 0.0f;
}
float pos_x_of(int n) {
    return 0.5f * static_cast<float>(n % 4);
}
float data_99_1_of(int n) {
    return n % 5 == 0 ? 11.0f : 0.0f;
}

// The reference route of the test: pos = (0.5 P, 1, 0), vel = 0.
float route_x(int p) {
    return 0.5f * static_cast<float>(p);
}
constexpr float route_y = 1.0f;

// The automaton: two states over predicate 1 (speed >= 5). For each state and row (1: slow,
// 2: fast) the actions switched on and the next state.
struct Row {
    std::vector<int> actions;
    int next;
};
const Row rows[2][2] = {{{{3}, 2}, {{15, 3}, 1}}, {{{12, 4}, 1}, {{}, 2}}};

// Receives each of the automaton's actions makes.
int receives_of(int action) {
    switch (action) {
    case 3:
        return 1;
    case 4:
        return 2;
    case 12:
        return 1;
    case 15:
        return 0;
    default:
        ADD_FAILURE() << "action " << action << " is not in the script";
        return 0;
    }
}

std::unique_ptr<GeneticAuto> scripted_automaton() {
    const GeneticReducedTableState prototype(7, 24, 2, 1);
    auto automaton = std::make_unique<GeneticAuto>(prototype);
    for (int k = 1; k <= 2; ++k) {
        auto& state = dynamic_cast<ReducedTableState&>(automaton->state(k));
        Array<BitVector> outputs(1, 2);
        Array<std::int32_t> next(1, 2);
        for (int row = 1; row <= 2; ++row) {
            BitVector v(1, 24);
            for (const int a : rows[k - 1][row - 1].actions) {
                v.put(true, a);
            }
            outputs[row] = v;
            next[row] = rows[k - 1][row - 1].next;
        }
        state.set_output_function(outputs);
        state.set_transition_function(next);
    }
    return automaton;
}

// What the evaluation should come to, worked out from the script alone.
struct Expected {
    int receives = 0;
    int steps = 0;
    float defl_int = 0.0f;
    float time_int = 0.0f;
    float fitness = 0.0f;
};

Expected work_out(int timeout_sec) {
    Expected e;
    int n = 0;
    n += 2; // make: the tuning's receive, then the span start
    n += 2; // evaluate's reset: the same
    const int origin = n;
    const float start = time_of(origin);
    // Every receive after the reset's span start is measured: its deviation, weighted by the
    // interval between the two datagrams before it, while its second lies in 1..300.
    auto receive = [&] {
        ++n;
        const float dt = time_of(n - 1) - time_of(n - 2);
        const float p = std::ceil(time_of(n) - start);
        if (p < 1.0f || p > 300.0f) {
            return;
        }
        const int second = static_cast<int>(p);
        float s = std::fabs(pos_x_of(n) - route_x(second));
        s = s + std::fabs(0.0f - route_y);
        s = s + 0.0f + 0.0f + 0.0f + 0.0f;
        // Check predicate 3 is the only one compared, expected true in every second.
        const float m = std::fabs(data_99_1_of(n) - 11.0f) < 1.0f ? 0.0f : 1.0f;
        e.defl_int = (50.0f * m + s) * dt + e.defl_int;
        e.time_int = dt + e.time_int;
    };
    int state = 1;
    for (;;) {
        receive(); // the time-out test
        if (time_of(n) - start > static_cast<float>(timeout_sec)) {
            break;
        }
        const bool fast = speed_of(n + 1) >= 5.0f; // predicate 1, on the first of seven
        for (int i = 1; i <= 7; ++i) {
            receive();
        }
        const Row& row = rows[state - 1][fast ? 1 : 0];
        std::vector<int> actions = row.actions;
        std::sort(actions.begin(), actions.end());
        for (const int a : actions) {
            for (int r = 0; r < receives_of(a); ++r) {
                receive();
            }
        }
        receive(); // the step
        state = row.next;
        ++e.steps;
    }
    e.receives = n;
    const float t = e.time_int;
    const float d = e.defl_int;
    const float ratio = static_cast<float>(
        static_cast<double>(t) /
        static_cast<double>(
            (static_cast<float>(static_cast<double>(d) / static_cast<double>(t)) + 100.0f) *
            0.77f));
    e.fitness = ratio > 1.0f ? 1.0f : ratio;
    return e;
}

TEST(Evaluation, AnAutomatonFliesTheAircraftForItsSpanAndScoresTheMeasuredDeviation) {
    ScriptedFlight flight;
    for (int p = 1; p <= reference_seconds; ++p) {
        flight.route[p].pos.x = route_x(p);
        flight.route[p].pos.y = route_y;
        flight.checks.put(1, p, 3);
    }
    flight.sim.set_source([&flight] {
        const int n = flight.sim.receive_count() + 1;
        return ScriptedSimulator::data_datagram(
            {ScriptedSimulator::time_record(time_of(n)), record(2, {0, speed_of(n)}),
             record(19, {pos_x_of(n)}), record(94, {11130.0f}), record(99, {data_99_1_of(n)})});
    });

    auto aircraft = std::make_shared<XplaneCo>();
    GeneticAutomatedObject individual(scripted_automaton(), aircraft);
    individual.prepare_evaluation();
    ASSERT_EQ(aircraft->timeout_sec(), 10);
    individual.evaluate();

    const Expected e = work_out(10);
    ASSERT_GE(e.steps, 5); // the script is long enough to mean something
    EXPECT_EQ(flight.sim.receive_count(), e.receives);
    EXPECT_EQ(flight.b->time_int, e.time_int);
    EXPECT_EQ(flight.b->defl_int, e.defl_int);
    EXPECT_GT(e.fitness, 0.0f);
    EXPECT_EQ(individual.fitness(), e.fitness);
    // The actions were performed: the keys of actions 3 and 4 went out, with the flight resets'
    // airport placements before them.
    EXPECT_NE(flight.sim.sent_keys().find('t'), std::string::npos);
    EXPECT_NE(flight.sim.sent_keys().find('q'), std::string::npos);
    EXPECT_EQ(flight.sim.sent_airports().size(), 2u);
}

TEST(Evaluation, ASpanAlreadyOverAtTheFirstTestMakesNoStep) {
    ScriptedFlight flight;
    // Times: 1 and 2 for make, 3 and 4 for the reset; the first test then reads 20 seconds on.
    const float times[] = {1.0f, 2.0f, 3.0f, 4.0f, 24.5f};
    int n = 0;
    flight.sim.set_source([&] {
        const float t = times[n < 5 ? n : 4];
        ++n;
        return ScriptedSimulator::data_datagram(
            {ScriptedSimulator::time_record(t), record(94, {11130.0f})});
    });
    auto aircraft = std::make_shared<XplaneCo>();
    GeneticAutomatedObject individual(scripted_automaton(), aircraft);
    individual.prepare_evaluation();
    individual.evaluate();
    EXPECT_EQ(flight.sim.receive_count(), 5);
    // The test's own datagram is measured, weighted by the interval 3 -> 4 of the two before it,
    // on a flight without deviation: T = 1, D = 0.
    EXPECT_EQ(flight.b->time_int, 1.0f);
    EXPECT_EQ(flight.b->defl_int, 0.0f);
    EXPECT_EQ(individual.fitness(), static_cast<float>(1.0 / static_cast<double>(100.0f * 0.77f)));
    EXPECT_EQ(flight.sim.sent_keys(), "");
}

} // namespace
} // namespace velmora::flight_test
