#pragma once

#include "automata/bit_vector.hpp"
#include "support/array.hpp"

#include <cstdint>

namespace velmora {

// The lookup table of a state, with the input that selects its row. It has one row for every
// combination of its predicate_count inputs: rows 1..2^predicate_count, the row of an input
// being the input's binary value + 1 (the element at the input's upper index is the least
// significant bit).
//
// A full-table state holds one over its whole input. A reduced-table state holds one over its
// significant predicates only: there this table's predicate_count is the state's
// significant_predicate_count and its current_input the state's significant_input.
//
// The full-table genetic operators work on this type, so that both kinds of state run the same
// operators on their own table. Every draw is state_random's forth followed by one read.
class FullTable {
public:
    // No rows.
    FullTable() = default;
    // A table over p inputs (0..30), a actions and s states: every row a separate all-false
    // action vector 1..a with next state 1, the input all false 1..p and input_index 1.
    FullTable(std::int32_t p, std::int32_t a, std::int32_t s);

    // input_index := to_integer (current_input) + 1.
    void update_input_index() { input_index = current_input.to_integer() + 1; }

    std::int32_t next_state() const { return transition_function[input_index]; }
    BitVector output() const { return output_function[input_index].duplicate(); }
    void copy_output(BitVector& target) const { target.copy(output_function[input_index]); }

    // Every row, ascending: a next state in 1..state_count, then an output value in
    // 1..2^action_count - 1 written into the existing row vector. Two draws per row.
    void randomize_rows();
    // Every output bit, rows ascending and bits 1..action_count within a row, flipped when its
    // draw is below mutation_probability. One draw per bit; the transitions stay.
    void mutate_rows();
    // One cut drawn in lower + 1..upper of first's rows; rows cut..upper (next state and action
    // vector together) are exchanged between first and second. Both need the same rows.
    static void cross_rows(FullTable& first, FullTable& second);

    bool operator==(const FullTable&) const = default;

    // The single-precision 0.001.
    static constexpr float mutation_probability = 0.001f;
    // Largest input length and, for randomize_rows, largest action count: 2^30 fits the
    // 32-bit row numbers and output values.
    static constexpr std::int32_t max_width = 30;

    Array<BitVector> output_function;
    Array<std::int32_t> transition_function;
    BitVector current_input;
    std::int32_t input_index = 1;
    std::int32_t state_count = 0;
    std::int32_t action_count = 0;
    std::int32_t predicate_count = 0;
};

} // namespace velmora
