#pragma once

#include "automata/full_table.hpp"
#include "automata/state.hpp"

#include <cstdint>
#include <memory>
#include <utility>

namespace velmora {

// A state with a full table: one row for every combination of all predicate_count inputs.
class FullTableState : public virtual State {
public:
    // The state with the given table, as it is (a stored state read back).
    explicit FullTableState(FullTable table) : table_(std::move(table)) {}
    // make (p, a, s): a table over p predicates (0..30), a actions and s states. A fresh state
    // performs no action and names state 1 for every input.
    FullTableState(std::int32_t p, std::int32_t a, std::int32_t s);

    void set_input(const BitVector& v) override;
    // input_index := the binary value of current_input + 1 (input predicate_count weighs 1).
    void update_input_index() { table_.update_input_index(); }

    std::int32_t next_state() const override { return table_.next_state(); }
    BitVector output() const override { return table_.output(); }
    void copy_output(BitVector& target) const override { table_.copy_output(target); }
    std::int32_t state_count() const override { return table_.state_count; }

    std::int32_t action_count() const { return table_.action_count; }
    std::int32_t predicate_count() const { return table_.predicate_count; }
    const BitVector& current_input() const { return table_.current_input; }
    std::int32_t input_index() const { return table_.input_index; }
    const Array<BitVector>& output_function() const { return table_.output_function; }
    const Array<std::int32_t>& transition_function() const { return table_.transition_function; }
    const FullTable& table() const noexcept { return table_; }

    // Replace the whole table of action vectors, or of next states, with t.
    void set_output_function(Array<BitVector> t);
    void set_transition_function(Array<std::int32_t> t);

    bool equals(const State& other) const override;
    bool operator==(const FullTableState&) const = default;

protected:
    FullTableState* make_copy() const override;

    FullTable table_;
};

// A full-table state with the genetic operators: randomize fills every row at random in place,
// mutate flips output bits of a copy, crossover exchanges the rows from a random cut on.
class GeneticFullTableState : public GeneticState, public FullTableState {
public:
    explicit GeneticFullTableState(FullTable table) : FullTableState(std::move(table)) {}
    GeneticFullTableState(std::int32_t p, std::int32_t a, std::int32_t s)
        : FullTableState(p, a, s) {}

    // Per row, ascending: a next state in 1..state_count, then a non-empty action vector.
    void randomize() override;
    // A copy with each output bit flipped with probability 0.001; transitions are kept.
    std::unique_ptr<GeneticState> mutate() const override;
    // Child 1: this state with the rows from the cut on taken from other; child 2: other with
    // those rows taken from this state. other must be a GeneticFullTableState with the same rows.
    Children<GeneticState> crossover(const GeneticState& other) const override;

protected:
    GeneticFullTableState* make_copy() const override;
};

} // namespace velmora
