/*
 * Builds a table with one row per input combination and applies random operators to its rows. A
 * row is split over two parallel arrays, next state and action vector at the same index, so the
 * operators rely on both having the same bounds. Draws come from one shared generator, which makes
 * their order part of the result: swapping two draws changes the table a given seed yields.
 */
#include "automata/full_table.hpp"

#include "evolution/my_random.hpp"
#include "support/failure.hpp"

#include <utility>

namespace velmora {

FullTable::FullTable(std::int32_t p, std::int32_t a, std::int32_t s)
    : state_count(s), action_count(a), predicate_count(p) {
    if (p < 0 || p > max_width) {
        fail_out_of_bounds("Predicate count", p, 0, max_width);
    }
    // An input of 7 predicates gives 128 rows; p = 31 would already turn n negative.
    const std::int32_t n = std::int32_t{1} << p;
    // Each row is a copy of the one all-false vector, in storage of its own.
    output_function = Array<BitVector>(1, n, BitVector(1, a));
    transition_function = Array<std::int32_t>(1, n, 1);
    current_input = BitVector(1, p);
    // Matches the all-false input, whose value 0 selects row 0 + 1.
    input_index = 1;
}

void FullTable::randomize_rows() {
    if (action_count < 0 || action_count > max_width) {
        fail_out_of_bounds("Action count", action_count, 0, max_width);
    }
    MyRandom& random = state_random();
    // With 3 actions this is 7, so rows run from 001 to 111 and the all-false vector is not drawn.
    const std::int32_t largest_output = (std::int32_t{1} << action_count) - 1;
    for (std::int32_t i = transition_function.lower(); i <= transition_function.upper(); ++i) {
        random.forth();
        transition_function[i] = random.random_integer(1, state_count);
        random.forth();
        output_function[i].set_from_integer(random.random_integer(1, largest_output));
    }
}

void FullTable::mutate_rows() {
    MyRandom& random = state_random();
    for (std::int32_t i = transition_function.lower(); i <= transition_function.upper(); ++i) {
        BitVector& row = output_function[i];
        for (std::int32_t j = 1; j <= action_count; ++j) {
            // Drawn for every bit, flipped or not, so the number of draws depends on the table's
            // size alone: 128 rows of 24 actions take 3072.
            random.forth();
            if (random.real_item() < mutation_probability) {
                row[j] = !row[j];
            }
        }
    }
}

void FullTable::cross_rows(FullTable& first, FullTable& second) {
    const std::int32_t lower = first.transition_function.lower();
    const std::int32_t upper = first.transition_function.upper();
    // Tables of different shapes cannot exchange rows; no state of one automaton has them.
    if (second.transition_function.lower() != lower ||
        second.transition_function.upper() != upper) {
        fail_out_of_bounds("Row", second.transition_function.upper(), lower, upper);
    }
    // Checked before the draw and the swaps, so a mismatch leaves both tables and the generator
    // untouched.
    if (first.output_function.lower() != lower || first.output_function.upper() != upper ||
        second.output_function.lower() != lower || second.output_function.upper() != upper) {
        fail_out_of_bounds("Row", second.output_function.upper(), lower, upper);
    }
    MyRandom& random = state_random();
    random.forth();
    // Starting at lower + 1 keeps the first row in its own table; with rows 1..4, a cut of 3
    // exchanges rows 3 and 4.
    const std::int32_t cut = random.random_integer(lower + 1, upper);
    for (std::int32_t i = cut; i <= upper; ++i) {
        std::swap(first.transition_function[i], second.transition_function[i]);
    }
    for (std::int32_t i = cut; i <= upper; ++i) {
        std::swap(first.output_function[i], second.output_function[i]);
    }
}

} // namespace velmora
