/*
 * Checks how populations select, cross, mutate and evaluate individuals by replaying the random
 * draws behind each result. The fixture seeds the selection and state generators apart and keeps a
 * shadow generator with the selection seed. A test first runs the population, then calls next_draw
 * once for each draw the population made, in the same order, to work out which slot must have won.
 * Individuals made through one lab share a journal and a run of ids, so the texts of copies,
 * crossovers and mutants tell in which order objects were made.
 */
#include "evolution/my_random.hpp"
#include "evolution/population.hpp"
#include "testkit/random_sources.hpp"
#include "testkit/recording_individual.hpp"

#include <algorithm>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace velmora {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

class PopulationTest : public ::testing::Test {
protected:
    static constexpr std::int32_t selection_seed = 20261;
    static constexpr std::int32_t state_seed = 777;

    // Runs before each test, so draws made by one test never shift the next. After start the index
    // is 1 and each draw adds one, which lets the tests count draws as index minus 1.
    void SetUp() override {
        seed_random_sources(selection_seed, state_seed);
        shadow.set_seed(selection_seed);
        shadow.start();
    }

    // The constructor's number becomes the trait, so the fitness has to be set in a separate call.
    std::shared_ptr<RecordingIndividual> individual(float fitness) {
        auto made = std::make_shared<RecordingIndividual>(lab, fitness);
        made->set_fitness(fitness);
        return made;
    }

    // Slots lower.. holding new individuals with the given fitnesses.
    Population population_of(int lower, const std::vector<float>& fitnesses) {
        // The upper bound is inclusive: lower 3 with eight values gives slots 3..10. Individuals
        // are made in slot order, so in a fresh lab with lower 1 the ids equal the slot numbers.
        Population p(lower, lower + static_cast<int>(fitnesses.size()) - 1);
        int i = lower;
        for (const float f : fitnesses) {
            p.put(individual(f), i++);
        }
        return p;
    }

    // The slot number of the next selection draw over lower..upper, as the shared generator
    // will make it.
    int next_draw(int lower, int upper) {
        // The step comes before the read, because the item at index 1 is never used for a draw.
        // Skipping or adding one call here puts all later expectations of the test out of step.
        shadow.forth();
        return shadow.random_integer(lower, upper);
    }

    std::shared_ptr<RecordingLab> lab = std::make_shared<RecordingLab>();
    MyRandom shadow;
};

TEST_F(PopulationTest, BestTakesTheHighestFitnessAndTheLowestSlotAmongEquals) {
    const Population equal = population_of(3, {0.5f, 0.5f, 0.5f});
    EXPECT_EQ(equal.best(), equal.item(3));

    const Population mixed = population_of(1, {0.2f, 0.9f, -1.0f, 0.9f, 0.3f});
    EXPECT_EQ(mixed.best(), mixed.item(2));

    // Unevaluated individuals take part with their -1.0.
    Population unevaluated(1, 2);
    unevaluated.put(std::make_shared<RecordingIndividual>(lab), 1);
    unevaluated.put(individual(-0.5f), 2);
    EXPECT_EQ(unevaluated.best(), unevaluated.item(2));

    // A lone negative fitness must still win, so a search for the best can't start from a fitness
    // of 0.
    const Population single = population_of(7, {-3.0f});
    EXPECT_EQ(single.best(), single.item(7));
}

TEST_F(PopulationTest, PopulateFillsEverySlotWithItsOwnRandomisedCopy) {
    const RecordingIndividual prototype(lab, 0.25f);
    Population p(2, 4);
    p.populate(prototype);

    // The prototype took id 1, so the copies get 2, 3 and 4, which here happen to equal their slot
    // numbers. Each copy is randomised before the next is made.
    EXPECT_THAT(lab->journal, ElementsAre("copy 1 -> 2", "randomize 2", "copy 1 -> 3",
                                          "randomize 3", "copy 1 -> 4", "randomize 4"));
    MyRandom state_shadow;
    state_shadow.set_seed(state_seed);
    state_shadow.start();
    for (int i = 2; i <= 4; ++i) {
        const RecordingIndividual& slot = recorded(p.item(i));
        EXPECT_EQ(slot.id(), i);
        EXPECT_EQ(slot.origin(), "copy of 1");
        // Slot i's randomize draws before slot i + 1's.
        state_shadow.forth();
        EXPECT_EQ(slot.trait(), state_shadow.real_item());
        EXPECT_EQ(slot.fitness(), -1.0f);
    }
    EXPECT_EQ(prototype.trait(), 0.25f);
    // Still at 1: filling the population draws from the state generator only.
    EXPECT_EQ(selection_random().index(), 1);
}

