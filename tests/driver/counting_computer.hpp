#pragma once

#include "automata/bit_vector.hpp"
#include "automata/control_object.hpp"
#include "driver/evolution_codec.hpp"

#include <cstdint>
#include <memory>

namespace velmora::testing_support {

// A deterministic controlled object for evolutions without a simulator: each evaluation lasts
// `span` steps; the inputs follow the step number and the fitness scores the actions switched
// on, so different automata score differently and the same automaton always the same.
class CountingComputer : public GeneticControlObject {
public:
    explicit CountingComputer(std::int32_t span_steps = 4) : span(span_steps) {}

    void reset() override {
        steps = 0;
        score = 0;
    }
    void simulate_step() override { ++steps; }
    BitVector input_vector() override {
        BitVector v(1, 7);
        v.set_from_integer((steps * 37 + 11) & 127);
        return v;
    }
    void apply_actions(const BitVector& v) override {
        for (int i = v.lower(); i <= v.upper(); ++i) {
            if (v.item(i)) {
                score += static_cast<std::int64_t>(i) * (steps + 3);
            }
        }
    }
    std::int32_t predicate_count() const override { return 7; }
    std::int32_t action_count() const override { return 24; }
    void make() override { ++makes; }
    bool is_timed_out() override { return steps >= span; }
    float fitness() const override { return static_cast<float>(score % 997) / 997.0f; }

    // Stored.
    std::int32_t span;
    // Not stored: the state of the current evaluation.
    std::int32_t steps = 0;
    std::int64_t score = 0;
    std::int32_t makes = 0;
};

// How the storage stores a CountingComputer: its span.
inline const ControlObjectCodec counting_computer_codec{
    "CountingComputer",
    [](const GeneticControlObject& object) {
        return dynamic_cast<const CountingComputer*>(&object) != nullptr;
    },
    [](StoreWriter& out, const GeneticControlObject& object) {
        out.i32(static_cast<const CountingComputer&>(object).span);
    },
    [](StoreReader& in) -> std::shared_ptr<GeneticControlObject> {
        return std::make_shared<CountingComputer>(in.i32_in(0, 1000, "the span"));
    }};

} // namespace velmora::testing_support
