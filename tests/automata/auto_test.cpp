/*
 * Checks that an automaton built from one prototype state owns a separate copy for each state
 * number, and that it steps, copies, compares, mutates and crosses over state by state. A step
 * hands the input to the current state, whose matching table row gives both the actions kept by
 * the automaton and the number of the next state. The genetic tests share one random sequence,
 * state_random(): next_draw_reads places it, draws_during counts what a call consumes. Several
 * tests set the same position twice, once for the whole automaton and once for a replay on single
 * states, so no draw may slip in between.
 */
#include "automata/auto.hpp"
#include "automata/full_table_state.hpp"
#include "automata/reduced_table_state.hpp"
#include "state_fixtures.hpp"
#include "support/failure.hpp"

#include <gtest/gtest.h>
#include <set>

namespace velmora {
namespace {

using fixtures::bits;
using fixtures::draws_during;
using fixtures::text;

// The cast is to a reference, so a state of another class throws std::bad_cast and fails the test
// instead of yielding a null pointer.
FullTableState& full(Auto& a, std::int32_t k) {
    return dynamic_cast<FullTableState&>(a.state(k));
}

TEST(Auto, MakeHoldsASeparateCopyOfThePrototypePerState) {
    const GeneticReducedTableState prototype(7, 24, 12, 1);
    GeneticAuto a(prototype);
    ASSERT_EQ(a.state_count(), 12);
    EXPECT_EQ(a.current_state(), 1);
    EXPECT_FALSE(a.actions().has_value());
    std::set<const State*> distinct;
    for (int k = 1; k <= 12; ++k) {
        distinct.insert(&a.state(k));
        EXPECT_NE(&a.state(k), static_cast<const State*>(&prototype));
        EXPECT_TRUE(a.state(k).equals(prototype)) << "state " << k;
    }
    // A set drops repeated addresses, so twelve entries prove that no two state numbers share an
    // object.
    EXPECT_EQ(distinct.size(), 12U);

    const GeneticAuto before = a;
    // Fixing the position makes the new content of state 5 the same in each run; the inequality
    // below depends on that content differing from the fresh state.
    draws::next_draw_reads(state_random(), 31337);
    a.state(5).randomize();
    EXPECT_NE(a, before);
    for (int k = 1; k <= 12; ++k) {
        // The expected value is itself a comparison: true for eleven states and false for k = 5,
        // so a change leaking into a neighbour fails as well.
        EXPECT_EQ(a.state(k).equals(before.state(k)), k != 5) << "state " << k;
    }
    EXPECT_TRUE(before.state(5).equals(prototype));
}

TEST(Auto, FreshStatesDoNothingAndStayInStateOne) {
    Auto a(FullTableState(3, 5, 4));
    for (const char* input : {"000", "101", "111"}) {
        SCOPED_TRACE(input);
        a.step(bits(input));
        EXPECT_EQ(a.current_state(), 1);
        // An assertion rather than an expectation, because the lines below dereference the
        // optional.
        ASSERT_TRUE(a.actions().has_value());
        EXPECT_EQ(a.actions()->lower(), 1);
        EXPECT_EQ(text(*a.actions()), "00000");
    }
}

TEST(Auto, TheActionsOfAStepBelongToTheStateThatWasLeft) {
    // Two inputs (rows 1..4), three actions, four states.
    Auto a(FullTableState(2, 3, 4));
    // An input selects row 1 plus its binary value: "01" is row 2, which leads to state 3 with
    // actions "101".
    full(a, 1).set_transition_function(fixtures::transition_table({2, 3, 1, 1}));
    full(a, 1).set_output_function(fixtures::output_table({"000", "101", "000", "000"}));
    full(a, 3).set_transition_function(fixtures::transition_table({4, 4, 4, 4}));
    full(a, 3).set_output_function(fixtures::output_table({"011", "011", "011", "011"}));

    a.step(bits("01")); // state 1, row 2
    EXPECT_EQ(a.current_state(), 3);
    EXPECT_EQ(text(*a.actions()), "101");
    a.step(bits("11")); // state 3, row 4
    EXPECT_EQ(a.current_state(), 4);
    EXPECT_EQ(text(*a.actions()), "011");
    EXPECT_EQ(text(full(a, 3).current_input()), "11");
    EXPECT_EQ(text(full(a, 1).current_input()), "01");

    // The actions are a vector of their own: rewriting the table leaves them.
    full(a, 3).set_output_function(fixtures::output_table({"000", "000", "000", "000"}));
    EXPECT_EQ(text(*a.actions()), "011");

    // Reset returns to state 1 but keeps the actions of the last step; only the next step replaces
    // them.
    a.reset();
    EXPECT_EQ(a.current_state(), 1);
    EXPECT_EQ(text(*a.actions()), "011");
    a.step(bits("00"));
    EXPECT_EQ(a.current_state(), 2);
    EXPECT_EQ(text(*a.actions()), "000");
}

TEST(Auto, CopiesAreDeep) {
    Auto a(FullTableState(1, 2, 2));
    full(a, 1).set_transition_function(fixtures::transition_table({2, 2}));
    a.step(bits("0"));
    Auto copy(a);
    EXPECT_EQ(copy, a);
    EXPECT_EQ(copy.current_state(), 2);
    EXPECT_NE(&copy.state(1), &a.state(1));
    // Row 1 of the original now leads to 1, while the copy must still hold the 2 it was copied
    // with.
    full(a, 1).set_transition_function(fixtures::transition_table({1, 1}));
    EXPECT_NE(copy, a);
    EXPECT_EQ(full(copy, 1).transition_function()[1], 2);
    // The target starts with a single state, so the assignment has to replace the number of states
    // too; state(2) exists only afterwards.
    Auto assigned(FullTableState(0, 1, 1));
    assigned = copy;
    EXPECT_EQ(assigned, copy);
    EXPECT_NE(&assigned.state(2), &copy.state(2));
}

TEST(Auto, EqualityComparesTheActionsTheCurrentStateAndEveryStateWhole) {
    const Auto fresh(FullTableState(1, 2, 2));
    Auto stepped = fresh;
    stepped.step(bits("0")); // actions now set; still state 1
    EXPECT_EQ(stepped.current_state(), 1);
    EXPECT_NE(stepped, fresh);

    Auto moved = stepped;
    full(moved, 1).set_transition_function(fixtures::transition_table({2, 2}));
    moved.step(bits("0"));
    Auto back = moved;
    back.reset(); // only the current state differs
    EXPECT_NE(back, moved);
    // From state 1 the same input takes the same row to state 2 again, which restores the one
    // difference.
    back.step(bits("0"));
    EXPECT_EQ(back, moved);

    Auto other_input = fresh;
    full(other_input, 2).set_input(bits("1")); // only the input of state 2 differs
    EXPECT_NE(other_input, fresh);

    // A state of another class with the same table is another state.
    const Auto genetic(GeneticFullTableState(1, 2, 2));
    EXPECT_NE(genetic, fresh);
    // The states have equal inputs and actions here; only their number differs, 3 against 2.
    EXPECT_NE(Auto(FullTableState(1, 2, 3)), Auto(FullTableState(1, 2, 2)));
    EXPECT_EQ(Auto(FullTableState(1, 2, 2)), fresh);
}

TEST(Auto, MakeNeedsAtLeastOneState) {
    EXPECT_THROW(Auto(FullTableState(1, 1, 0)), Failure);
}

// An automaton of run-shaped states, randomized from a given element on.
GeneticAuto run_automaton(std::int32_t element) {
    GeneticAuto a(GeneticReducedTableState(7, 24, 12, 1));
    draws::next_draw_reads(state_random(), element);
    a.randomize();
    return a;
}

TEST(GeneticAuto, RandomizeGoesThroughTheStatesInOrder) {
    GeneticAuto a(GeneticReducedTableState(7, 24, 12, 1));
    // Per state: one predicate draw and two draws for each of the two rows.
    draws::next_draw_reads(state_random(), 4711);
    EXPECT_EQ(draws_during([&] { a.randomize(); }), 12 * 5);
    // The same draws given to twelve separate states one after another fill them alike.
    draws::next_draw_reads(state_random(), 4711);
    // State k must use draws 5(k - 1) + 1 to 5k, so state 3 gets draws 11 to 15. Another order of
    // filling would give different tables.
    for (int k = 1; k <= 12; ++k) {
        GeneticReducedTableState s(7, 24, 12, 1);
        s.randomize();
        EXPECT_TRUE(a.state(k).equals(s)) << "state " << k;
    }
}

TEST(GeneticAuto, MutateGivesMutatedCopiesStateByStateAndLeavesTheParent) {
    GeneticAuto a = run_automaton(1234);
    // A step first, so that the mutant has actions to take over and not just an empty optional.
    a.step(bits("1000000"));
    const GeneticAuto before = a;

    draws::next_draw_reads(state_random(), 2147483); // the very first bit flips
    std::unique_ptr<GeneticAuto> m;
    // 576 draws: twelve states with two rows of 24 actions each.
    EXPECT_EQ(draws_during([&] { m = a.mutate(); }), 12 * 2 * 24);
    EXPECT_EQ(a, before);
    ASSERT_EQ(m->state_count(), 12);
    EXPECT_EQ(m->current_state(), a.current_state());
    EXPECT_EQ(m->actions(), a.actions());
    EXPECT_NE(*m, a);

    // Back to the same position: mutating the parent's states one by one in ascending order must
    // rebuild the mutant.
    draws::next_draw_reads(state_random(), 2147483);
    for (int k = 1; k <= 12; ++k) {
        const std::unique_ptr<GeneticState> expected = a.state(k).mutate();
        EXPECT_TRUE(m->state(k).equals(*expected)) << "state " << k;
        EXPECT_NE(&m->state(k), &a.state(k));
    }
}

TEST(GeneticAuto, CrossoverCrossesStateByStateAndBothChildrenFollowTheFirstParent) {
    GeneticAuto a = run_automaton(1111);
    GeneticAuto b = run_automaton(2222);
    a.step(bits("0000000"));
    b.step(bits("1111111"));
    b.step(bits("1111111"));
    const GeneticAuto a_before = a;
    const GeneticAuto b_before = b;

    draws::next_draw_reads(state_random(), 3333);
    // The position is read after it has been set, so that the difference below counts the
    // crossover's draws alone.
    const std::int32_t start = state_random().index();
    Children<GeneticAuto> kids = a.crossover(b);
    const std::int32_t used = state_random().index() - start;
    // 100 draws per state pair, one more for each pair that reads different predicates.
    std::int32_t differing = 0;
    for (int k = 1; k <= 12; ++k) {
        const auto& sa = dynamic_cast<const ReducedTableState&>(a.state(k));
        const auto& sb = dynamic_cast<const ReducedTableState&>(b.state(k));
        differing += sa.significant_predicates() == sb.significant_predicates() ? 0 : 1;
    }
    // With four differing pairs, for example, this would be 1204.
    EXPECT_EQ(used, 12 * 100 + differing);

    for (const GeneticAuto* kid : {kids.first.get(), kids.second.get()}) {
        ASSERT_EQ(kid->state_count(), 12);
        EXPECT_EQ(kid->current_state(), a.current_state());
        EXPECT_EQ(kid->actions(), a.actions());
    }
    EXPECT_EQ(a, a_before);
    EXPECT_EQ(b, b_before);

    draws::next_draw_reads(state_random(), 3333);
    for (int k = 1; k <= 12; ++k) {
        // The replay keeps a's state as the first parent; swapping the two would not test the
        // order of the children.
        const Children<GeneticState> pair = a.state(k).crossover(b.state(k));
        EXPECT_TRUE(kids.first->state(k).equals(*pair.first)) << "child 1 state " << k;
        EXPECT_TRUE(kids.second->state(k).equals(*pair.second)) << "child 2 state " << k;
    }

    // Changing the children afterwards would show up in a parent if a state object were shared
    // with it.
    kids.first->randomize();
    (void)kids.second->mutate();
    EXPECT_EQ(a, a_before);
    EXPECT_EQ(b, b_before);
}

TEST(GeneticAuto, CrossoverNeedsAsManyStatesInTheOtherParent) {
    const GeneticAuto a(GeneticReducedTableState(7, 24, 12, 1));
    const GeneticAuto smaller(GeneticReducedTableState(7, 24, 11, 1));
    // Zero draws means the state counts are compared before any randomness is used, so a refused
    // crossover leaves the sequence where it was.
    EXPECT_EQ(draws_during([&] { EXPECT_THROW((void)a.crossover(smaller), Failure); }), 0);
}

TEST(GeneticAuto, OfTheRunCrossesOverWithOneHundredDrawsPerStateAfterMake) {
    // Fresh states all read predicate 1: no recombination draw.
    const GeneticAuto a(GeneticReducedTableState(7, 24, 12, 1));
    // Crossing an automaton with itself gives twelve pairs with equal predicates, hence 12 * 100
    // draws and nothing extra.
    EXPECT_EQ(draws_during([&] { (void)a.crossover(a); }), 1200);
}

} // namespace
} // namespace velmora