TEST_F(PopulationTest, EvaluateAllPreparesTheFirstSlotThenEvaluatesEverySlotInOrder) {
    auto a = individual(0.1f);
    auto b = individual(0.2f);
    Population p(0, 3);
    // Individual a was made first and has id 1, b has id 2, so the slots read 2, 1, 2, 1. An
    // individual in two slots is evaluated twice, while the preparation happens once, on the
    // lowest slot.
    p.put(b, 0);
    p.put(a, 1);
    p.put(b, 2);
    p.put(a, 3);
    p.evaluate_all();
    EXPECT_THAT(lab->journal,
                ElementsAre("prepare 2", "evaluate 2", "evaluate 1", "evaluate 2", "evaluate 1"));
    EXPECT_EQ(a->evaluations(), 2);
    EXPECT_EQ(b->evaluations(), 2);
    EXPECT_EQ(a->fitness(), 0.1f);
}

TEST_F(PopulationTest, TournamentWinnerIsTheBestOfItsDraws) {
    // Fitness rises with the slot, so a winner is the highest slot drawn.
    const Population p = population_of(3, {1, 2, 3, 4, 5, 6, 7, 8});
    const Population winners = p.tournament(5, 3);
    ASSERT_EQ(winners.lower(), 1);
    ASSERT_EQ(winners.upper(), 5);
    for (int i = 1; i <= 5; ++i) {
        // Zero lies below the lowest slot, 3, so the first draw replaces it.
        int highest = 0;
        for (int j = 1; j <= 3; ++j) {
            highest = std::max(highest, next_draw(3, 10));
        }
        EXPECT_EQ(winners.item(i), p.item(highest)) << "winner " << i;
    }
    EXPECT_EQ(selection_random().index(), 1 + 5 * 3);
    EXPECT_EQ(state_random().index(), 1);
    // An empty journal shows that winners are the same objects as in the population, not copies.
    EXPECT_TRUE(lab->journal.empty());
}

TEST_F(PopulationTest, TournamentTieGoesToTheEarliestDraw) {
    const Population p = population_of(1, {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f});
    const Population winners = p.tournament(6, 4);
    for (int i = 1; i <= 6; ++i) {
        const int first = next_draw(1, 6);
        // The later draws can't change the winner, but they must be consumed to keep the shadow in
        // step for the next tournament.
        for (int j = 2; j <= 4; ++j) {
            (void)next_draw(1, 6);
        }
        EXPECT_EQ(winners.item(i), p.item(first)) << "winner " << i;
    }
}

TEST_F(PopulationTest, TournamentOfNothingMakesNoDraw) {
    const Population p = population_of(1, {0.1f, 0.2f});
    const Population none = p.tournament(0, 4);
    EXPECT_EQ(none.count(), 0);
    EXPECT_EQ(none.lower(), 1);
    EXPECT_EQ(selection_random().index(), 1);
    EXPECT_EQ(selection_random().last_item(), 0);
}

TEST_F(PopulationTest, TournamentOverOneIndividualPicksIt) {
    auto only = individual(0.3f);
    Population p(1, 3);
    // The same individual sits in all three slots, so any draw finds it. The draws are made all
    // the same: 4 winners times 5 draws take the index from 1 to 21.
    p.fill(only);
    const Population winners = p.tournament(4, 5);
    for (int i = 1; i <= 4; ++i) {
        EXPECT_EQ(winners.item(i), only);
    }
    EXPECT_EQ(selection_random().index(), 21);
}

TEST_F(PopulationTest, ChooseParentKeepsTheWinnerOfOneTournament) {
    Population p = population_of(1, {1, 2, 3, 4, 5});
    EXPECT_EQ(p.chosen_parent(), nullptr);
    p.choose_parent(2);
    // The two calls may run in either order, but the larger of the two draws is the same.
    const int highest = std::max(next_draw(1, 5), next_draw(1, 5));
    EXPECT_EQ(p.chosen_parent(), p.item(highest));
    EXPECT_EQ(selection_random().index(), 3);
}

