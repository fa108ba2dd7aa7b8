#include "automata/full_table_state.hpp"
#include "automata/reduced_table_state.hpp"
#include "state_fixtures.hpp"
#include "support/failure.hpp"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using fixtures::draws_during;
using fixtures::items;
using fixtures::reading;
using fixtures::rows;
using fixtures::significant;
using fixtures::text;
using Pattern = GeneticReducedTableState::RowPattern;
using Ints = std::vector<std::int32_t>;

// A row pattern from a string: 'T' true, 'F' false, 'N' NEVERMIND.
Pattern pattern(std::string_view s) {
    Pattern p(1, static_cast<int>(s.size()));
    for (std::size_t k = 0; k < s.size(); ++k) {
        if (s[k] != 'N') {
            // An 'N' entry is not touched, so the helper relies on a new pattern element being
            // NEVERMIND. The + 1 turns the string's position into the pattern's index, which
            // starts at 1.
            p[static_cast<int>(k) + 1].set_boolean(s[k] == 'T');
        }
    }
    return p;
}

// A state that a genetic operator made, as the reduced-table state it is.
const GeneticReducedTableState& reduced(const std::unique_ptr<GeneticState>& s) {
    return dynamic_cast<const GeneticReducedTableState&>(*s);
}

TEST(ReducedRandomize, DrawsPredicatesUntilTheCountIsMarkedThenFillsTheTable) {
    GeneticReducedTableState s(7, 3, 4, 2);
    draws::next_draws_meet(state_random(),
                           {draws::integer_is(1, 7, 5), draws::integer_is(1, 7, 2)});
    // Two draws mark predicates 5 and 2; the two significant predicates give 2^2 = 4 rows at two
    // draws each, 10 draws in all. The mask holds no order of drawing, so the predicates come back
    // ascending.
    EXPECT_EQ(draws_during([&] { s.randomize(); }), 2 + 2 * 4);
    EXPECT_EQ(significant(s), (Ints{2, 5}));
    for (int j = 1; j <= 4; ++j) {
        EXPECT_NE(text(s.output_function()[j]), "000");
    }
}

TEST(ReducedRandomize, DrawsHittingAMarkedPredicateAreSpent) {
    GeneticReducedTableState s(3, 2, 2, 3);
    // The draws hit 2, 2, 1, 1, 3: the second and the fourth find their predicate marked and
    // change nothing, so three predicates cost five draws. The table of 2^3 = 8 rows then takes 16
    // more.
    draws::next_draws_meet(state_random(), {draws::integer_is(1, 3, 2), draws::integer_is(1, 3, 2),
                                            draws::integer_is(1, 3, 1), draws::integer_is(1, 3, 1),
                                            draws::integer_is(1, 3, 3)});
    EXPECT_EQ(draws_during([&] { s.randomize(); }), 5 + 2 * 8);
    EXPECT_EQ(significant(s), (Ints{1, 2, 3}));
}

TEST(ReducedRandomize, NoSignificantPredicateDrawsOnlyForTheTable) {
    GeneticReducedTableState s(7, 3, 4, 0);
    // With nothing to mark the table is a single row, which takes one draw for its next state and
    // one for its action vector.
    EXPECT_EQ(draws_during([&] { s.randomize(); }), 2);
    EXPECT_TRUE(significant(s).empty());
}

TEST(ReducedRandomize, ADrawOfOnePicksTheHighestPredicate) {
    GeneticReducedTableState s(7, 24, 12, 1);
    draws::next_draw_reads(state_random(), draws::one);
    s.randomize();
    EXPECT_EQ(significant(s), (Ints{7}));
}

