#pragma once

#include "automata/bit_vector.hpp"
#include "automata/state.hpp"
#include "evolution/genetic_code.hpp"
#include "support/array.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace velmora {

// A state that its automaton owns alone, as a value: a copy is a deep copy of the state, and
// two are equal when the states are of one class and equal in every field. Empty only while
// the automaton that holds it is being filled.
template <class S>
class OwnedState {
public:
    OwnedState() = default;
    OwnedState(std::unique_ptr<S> state) noexcept : state_(std::move(state)) {}

    OwnedState(const OwnedState& other) : state_(other.state_ ? other.state_->clone() : nullptr) {}
    OwnedState& operator=(const OwnedState& other) {
        state_ = other.state_ ? other.state_->clone() : nullptr;
        return *this;
    }
    OwnedState(OwnedState&&) noexcept = default;
    OwnedState& operator=(OwnedState&&) noexcept = default;
    ~OwnedState() = default;

    S* get() const noexcept { return state_.get(); }
    S& operator*() const noexcept { return *state_; }

    friend bool operator==(const OwnedState& a, const OwnedState& b) {
        if (!a.state_ || !b.state_) {
            return !a.state_ && !b.state_;
        }
        return a.state_->equals(*b.state_);
    }

private:
    std::unique_ptr<S> state_;
};

// A finite-state automaton: states 1..n and the number of the current one. Each step feeds the
// input to the current state, takes that state's action vector as actions and moves to the
// state it names. S is the class its states are seen as: State, or GeneticState for the
// automaton that evolves (GeneticAuto).
//
// The automaton owns its states: each is a separate object that nothing else refers to, and a
// copy of the automaton copies every state anew (a deep copy).
template <class S>
class BasicAuto {
public:
    // make (prototype): states 1..prototype's state_count (at least 1), each a deep copy of
    // prototype; current_state 1 and no actions yet.
    explicit BasicAuto(const S& prototype);

    // current_state := 1; actions and the states are unchanged.
    void reset() noexcept { current_state_ = 1; }
    // The current state reads input; actions := that state's action vector (the state that is
    // left, not the one entered); current_state := its next state.
    void step(const BitVector& input);

    // The action vector of the latest step; empty (no value) until the first step.
    const std::optional<BitVector>& actions() const noexcept { return actions_; }
    std::int32_t current_state() const noexcept { return current_state_; }
    // The number of states; they are numbered 1..state_count.
    std::int32_t state_count() const noexcept { return states_.count(); }
    // State number k (1..state_count).
    S& state(std::int32_t k) { return *states_[k]; }
    const S& state(std::int32_t k) const { return *states_[k]; }

    // The same actions, current state and states (each of the same class, with equal fields).
    bool operator==(const BasicAuto&) const = default;

protected:
    // Replaces state number k with s, which the automaton then owns alone.
    void put_state(std::unique_ptr<S> s, std::int32_t k) { states_[k] = std::move(s); }

    std::optional<BitVector> actions_;
    Array<OwnedState<S>> states_;
    std::int32_t current_state_ = 1;

    // An automaton with no state, for a descendant to fill.
    BasicAuto() = default;
};

extern template class BasicAuto<State>;
extern template class BasicAuto<GeneticState>;

// The automaton of any states.
using Auto = BasicAuto<State>;

// An automaton whose states are genetic states, with the genetic operations applied state by
// state. Both children of a crossover, and a mutant, take actions and current_state from this
// automaton.
class GeneticAuto : public GeneticCode<GeneticAuto>, public BasicAuto<GeneticState> {
public:
    explicit GeneticAuto(const GeneticState& prototype) : BasicAuto(prototype) {}
    // The automaton with the given fields, as they are (a stored automaton read back): states
    // 1..n from the n states given, which it then owns, the current state and the actions.
    GeneticAuto(std::vector<std::unique_ptr<GeneticState>> states, std::int32_t current_state,
                std::optional<BitVector> actions);

    // Every state randomized in place, state 1 first.
    void randomize() override;
    // A copy whose state i is the mutated copy of this automaton's state i.
    std::unique_ptr<GeneticAuto> mutate() const override;
    // Two copies of this automaton whose state i is replaced by child 1, resp. child 2, of the
    // crossover of this automaton's state i with other's state i. other needs at least as many
    // states.
    Children<GeneticAuto> crossover(const GeneticAuto& other) const override;
};

} // namespace velmora
