#pragma once

#include "automata/bit_vector.hpp"
#include "automata/state.hpp"
#include "evolution/genetic_code.hpp"
#include "support/array.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace velmora {

// A finite-state automaton: states 1..n and the number of the current one. Each step feeds the
// input to the current state, takes that state's action vector as actions and moves to the
// state it names.
//
// The automaton owns its states: each is a separate object that nothing else refers to, and a
// copy of the automaton copies every state anew (a deep copy).
class Auto {
public:
    // make (prototype): states 1..prototype's state_count (at least 1), each a deep copy of
    // prototype; current_state 1 and no actions yet.
    explicit Auto(const State& prototype);

    Auto(const Auto& other);
    Auto& operator=(const Auto& other);
    Auto(Auto&&) noexcept = default;
    Auto& operator=(Auto&&) noexcept = default;
    virtual ~Auto() = default;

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
    State& state(std::int32_t k);
    const State& state(std::int32_t k) const;

protected:
    // Replaces state number k with s, which the automaton then owns alone.
    void put_state(std::shared_ptr<State> s, std::int32_t k);

    std::optional<BitVector> actions_;
    Array<std::shared_ptr<State>> states_;
    std::int32_t current_state_ = 1;

    // An automaton with no state, for a descendant to fill.
    Auto() = default;
};

// An automaton whose states are genetic states, with the genetic operations applied state by
// state. Both children of a crossover, and a mutant, take actions and current_state from this
// automaton.
class GeneticAuto : public GeneticCode<GeneticAuto>, public Auto {
public:
    explicit GeneticAuto(const GeneticState& prototype) : Auto(prototype) {}
    // The automaton with the given fields, as they are (a stored automaton read back): states
    // 1..n from the n states given, which it then owns, the current state and the actions.
    GeneticAuto(std::vector<std::unique_ptr<GeneticState>> states, std::int32_t current_state,
                std::optional<BitVector> actions);

    // State number k as a genetic state.
    GeneticState& genetic_state(std::int32_t k);
    const GeneticState& genetic_state(std::int32_t k) const;

    // Every state randomized in place, state 1 first.
    void randomize() override;
    // A copy whose state i is the mutated copy of this automaton's state i.
    std::shared_ptr<GeneticAuto> mutate() const override;
    // Two copies of this automaton whose state i is replaced by child 1, resp. child 2, of the
    // crossover of this automaton's state i with other's state i. other needs at least as many
    // states.
    Array<std::shared_ptr<GeneticAuto>> crossover(const GeneticAuto& other) const override;
};

} // namespace velmora