TEST(ReducedMutate, KeepsPredicatesAndTransitionsAndMakesTheFullTableDraws) {
    GeneticReducedTableState parent(7, 24, 12, 2);
    draws::next_draw_reads(state_random(), 4242);
    parent.randomize();
    const GeneticReducedTableState before = parent;

    // The first draw is below the threshold, so at least that bit flips.
    draws::next_draw_reads(state_random(), 2147483);
    std::unique_ptr<GeneticState> m;
    EXPECT_EQ(draws_during([&] { m = parent.mutate(); }), 4 * 24);
    const auto& mutant = reduced(m);
    EXPECT_EQ(parent, before);
    EXPECT_NE(mutant.output_function(), parent.output_function());
    // Only output bits change: with the parent's outputs the mutant is the parent.
    GeneticReducedTableState unflipped = mutant;
    unflipped.set_output_function(parent.output_function());
    EXPECT_EQ(unflipped, parent);

    // The same draws flip the same bits of a full table with the same rows.
    GeneticFullTableState full(2, 24, 12);
    full.set_output_function(parent.output_function());
    full.set_transition_function(parent.transition_function());
    draws::next_draw_reads(state_random(), 2147483);
    const auto full_mutant = full.mutate();
    EXPECT_EQ(dynamic_cast<const GeneticFullTableState&>(*full_mutant).output_function(),
              mutant.output_function());
}

TEST(ReducedCrossoverHelpers, MatchingRowsEnumerateTheOpenEntriesMostSignificantFirst) {
    using Rows = GeneticReducedTableState;
    // A row number is 1 plus the pattern read as a binary number with its first entry highest.
    // "NTN" stands for 010, 011, 110 and 111, which are 2, 3, 6 and 7, so rows 3, 4, 7 and 8. The
    // empty pattern has the value 0 and matches row 1.
    EXPECT_EQ(items(Rows::matching_rows(pattern("NTN"))), (Ints{3, 4, 7, 8}));
    EXPECT_EQ(items(Rows::matching_rows(pattern("FTF"))), (Ints{3}));
    EXPECT_EQ(items(Rows::matching_rows(pattern("NN"))), (Ints{1, 2, 3, 4}));
    EXPECT_EQ(items(Rows::matching_rows(pattern(""))), (Ints{1}));
    EXPECT_EQ(items(Rows::matching_rows(pattern("TNF"))), (Ints{5, 7}));
}

TEST(ReducedCrossoverHelpers, FillPatternTakesTheBitsForTheOpenEntriesInOrder) {
    // The bits 0 and 1 go to the two open entries from left to right, T 0 F 1, while the fixed
    // entries stay.
    EXPECT_EQ(text(GeneticReducedTableState::fill_pattern(pattern("TNFN"), fixtures::bits("01"))),
              "1001");
    EXPECT_EQ(text(GeneticReducedTableState::fill_pattern(pattern("NN"), fixtures::bits("10"))),
              "10");
    // A pattern without open entries takes an empty bit vector.
    EXPECT_EQ(text(GeneticReducedTableState::fill_pattern(pattern("FT"), BitVector(1, 0))), "01");
    EXPECT_EQ(GeneticReducedTableState::nevermind(), Trinary::nevermind());
}

