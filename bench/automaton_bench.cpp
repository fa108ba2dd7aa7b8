// The automaton's part of a control step, for an automaton of the run's shape (12 reduced-table
// states over 7 inputs, 1 significant predicate, 24 actions).
//
//   BM_AutoStep                 Auto::step, which overwrites the previous step's action vector
//   BM_AutoStepNewActionVector  the same transitions taking a new action vector per step
//                               (output), for comparison
//   BM_ControlStep              a whole control step against a computer that does nothing but
//                               hand out a new 7-element input vector
//   BM_Crossover                one crossover of two automata (1200 or more draws)

#include "automata/auto.hpp"
#include "automata/automated_object.hpp"
#include "automata/reduced_table_state.hpp"
#include "evolution/my_random.hpp"

#include <benchmark/benchmark.h>
#include <memory>

namespace velmora {
namespace {

GeneticAuto run_automaton() {
    GeneticAuto a(GeneticReducedTableState(7, 24, 12, 1));
    state_random().set_seed(4711);
    a.randomize();
    return a;
}

// Inputs that walk through all 128 combinations.
BitVector input_of(std::int32_t n) {
    BitVector v(1, 7);
    v.set_from_integer(n & 127);
    return v;
}

void BM_AutoStep(benchmark::State& bench) {
    GeneticAuto a = run_automaton();
    const BitVector inputs[2] = {input_of(0), input_of(127)};
    std::int32_t n = 0;
    for (auto _ : bench) {
        a.step(inputs[n & 1]);
        benchmark::DoNotOptimize(a.actions());
        ++n;
    }
}
BENCHMARK(BM_AutoStep);

void BM_AutoStepNewActionVector(benchmark::State& bench) {
    GeneticAuto a = run_automaton();
    const BitVector inputs[2] = {input_of(0), input_of(127)};
    std::int32_t n = 0;
    std::int32_t current = 1;
    BitVector actions;
    for (auto _ : bench) {
        State& s = a.state(current);
        s.set_input(inputs[n & 1]);
        actions = s.output();
        current = s.next_state();
        benchmark::DoNotOptimize(actions);
        ++n;
    }
}
BENCHMARK(BM_AutoStepNewActionVector);

class IdleComputer : public GeneticControlObject {
public:
    void reset() override {}
    void simulate_step() override { ++steps; }
    BitVector input_vector() override { return input_of(steps); }
    void apply_actions(const BitVector& v) override { benchmark::DoNotOptimize(v); }
    std::int32_t predicate_count() const override { return 7; }
    std::int32_t action_count() const override { return 24; }
    void make() override {}
    bool is_timed_out() override { return false; }
    float fitness() const override { return 0.0f; }

    std::int32_t steps = 0;
};

void BM_ControlStep(benchmark::State& bench) {
    GeneticAutomatedObject individual(std::make_unique<GeneticAuto>(run_automaton()),
                                      std::make_shared<IdleComputer>());
    individual.reset();
    for (auto _ : bench) {
        individual.control_step();
    }
}
BENCHMARK(BM_ControlStep);

void BM_Crossover(benchmark::State& bench) {
    const GeneticAuto a = run_automaton();
    const GeneticAuto b = run_automaton();
    for (auto _ : bench) {
        benchmark::DoNotOptimize(a.crossover(b));
    }
}
BENCHMARK(BM_Crossover);

} // namespace
} // namespace velmora
