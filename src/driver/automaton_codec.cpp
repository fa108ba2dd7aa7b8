/*
 * Turns an automaton into bytes and back, with a save and a load function for each level: bit
 * vector, table, state, automaton. Each pair handles the same fields in the same order, so a
 * change to one side needs the same change on the other. Loading checks each value as soon as what
 * it depends on is known, and leaves the rest to the level above. A StateShape passed down through
 * the loaders is filled by the first state and compared with each later one, which ties separate
 * states, and separate automata loaded with the same shape, together.
 */
#include "driver/automaton_codec.hpp"

#include "automata/auto.hpp"
#include "automata/bit_vector.hpp"
#include "automata/full_table.hpp"
#include "automata/full_table_state.hpp"
#include "automata/reduced_table_state.hpp"
#include "support/failure.hpp"

#include <optional>
#include <utility>
#include <vector>

namespace velmora {

namespace {

// Codes of the state classes.
constexpr std::uint8_t full_table_state_code = 1;
// Codes are part of the stored form: load_state picks the class by them, so changing one makes
// files already written unreadable or misread.
constexpr std::uint8_t reduced_table_state_code = 2;

// --- Bit vectors -----------------------------------------------------------------------------

void save_bit_vector(StoreWriter& out, const BitVector& v) {
    // The elements travel in one 32-bit mask, so a longer vector has no stored form. The test
    // comes before anything of the vector is written.
    if (v.count() > 32) {
        throw Failure(runtime_io_error,
                      "Cannot store a bit vector of " + std::to_string(v.count()) + " elements.");
    }
    out.i32(v.lower());
    out.i32(v.upper());
    // Element upper - k is bit k. Counted by k, so that no index steps past the end of the
    // integers.
    std::uint32_t mask = 0;
    // With the bounds 1..3 and only element 1 true, element 3 is bit 0 and element 1 is bit 2, so
    // the mask is 4.
    for (int k = 0; k < v.count(); ++k) {
        if (v.item(v.upper() - k)) {
            mask |= std::uint32_t{1} << k;
        }
    }
    out.u32(mask);
}

// A bit vector with the bounds it was stored with (at most 32 elements).
BitVector load_bit_vector(StoreReader& in, const char* what) {
    const std::int32_t lower = in.i32();
    const std::int32_t upper = in.i32();
    const std::uint32_t mask = in.u32();
    // Computed in 64 bits, since damaged bounds could overflow 32. An empty vector such as 1..0
    // gives 0 and is accepted; 1..-1 gives -1 and is not.
    const std::int64_t count = std::int64_t{upper} - lower + 1;
    if (count < 0 || count > 32) {
        in.fail(std::string(what) + " has " + std::to_string(count) + " elements.");
    }
    // Bits above the last element must be zero: with 3 elements a mask of 8 leaves 1 after the
    // shift and fails. The test for 32 comes first because shifting a 32-bit value by 32 is
    // undefined.
    if (count < 32 && (mask >> count) != 0) {
        in.fail(std::string(what) + " has elements beyond its bounds.");
    }
    BitVector v(lower, upper);
    for (std::int64_t k = 0; k < count; ++k) {
        // The same mapping as in save_bit_vector, bit k to element upper - k. As k stays below
        // count, the index never falls under lower.
        v.put(((mask >> k) & 1U) != 0, static_cast<int>(upper - k));
    }
    return v;
}

void expect_bounds(StoreReader& in, const BitVector& v, std::int32_t lower, std::int32_t upper,
                   const char* what) {
    // Both ends are compared, not just the length, because later code indexes by the bounds: 0..2
    // fails where 1..3 is expected, though both hold three elements.
    if (v.lower() != lower || v.upper() != upper) {
        in.fail(std::string(what) + " has the bounds " + std::to_string(v.lower()) + ".." +
                std::to_string(v.upper()) + " instead of " + std::to_string(lower) + ".." +
                std::to_string(upper) + ".");
    }
}

// A bit vector with exactly the bounds lower..upper.
BitVector load_bit_vector(StoreReader& in, std::int32_t lower, std::int32_t upper,
                          const char* what) {
    BitVector v = load_bit_vector(in, what);
    expect_bounds(in, v, lower, upper, what);
    return v;
}

// Used to compare a mask of significant predicates with the input length of its reduced table. An
// empty vector counts 0.
int true_count(const BitVector& v) {
    int n = 0;
    for (int i = v.lower(); i <= v.upper(); ++i) {
        n += v.item(i) ? 1 : 0;
    }
    return n;
}

// --- Tables ----------------------------------------------------------------------------------

void save_table(StoreWriter& out, const FullTable& t) {
    // The three counts go first because load_table derives from them the number of rows, the width
    // of each row and the range of the next states.
    out.i32(t.predicate_count);
    out.i32(t.action_count);
    out.i32(t.state_count);
    out.i32(t.output_function.lower());
    out.i32(t.output_function.upper());
    for (int r = t.output_function.lower(); r <= t.output_function.upper(); ++r) {
        save_bit_vector(out, t.output_function[r]);
    }
    out.i32(t.transition_function.lower());
    out.i32(t.transition_function.upper());
    for (int r = t.transition_function.lower(); r <= t.transition_function.upper(); ++r) {
        out.i32(t.transition_function[r]);
    }
    save_bit_vector(out, t.current_input);
    out.i32(t.input_index);
}

// Reads the bounds that save_table writes before each of the two row blocks. They carry no new
// information, as the rows follow from the predicate count, so any difference means damaged data.
void load_rows_bounds(StoreReader& in, std::int32_t rows, const char* what) {
    const std::int32_t lower = in.i32();
    const std::int32_t upper = in.i32();
    if (lower != 1 || upper != rows) {
        in.fail(std::string(what) + " has the rows " + std::to_string(lower) + ".." +
                std::to_string(upper) + " instead of 1.." + std::to_string(rows) + ".");
    }
}

FullTable load_table(StoreReader& in) {
    FullTable t;
    // The range check has to come before the shift below, which uses this count as its distance.
    t.predicate_count = in.i32_in(0, FullTable::max_width, "the input length of a table");
    t.action_count = in.i32_in(0, FullTable::max_width, "the action count of a table");
    t.state_count = in.i32_in(1, max_stored_states, "the state count of a table");
    // One row for each combination of inputs: 3 predicates give 8 rows, which need at least 8 * 16
    // = 128 bytes, and 0 predicates still give 1 row.
    const std::int32_t rows = std::int32_t{1} << t.predicate_count;
    // Every row takes at least stored_row_bytes: a table larger than the data left is damaged,
    // and is found so before anything is allocated for it.
    if (static_cast<std::uint64_t>(rows) > in.bytes_left() / stored_row_bytes) {
        in.fail("a table of " + std::to_string(rows) + " rows does not fit in the data left.");
    }
    load_rows_bounds(in, rows, "the output table");
    t.output_function = Array<BitVector>(1, rows);
    for (int r = 1; r <= rows; ++r) {
        t.output_function[r] = load_bit_vector(in, 1, t.action_count, "an output row");
    }
    load_rows_bounds(in, rows, "the transition table");
    t.transition_function = Array<std::int32_t>(1, rows);
    for (int r = 1; r <= rows; ++r) {
        // Checked only against the count the table itself claims. load_states later compares that
        // claim with the real number of states, and only then is each target known to exist.
        t.transition_function[r] = in.i32_in(1, t.state_count, "a next-state number");
    }
    t.current_input = load_bit_vector(in, 1, t.predicate_count, "the input of a table");
    // Rows are numbered from 1, so 0 is refused here.
    t.input_index = in.i32_in(1, rows, "the selected row of a table");
    return t;
}

// --- States ----------------------------------------------------------------------------------

void save_state(StoreWriter& out, const GeneticState& state) {
    // The class code is written before the fields, as load_state must know the class to read what
    // follows.
    if (const auto* reduced = dynamic_cast<const GeneticReducedTableState*>(&state)) {
        out.u8(reduced_table_state_code);
        out.i32(reduced->predicate_count());
        save_bit_vector(out, reduced->significant_predicates());
        save_bit_vector(out, reduced->current_input());
        save_table(out, reduced->table());
        return;
    }
    if (const auto* full = dynamic_cast<const GeneticFullTableState*>(&state)) {
        out.u8(full_table_state_code);
        save_table(out, full->table());
        return;
    }
    // Thrown before anything of this state is written, though earlier states may already be in
    // out; the exception then leaves the encoding unfinished.
    throw Failure(runtime_io_error, "Cannot store a state of an unknown class.");
}

// The shape of a state of class code with full input length predicate_count and table t,
// checked against the shape of the states read before.
void check_shape(StoreReader& in, StateShape& shape, std::uint8_t code,
                 std::int32_t predicate_count, const FullTable& t) {
    // Holds both the full input length and the width of the table actually read. They are the same
    // for a full table and may differ for a reduced one.
    const StateShape found{true,           code,         predicate_count, t.predicate_count,
                           t.action_count, t.state_count};
    // The first state sets the shape and is compared with nothing. When one shape serves several
    // automata, this happens once for all of them.
    if (!shape.known) {
        shape = found;
        return;
    }
    if (found.code != shape.code || found.predicate_count != shape.predicate_count ||
        found.significant_predicate_count != shape.significant_predicate_count ||
        found.action_count != shape.action_count || found.state_count != shape.state_count) {
        in.fail("the states of the stored automata are not all of one class and shape.");
    }
}

std::unique_ptr<GeneticState> load_reduced_table_state(StoreReader& in, StateShape& shape) {
    const std::int32_t predicate_count =
        in.i32_in(0, FullTable::max_width, "the predicate count of a state");
    // The mask spans the full input length, while the table below is only as wide as the number of
    // marks in it.
    BitVector significant =
        load_bit_vector(in, 1, predicate_count, "the significant predicates of a state");
    BitVector input = load_bit_vector(in, 1, predicate_count, "the input of a state");
    FullTable table = load_table(in);
    // With 5 predicates of which 2 are marked, the table must have 2 inputs, and so 4 rows. Any
    // other width would not fit the inputs that the mask selects.
    if (true_count(significant) != table.predicate_count) {
        in.fail("a state marks " + std::to_string(true_count(significant)) +
                " significant predicates but reads " + std::to_string(table.predicate_count) + ".");
    }
    // Must come before the return statement, which moves the table away.
    check_shape(in, shape, reduced_table_state_code, predicate_count, table);
    return std::make_unique<GeneticReducedTableState>(predicate_count, std::move(significant),
                                                      std::move(input), std::move(table));
}

std::unique_ptr<GeneticState> load_full_table_state(StoreReader& in, StateShape& shape) {
    FullTable table = load_table(in);
    // A full table reads every predicate, so its own width also stands for the full input length.
    check_shape(in, shape, full_table_state_code, table.predicate_count, table);
    return std::make_unique<GeneticFullTableState>(std::move(table));
}

std::unique_ptr<GeneticState> load_state(StoreReader& in, StateShape& shape) {
    const std::uint8_t code = in.u8();
    if (code == reduced_table_state_code) {
        return load_reduced_table_state(in, shape);
    }
    if (code == full_table_state_code) {
        return load_full_table_state(in, shape);
    }
    in.fail("a state of unknown class " + std::to_string(code) + ".");
}

// The states of an automaton, from their count on; the current state is checked against it.
std::vector<std::unique_ptr<GeneticState>> load_states(StoreReader& in, StateShape& shape,
                                                       std::int32_t current_state) {
    // A state takes at least 45 bytes, so a count of 10 needs 450 bytes left. This keeps a damaged
    // count from reserving a large vector below.
    const std::uint32_t count =
        in.count(static_cast<std::uint32_t>(max_stored_states), stored_state_min_bytes);
    if (count == 0) {
        in.fail("an automaton has no state.");
    }
    const auto n = static_cast<std::int32_t>(count);
    // The current state is stored ahead of the count, so it can be checked only here. States are
    // numbered from 1.
    if (current_state < 1 || current_state > n) {
        in.fail("the current state " + std::to_string(current_state) + " is outside 1.." +
                std::to_string(n) + ".");
    }
    std::vector<std::unique_ptr<GeneticState>> states;
    states.reserve(count);
    for (std::uint32_t k = 0; k < count; ++k) {
        states.push_back(load_state(in, shape));
    }
    // One comparison after the loop is enough, since check_shape has made the state count equal in
    // every state. With a shape shared between automata it also forces them all to have the same
    // number of states.
    if (shape.state_count != n) {
        in.fail("an automaton of " + std::to_string(n) +
                " states holds states of an automaton of " + std::to_string(shape.state_count) +
                ".");
    }
    return states;
}

} // namespace

// --- Automata --------------------------------------------------------------------------------

void save_genetic_auto(StoreWriter& out, const GeneticAuto& automaton) {
    // The flag tells the loader whether a bit vector follows, so an automaton without actions
    // stays distinct from one with an empty vector.
    out.boolean(automaton.actions().has_value());
    if (automaton.actions()) {
        save_bit_vector(out, *automaton.actions());
    }
    out.i32(automaton.current_state());
    out.i32(1);
    out.u32(static_cast<std::uint32_t>(automaton.state_count()));
    for (int k = 1; k <= automaton.state_count(); ++k) {
        save_state(out, automaton.state(k));
    }
}

std::unique_ptr<GeneticAuto> load_genetic_auto(StoreReader& in, StateShape& shape) {
    std::optional<BitVector> actions;
    if (in.boolean()) {
        // Its bounds are checked against the action count once the states are known.
        actions = load_bit_vector(in, "the actions of an automaton");
    }
    const std::int32_t current_state = in.i32();
    if (in.i32() != 1) {
        in.fail("the states of an automaton do not start at 1.");
    }
    std::vector<std::unique_ptr<GeneticState>> states = load_states(in, shape, current_state);
    // load_states fails for an automaton without states, so by now at least one state has set the
    // shape and its action count can be relied on.
    if (actions) {
        expect_bounds(in, *actions, 1, shape.action_count, "the actions of an automaton");
    }
    return std::make_unique<GeneticAuto>(std::move(states), current_state, std::move(actions));
}

std::string encode_genetic_auto(const GeneticAuto& automaton) {
    StoreWriter out;
    save_genetic_auto(out, automaton);
    return out.finish();
}

std::unique_ptr<GeneticAuto> decode_genetic_auto(std::string_view payload,
                                                 const std::string& file_name) {
    StoreReader in(payload, file_name);
    // Starts unknown, so this automaton's first state decides the shape for the rest of the file.
    StateShape shape;
    auto automaton = load_genetic_auto(in, shape);
    // Data after the automaton is refused too, so a payload that merely begins with a valid
    // automaton does not pass.
    in.expect_end();
    return automaton;
}

} // namespace velmora
