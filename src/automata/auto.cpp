#include "automata/auto.hpp"

#include "support/failure.hpp"

#include <climits>
#include <utility>

namespace velmora {

Auto::Auto(const State& prototype) {
    const std::int32_t n = prototype.state_count();
    if (n < 1) {
        fail_out_of_bounds("State count", n, 1, INT_MAX);
    }
    states_ = Array<std::shared_ptr<State>>(1, n);
    for (std::int32_t i = states_.lower(); i <= states_.upper(); ++i) {
        states_[i] = prototype.clone();
    }
    reset();
}

Auto::Auto(const Auto& other)
    : actions_(other.actions_), states_(other.states_.lower(), other.states_.upper()),
      current_state_(other.current_state_) {
    for (std::int32_t i = states_.lower(); i <= states_.upper(); ++i) {
        if (other.states_[i]) {
            states_[i] = other.states_[i]->clone();
        }
    }
}

Auto& Auto::operator=(const Auto& other) {
    if (this != &other) {
        Auto copy(other);
        *this = std::move(copy);
    }
    return *this;
}

void Auto::step(const BitVector& input) {
    State& s = state(current_state_);
    s.set_input(input);
    // The vector of the previous step is overwritten in place: no new vector per step.
    if (actions_) {
        s.copy_output(*actions_);
    } else {
        actions_ = s.output();
    }
    current_state_ = s.next_state();
}

State& Auto::state(std::int32_t k) {
    return *states_[k];
}

const State& Auto::state(std::int32_t k) const {
    return *states_[k];
}

void Auto::put_state(std::shared_ptr<State> s, std::int32_t k) {
    states_[k] = std::move(s);
}

GeneticState& GeneticAuto::genetic_state(std::int32_t k) {
    return dynamic_cast<GeneticState&>(state(k));
}

const GeneticState& GeneticAuto::genetic_state(std::int32_t k) const {
    return dynamic_cast<const GeneticState&>(state(k));
}

void GeneticAuto::randomize() {
    for (std::int32_t i = states_.lower(); i <= states_.upper(); ++i) {
        genetic_state(i).randomize();
    }
}

std::shared_ptr<GeneticAuto> GeneticAuto::mutate() const {
    auto m = std::make_shared<GeneticAuto>(*this);
    for (std::int32_t i = states_.lower(); i <= states_.upper(); ++i) {
        m->put_state(genetic_state(i).mutate(), i);
    }
    return m;
}

Array<std::shared_ptr<GeneticAuto>> GeneticAuto::crossover(const GeneticAuto& other) const {
    if (other.state_count() < state_count()) {
        fail_out_of_bounds("State", state_count(), 1, other.state_count());
    }
    Array<std::shared_ptr<GeneticAuto>> children(1, 2);
    children[1] = std::make_shared<GeneticAuto>(*this);
    children[2] = std::make_shared<GeneticAuto>(*this);
    for (std::int32_t i = states_.lower(); i <= states_.upper(); ++i) {
        Array<std::shared_ptr<GeneticState>> pair =
            genetic_state(i).crossover(other.genetic_state(i));
        children[1]->put_state(std::move(pair[1]), i);
        children[2]->put_state(std::move(pair[2]), i);
    }
    return children;
}

GeneticAuto::GeneticAuto(std::vector<std::unique_ptr<GeneticState>> states,
                         std::int32_t current_state, std::optional<BitVector> actions) {
    states_ = Array<std::shared_ptr<State>>(1, static_cast<std::int32_t>(states.size()));
    for (std::int32_t i = states_.lower(); i <= states_.upper(); ++i) {
        states_[i] = std::move(states[static_cast<std::size_t>(i - states_.lower())]);
    }
    current_state_ = current_state;
    actions_ = std::move(actions);
}

} // namespace velmora