TEST_F(PopulationTest, ChildrenComeFromCrossoversOfTwoChosenParents) {
    Population p = population_of(1, {1, 2, 3, 4, 5, 6});
    // Crossovers yield two children each, so five children take three crossovers and the second
    // child of the last one gets no slot.
    const Population kids = p.children(5, 2);
    ASSERT_EQ(kids.lower(), 1);
    ASSERT_EQ(kids.upper(), 5);

    // Three crossovers, each after the 2 + 2 draws of its parents.
    EXPECT_THAT(lab->selection_index_at_crossover, ElementsAre(5, 9, 13));
    std::vector<std::string> expected;
    // The six parents hold ids 1 to 6, so the first crossover makes 7 and 8.
    int next_id = 7;
    int last_b = 0;
    for (int pair = 0; pair < 3; ++pair) {
        const int a = std::max(next_draw(1, 6), next_draw(1, 6));
        const int b = std::max(next_draw(1, 6), next_draw(1, 6));
        last_b = b;
        const std::string parents = std::to_string(a) + " x " + std::to_string(b);
        expected.push_back("crossover " + parents + " -> " + std::to_string(next_id) + ", " +
                           std::to_string(next_id + 1));
        EXPECT_EQ(recorded(kids.item(2 * pair + 1)).origin(), "child 1 of " + parents);
        if (pair < 2) {
            EXPECT_EQ(recorded(kids.item(2 * pair + 2)).origin(), "child 2 of " + parents);
        }
        next_id += 2;
    }
    EXPECT_THAT(lab->journal, ElementsAreArray(expected));
    // Both parents go through the same chosen parent, so the second parent of the last crossover
    // is what remains.
    EXPECT_EQ(p.chosen_parent(), p.item(last_b));
    // The crossovers' own draws are on the other generator.
    EXPECT_EQ(state_random().index(), 4);
    for (int i = 1; i <= 5; ++i) {
        EXPECT_EQ(kids.item(i)->fitness(), -1.0f);
    }
}

TEST_F(PopulationTest, ChildrenCountDecidesTheNumberOfCrossovers) {
    Population p = population_of(1, {1, 2, 3, 4});
    const Population one = p.children(1, 3);
    EXPECT_EQ(one.count(), 1);
    EXPECT_EQ(lab->selection_index_at_crossover.size(), 1U);
    EXPECT_EQ(recorded(one.item(1)).origin().rfind("child 1 of ", 0), 0U);
    // One crossover with tournaments of 3 draws 2 * 3 = 6 times, from index 1 to 7.
    EXPECT_EQ(selection_random().index(), 7);

    // The lab goes on collecting across calls, so the list is emptied before the second count.
    lab->selection_index_at_crossover.clear();
    const Population many = p.children(90, 4);
    EXPECT_EQ(many.count(), 90);
    EXPECT_EQ(lab->selection_index_at_crossover.size(), 45U);
    EXPECT_EQ(selection_random().index(), 7 + 45 * 8);
    // Comparing addresses shows that no child fills two slots.
    std::set<const Individual*> distinct;
    for (int i = 1; i <= 90; ++i) {
        distinct.insert(many.item(i).get());
    }
    EXPECT_EQ(distinct.size(), 90U);
}

TEST_F(PopulationTest, MutateAllGivesEverySlotItsOwnMutant) {
    auto a = individual(0.4f);
    auto b = individual(0.6f);
    Population p(4, 6);
    p.put(a, 4);
    p.put(b, 5);
    p.put(a, 6);
    const Population mutants = p.mutate_all();
    ASSERT_EQ(mutants.lower(), 4);
    ASSERT_EQ(mutants.upper(), 6);
    // Slots 4 and 6 share individual 1, yet each gets a mutant of its own, with ids 3 and 5.
    EXPECT_THAT(lab->journal, ElementsAre("mutate 1 -> 3", "mutate 2 -> 4", "mutate 1 -> 5"));
    EXPECT_NE(mutants.item(4), mutants.item(6));
    EXPECT_EQ(recorded(mutants.item(6)).origin(), "mutant of 1");
    EXPECT_EQ(mutants.item(5)->fitness(), -1.0f);
    // The population and its individuals are unchanged.
    EXPECT_EQ(p.item(4), a);
    EXPECT_EQ(p.item(6), a);
    EXPECT_EQ(a->fitness(), 0.4f);
    EXPECT_EQ(selection_random().index(), 1);
}

} // namespace
} // namespace velmora