TEST(ReducedCrossoverHelpers, RowPatternsFixWhatTheChildReadsAndLeaveTheRestOpen) {
    const GeneticReducedTableState a = reading(7, 2, 12, {3});
    const GeneticReducedTableState b = reading(7, 2, 12, {5});
    // A child that reads predicate 3: its row 1 (predicate 3 false) is A's row 1 and either
    // row of B; its row 2 is A's row 2 and again either row of B.
    const GeneticReducedTableState& reads3 = a;
    // The result holds the matching rows of the state called on at 1 and those of the other parent
    // at 2. The child passed last lends its mask alone to the question.
    auto r = a.row_patterns(1, b, reads3);
    EXPECT_EQ(items(r[1]), (Ints{1}));
    EXPECT_EQ(items(r[2]), (Ints{1, 2}));
    r = a.row_patterns(2, b, reads3);
    EXPECT_EQ(items(r[1]), (Ints{2}));
    EXPECT_EQ(items(r[2]), (Ints{1, 2}));
    // A child that reads predicate 5 the other way round.
    r = a.row_patterns(2, b, b);
    EXPECT_EQ(items(r[1]), (Ints{1, 2}));
    EXPECT_EQ(items(r[2]), (Ints{2}));

    // Two predicates each: A reads 2 and 5, B reads 5 and 6, the child 2 and 6. The child's
    // row 3 is predicate 2 true, predicate 6 false: A's rows with 2 true (3, 4), B's rows with
    // 6 false (1, 3).
    const GeneticReducedTableState a2 = reading(7, 1, 3, {2, 5});
    const GeneticReducedTableState b2 = reading(7, 1, 3, {5, 6});
    const GeneticReducedTableState child = reading(7, 1, 3, {2, 6});
    // Child row 3 is 3 - 1 = 2, binary 10. A reads 2 and 5, so its pattern is T, N and gives rows
    // 3 and 4; B reads 5 and 6, so its pattern is N, F and gives rows 1 and 3. Predicate 5, which
    // the child does not read, stays open in both.
    r = a2.row_patterns(3, b2, child);
    EXPECT_EQ(items(r[1]), (Ints{3, 4}));
    EXPECT_EQ(items(r[2]), (Ints{1, 3}));
    r = a2.row_patterns(2, b2, child);
    EXPECT_EQ(items(r[1]), (Ints{1, 2}));
    EXPECT_EQ(items(r[2]), (Ints{2, 4}));
}

// A reads predicate 3 with next states 4 (row 1) and 7 (row 2); B reads predicate 5 with next
// states 2 and 9. Row 1 of a child that reads 3 gets votes 0.5 for state 4 (A's row 1) and 0.25
// each for states 2 and 9 (B's rows 1 and 2).
struct VotingParents {
    // Each parent holds half of the weight and splits it evenly among its matching rows, which is
    // where 0.5 for one row and 0.25 for each of two come from.
    GeneticReducedTableState a = reading(7, 4, 12, {3});
    GeneticReducedTableState b = reading(7, 4, 12, {5});
    VotingParents() {
        a.set_transition_function(fixtures::transition_table({4, 7}));
        b.set_transition_function(fixtures::transition_table({2, 9}));
        a.set_output_function(fixtures::output_table({"1100", "0000"}));
        b.set_output_function(fixtures::output_table({"1010", "1000"}));
    }
};

TEST(ReducedCrossoverHelpers, VoteNextStateIsARouletteOverTheWeightedVotes) {
    const VotingParents p;
    const auto rows = p.a.row_patterns(1, p.b, p.a);
    struct Case {
        double r;
        std::int32_t state;
    };
    // Running sums over states 1..12: 0, 0.25, 0.25, 0.75, ..., 1.0 at state 9.
    const Case cases[] = {{1e-9, 2}, {0.25, 2}, {0.2500001, 4}, {0.5, 4},
                          {0.75, 4}, {0.8, 9},  {1.0, 9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "draw " << c.r);
        draws::next_draw_reads(state_random(), draws::element_near(c.r));
        std::int32_t got = 0;
        EXPECT_EQ(draws_during([&] { got = p.a.vote_next_state(rows, p.b); }), 1);
        EXPECT_EQ(got, c.state);
    }
}

TEST(ReducedCrossoverHelpers, BlendOutputSetsABitWhenItsWeightedShareExceedsTheDraw) {
    const VotingParents p;
    // Child row 1: A's row 1 (0.5) and B's rows 1 and 2 (0.25 each). Shares per bit:
    // bit 1: 0.5 + 0.25 + 0.25 = 1.0; bit 2: 0.5; bit 3: 0.25; bit 4: 0.
    const auto rows = p.a.row_patterns(1, p.b, p.a);
    // Bits 1 and 2 have shares 1.0 and 0.5 above their draws and are set. Bit 3 has 0.25, which is
    // not above a draw from 0.25 up, and bit 4 has a share of 0, so its draw can be left open.
    draws::next_draws_meet(state_random(), {draws::within(0.9f, 1.0f), draws::within(0.45f, 0.5f),
                                            draws::within(0.25f, 0.3f), draws::any()});
    BitVector got;
    EXPECT_EQ(draws_during([&] { got = p.a.blend_output(rows, p.b); }), 4);
    EXPECT_EQ(text(got), "1100");

    // Now bit 2 meets a draw of at least its share 0.5 and stays clear, while bit 3 meets one
    // below 0.25 and is set.
    draws::next_draws_meet(state_random(), {draws::within(0.0f, 0.1f), draws::within(0.5f, 0.6f),
                                            draws::within(0.2f, 0.25f), draws::any()});
    EXPECT_EQ(text(p.a.blend_output(rows, p.b)), "1010");
}

