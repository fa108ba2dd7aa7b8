#pragma once

#include "automata/bit_vector.hpp"
#include "automata/control_object.hpp"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace velmora {

// A test double of a genetic control object. The test says what the inputs are, after how many
// steps an evaluation times out and what the fitness is; the object records every call it gets.
//
//   auto computer = std::make_shared<ScriptedControlObject>(3, 4);
//   computer->set_timeout_steps(2);
//   computer->set_inputs([](int step) { return step; });   // input of step k: the value k
//   individual.evaluate();
//   EXPECT_EQ(computer->trace(), "RTIASTIAST" "F");
//
// Trace letters: M make, R reset, T is_timed_out, I input_vector, A apply_actions,
// S simulate_step, F fitness.
class ScriptedControlObject : public GeneticControlObject {
public:
    // The input vector of step k (counted from 0 since the last reset), as a binary value.
    using Inputs = std::function<std::int32_t(int step)>;
    // The fitness reported, from what the object saw since its last reset.
    using FitnessRule = std::function<float(const ScriptedControlObject&)>;

    ScriptedControlObject(std::int32_t predicate_count, std::int32_t action_count);

    // is_timed_out is true once this many steps were made since the last reset (0: at once).
    void set_timeout_steps(int steps) noexcept { timeout_steps_ = steps; }
    // Inputs of each step; by default every input is false.
    void set_inputs(Inputs inputs) { inputs_ = std::move(inputs); }
    // A fixed fitness (the default rule returns it; 0.0 unless set).
    void set_fitness(float value) noexcept { fitness_value_ = value; }
    void set_fitness_rule(FitnessRule rule) { fitness_rule_ = std::move(rule); }
    // Whether calls are written to trace (on by default; long runs may switch it off).
    void set_tracing(bool on) noexcept { tracing_ = on; }

    // The control-object interface.
    void reset() override;
    void simulate_step() override;
    BitVector input_vector() override;
    void apply_actions(const BitVector& v) override;
    std::int32_t predicate_count() const override { return predicate_count_; }
    std::int32_t action_count() const override { return action_count_; }
    void make() override;
    bool is_timed_out() override;
    float fitness() const override;

    // What happened.
    const std::string& trace() const noexcept { return trace_; }
    void clear_trace() { trace_.clear(); }
    int makes() const noexcept { return makes_; }
    int resets() const noexcept { return resets_; }
    int steps() const noexcept { return steps_; }
    int steps_since_reset() const noexcept { return steps_since_reset_; }
    int timeout_tests() const noexcept { return timeout_tests_; }
    // The actions performed by each apply_actions since the last reset, in the order performed.
    const std::vector<std::vector<std::int32_t>>& applied() const noexcept { return applied_; }
    // Every action performed since the object was made, in order.
    const std::vector<std::int32_t>& action_log() const noexcept { return action_log_; }
    // The inputs handed out since the last reset, one vector per input_vector.
    const std::vector<BitVector>& inputs_given() const noexcept { return inputs_given_; }
    // How often action i (1..action_count) was performed since the last reset.
    int performed_since_reset(std::int32_t action) const;

private:
    void note(char event) const {
        if (tracing_) {
            trace_.push_back(event);
        }
    }

    std::int32_t predicate_count_;
    std::int32_t action_count_;
    int timeout_steps_ = 1;
    Inputs inputs_;
    float fitness_value_ = 0.0f;
    FitnessRule fitness_rule_;
    bool tracing_ = true;

    // Written by the queries too (fitness): a record of the calls, not the object's state.
    mutable std::string trace_;
    int makes_ = 0;
    int resets_ = 0;
    int steps_ = 0;
    int steps_since_reset_ = 0;
    int timeout_tests_ = 0;
    std::vector<std::vector<std::int32_t>> applied_;
    std::vector<std::int32_t> action_log_;
    std::vector<BitVector> inputs_given_;
    std::vector<int> performed_since_reset_;
};

} // namespace velmora
