#pragma once

#include "automata/bit_vector.hpp"
#include "automata/control_object.hpp"

#include <cstdint>

namespace velmora {

// The simulated aircraft as the evolution sees it: through it an individual's automaton reads
// seven input predicates about the aircraft, switches on any of the 24 actions, advances the
// flight step by step, learns when its evaluation span has run out and receives its fitness.
//
// Everything runs on the shared broker (broker(), flight/x_plane_broker.hpp) and the
// reference fitnesses come from the shared best_fit table; neither is a field, so an aircraft
// object holds only its span and the time its span started. One object is made by the run and
// shared by every individual of every population.
//
// Construction sends nothing: the object starts with timeout_sec 0 and prev_time 0, and the run
// then calls make, which resets the flight and sets the span to 10 seconds.
class XplaneCo : public GeneticControlObject {
public:
    // The span after the first make, its step and its end.
    static constexpr std::int32_t initial_timeout_sec = 10;
    static constexpr std::int32_t timeout_step_sec = 2;
    static constexpr std::int32_t max_timeout_sec = 300;
    static constexpr std::int32_t input_predicate_count = 7;
    static constexpr std::int32_t flight_action_count = 24;

    XplaneCo() = default;
    // An object with the given span and start of span (a stored object read back).
    XplaneCo(std::int32_t timeout_sec, float prev_time)
        : timeout_sec_(timeout_sec), prev_time_(prev_time) {}

    // Resets the flight, takes the simulated time of the next datagram as the start of the span,
    // and sets the span to 10 seconds while it is still 0 (a later make keeps the span reached).
    void make() override;
    // Resets the flight and starts a new span from the simulated time of the next datagram.
    void reset() override;
    // The same as reset.
    void restart();
    // Receives and measures one datagram.
    void simulate_step() override;
    // Reads the simulated time (one datagram): true when strictly more than timeout_sec seconds
    // have passed since prev_time.
    bool is_timed_out() override;
    // The broker's fitness ratio of the flight since the last reset; receives nothing.
    float fitness() const override;

    // Input predicate i (1..7), tested on a datagram received for it; any other i is a failure.
    bool predicate(std::int32_t i);
    // A new vector 1..7 whose element i is predicate (i), for i = 1..7 in this order.
    BitVector input_vector() override;
    // Performs action i for each true element i of v, from its lower to its upper index, each
    // to its end before the next.
    void apply_actions(const BitVector& v) override;
    // Action i (1..24) on the shared broker; any other i is a failure.
    void perform_action(std::int32_t i);

    // Called once per generation with its best fitness: adds 2 seconds to the span when that
    // fitness beats a tenth of the reference fitness for the current span. Nothing happens once
    // the span is 300 seconds, and the reference fitnesses are then not read.
    void lengthen_timeout(float fitness);

    std::int32_t predicate_count() const override { return input_predicate_count; }
    std::int32_t action_count() const override { return flight_action_count; }

    // Receives and measures one datagram.
    void update_broker();

    // The evaluation span in simulated seconds: 0 until the first make, then 10, 12, ..., 300.
    std::int32_t timeout_sec() const noexcept { return timeout_sec_; }
    // The simulated time read right after the latest flight reset: the start of the span.
    float prev_time() const noexcept { return prev_time_; }

private:
    // Resets the flight and starts the span: the shared part of make, reset and restart.
    void start_span();

    std::int32_t timeout_sec_ = 0;
    float prev_time_ = 0.0f;
};

} // namespace velmora
