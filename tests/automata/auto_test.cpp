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

FullTableState& full(Auto& a, std::int32_t k) {
    return dynamic_cast<FullTableState&>(a.state(k));
}

const ReducedTableState& reduced(const Auto& a, std::int32_t k) {
    return dynamic_cast<const ReducedTableState&>(a.state(k));
}

// Everything of a reduced state that the genetic operators may change.
struct Table {
    BitVector mask;
    Array<BitVector> out;
    Array<std::int32_t> next;
    explicit Table(const ReducedTableState& s)
        : mask(s.significant_predicates()), out(s.output_function()),
          next(s.transition_function()) {}
    bool operator==(const Table&) const = default;
};

std::vector<Table> tables(const Auto& a) {
    std::vector<Table> v;
    for (int k = 1; k <= a.state_count(); ++k) {
        v.emplace_back(reduced(a, k));
    }
    return v;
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
    }
    EXPECT_EQ(distinct.size(), 12U);

    const std::vector<Table> before = tables(a);
    draws::next_draw_reads(state_random(), 31337);
    a.genetic_state(5).randomize();
    const std::vector<Table> after = tables(a);
    for (int k = 1; k <= 12; ++k) {
        if (k == 5) {
            EXPECT_NE(after[4], before[4]);
        } else {
            EXPECT_EQ(after[static_cast<std::size_t>(k - 1)],
                      before[static_cast<std::size_t>(k - 1)]);
        }
    }
    EXPECT_EQ(Table(prototype), before[0]);
}

TEST(Auto, FreshStatesDoNothingAndStayInStateOne) {
    Auto a(FullTableState(3, 5, 4));
    for (const char* input : {"000", "101", "111"}) {
        a.step(bits(input));
        EXPECT_EQ(a.current_state(), 1);
        ASSERT_TRUE(a.actions().has_value());
        EXPECT_EQ(a.actions()->lower(), 1);
        EXPECT_EQ(text(*a.actions()), "00000");
    }
}

TEST(Auto, TheActionsOfAStepBelongToTheStateThatWasLeft) {
    // Two inputs (rows 1..4), three actions, four states.
    Auto a(FullTableState(2, 3, 4));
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
    EXPECT_EQ(copy.current_state(), 2);
    EXPECT_EQ(*copy.actions(), *a.actions());
    EXPECT_NE(&copy.state(1), &a.state(1));
    full(a, 1).set_transition_function(fixtures::transition_table({1, 1}));
    EXPECT_EQ(full(copy, 1).transition_function()[1], 2);
    Auto assigned(FullTableState(0, 1, 1));
    assigned = copy;
    EXPECT_EQ(assigned.state_count(), 2);
    EXPECT_NE(&assigned.state(2), &copy.state(2));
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
    for (int k = 1; k <= 12; ++k) {
        GeneticReducedTableState s(7, 24, 12, 1);
        s.randomize();
        EXPECT_EQ(Table(s), Table(reduced(a, k))) << "state " << k;
    }
}

TEST(GeneticAuto, MutateGivesMutatedCopiesStateByStateAndLeavesTheParent) {
    GeneticAuto a = run_automaton(1234);
    a.step(bits("1000000"));
    const std::vector<Table> before = tables(a);
    const std::int32_t state_before = a.current_state();

    draws::next_draw_reads(state_random(), 2147483); // the very first bit flips
    std::shared_ptr<GeneticAuto> m;
    EXPECT_EQ(draws_during([&] { m = a.mutate(); }), 12 * 2 * 24);
    EXPECT_EQ(tables(a), before);
    ASSERT_EQ(m->state_count(), 12);
    EXPECT_EQ(m->current_state(), state_before);
    EXPECT_EQ(*m->actions(), *a.actions());
    EXPECT_NE(tables(*m), before);

    draws::next_draw_reads(state_random(), 2147483);
    for (int k = 1; k <= 12; ++k) {
        const auto expected = a.genetic_state(k).mutate();
        EXPECT_EQ(Table(reduced(*m, k)), Table(dynamic_cast<const ReducedTableState&>(*expected)));
        EXPECT_NE(&m->state(k), &a.state(k));
    }
}

TEST(GeneticAuto, CrossoverCrossesStateByStateAndBothChildrenFollowTheFirstParent) {
    GeneticAuto a = run_automaton(1111);
    GeneticAuto b = run_automaton(2222);
    a.step(bits("0000000"));
    b.step(bits("1111111"));
    b.step(bits("1111111"));
    const std::vector<Table> ta = tables(a);
    const std::vector<Table> tb = tables(b);

    draws::next_draw_reads(state_random(), 3333);
    const std::int32_t start = state_random().index();
    Array<std::shared_ptr<GeneticAuto>> kids = a.crossover(b);
    const std::int32_t used = state_random().index() - start;
    // 100 draws per state pair, one more for each pair that reads different predicates.
    std::int32_t differing = 0;
    for (int k = 1; k <= 12; ++k) {
        differing +=
            ta[static_cast<std::size_t>(k - 1)].mask == tb[static_cast<std::size_t>(k - 1)].mask
                ? 0
                : 1;
    }
    EXPECT_EQ(used, 12 * 100 + differing);

    ASSERT_EQ(kids.lower(), 1);
    ASSERT_EQ(kids.upper(), 2);
    for (int c = 1; c <= 2; ++c) {
        ASSERT_EQ(kids[c]->state_count(), 12);
        EXPECT_EQ(kids[c]->current_state(), a.current_state());
        EXPECT_EQ(*kids[c]->actions(), *a.actions());
    }
    EXPECT_EQ(tables(a), ta);
    EXPECT_EQ(tables(b), tb);

    draws::next_draw_reads(state_random(), 3333);
    for (int k = 1; k <= 12; ++k) {
        const auto pair = a.genetic_state(k).crossover(b.genetic_state(k));
        for (int c = 1; c <= 2; ++c) {
            EXPECT_EQ(Table(reduced(*kids[c], k)),
                      Table(dynamic_cast<const ReducedTableState&>(*pair[c])))
                << "child " << c << " state " << k;
        }
    }

    kids[1]->randomize();
    (void)kids[2]->mutate();
    EXPECT_EQ(tables(a), ta);
    EXPECT_EQ(tables(b), tb);
}

TEST(GeneticAuto, CrossoverNeedsAsManyStatesInTheOtherParent) {
    const GeneticAuto a(GeneticReducedTableState(7, 24, 12, 1));
    const GeneticAuto smaller(GeneticReducedTableState(7, 24, 11, 1));
    EXPECT_EQ(draws_during([&] { EXPECT_THROW((void)a.crossover(smaller), Failure); }), 0);
}

TEST(GeneticAuto, OfTheRunCrossesOverWithOneHundredDrawsPerStateAfterMake) {
    // Fresh states all read predicate 1: no recombination draw.
    const GeneticAuto a(GeneticReducedTableState(7, 24, 12, 1));
    EXPECT_EQ(draws_during([&] { (void)a.crossover(a); }), 1200);
}

} // namespace
} // namespace velmora
