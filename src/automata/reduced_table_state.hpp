#pragma once

#include "automata/full_table.hpp"
#include "automata/state.hpp"
#include "automata/trinary.hpp"

#include <cstdint>
#include <memory>
#include <utility>

namespace velmora {

class ControlObject;

// A state with a reduced table: it reads only its significant predicates, a subset of its
// predicate_count inputs, and its table has one row per combination of those,
// rows 1..2^significant_predicate_count.
//
// The table is a full table whose input is significant_input, the values of the significant
// predicates in ascending predicate order (the highest-numbered one being the least significant
// bit of the row number). Every full-table operation on this state (next_state, output, the
// full-table genetic operators) works on that table.
class ReducedTableState : public virtual State {
public:
    // The state with the given fields, as they are (a stored state read back): p predicates,
    // the mask of significant predicates and the full input (both 1..p), and the reduced table.
    ReducedTableState(std::int32_t p, BitVector significant_predicates, BitVector current_input,
                      FullTable table);
    // make (p, a, s, sp): p predicates (0..30) of which the first sp (0..p) are significant,
    // a actions, s states; all inputs false and input_index 1.
    ReducedTableState(std::int32_t p, std::int32_t a, std::int32_t s, std::int32_t sp);
    // make (computer's predicate count, computer's action count, s, sp).
    static ReducedTableState make_for_computer(const ControlObject& computer, std::int32_t s,
                                               std::int32_t sp);

    // The full table's make over n significant predicates, a actions and s states, ending with
    // this state's update_input_index.
    void make_table(std::int32_t n, std::int32_t a, std::int32_t s);

    // Takes a copy of v (the full input, 1..predicate_count) and selects its row.
    void set_input(const BitVector& v) override;
    // significant_input := the significant predicates of current_input in ascending order;
    // input_index := its binary value + 1.
    void update_input_index();

    std::int32_t next_state() const override { return table_.next_state(); }
    BitVector output() const override { return table_.output(); }
    void copy_output(BitVector& target) const override { table_.copy_output(target); }
    std::int32_t state_count() const override { return table_.state_count; }

    std::int32_t action_count() const { return table_.action_count; }
    std::int32_t predicate_count() const { return predicate_count_; }
    std::int32_t significant_predicate_count() const { return table_.predicate_count; }
    const BitVector& current_input() const { return current_input_; }
    const BitVector& significant_input() const { return table_.current_input; }
    const BitVector& significant_predicates() const { return significant_predicates_; }
    std::int32_t input_index() const { return table_.input_index; }
    const Array<BitVector>& output_function() const { return table_.output_function; }
    const Array<std::int32_t>& transition_function() const { return table_.transition_function; }
    // The reduced table.
    const FullTable& table() const noexcept { return table_; }

    // Replace the whole reduced table of action vectors, or of next states, with t.
    void set_output_function(Array<BitVector> t);
    void set_transition_function(Array<std::int32_t> t);

    bool equals(const State& other) const override;
    bool operator==(const ReducedTableState&) const = default;

protected:
    ReducedTableState* make_copy() const override;

    // The reduced table; its predicate_count and current_input are this state's
    // significant_predicate_count and significant_input.
    FullTable table_;
    // The full input length, the latest full input and the mask of significant predicates
    // (element i true when predicate i is significant), each 1..predicate_count.
    std::int32_t predicate_count_ = 0;
    BitVector current_input_;
    BitVector significant_predicates_;
};

// The state class that the run evolves. randomize chooses new significant predicates and fills
// the table; mutate flips output bits and keeps the significant predicates and transitions;
// crossover deals the significant predicates of the parents out to two children and rebuilds
// every row of each child from all parents' rows that agree with it: the next state by a
// weighted vote, each output bit by a weighted coin. Parent A is this state, parent B other.
class GeneticReducedTableState : public GeneticState, public ReducedTableState {
public:
    // Entry k belongs to a parent's k-th significant predicate: false or true where a child row
    // fixes that predicate, NEVERMIND where it leaves it open. New patterns are all NEVERMIND.
    using RowPattern = Array<Trinary>;
    // Numbers of a parent's rows, ascending.
    using MatchingRows = Array<std::int32_t>;
    // Entry 1: the matching rows of parent A; entry 2: those of parent B.
    using RowListPair = Array<MatchingRows>;

    GeneticReducedTableState(std::int32_t p, BitVector significant_predicates,
                             BitVector current_input, FullTable table)
        : ReducedTableState(p, std::move(significant_predicates), std::move(current_input),
                            std::move(table)) {}
    GeneticReducedTableState(std::int32_t p, std::int32_t a, std::int32_t s, std::int32_t sp)
        : ReducedTableState(p, a, s, sp) {}

    // New significant predicates (one draw per try until significant_predicate_count are
    // marked), then the full-table fill of every row.
    void randomize() override;
    // A copy whose output rows are mutated as in a full table (the same draws); significant
    // predicates, counts and transitions are this state's.
    std::unique_ptr<GeneticState> mutate() const override;
    // Two new states; other must be a GeneticReducedTableState of the same shape.
    Children<GeneticState> crossover(const GeneticState& other) const override;

    // Sets both children's significant predicates: those of both parents go to both children,
    // those of one parent are dealt out by a draw while both children still have room.
    void recombine_significant_predicates(const GeneticReducedTableState& other,
                                          GeneticReducedTableState& child1,
                                          GeneticReducedTableState& child2) const;
    // The rows of A (entry 1) and of B (entry 2) that agree with row j of child.
    RowListPair row_patterns(std::int32_t j, const GeneticReducedTableState& other,
                             const GeneticReducedTableState& child) const;
    // The rows of the pattern's parent that agree with the pattern, ascending: the first open
    // entry takes the most significant bit of the enumeration.
    static MatchingRows matching_rows(const RowPattern& pattern);
    // The pattern with its NEVERMIND entries filled from bits, in order.
    static BitVector fill_pattern(const RowPattern& pattern, const BitVector& bits);
    // Each parent casts 0.5, split evenly over its matching rows, for the next states those rows
    // name; one draw picks the state by roulette over the votes.
    std::int32_t vote_next_state(const RowListPair& rows,
                                 const GeneticReducedTableState& other) const;
    // Per bit: the weighted share of matching rows with the bit set, against one draw.
    BitVector blend_output(const RowListPair& rows, const GeneticReducedTableState& other) const;

    // The class's shared NEVERMIND value.
    static const Trinary& nevermind();

protected:
    GeneticReducedTableState* make_copy() const override;

private:
    // Rebuilds every row of child from the rows of both parents that agree with it.
    void rebuild_rows(const GeneticReducedTableState& other, GeneticReducedTableState& child) const;
};

} // namespace velmora
