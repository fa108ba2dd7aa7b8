/*
 * Checks how a table state turns an input vector into a row number and takes its output and next
 * state from that row. The tests of row selection build a state, fill one or both of its tables,
 * call set_input and compare what input_index, output and next_state then report. A full table has
 * a row for every combination of its predicates, a reduced one only for combinations of its
 * significant predicates. The closing tests cover cloning and equality across the plain and
 * genetic classes. Where particular predicates must be significant, fixtures::reading builds the
 * state by arranging the random draws.
 */
#include "automata/full_table_state.hpp"
#include "automata/reduced_table_state.hpp"
#include "state_fixtures.hpp"
#include "support/failure.hpp"
#include "testkit/scripted_control_object.hpp"

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace velmora {
namespace {

using fixtures::bits;
using fixtures::items;
using fixtures::rows;
using fixtures::text;

TEST(FullTableState, MakeGivesATableThatDoesNothingAndStaysInStateOne) {
    const FullTableState s(3, 4, 5);
    EXPECT_EQ(s.predicate_count(), 3);
    EXPECT_EQ(s.action_count(), 4);
    EXPECT_EQ(s.state_count(), 5);
    ASSERT_EQ(s.output_function().lower(), 1);
    // Three predicates give 2^3 = 8 rows, numbered from 1; a new state's all-false input selects
    // the first.
    ASSERT_EQ(s.output_function().upper(), 8);
    EXPECT_EQ(rows(s.output_function()), std::vector<std::string>(8, "0000"));
    EXPECT_EQ(items(s.transition_function()), std::vector<std::int32_t>(8, 1));
    EXPECT_EQ(s.current_input().lower(), 1);
    EXPECT_EQ(text(s.current_input()), "000");
    EXPECT_EQ(s.input_index(), 1);
    EXPECT_EQ(s.next_state(), 1);
    const BitVector out = s.output();
    EXPECT_EQ(out.lower(), 1);
    EXPECT_EQ(text(out), "0000");
}

// The row is the inputs' binary value plus one, the last input the least significant bit.
TEST(FullTableState, InputSelectsTheRowOfItsBinaryValue) {
    struct Case {
        const char* input;
        std::int32_t row;
    };
    // For example, "100" has the binary value 4 and so selects row 5.
    const Case cases[] = {{"000", 1}, {"001", 2}, {"100", 5}, {"111", 8}, {"010", 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        FullTableState s(3, 2, 9);
        // Each row names its own number as the next state, so next_state shows which row was read.
        // The output cannot show that alone, because rows 5 to 8 repeat the outputs of rows 1 to
        // 4.
        s.set_transition_function(fixtures::transition_table({1, 2, 3, 4, 5, 6, 7, 8}));
        s.set_output_function(
            fixtures::output_table({"00", "01", "10", "11", "00", "01", "10", "11"}));
        s.set_input(bits(c.input));
        EXPECT_EQ(s.input_index(), c.row);
        EXPECT_EQ(s.next_state(), c.row);
        EXPECT_EQ(s.output(), s.output_function()[c.row]);
        EXPECT_EQ(text(s.current_input()), c.input);
    }
    // Seven inputs: input 7 weighs 1 and input 1 weighs 64.
    FullTableState big(7, 1, 1);
    // The row is 64 + 1 = 65. With all seven inputs set the sum is 127, which selects the last
    // row, 128.
    big.set_input(bits("1000000"));
    EXPECT_EQ(big.input_index(), 65);
    big.set_input(bits("0000001"));
    EXPECT_EQ(big.input_index(), 2);
    big.set_input(bits("1111111"));
    EXPECT_EQ(big.input_index(), 128);
}

TEST(FullTableState, OutputAndSetInputCopyTheirVectors) {
    FullTableState s(2, 3, 4);
    s.set_output_function(fixtures::output_table({"100", "010", "001", "111"}));
    BitVector input = bits("01");
    s.set_input(input);
    // The caller's vector becomes "10", which would select row 3. The state must still hold "01"
    // and stay on row 2.
    input[2] = false;
    input[1] = true;
    EXPECT_EQ(text(s.current_input()), "01");
    EXPECT_EQ(s.input_index(), 2);

    BitVector out = s.output();
    // The local vector now reads "110", while row 2 of the table must keep "010".
    out[1] = true;
    EXPECT_EQ(text(s.output_function()[2]), "010");
    EXPECT_EQ(text(s.output()), "010");

    // copy_output writes the same row into the caller's vector, whatever it held.
    BitVector target = bits("1111111");
    // The target has seven elements and a row has three, so the old length must give way as well
    // as the old values.
    s.copy_output(target);
    EXPECT_EQ(target, s.output());
}

TEST(FullTableState, MakeRejectsTablesBeyondThirtyInputs) {
    // 2^31 rows would not fit a signed 32-bit row number, whereas 2^30 do.
    EXPECT_THROW(FullTableState(31, 1, 1), Failure);
    EXPECT_THROW(FullTableState(-1, 1, 1), Failure);
    // No predicates still give 2^0 = 1 row, which the empty input selects.
    const FullTableState none(0, 2, 3);
    EXPECT_EQ(none.output_function().count(), 1);
    EXPECT_EQ(none.input_index(), 1);
}

TEST(ReducedTableState, MakeOfTheRunReadsOnlyPredicateOne) {
    // The arguments are the predicate, action, state and significant predicate counts. One
    // significant predicate gives two rows, however many predicates there are.
    ReducedTableState s(7, 24, 12, 1);
    EXPECT_EQ(s.predicate_count(), 7);
    EXPECT_EQ(s.significant_predicate_count(), 1);
    EXPECT_EQ(s.action_count(), 24);
    EXPECT_EQ(s.state_count(), 12);
    EXPECT_EQ(text(s.significant_predicates()), "1000000");
    EXPECT_EQ(text(s.current_input()), "0000000");
    EXPECT_EQ(text(s.significant_input()), "0");
    EXPECT_EQ(s.input_index(), 1);
    ASSERT_EQ(s.output_function().count(), 2);
    EXPECT_EQ(rows(s.output_function()), std::vector<std::string>(2, std::string(24, '0')));
    EXPECT_EQ(items(s.transition_function()), (std::vector<std::int32_t>{1, 1}));

    // Row 1 leads to state 5 and row 2 to state 9, so the next state tells whether predicate 1 was
    // read as true.
    s.set_transition_function(fixtures::transition_table({5, 9}));
    for (const char* input : {"1000000", "1111111", "1010101"}) {
        SCOPED_TRACE(input);
        s.set_input(bits(input));
        EXPECT_EQ(s.input_index(), 2);
        EXPECT_EQ(s.next_state(), 9);
        EXPECT_EQ(text(s.current_input()), input);
    }
    // Predicate 1 is false in all three inputs. Even "0111111", with every other predicate true,
    // must stay on row 1.
    for (const char* input : {"0000000", "0111111", "0000001"}) {
        SCOPED_TRACE(input);
        s.set_input(bits(input));
        EXPECT_EQ(s.input_index(), 1);
        EXPECT_EQ(s.next_state(), 5);
    }
}

TEST(ReducedTableState, RowsNumberTheSignificantPredicatesInAscendingOrder) {
    // Predicate 2 becomes the higher bit of the row value and predicate 5 the lower one. In
    // "0100000" only predicate 2 is true, so the significant input is "10", value 2, and the row
    // is 3.
    GeneticReducedTableState s = fixtures::reading(7, 3, 4, {2, 5});
    ASSERT_EQ(fixtures::significant(s), (std::vector<std::int32_t>{2, 5}));
    struct Case {
        const char* input;
        const char* significant_input;
        std::int32_t row;
    };
    const Case cases[] = {
        {"0100100", "11", 4}, {"0100000", "10", 3}, {"0000100", "01", 2},
        {"1011011", "00", 1}, {"1111111", "11", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        s.set_input(bits(c.input));
        EXPECT_EQ(text(s.significant_input()), c.significant_input);
        EXPECT_EQ(s.input_index(), c.row);
        EXPECT_EQ(text(s.current_input()), c.input);
    }
}

TEST(ReducedTableState, NoSignificantPredicateGivesOneRowForEveryInput) {
    // With nothing significant the table has 2^0 = 1 row and the significant input is an empty
    // vector, while the state still takes inputs of seven elements.
    ReducedTableState s(7, 2, 3, 0);
    EXPECT_EQ(s.output_function().count(), 1);
    EXPECT_EQ(s.significant_input().count(), 0);
    for (const char* input : {"0000000", "1111111", "0101010"}) {
        SCOPED_TRACE(input);
        s.set_input(bits(input));
        EXPECT_EQ(s.input_index(), 1);
        EXPECT_EQ(s.significant_input().count(), 0);
    }
}

TEST(ReducedTableState, EveryPredicateSignificantBehavesLikeAFullTable) {
    ReducedTableState reduced(3, 2, 8, 3);
    FullTableState full(3, 2, 8);
    // All eight next states differ, so a reduced state that picked another row than the full one
    // would show it here.
    const auto next = fixtures::transition_table({8, 7, 6, 5, 4, 3, 2, 1});
    const auto out = fixtures::output_table({"00", "01", "10", "11", "01", "10", "11", "00"});
    reduced.set_transition_function(next);
    reduced.set_output_function(out);
    full.set_transition_function(next);
    full.set_output_function(out);
    // The numbers 0 to 7 run through every input of three predicates.
    for (std::int32_t n = 0; n < 8; ++n) {
        BitVector input(1, 3);
        input.set_from_integer(n);
        reduced.set_input(input);
        full.set_input(input);
        EXPECT_EQ(reduced.input_index(), full.input_index());
        EXPECT_EQ(reduced.next_state(), full.next_state());
        EXPECT_EQ(reduced.output(), full.output());
        EXPECT_EQ(reduced.significant_input(), input);
    }
}

TEST(ReducedTableState, MakeChecksItsCounts) {
    // The significant count must lie between 0 and the predicate count; 4 of 3 is refused.
    EXPECT_THROW(ReducedTableState(3, 1, 1, 4), Failure);
    EXPECT_THROW(ReducedTableState(3, 1, 1, -1), Failure);
    // The limit applies to the predicate count itself: 31 is refused although one significant
    // predicate would need only two rows.
    EXPECT_THROW(ReducedTableState(31, 1, 1, 1), Failure);
}

TEST(ReducedTableState, MakeForComputerTakesTheComputersCounts) {
    // The control object supplies 7 predicates and 24 actions; the state count and the significant
    // count are passed separately.
    const ScriptedControlObject computer(7, 24);
    const ReducedTableState s = ReducedTableState::make_for_computer(computer, 12, 1);
    EXPECT_EQ(s.predicate_count(), 7);
    EXPECT_EQ(s.action_count(), 24);
    EXPECT_EQ(s.state_count(), 12);
    EXPECT_EQ(s.significant_predicate_count(), 1);
}

TEST(States, CloneIsADeepCopyOfTheSameClass) {
    GeneticReducedTableState original = fixtures::reading(7, 3, 4, {3});
    original.set_output_function(fixtures::output_table({"101", "011"}));
    // Predicate 3 is the significant one, so this selects row 2, whose output is "011".
    original.set_input(bits("0010000"));
    const std::unique_ptr<State> copy = original.clone();
    auto* same = dynamic_cast<GeneticReducedTableState*>(copy.get());
    ASSERT_NE(same, nullptr);
    EXPECT_EQ(*same, original);
    EXPECT_TRUE(copy->equals(original));

    // The original moves to row 1 and its outputs are cleared. A copy that shared the input or the
    // tables would change with it, but it must stay on row 2 with "011".
    original.set_input(bits("0000000"));
    original.set_output_function(fixtures::output_table({"000", "000"}));
    EXPECT_EQ(same->input_index(), 2);
    EXPECT_EQ(text(same->output()), "011");
    EXPECT_FALSE(copy->equals(original));

    const GeneticFullTableState full(2, 2, 2);
    const std::unique_ptr<GeneticState> full_copy = full.clone();
    EXPECT_NE(dynamic_cast<GeneticFullTableState*>(full_copy.get()), nullptr);
    EXPECT_TRUE(full_copy->equals(full));
    const ReducedTableState plain(2, 2, 2, 1);
    const std::unique_ptr<State> plain_copy = plain.clone();
    // A null result is expected: a plain state's clone must not turn into a genetic one.
    EXPECT_EQ(dynamic_cast<GeneticState*>(plain_copy.get()), nullptr);
    EXPECT_NE(dynamic_cast<ReducedTableState*>(plain_copy.get()), nullptr);
    EXPECT_TRUE(plain_copy->equals(plain));
}

TEST(States, EqualStatesAreOfOneClassAndAgreeInEveryField) {
    const GeneticReducedTableState base = fixtures::reading(7, 3, 4, {3});
    struct Case {
        const char* what;
        std::function<void(GeneticReducedTableState&)> change;
    };
    // The first change sets predicate 7, which is not significant, so the row stays the same and
    // only the full input differs. The output and next-state changes touch row 2 while row 1 is
    // current, so equality has to look at whole tables and not just at the current row.
    const Case cases[] = {
        {"the input", [](auto& s) { s.set_input(bits("0000001")); }},
        {"the significant input and its row", [](auto& s) { s.set_input(bits("0010000")); }},
        {"an output row",
         [](auto& s) {
             s.set_output_function(fixtures::output_table({"000", "001"}));
         }},
        {"a next state",
         [](auto& s) {
             s.set_transition_function(fixtures::transition_table({1, 2}));
         }},
        {"the significant predicate", [](auto& s) { s = fixtures::reading(7, 3, 4, {4}); }},
        {"the state count", [](auto& s) { s = fixtures::reading(7, 3, 5, {3}); }},
        {"the action count", [](auto& s) { s = fixtures::reading(7, 2, 4, {3}); }},
        {"the predicate count", [](auto& s) { s = fixtures::reading(6, 3, 4, {3}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The copy is first shown to equal the base, so any later difference comes from the change
        // alone.
        GeneticReducedTableState changed = base;
        EXPECT_EQ(changed, base);
        c.change(changed);
        EXPECT_NE(changed, base);
        EXPECT_FALSE(changed.equals(base));
    }
    // == compares the fields of the class it is asked of; equals also compares the classes.
    const ReducedTableState plain(7, 24, 12, 1);
    // Built with the same counts as the plain state, so only the class differs. The cast below
    // selects the comparison of the plain class.
    const GeneticReducedTableState genetic(7, 24, 12, 1);
    EXPECT_EQ(plain, static_cast<const ReducedTableState&>(genetic));
    EXPECT_FALSE(plain.equals(genetic));
    EXPECT_FALSE(genetic.equals(plain));
    // One predicate gives the full table two rows as well, yet the classes differ.
    EXPECT_FALSE(FullTableState(1, 24, 12).equals(plain));
    EXPECT_EQ(FullTableState(3, 2, 4), FullTableState(3, 2, 4));
    EXPECT_NE(FullTableState(3, 2, 4), FullTableState(3, 2, 5));
}

} // namespace
} // namespace velmora
