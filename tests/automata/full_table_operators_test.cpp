/*
 * Checks randomize, mutate and crossover of full-table states by controlling the random draws they
 * consume. A test builds its states, places the shared generator with next_draw_reads or
 * next_draws_meet, and then runs the operator at once, because a draw in between would shift the
 * script. draws_during counts what an operator consumed, which pins the order and number of draws
 * as well as the resulting tables. Operators return GeneticState pointers, which full_table turns
 * back into the concrete class for inspection.
 */
#include "automata/full_table_state.hpp"
#include "automata/reduced_table_state.hpp"
#include "state_fixtures.hpp"
#include "support/failure.hpp"

#include <gtest/gtest.h>
#include <typeinfo>

namespace velmora {
namespace {

using fixtures::draws_during;
using fixtures::items;
using fixtures::rows;
using fixtures::text;

// A state that a genetic operator made, as the full-table state it is.
const GeneticFullTableState& full_table(const std::unique_ptr<GeneticState>& s) {
    // Casting to a reference makes a wrong class throw std::bad_cast, so a test cannot go on with
    // a null pointer.
    return dynamic_cast<const GeneticFullTableState&>(*s);
}

TEST(FullTableRandomize, EveryRowGetsANextStateAndANonEmptyActionVectorFromTwoDraws) {
    // 4 predicates give 2^4 = 16 rows; with two draws a row, one for the next state and one for
    // the actions, that makes 32.
    GeneticFullTableState s(4, 3, 5);
    draws::next_draw_reads(state_random(), 12345);
    EXPECT_EQ(draws_during([&] { s.randomize(); }), 2 * 16);
    for (int i = 1; i <= 16; ++i) {
        EXPECT_GE(s.transition_function()[i], 1);
        EXPECT_LE(s.transition_function()[i], 5);
        EXPECT_NE(text(s.output_function()[i]), "000") << "row " << i;
        EXPECT_EQ(s.output_function()[i].lower(), 1);
        EXPECT_EQ(s.output_function()[i].upper(), 3);
    }
}

// The next state is drawn first, then the output value, whose binary digits set the actions: the
// last action is the lowest bit.
TEST(FullTableRandomize, DrawsTheNextStateThenTheActionsAsABinaryValue) {
    struct Case {
        std::int32_t next;
        std::int32_t value;
        const char* row;
    };
    const Case cases[] = {{2, 6, "110"}, {4, 1, "001"}, {1, 7, "111"}, {3, 4, "100"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "next " << c.next << ", value " << c.value);
        // Without predicates the table has a single row, so the two scripted draws fill all of it.
        GeneticFullTableState s(0, 3, 4);
        // integer_is asks a generator of its own, so the search for a start does not move the
        // shared one. For the first case the draws must give 2 out of 1..4, then 6 out of 1..7,
        // which is binary 110.
        draws::next_draws_meet(state_random(),
                               {draws::integer_is(1, 4, c.next), draws::integer_is(1, 7, c.value)});
        s.randomize();
        EXPECT_EQ(s.transition_function()[1], c.next);
        EXPECT_EQ(text(s.output_function()[1]), c.row);
    }
}

// A draw of 1.0 is the top edge of the range, where scaling could overshoot by one. It has to give
// state 12 of 12, and the action value 2^24 - 1, which is 24 set bits.
TEST(FullTableRandomize, ADrawOfOneGivesTheLastStateAndEveryAction) {
    GeneticFullTableState first(0, 24, 12);
    draws::next_draw_reads(state_random(), draws::one);
    first.randomize();
    EXPECT_EQ(first.transition_function()[1], 12);

    GeneticFullTableState second(0, 24, 12);
    // The first draw goes to the next state, so the generator starts one element earlier and the
    // action draw is the one that reads 1.0.
    draws::next_draw_reads(state_random(), draws::before(draws::one));
    second.randomize();
    EXPECT_EQ(text(second.output_function()[1]), std::string(24, '1'));
}

TEST(FullTableMutate, ACopyWithBitsFlippedBelowTheThresholdOneDrawPerBit) {
    GeneticFullTableState parent(3, 4, 5);
    draws::next_draw_reads(state_random(), 777);
    parent.randomize();
    const GeneticFullTableState before = parent;

    std::unique_ptr<GeneticState> m;
    // 3 predicates give 8 rows of 4 actions, hence 32 draws: a bit takes its draw whether or not
    // it flips.
    EXPECT_EQ(draws_during([&] { m = parent.mutate(); }), 8 * 4);
    auto* mutant = dynamic_cast<GeneticFullTableState*>(m.get());
    ASSERT_NE(mutant, nullptr);
    // Compared as addresses, to show that the mutant is a separate object even when no bit flipped
    // and the contents are equal.
    EXPECT_NE(static_cast<State*>(mutant), static_cast<State*>(&parent));
    EXPECT_EQ(parent, before);
    EXPECT_EQ(mutant->transition_function(), before.transition_function());
    EXPECT_EQ(mutant->predicate_count(), 3);
    // Only output bits change: with the parent's outputs the mutant is the parent.
    mutant->set_output_function(parent.output_function());
    EXPECT_EQ(*mutant, parent);
}

TEST(FullTableMutate, TheThresholdIsTheSinglePrecisionThousandthStrictly) {
    // No element reads exactly 0.001f; these two lie on either side of it.
    constexpr std::int32_t below = 2147483;
    // real_of divides by the modulus as a float, which rounds to 2^31. 0.001f times 2^31 is
    // 2147483.75, so it falls between these two neighbouring elements.
    constexpr std::int32_t above = 2147484;
    ASSERT_LT(draws::real_of(below), 0.001f);
    ASSERT_GT(draws::real_of(above), 0.001f);
    struct Case {
        std::int32_t element;
        bool flips;
    };
    const Case cases[] = {{below, true}, {above, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "element " << c.element);
        // One row with one action is a single bit, initially 0, so the placed draw alone decides
        // whether the mutant reads 1.
        const GeneticFullTableState parent(0, 1, 1);
        draws::next_draw_reads(state_random(), c.element);
        const auto mutant = parent.mutate();
        EXPECT_EQ(text(full_table(mutant).output_function()[1]), c.flips ? "1" : "0");
        EXPECT_EQ(text(parent.output_function()[1]), "0");
    }
}

TEST(FullTableMutate, BitsAreDrawnRowByRowAndWithinARowFromTheFirstAction) {
    // Two rows of two actions: the third draw belongs to row 2, action 1.
    constexpr std::int32_t flip = 2147483;
    // Two steps back from flip, so that draws 1 and 2 go to row 1 and draw 3 reads flip. Drawing
    // column by column would instead set row 1, action 2, and give 01, 00.
    const std::int32_t start = draws::before(draws::before(flip));
    // The asserts keep draws 1, 2 and 4 above the threshold; otherwise a second bit would flip and
    // the expected rows would not hold.
    ASSERT_GT(draws::real_of(start), 0.001f);
    ASSERT_GT(draws::real_of(draws::successor(start)), 0.001f);
    ASSERT_GT(draws::real_of(draws::successor(flip)), 0.001f);
    const GeneticFullTableState parent(1, 2, 3);
    draws::next_draw_reads(state_random(), start);
    const auto mutant = parent.mutate();
    EXPECT_EQ(rows(full_table(mutant).output_function()), (std::vector<std::string>{"00", "10"}));
}

// Two states over 2 predicates (4 rows) with tables that tell their rows apart.
struct FourRows {
    // Next states 1 to 4 occur only in a and 5 to 8 only in b, so a child's next state names both
    // the parent and the row it came from. The two outputs differ in every row as well.
    GeneticFullTableState a{2, 2, 9};
    GeneticFullTableState b{2, 2, 9};
    FourRows() {
        a.set_transition_function(fixtures::transition_table({1, 2, 3, 4}));
        a.set_output_function(fixtures::output_table({"00", "01", "10", "11"}));
        b.set_transition_function(fixtures::transition_table({5, 6, 7, 8}));
        b.set_output_function(fixtures::output_table({"11", "10", "01", "00"}));
    }
};

TEST(FullTableCrossover, FourRowsCutWhereTheDrawFalls) {
    struct Case {
        double r;
        std::vector<std::int32_t> child1;
        std::vector<std::int32_t> child2;
    };
    // The cut is the first exchanged row, one of 2, 3 or 4. A draw of 0.5 cuts at 3: child 1 keeps
    // rows 1 and 2 of a and takes rows 3 and 4 of b, and child 2 gets the rest. A draw of 1.0
    // stays at 4, so at least one row is still exchanged.
    const Case cases[] = {
        {0.2, {1, 6, 7, 8}, {5, 2, 3, 4}},
        {0.5, {1, 2, 7, 8}, {5, 6, 3, 4}},
        {0.9, {1, 2, 3, 8}, {5, 6, 7, 4}},
        {1.0, {1, 2, 3, 8}, {5, 6, 7, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "draw " << c.r);
        const FourRows p;
        draws::next_draw_reads(state_random(), draws::element_near(c.r));
        Children<GeneticState> kids;
        EXPECT_EQ(draws_during([&] { kids = p.a.crossover(p.b); }), 1);
        const auto& k1 = full_table(kids.first);
        const auto& k2 = full_table(kids.second);
        EXPECT_EQ(items(k1.transition_function()), c.child1);
        EXPECT_EQ(items(k2.transition_function()), c.child2);
        // Each row's action vector travels with its next state.
        for (int i = 1; i <= 4; ++i) {
            // A next state of 4 or less came from a. The output row is compared with the same row
            // of that parent, so outputs cut at another row would be caught.
            const auto& from1 = k1.transition_function()[i] <= 4 ? p.a : p.b;
            const auto& from2 = k2.transition_function()[i] <= 4 ? p.a : p.b;
            EXPECT_EQ(k1.output_function()[i], from1.output_function()[i]);
            EXPECT_EQ(k2.output_function()[i], from2.output_function()[i]);
        }
    }
}

TEST(FullTableCrossover, TwoRowsAlwaysCutAtTwoAndOneRowExchangesTheWhole) {
    // The draws span the range: 1e-9 becomes element 2, close to the lowest, and 1.0 is limited to
    // the highest element.
    for (const double r : {1e-9, 0.5, 1.0}) {
        SCOPED_TRACE(::testing::Message() << "draw " << r);
        GeneticFullTableState a(1, 1, 9);
        GeneticFullTableState b(1, 1, 9);
        a.set_transition_function(fixtures::transition_table({1, 2}));
        b.set_transition_function(fixtures::transition_table({3, 4}));
        draws::next_draw_reads(state_random(), draws::element_near(r));
        const auto kids = a.crossover(b);
        EXPECT_EQ(items(full_table(kids.first).transition_function()),
                  (std::vector<std::int32_t>{1, 4}));
        EXPECT_EQ(items(full_table(kids.second).transition_function()),
                  (std::vector<std::int32_t>{3, 2}));
    }
    // With no predicates there is one row and nothing to cut between, so child 1 is all of b and
    // child 2 all of a. The result does not depend on a draw, so none is placed.
    GeneticFullTableState a(0, 2, 9);
    GeneticFullTableState b(0, 2, 9);
    a.set_transition_function(fixtures::transition_table({1}));
    a.set_output_function(fixtures::output_table({"01"}));
    b.set_transition_function(fixtures::transition_table({2}));
    b.set_output_function(fixtures::output_table({"10"}));
    const auto kids = a.crossover(b);
    const auto& k1 = full_table(kids.first);
    const auto& k2 = full_table(kids.second);
    EXPECT_EQ(k1.transition_function()[1], 2);
    EXPECT_EQ(text(k1.output_function()[1]), "10");
    EXPECT_EQ(k2.transition_function()[1], 1);
    EXPECT_EQ(text(k2.output_function()[1]), "01");
}

TEST(FullTableCrossover, ChildrenShareNothingWithTheParentsOrEachOther) {
    const FourRows p;
    // FourRows fills its tables with the same constants each time, so a second one serves as a
    // snapshot of the parents.
    const FourRows before;
    draws::next_draw_reads(state_random(), draws::element_near(0.5));
    const auto kids = p.a.crossover(p.b);
    EXPECT_EQ(p.a, before.a);
    EXPECT_EQ(p.b, before.b);
    kids.first->randomize();
    kids.second->randomize();
    EXPECT_EQ(p.a, before.a);
    EXPECT_EQ(p.b, before.b);
    // Taken by value: a reference would follow the child and could not reveal a change made
    // through the second one.
    const GeneticFullTableState k1 = full_table(kids.first);
    kids.second->randomize();
    EXPECT_EQ(full_table(kids.first), k1);
}

TEST(FullTableCrossover, StatesOfAnotherShapeOrClassAreRefusedBeforeAnyDraw) {
    // The two differ only in predicate count, 4 rows against 8. The zero draw count shows that a
    // refused crossover leaves the generator where it was.
    const GeneticFullTableState a(2, 2, 3);
    const GeneticFullTableState b(3, 2, 3);
    EXPECT_EQ(draws_during([&] { EXPECT_THROW((void)a.crossover(b), Failure); }), 0);
    // All 2 predicates are significant, so this table also has 4 rows, and the refusal comes from
    // the class and not from the shape.
    const GeneticReducedTableState reduced(2, 2, 3, 2);
    EXPECT_THROW((void)a.crossover(reduced), std::bad_cast);
}

} // namespace
} // namespace velmora
