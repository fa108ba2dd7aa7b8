/*
 * Lets an automaton fly the simulated aircraft: numbered predicates and actions are looked up in
 * two tables of member pointers and run on the shared broker. A span begins in start_span, and
 * is_timed_out compares later simulated times with that start. Asking a predicate or the time
 * receives a datagram and so advances the measurement, while fitness only reads it.
 */
#include "flight/xplane_co.hpp"

#include "flight/reference_files.hpp"
#include "flight/x_plane_broker.hpp"
#include "support/failure.hpp"

#include <array>
#include <cstddef>

namespace velmora {

namespace {

// The broker operations of input predicates 1..7 and of actions 1..24, by number. Actions 18
// and 19 are the two forms of send_set_12.
constexpr std::array<bool (XPlaneBroker::*)(), XplaneCo::input_predicate_count> input_predicates{
    &XPlaneBroker::predicate_1, &XPlaneBroker::predicate_2, &XPlaneBroker::predicate_3,
    &XPlaneBroker::predicate_4, &XPlaneBroker::predicate_5, &XPlaneBroker::predicate_6,
    &XPlaneBroker::predicate_7,
};

// Element i - 1 serves number i, so the order is the numbering. A list one entry short would still
// compile and leave a null member pointer at the end.
constexpr std::array<void (XPlaneBroker::*)(), XplaneCo::flight_action_count> actions{
    &XPlaneBroker::action_1,          &XPlaneBroker::action_2,  &XPlaneBroker::action_3,
    &XPlaneBroker::action_4,          &XPlaneBroker::action_5,  &XPlaneBroker::action_6,
    &XPlaneBroker::action_7,          &XPlaneBroker::action_8,  &XPlaneBroker::action_9,
    &XPlaneBroker::action_10,         &XPlaneBroker::action_11, &XPlaneBroker::action_12,
    &XPlaneBroker::action_13,         &XPlaneBroker::action_14, &XPlaneBroker::action_15,
    &XPlaneBroker::action_16,         &XPlaneBroker::action_17, &XPlaneBroker::send_set_12_true,
    &XPlaneBroker::send_set_12_false, &XPlaneBroker::action_20, &XPlaneBroker::action_21,
    &XPlaneBroker::action_22,         &XPlaneBroker::action_23, &XPlaneBroker::action_24,
};

} // namespace

void XplaneCo::start_span() {
    XPlaneBroker& b = broker();
    b.reset_flight();
    // Must follow the reset: sim_time receives a datagram, and its time has to belong to the new
    // flight.
    prev_time_ = b.sim_time();
}

void XplaneCo::make() {
    start_span();
    if (timeout_sec_ == 0) {
        timeout_sec_ = initial_timeout_sec;
    }
}

void XplaneCo::reset() {
    start_span();
}

void XplaneCo::restart() {
    start_span();
}

void XplaneCo::simulate_step() {
    broker().update();
}

bool XplaneCo::is_timed_out() {
    const float t = broker().sim_time();
    const float d = t - prev_time_;
    // The comparison is strict: with a start of 5.0 and a span of 10, time 15.0 is still within
    // the span and 15.5 is past it.
    return d > static_cast<float>(timeout_sec_);
}

float XplaneCo::fitness() const {
    return broker().fitness_ratio();
}

bool XplaneCo::predicate(std::int32_t i) {
    XPlaneBroker& b = broker();
    if (i < 1 || i > input_predicate_count) {
        fail_out_of_bounds("Input predicate", i, 1, input_predicate_count);
    }
    return (b.*input_predicates[static_cast<std::size_t>(i - 1)])();
}

BitVector XplaneCo::input_vector() {
    BitVector v(1, input_predicate_count);
    for (std::int32_t i = 1; i <= input_predicate_count; ++i) {
        // Each predicate updates first, so the seven elements come from successive datagrams, not
        // from one snapshot.
        v.put(predicate(i), i);
    }
    return v;
}

void XplaneCo::apply_actions(const BitVector& v) {
    for (int i = v.lower(); i <= v.upper(); ++i) {
        // A true element outside 1..24 fails in perform_action, after the actions before it have
        // been carried out; a false one is skipped.
        if (v.item(i)) {
            perform_action(i);
        }
    }
}

void XplaneCo::perform_action(std::int32_t i) {
    XPlaneBroker& b = broker();
    if (i < 1 || i > flight_action_count) {
        fail_out_of_bounds("Action", i, 1, flight_action_count);
    }
    (b.*actions[static_cast<std::size_t>(i - 1)])();
}

void XplaneCo::lengthen_timeout(float fitness) {
    if (timeout_sec_ >= max_timeout_sec) {
        return;
    }
    // A tenth of the reference fitness, in double precision, rounded once to single.
    const auto threshold = static_cast<float>(static_cast<double>(best_fit()[timeout_sec_]) * 0.1);
    // With a span of 10 and a table entry of 0.5 the threshold is 0.05, so fitness 0.06 gives a
    // span of 12; a fitness equal to the threshold changes nothing. make must have run before,
    // since the table has no entry for span 0.
    if (fitness > threshold) {
        timeout_sec_ = timeout_sec_ + timeout_step_sec;
    }
}

void XplaneCo::update_broker() {
    broker().update();
}

} // namespace velmora
