#pragma once

#include "automata/bit_vector.hpp"
#include "evolution/genetic_code.hpp"

#include <cstdint>
#include <memory>

namespace velmora {

// A state of an automaton: a lookup table from the automaton's input vector to an action vector
// and the number of the next state. The automaton calls, on its current state, set_input, then
// output (or copy_output), then next_state.
//
// State is an interface without fields. The genetic state classes reach it through two paths
// (as a genetic state and as a table state), so it is always inherited virtually.
class State {
public:
    virtual ~State() = default;

    // Takes a copy of v as the current input and selects the table row it names.
    virtual void set_input(const BitVector& v) = 0;
    // A new vector equal to the selected row's action vector; changing it never changes the table.
    virtual BitVector output() const = 0;
    // target := the selected row's action vector, in target's own storage (which is reused when
    // the bounds already match). The automaton's step uses it to avoid a new vector per step.
    virtual void copy_output(BitVector& target) const = 0;
    // The number of the next state for the selected row.
    virtual std::int32_t next_state() const = 0;
    // The number of states of the automaton this state belongs to.
    virtual std::int32_t state_count() const = 0;

    // A deep copy of this state, of its own class, sharing nothing with it.
    std::unique_ptr<State> clone() const { return std::unique_ptr<State>(make_copy()); }
    // Whether other is of this state's own class and equal to it in every field.
    virtual bool equals(const State& other) const = 0;

protected:
    State() = default;
    State(const State&) = default;
    State& operator=(const State&) = default;

    // A new deep copy of this state, for clone to own. Each class returns its own type, so that
    // clone gives a genetic state of a genetic state (GeneticState::clone).
    virtual State* make_copy() const = 0;

private:
    // The comparison of this empty base, for the defaulted comparisons of the table states.
    // Private, so that states are never compared through this interface by mistake: equals
    // compares them whole.
    friend class FullTableState;
    friend class ReducedTableState;
    bool operator==(const State&) const = default;
};

// A state that also has the genetic operations: randomize in place, a mutated copy, and the two
// children of a crossover with another state of the same class.
class GeneticState : public GeneticCode<GeneticState>, public virtual State {
public:
    // A deep copy of this state, of its own class.
    std::unique_ptr<GeneticState> clone() const {
        return std::unique_ptr<GeneticState>(make_copy());
    }

protected:
    GeneticState() = default;
    GeneticState(const GeneticState&) = default;
    GeneticState& operator=(const GeneticState&) = default;

    GeneticState* make_copy() const override = 0;
};

} // namespace velmora
