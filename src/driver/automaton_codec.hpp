#pragma once

#include "driver/storage_codec.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace velmora {

class GeneticAuto;

// The stored form of an automaton: the "result" file, and each controller of a stored
// evolution. In the order written (driver/storage_codec.hpp gives the numbers' form):
//
//   automaton     whether it has actions (truth value), the actions (bit vector) if so, the
//                 current state, the number of its first state (1), the count of states, and
//                 every state
//   state         its class (1 full table, 2 reduced table); a full-table state then holds its
//                 table; a reduced-table state its predicate count, its mask of significant
//                 predicates, its latest input (both bit vectors) and its reduced table
//   table         predicate count, action count, state count; the bounds of the output rows and
//                 every row (bit vector); the bounds of the transition rows and every next state;
//                 the input (bit vector) and the selected row
//   bit vector    lower and upper index, then the elements as a mask (the element at the upper
//                 index as bit 0; at most 32 elements)
//
// What is read is checked before it becomes an automaton: bounds of every vector and table,
// next states and the current state within the automaton, the mask against the reduced
// table's width, and every state of one file of the same class and shape.

inline constexpr std::int32_t max_stored_states = 1 << 16;

// The fewest bytes that a stored state takes, to bound a count of states (or of anything that
// holds one) by the bytes left.
inline constexpr std::size_t stored_bit_vector_bytes = 12;
inline constexpr std::size_t stored_row_bytes = stored_bit_vector_bytes + 4;
inline constexpr std::size_t stored_state_min_bytes =
    1 + 3 * 4 + stored_row_bytes + stored_bit_vector_bytes + 4;

// The class and shape that every state read from one file shares, taken from the first.
struct StateShape {
    bool known = false;
    std::uint8_t code = 0;
    std::int32_t predicate_count = 0;
    std::int32_t significant_predicate_count = 0;
    std::int32_t action_count = 0;
    std::int32_t state_count = 0;
};

// Writes the automaton; a failure for a state of a class that cannot be stored.
void save_genetic_auto(StoreWriter& out, const GeneticAuto& automaton);
// Reads and checks one automaton whose states must all have shape (set by the first state read
// when it is not known yet); any fault is a decoding failure.
std::unique_ptr<GeneticAuto> load_genetic_auto(StoreReader& in, StateShape& shape);

// The payload of a "result" file, and its decoding (any fault is a failure naming file_name).
std::string encode_genetic_auto(const GeneticAuto& automaton);
std::unique_ptr<GeneticAuto> decode_genetic_auto(std::string_view payload,
                                                 const std::string& file_name);

} // namespace velmora
