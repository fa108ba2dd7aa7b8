/*
 * Plays a control object from a script and records the calls made to it. Steps drive the script:
 * simulate_step advances the count since the last reset, which selects the next input and decides
 * the timeout. Calls leave a letter in the trace, while applied actions go both to logs cleared by
 * reset and to one that is kept.
 */
#include "testkit/scripted_control_object.hpp"

#include "support/failure.hpp"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace velmora {

// A negative count gives an empty table; cast directly to std::size_t, it would ask for a huge
// one.
ScriptedControlObject::ScriptedControlObject(std::int32_t predicate_count,
                                             std::int32_t action_count)
    : predicate_count_(predicate_count), action_count_(action_count),
      performed_since_reset_(static_cast<std::size_t>(action_count > 0 ? action_count : 0), 0) {}

void ScriptedControlObject::reset() {
    note('R');
    ++resets_;
    steps_since_reset_ = 0;
    applied_.clear();
    inputs_given_.clear();
    std::fill(performed_since_reset_.begin(), performed_since_reset_.end(), 0);
}

void ScriptedControlObject::simulate_step() {
    note('S');
    ++steps_;
    ++steps_since_reset_;
}

BitVector ScriptedControlObject::input_vector() {
    note('I');
    BitVector v(1, predicate_count_);
    if (inputs_) {
        v.set_from_integer(inputs_(steps_since_reset_));
    }
    inputs_given_.push_back(v);
    return v;
}

void ScriptedControlObject::apply_actions(const BitVector& v) {
    note('A');
    std::vector<std::int32_t> performed;
    for (std::int32_t i = v.lower(); i <= v.upper(); ++i) {
        if (v[i]) {
            // Like a real object, an action number outside its table is a failure.
            if (i < 1 || i > action_count_) {
                // Lower-numbered actions of this vector are already logged and counted by now, but
                // applied_ gets no entry for the call.
                fail_out_of_bounds("Action", i, 1, action_count_);
            }
            performed.push_back(i);
            action_log_.push_back(i);
            ++performed_since_reset_[static_cast<std::size_t>(i - 1)];
        }
    }
    // Added even when no bit was set, so applied_ keeps one entry per completed call.
    applied_.push_back(std::move(performed));
}

void ScriptedControlObject::make() {
    note('M');
    ++makes_;
}

bool ScriptedControlObject::is_timed_out() {
    note('T');
    ++timeout_tests_;
    // With timeout_steps_ at 2, this turns true after the second simulate_step following a reset.
    return steps_since_reset_ >= timeout_steps_;
}

float ScriptedControlObject::fitness() const {
    note('F');
    return fitness_rule_ ? fitness_rule_(*this) : fitness_value_;
}

int ScriptedControlObject::performed_since_reset(std::int32_t action) const {
    if (action < 1 || action > action_count_) {
        fail_out_of_bounds("Action", action, 1, action_count_);
    }
    return performed_since_reset_[static_cast<std::size_t>(action - 1)];
}

} // namespace velmora
