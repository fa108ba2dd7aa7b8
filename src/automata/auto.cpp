/*
 * Runs a table of states as a finite-state machine and builds new machines from old ones for the
 * genetic search. A step works through one state, which takes the input, yields the actions and
 * names its successor. Mutation and crossover copy the whole automaton first, then swap in new
 * states one number at a time, leaving the parents unchanged.
 */
#include "automata/auto.hpp"

#include "support/failure.hpp"

#include <climits>
#include <utility>

namespace velmora {

template <class S>
BasicAuto<S>::BasicAuto(const S& prototype) {
    const std::int32_t n = prototype.state_count();
    if (n < 1) {
        fail_out_of_bounds("State count", n, 1, INT_MAX);
    }
    states_ = Array<OwnedState<S>>(1, n);
    for (std::int32_t i = states_.lower(); i <= states_.upper(); ++i) {
        states_[i] = prototype.clone();
    }
    reset();
}

template <class S>
void BasicAuto<S>::step(const BitVector& input) {
    S& s = state(current_state_);
    // The input has to be set first, because the action vector and the next state are both read
    // from s afterwards.
    s.set_input(input);
    // The vector of the previous step is overwritten in place: no new vector per step.
    if (actions_) {
        s.copy_output(*actions_);
    } else {
        actions_ = s.output();
    }
    current_state_ = s.next_state();
}

template class BasicAuto<State>;
template class BasicAuto<GeneticState>;

void GeneticAuto::randomize() {
    for (std::int32_t i = states_.lower(); i <= states_.upper(); ++i) {
        state(i).randomize();
    }
}

std::unique_ptr<GeneticAuto> GeneticAuto::mutate() const {
    auto m = std::make_unique<GeneticAuto>(*this);
    for (std::int32_t i = states_.lower(); i <= states_.upper(); ++i) {
        m->put_state(state(i).mutate(), i);
    }
    return m;
}

Children<GeneticAuto> GeneticAuto::crossover(const GeneticAuto& other) const {
    // Checked before anything is copied, since the loop indexes other by this automaton's state
    // numbers. With 12 states here and 10 in other it fails reporting 12 against 1..10; surplus
    // states in other are ignored.
    if (other.state_count() < state_count()) {
        fail_out_of_bounds("State", state_count(), 1, other.state_count());
    }
    Children<GeneticAuto> children{std::make_unique<GeneticAuto>(*this),
                                   std::make_unique<GeneticAuto>(*this)};
    for (std::int32_t i = states_.lower(); i <= states_.upper(); ++i) {
        Children<GeneticState> pair = state(i).crossover(other.state(i));
        children.first->put_state(std::move(pair.first), i);
        children.second->put_state(std::move(pair.second), i);
    }
    return children;
}

GeneticAuto::GeneticAuto(std::vector<std::unique_ptr<GeneticState>> states,
                         std::int32_t current_state, std::optional<BitVector> actions) {
    states_ = Array<OwnedState<GeneticState>>(1, static_cast<std::int32_t>(states.size()));
    for (std::int32_t i = states_.lower(); i <= states_.upper(); ++i) {
        // States count from 1 but the vector from 0, so state 1 takes element 0.
        states_[i] = std::move(states[static_cast<std::size_t>(i - states_.lower())]);
    }
    current_state_ = current_state;
    actions_ = std::move(actions);
}

} // namespace velmora