TEST(ReducedCrossoverHelpers, BlendOutputComparesStrictlyAndADrawOfOneSetsNothing) {
    // One action. A reads predicate 1, B predicate 2; the child (A) row 1 matches A's row 1
    // (weight 0.5) and both rows of B (0.25 each).
    GeneticReducedTableState a = reading(2, 1, 2, {1});
    GeneticReducedTableState b = reading(2, 1, 2, {2});
    a.set_output_function(fixtures::output_table({"1", "0"}));
    struct Case {
        const char* b_rows[2];
        double r;
        const char* bit;
    };
    const Case cases[] = {
        {{"1", "1"}, 1.0, "0"},       {{"1", "1"}, 0.99999994, "1"}, {{"1", "0"}, 0.75, "0"},
        {{"1", "0"}, 0.7499999, "1"}, {{"0", "0"}, 0.5, "0"},        {{"0", "0"}, 0.4999999, "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "B's rows " << c.b_rows[0] << c.b_rows[1] << ", draw " << c.r);
        b.set_output_function(fixtures::output_table({c.b_rows[0], c.b_rows[1]}));
        const auto rows = a.row_patterns(1, b, a);
        draws::next_draw_reads(state_random(), draws::element_near(c.r));
        EXPECT_EQ(text(a.blend_output(rows, b)), c.bit);
    }
}

// A draw deals each predicate that only one parent reads, while both children have room for it.
TEST(ReducedRecombination, ExclusivePredicatesAreDealtByADraw) {
    struct Case {
        Ints a;
        Ints b;
        std::vector<draws::Condition> conditions;
        std::int32_t draws;
        Ints child1;
        Ints child2;
    };
    const auto low = draws::within(0.0f, 0.5f);
    const auto high = draws::within(0.5f, 1.0001f);
    const Case cases[] = {
        {{3}, {5}, {low}, 1, {3}, {5}},
        {{3}, {5}, {high}, 1, {5}, {3}},
        {{1, 2}, {2, 3}, {low}, 1, {1, 2}, {2, 3}},
        {{1, 2}, {2, 3}, {high}, 1, {2, 3}, {1, 2}},
        {{1, 2}, {3, 4}, {low, low}, 2, {1, 2}, {3, 4}},
        {{1, 2}, {3, 4}, {high, low, high}, 3, {2, 4}, {1, 3}},
        {{2, 4}, {2, 4}, {}, 0, {2, 4}, {2, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("A reads " + ::testing::PrintToString(c.a) + ", B " +
                     ::testing::PrintToString(c.b) + ", child 1 " +
                     ::testing::PrintToString(c.child1));
        const GeneticReducedTableState a = reading(5, 1, 2, c.a);
        const GeneticReducedTableState b = reading(5, 1, 2, c.b);
        GeneticReducedTableState child1 = a;
        GeneticReducedTableState child2 = b;
        draws::next_draws_meet(state_random(), c.conditions);
        EXPECT_EQ(draws_during([&] { a.recombine_significant_predicates(b, child1, child2); }),
                  c.draws);
        EXPECT_EQ(significant(child1), c.child1);
        EXPECT_EQ(significant(child2), c.child2);
    }
    // A draw of exactly 0.5, or of 1.0, gives the predicate to child 2.
    for (const std::int32_t element : {draws::half, draws::one}) {
        SCOPED_TRACE(::testing::Message() << "element " << element);
        const GeneticReducedTableState a = reading(7, 1, 2, {3});
        const GeneticReducedTableState b = reading(7, 1, 2, {5});
        GeneticReducedTableState child1 = a;
        GeneticReducedTableState child2 = b;
        draws::next_draw_reads(state_random(), element);
        a.recombine_significant_predicates(b, child1, child2);
        EXPECT_EQ(significant(child1), (Ints{5}));
        EXPECT_EQ(significant(child2), (Ints{3}));
    }
}

// The run's shape: 7 predicates of which 1 significant, 24 actions, 12 states.
GeneticReducedTableState run_shaped(std::int32_t predicate, std::int32_t seed_element) {
    // The reading fixture sets the mask, but randomize replaces it, so s serves just as a source
    // of a random table with the right two rows.
    GeneticReducedTableState s = reading(7, 24, 12, {predicate});
    draws::next_draw_reads(state_random(), seed_element);
    s.randomize();
    // randomize chose anew; put the wanted predicate back with the same table.
    GeneticReducedTableState t = reading(7, 24, 12, {predicate});
    t.set_output_function(s.output_function());
    t.set_transition_function(s.transition_function());
    return t;
}

// 100 draws for two states of the run's shape, 101 when they read different predicates.
TEST(ReducedCrossover, RunShapedStatesDrawOnceMoreWhenTheyReadDifferently) {
    const GeneticReducedTableState a = run_shaped(3, 1111);
    const GeneticReducedTableState same = run_shaped(3, 2222);
    const GeneticReducedTableState other = run_shaped(6, 3333);
    EXPECT_EQ(draws_during([&] { (void)a.crossover(same); }), 100);
    EXPECT_EQ(draws_during([&] { (void)a.crossover(a); }), 100);
    EXPECT_EQ(draws_during([&] { (void)a.crossover(other); }), 101);
}

TEST(ReducedCrossover, TheRecombinationDrawComesFirstAndDecidesWhichChildReadsWhat) {
    const VotingParents p;
    struct Case {
        std::int32_t element;
        std::int32_t reads1;
        std::int32_t reads2;
    };
    const Case cases[] = {{draws::element_near(0.1), 3, 5}, {draws::half, 5, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "element " << c.element);
        draws::next_draw_reads(state_random(), c.element);
        const auto kids = p.a.crossover(p.b);
        EXPECT_EQ(significant(reduced(kids.first)), (Ints{c.reads1}));
        EXPECT_EQ(significant(reduced(kids.second)), (Ints{c.reads2}));
        // Counts and inputs are the parents' copies until the next set_input.
        EXPECT_EQ(reduced(kids.first).significant_predicate_count(), 1);
        EXPECT_EQ(reduced(kids.second).predicate_count(), 7);
    }
}

TEST(ReducedCrossover, UnanimousParentsPassTheirRowsOn) {
    // Every row of both parents names state 4; action 1 set everywhere, action 2 nowhere.
    GeneticReducedTableState a = reading(7, 2, 12, {3});
    GeneticReducedTableState b = reading(7, 2, 12, {5});
    for (auto* s : {&a, &b}) {
        s->set_transition_function(fixtures::transition_table({4, 4}));
        s->set_output_function(fixtures::output_table({"10", "10"}));
    }
    draws::next_draw_reads(state_random(), 99);
    const auto kids = a.crossover(b);
    for (const auto* kid : {&kids.first, &kids.second}) {
        EXPECT_EQ(items(reduced(*kid).transition_function()), (Ints{4, 4}));
        EXPECT_EQ(rows(reduced(*kid).output_function()), (std::vector<std::string>{"10", "10"}));
    }
}

TEST(ReducedCrossover, AStateCrossedWithItselfGivesTwoCopiesOfItsTable) {
    const GeneticReducedTableState a = run_shaped(4, 5555);
    draws::next_draw_reads(state_random(), 6666);
    const auto kids = a.crossover(a);
    EXPECT_EQ(reduced(kids.first), a);
    EXPECT_EQ(reduced(kids.second), a);
}

// A whole crossover over 3 predicates, 2 actions and 4 states. A reads predicate 1 with next
// states (2, 3) and output rows (10, 11); B reads predicate 3 with (4, 1) and (01, 00).
// Draw 0 >= 0.5 gives predicate 1 to child 2; predicate 3 then goes to child 1 without a draw.
// Each row then takes a vote draw, then a draw for bit 1 and one for bit 2. Running sums of the
// votes are over states 1..4.
// Child 1 reads 3: its row j is A's rows 1 and 2 (0.25 each) and B's row j (0.5).
//   row 1: votes s2 .25, s3 .25, s4 .5, sums 0 .25 .5 1; draw 1 in (.5, .75] -> 4.
//          bit 1: .25 + .25 = .5, draw 2 >= .5 -> 0; bit 2: .25 + .5 = .75, draw 3 < .5 -> 1.
//   row 2: votes s1 .5, s2 .25, s3 .25, sums .5 .75 1 1; draw 4 in (.5, .75] -> 2.
//          bit 1: .5, draw 5 < .5 -> 1; bit 2: .25, draw 6 >= .25 -> 0.
// Child 2 reads 1: its row j is A's row j (0.5) and B's rows 1 and 2 (0.25 each).
//   row 1: votes s1 .25, s2 .5, s4 .25, sums .25 .75 .75 1; draw 7 in (.25, .75] -> 2.
//          bit 1: .5, draw 8 >= .5 -> 0; bit 2: .25, draw 9 < .25 -> 1.
//   row 2: votes s1 .25, s3 .5, s4 .25, sums .25 .25 .75 1; draw 10 in (.25, .75] -> 3.
//          bit 1: .5, draw 11 < .5 -> 1; bit 2: .5 + .25 = .75, draw 12 < .75 -> 1.
// Child 2 left a copy of B would keep (4, 1). Child 1's rows matched as if it read predicate 1
// would vote as child 2's row 1 and give state 2 on draw 1; child 2's as if it read 3, state 3
// or 4 on draw 7. A vote drawn after the bits would read draw 3 and give state 2 or 3.
TEST(ReducedCrossover, BothChildrenAreRebuiltRowByRowFromBothParents) {
    GeneticReducedTableState a = reading(3, 2, 4, {1});
    GeneticReducedTableState b = reading(3, 2, 4, {3});
    a.set_transition_function(fixtures::transition_table({2, 3}));
    a.set_output_function(fixtures::output_table({"10", "11"}));
    b.set_transition_function(fixtures::transition_table({4, 1}));
    b.set_output_function(fixtures::output_table({"01", "00"}));
    using draws::within;
    draws::next_draws_meet(
        state_random(),
        {within(0.5f, 1.0f),                                              // 0: recombination
         within(0.51f, 0.74f), within(0.5f, 1.0f), within(0.0f, 0.5f),    // 1-3: child 1, row 1
         within(0.51f, 0.74f), within(0.0f, 0.5f), within(0.25f, 1.0f),   // 4-6: child 1, row 2
         within(0.26f, 0.74f), within(0.5f, 1.0f), within(0.0f, 0.25f),   // 7-9: child 2, row 1
         within(0.26f, 0.74f), within(0.0f, 0.5f), within(0.0f, 0.75f)}); // 10-12: child 2, row 2
    Children<GeneticState> kids;
    EXPECT_EQ(draws_during([&] { kids = a.crossover(b); }), 1 + 2 * 2 * 3);
    const GeneticReducedTableState& child1 = reduced(kids.first);
    const GeneticReducedTableState& child2 = reduced(kids.second);
    EXPECT_EQ(significant(child1), (Ints{3}));
    EXPECT_EQ(items(child1.transition_function()), (Ints{4, 2}));
    EXPECT_EQ(rows(child1.output_function()), (std::vector<std::string>{"01", "10"}));
    EXPECT_EQ(significant(child2), (Ints{1}));
    EXPECT_EQ(items(child2.transition_function()), (Ints{2, 3}));
    EXPECT_EQ(rows(child2.output_function()), (std::vector<std::string>{"01", "11"}));
}

TEST(ReducedCrossover, NoSignificantPredicateMatchesTheSingleRows) {
    GeneticReducedTableState a(4, 3, 5, 0);
    GeneticReducedTableState b(4, 3, 5, 0);
    a.set_transition_function(fixtures::transition_table({2}));
    b.set_transition_function(fixtures::transition_table({5}));
    const auto rows = a.row_patterns(1, b, a);
    EXPECT_EQ(items(rows[1]), (Ints{1}));
    EXPECT_EQ(items(rows[2]), (Ints{1}));
    Children<GeneticState> kids;
    EXPECT_EQ(draws_during([&] { kids = a.crossover(b); }), 2 * (1 + 3));
    for (const auto* kid : {&kids.first, &kids.second}) {
        const std::int32_t next = reduced(*kid).transition_function()[1];
        EXPECT_TRUE(next == 2 || next == 5);
        EXPECT_EQ(reduced(*kid).output_function().count(), 1);
    }
}

TEST(ReducedCrossover, ParentsStayAndChildrenShareNothing) {
    const GeneticReducedTableState a = run_shaped(2, 7777);
    const GeneticReducedTableState b = run_shaped(7, 8888);
    const GeneticReducedTableState a_before = a;
    const GeneticReducedTableState b_before = b;
    const auto kids = a.crossover(b);
    EXPECT_EQ(a, a_before);
    EXPECT_EQ(b, b_before);
    const GeneticReducedTableState k2 = reduced(kids.second);
    kids.first->randomize();
    (void)kids.first->mutate();
    EXPECT_EQ(a, a_before);
    EXPECT_EQ(b, b_before);
    EXPECT_EQ(reduced(kids.second), k2);
    // A child's input is recomputed from its own significant predicates at its next input.
    auto& child = dynamic_cast<GeneticReducedTableState&>(*kids.first);
    child.set_input(fixtures::bits("0000000"));
    EXPECT_EQ(child.input_index(), 1);
}

TEST(ReducedCrossover, RefusesStatesOfAnotherShapeOrAMaskThatDisagreesWithItsCount) {
    const GeneticReducedTableState a(7, 24, 12, 1);
    const GeneticReducedTableState fewer_actions(7, 23, 12, 1);
    const GeneticReducedTableState more_significant(7, 24, 12, 2);
    const GeneticReducedTableState fewer_states(7, 24, 11, 1);
    // Each of the three differs from a in one number alone: actions, significant predicates or
    // next states. The count of 0 shows that the refusal comes before the generator moves.
    for (const auto* other : {&fewer_actions, &more_significant, &fewer_states}) {
        EXPECT_EQ(draws_during([&] { EXPECT_THROW((void)a.crossover(*other), Failure); }), 0);
    }
    // Counting more significant predicates than are marked: the row selection runs out of
    // predicates and fails rather than reading past the input.
    GeneticReducedTableState short_mask(7, 24, 12, 1);
    EXPECT_THROW(short_mask.make_table(2, 24, 12), Failure);
    // Counting fewer: the crossover refuses it.
    GeneticReducedTableState long_mask(7, 24, 12, 2);
    // make_table lowers the count to 1 while the mask still marks two predicates. Crossing the
    // state with itself rules out a difference between the parents as the cause of the failure.
    long_mask.make_table(1, 24, 12);
    EXPECT_EQ(draws_during([&] { EXPECT_THROW((void)long_mask.crossover(long_mask), Failure); }),
              0);
    // One predicate gives the full table the same 2 rows, 24 actions and 12 states as a, so the
    // class is what differs.
    const GeneticFullTableState full(1, 24, 12);
    EXPECT_THROW((void)a.crossover(full), std::bad_cast);
}

} // namespace
} // namespace velmora
