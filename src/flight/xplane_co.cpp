#include "flight/xplane_co.hpp"

#include "flight/reference_files.hpp"
#include "flight/x_plane_broker.hpp"
#include "support/failure.hpp"

namespace velmora {

void XplaneCo::start_span() {
    XPlaneBroker& b = broker();
    b.reset_flight();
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
    return d > static_cast<float>(timeout_sec_);
}

float XplaneCo::fitness() const {
    return broker().fitness_ratio();
}

bool XplaneCo::predicate(std::int32_t i) {
    XPlaneBroker& b = broker();
    switch (i) {
    case 1:
        return b.predicate_1();
    case 2:
        return b.predicate_2();
    case 3:
        return b.predicate_3();
    case 4:
        return b.predicate_4();
    case 5:
        return b.predicate_5();
    case 6:
        return b.predicate_6();
    case 7:
        return b.predicate_7();
    default:
        fail_out_of_bounds("Input predicate", i, 1, input_predicate_count);
    }
}

BitVector XplaneCo::input_vector() {
    BitVector v(1, input_predicate_count);
    for (std::int32_t i = 1; i <= input_predicate_count; ++i) {
        v.put(predicate(i), i);
    }
    return v;
}

void XplaneCo::apply_actions(const BitVector& v) {
    for (int i = v.lower(); i <= v.upper(); ++i) {
        if (v.item(i)) {
            perform_action(i);
        }
    }
}

void XplaneCo::perform_action(std::int32_t i) {
    XPlaneBroker& b = broker();
    switch (i) {
    case 1:
        return b.action_1();
    case 2:
        return b.action_2();
    case 3:
        return b.action_3();
    case 4:
        return b.action_4();
    case 5:
        return b.action_5();
    case 6:
        return b.action_6();
    case 7:
        return b.action_7();
    case 8:
        return b.action_8();
    case 9:
        return b.action_9();
    case 10:
        return b.action_10();
    case 11:
        return b.action_11();
    case 12:
        return b.action_12();
    case 13:
        return b.action_13();
    case 14:
        return b.action_14();
    case 15:
        return b.action_15();
    case 16:
        return b.action_16();
    case 17:
        return b.action_17();
    case 18:
        return b.send_set_12(true);
    case 19:
        return b.send_set_12(false);
    case 20:
        return b.action_20();
    case 21:
        return b.action_21();
    case 22:
        return b.action_22();
    case 23:
        return b.action_23();
    case 24:
        return b.action_24();
    default:
        fail_out_of_bounds("Action", i, 1, flight_action_count);
    }
}

void XplaneCo::lengthen_timeout(float fitness) {
    if (timeout_sec_ >= max_timeout_sec) {
        return;
    }
    // A tenth of the reference fitness, in double precision, rounded once to single.
    const auto threshold = static_cast<float>(static_cast<double>(best_fit()[timeout_sec_]) * 0.1);
    if (fitness > threshold) {
        timeout_sec_ = timeout_sec_ + timeout_step_sec;
    }
}

void XplaneCo::update_broker() {
    broker().update();
}

} // namespace velmora
