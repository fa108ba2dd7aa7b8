/*
 * Checks how Evolution breeds one generation from the last, caches the latest one and answers
 * queries by generation number. The individuals are recording doubles that write each copy,
 * randomize, crossover, mutate, prepare and evaluate step to a journal in a shared lab, so the
 * tests compare event order and counts as well as the resulting populations. The random sources
 * are seeded before each test, which lets expected tournament winners be replayed and draws be
 * counted through the selection source's index. Tests clear the journal just before the call they
 * measure, so that earlier steps do not enter the counts.
 */
#include "evolution/evolution.hpp"
#include "evolution/my_random.hpp"
#include "support/failure.hpp"
#include "testkit/random_sources.hpp"
#include "testkit/recording_individual.hpp"

#include <algorithm>
#include <cstdint>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace velmora {
namespace {

// A reverse search limited to position 0 can match only at the very start, so the rest of the text
// is not scanned.
bool starts_with(const std::string& text, const std::string& head) {
    return text.rfind(head, 0) == 0;
}

class EvolutionTest : public ::testing::Test {
protected:
    // GoogleTest runs this before each test on a new fixture object, so every test starts with the
    // same draws and its own lab. The shadow generator further down relies on 4242 being the
    // selection seed.
    void SetUp() override { seed_random_sources(4242, 99); }

    // Journal lines of one kind ("copy", "crossover", ...).
    std::vector<std::string> lines(const std::string& kind) const {
        std::vector<std::string> result;
        for (const auto& line : lab->journal) {
            // The added space makes the kind match as a whole word.
            if (starts_with(line, kind + " ")) {
                result.push_back(line);
            }
        }
        return result;
    }

    // A population lower..upper of new individuals with traits (and fitnesses) 1, 2, 3, ...
    Population ranked(int lower, int upper) {
        Population p(lower, upper);
        for (int i = lower; i <= upper; ++i) {
            auto made = std::make_shared<RecordingIndividual>(lab, static_cast<float>(i));
            // Fitness is set directly, without an evaluation, and equals the index. The winner of
            // a tournament is therefore the highest index drawn.
            made->set_fitness(static_cast<float>(i));
            p.put(made, i);
        }
        return p;
    }

    // The lab must be declared before the prototype: members are initialised in declaration order
    // and the prototype is built from it. As the first individual made in the lab, the prototype
    // has id 1, which the expected journal lines rely on.
    std::shared_ptr<RecordingLab> lab = std::make_shared<RecordingLab>();
    std::shared_ptr<RecordingIndividual> prototype = std::make_shared<RecordingIndividual>(lab);
};

TEST_F(EvolutionTest, MakeSetsTheSelectionParameters) {
    const Evolution e(prototype);
    EXPECT_EQ(e.prototype(), prototype);
    EXPECT_EQ(e.population_size(), 100);
    EXPECT_EQ(e.survivers_part(), 0.1f);
    EXPECT_EQ(e.survivers_competition(), 4);
    EXPECT_EQ(e.parents_competition(), 4);
    EXPECT_EQ(e.index(), 1);
    EXPECT_EQ(e.last_result(), nullptr);
    EXPECT_EQ(e.last_item(), 0);
    // Derived from the defaults above: 100 x 0.1 gives 10.
    EXPECT_EQ(e.survivers_count(), 10);
}

TEST_F(EvolutionTest, SurviversCountRoundsHalfAwayFromZero) {
    struct Case {
        std::int32_t size;
        float part;
        std::int32_t expected;
    };
    // Halves move away from zero: 5 x 0.5 = 2.5 gives 3, and 10 x -0.25 = -2.5 gives -3, so a
    // negative part is not clamped. The case 0.49999997f guards against rounding by adding 0.5 in
    // single precision, where the sum becomes 1.0 and the result would be 1 instead of 0.
    const Case cases[] = {
        {100, 0.1f, 10}, {100, 0.0f, 0},    {100, 1.0f, 100}, {5, 0.5f, 3},        {3, 0.5f, 2},
        {1, 0.5f, 1},    {100, 0.105f, 11}, {10, -0.25f, -3}, {1, 0.49999997f, 0}, {7, 0.3f, 2},
    };
    Evolution e(prototype);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.size << " x " << c.part);
        e.set_population_size(c.size);
        e.set_survivers_part(c.part);
        EXPECT_EQ(e.survivers_count(), c.expected);
    }
}

TEST_F(EvolutionTest, NextGenerationPutsSurvivorsFirstThenMutatedChildren) {
    Evolution e(prototype);
    e.set_population_size(10);
    e.set_survivers_part(0.2f);
    Population pop = ranked(1, 10);
    const std::vector<std::shared_ptr<Individual>> old(
        {pop.item(1), pop.item(2), pop.item(3), pop.item(4), pop.item(5), pop.item(6), pop.item(7),
         pop.item(8), pop.item(9), pop.item(10)});
    lab->journal.clear();

    // A second generator with the selection seed replays the draws that next_generation makes. It
    // stays in step only while winner is called in the same order as the real tournaments.
    MyRandom shadow;
    shadow.set_seed(4242);
    shadow.start();
    auto winner = [&shadow](int c) {
        int highest = 0;
        for (int j = 0; j < c; ++j) {
            // The cursor moves before each read, so the first draw uses element 2, not element 1.
            shadow.forth();
            highest = std::max(highest, shadow.random_integer(1, 10));
        }
        return highest;
    };

    const Population next = e.next_generation(pop);
    ASSERT_EQ(next.lower(), 1);
    ASSERT_EQ(next.upper(), 10);

    // Two survivors by tournaments of 4: the very objects of pop.
    for (int i = 1; i <= 2; ++i) {
        EXPECT_EQ(next.item(i), pop.item(winner(4))) << "survivor " << i;
    }
    // Eight children from four crossovers, after the 8 survivor draws and 8 draws per pair.
    EXPECT_THAT(lab->selection_index_at_crossover, ::testing::ElementsAre(17, 25, 33, 41));
    std::vector<std::string> crossovers;
    int last_b = 0;
    for (int pair = 0; pair < 4; ++pair) {
        // The two parents are drawn in separate statements because the order of evaluation inside
        // one expression is not fixed, and a swap would exchange the expected parents.
        const int a = winner(4);
        const int b = winner(4);
        last_b = b;
        crossovers.push_back(std::to_string(recorded(pop.item(a)).id()) + " x " +
                             std::to_string(recorded(pop.item(b)).id()));
    }
    // The population still remembers the last tournament's winner, which is the second parent of
    // the fourth pair.
    EXPECT_EQ(pop.chosen_parent(), pop.item(last_b));
    for (int i = 3; i <= 10; ++i) {
        const RecordingIndividual& slot = recorded(next.item(i));
        EXPECT_TRUE(starts_with(slot.origin(), "mutant of ")) << slot.origin();
        // Children must be new objects; a mutated parent left in a slot would be found among the
        // old pointers.
        EXPECT_EQ(std::find(old.begin(), old.end(), next.item(i)), old.end());
    }
    // Child k of crossover p was mutated into slot 2 + 2p + k, in order.
    const std::vector<std::string> mutations = lines("mutate");
    ASSERT_EQ(mutations.size(), 8U);
    const std::vector<std::string> crossover_lines = lines("crossover");
    ASSERT_EQ(crossover_lines.size(), 4U);
    for (std::size_t pair = 0; pair < 4; ++pair) {
        EXPECT_TRUE(starts_with(crossover_lines[pair], "crossover " + crossovers[pair]));
    }
    // Every crossover comes before every mutation, and all of them before the evaluations:
    // the first survivor is prepared, then every slot evaluated in order.
    const auto& j = lab->journal;
    // Four crossovers, eight mutations, one prepare and ten evaluations make 23 lines, so any
    // extra step fails here before the positions below are read.
    ASSERT_EQ(j.size(), 4U + 8U + 1U + 10U);
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_TRUE(starts_with(j[k], "crossover "));
    }
    for (std::size_t k = 4; k < 12; ++k) {
        EXPECT_TRUE(starts_with(j[k], "mutate "));
    }
    EXPECT_EQ(j[12], "prepare " + std::to_string(recorded(next.item(1)).id()));
    for (int i = 1; i <= 10; ++i) {
        EXPECT_EQ(j[static_cast<std::size_t>(12 + i)],
                  "evaluate " + std::to_string(recorded(next.item(i)).id()));
        EXPECT_EQ(next.item(i)->fitness(), recorded(next.item(i)).trait());
    }
}

TEST_F(EvolutionTest, NoSurvivorsGivesOnlyMutatedChildren) {
    Evolution e(prototype);
    e.set_population_size(5);
    e.set_survivers_part(0.0f);
    Population pop = ranked(1, 5);
    lab->journal.clear();
    const Population next = e.next_generation(pop);
    // No survivor tournament: three crossovers of 4 + 4 draws each from the start.
    EXPECT_THAT(lab->selection_index_at_crossover, ::testing::ElementsAre(9, 17, 25));
    EXPECT_EQ(selection_random().index(), 25);
    for (int i = 1; i <= 5; ++i) {
        EXPECT_TRUE(starts_with(recorded(next.item(i)).origin(), "mutant of "));
    }
    EXPECT_EQ(lines("mutate").size(), 5U);
    EXPECT_EQ(lines("prepare").front(), "prepare " + std::to_string(recorded(next.item(1)).id()));
    EXPECT_EQ(lines("evaluate").size(), 5U);
}

TEST_F(EvolutionTest, AllSurvivorsAreEvaluatedAgainWithoutBreeding) {
    Evolution e(prototype);
    e.set_population_size(4);
    e.set_survivers_part(1.0f);
    Population pop = ranked(1, 4);
    pop.evaluate_all();
    lab->journal.clear();
    const Population next = e.next_generation(pop);
    // Four tournaments of four draws move the index from 1 to 17; filling the whole generation
    // with survivors leaves no draws for parents.
    EXPECT_EQ(selection_random().index(), 1 + 4 * 4);
    EXPECT_TRUE(lines("crossover").empty());
    EXPECT_TRUE(lines("mutate").empty());
    EXPECT_EQ(lines("evaluate").size(), 4U);
    std::set<const Individual*> old;
    for (int i = 1; i <= 4; ++i) {
        old.insert(pop.item(i).get());
    }
    for (int i = 1; i <= 4; ++i) {
        EXPECT_EQ(old.count(next.item(i).get()), 1U);
    }
    // Each once in pop, and once more per slot it holds in the new generation.
    int evaluations = 0;
    for (int i = 1; i <= 4; ++i) {
        evaluations += recorded(pop.item(i)).evaluations();
    }
    // Summing over pop counts each distinct object once, even if it won several slots. The total
    // is thus 4 evaluations from evaluate_all plus 4 for the new slots, whichever individuals won.
    EXPECT_EQ(evaluations, 4 + 4);
}

TEST_F(EvolutionTest, SurvivorDrawnTwiceStandsInTwoSlotsAndIsEvaluatedTwice) {
    Evolution e(prototype);
    e.set_population_size(4);
    e.set_survivers_part(0.5f);
    auto only = std::make_shared<RecordingIndividual>(lab, 0.7f);
    Population pop(1, 4);
    // One object in all four slots makes every draw pick it, so the outcome does not depend on the
    // seed.
    pop.fill(only);
    const Population next = e.next_generation(pop);
    EXPECT_EQ(next.item(1), only);
    EXPECT_EQ(next.item(2), only);
    EXPECT_EQ(only->evaluations(), 2);
    EXPECT_NE(next.item(3), next.item(4));
    // The prototype has id 1 and the sole parent id 2, so it is crossed with itself and the
    // children get ids 3 and 4.
    EXPECT_EQ(lines("crossover"), std::vector<std::string>({"crossover 2 x 2 -> 3, 4"}));
}

TEST_F(EvolutionTest, SurvivorCountComesFromPopulationSizeNotFromThePopulation) {
    Evolution e(prototype);
    e.set_population_size(10);
    e.set_survivers_part(0.2f);
    Population pop = ranked(1, 5);
    const Population next = e.next_generation(pop);
    ASSERT_EQ(next.count(), 5);
    int survivors = 0;
    for (int i = 1; i <= 5; ++i) {
        survivors += starts_with(recorded(next.item(i)).origin(), "mutant of ") ? 0 : 1;
    }
    // 10 x 0.2 gives 2; the five individuals actually present would give 1. The three slots left
    // take two crossovers, with one child unused.
    EXPECT_EQ(survivors, 2);
    EXPECT_EQ(lines("crossover").size(), 2U);
}

TEST_F(EvolutionTest, FirstGenerationIsAFreshEvaluatedPopulation) {
    Evolution e(prototype);
    e.set_population_size(3);
    // A population holds references: a copy of it holds the generation's own individuals.
    const Population g1 = e.generation(1);
    ASSERT_EQ(g1.lower(), 1);
    ASSERT_EQ(g1.upper(), 3);
    EXPECT_THAT(lab->journal,
                ::testing::ElementsAre("copy 1 -> 2", "randomize 2", "copy 1 -> 3", "randomize 3",
                                       "copy 1 -> 4", "randomize 4", "prepare 2", "evaluate 2",
                                       "evaluate 3", "evaluate 4"));
    EXPECT_EQ(*e.last_result(), g1);
    EXPECT_EQ(e.last_item(), 1);
    // Building the first generation takes no selection draws, so the cursor has not moved.
    EXPECT_EQ(selection_random().index(), 1);

    // Generation 1 is never taken from the cache.
    lab->journal.clear();
    const Population& again = e.generation(1);
    EXPECT_EQ(&again, e.last_result());
    for (int i = 1; i <= 3; ++i) {
        // The copy g1 keeps the old individuals alive, so a new one cannot reuse an old address
        // and pass for the same object.
        EXPECT_NE(again.item(i), g1.item(i));
    }
    EXPECT_EQ(lines("copy").size(), 3U);
    EXPECT_EQ(lines("evaluate").size(), 3U);
}

TEST_F(EvolutionTest, LaterGenerationsComeFromTheCache) {
    Evolution e(prototype);
    e.set_population_size(10);
    const Population g1 = e.generation(1);
    lab->journal.clear();

    const Population& g2 = e.generation(2);
    // Copy lines appear when a first generation is made from the prototype. Their absence shows
    // that breeding went on from the cached generation 1.
    EXPECT_TRUE(lines("copy").empty());
    EXPECT_EQ(lines("evaluate").size(), 10U);
    // The one survivor of generation 2 is an object of generation 1.
    bool found = false;
    for (int i = 1; i <= 10; ++i) {
        // With the default part of 0.1, ten slots give one survivor. Which individual it is
        // depends on the draws, so all of generation 1 is searched.
        found = found || g1.item(i) == g2.item(1);
    }
    EXPECT_TRUE(found);
    EXPECT_EQ(e.last_item(), 2);

    // The cached generation itself, without any evaluation.
    lab->journal.clear();
    EXPECT_EQ(&e.generation(2), &g2);
    EXPECT_TRUE(lab->journal.empty());

    // Two generations further: two rounds of breeding and evaluation from the cache.
    const Population& g4 = e.generation(4);
    EXPECT_TRUE(lines("copy").empty());
    EXPECT_EQ(lines("evaluate").size(), 20U);
    EXPECT_EQ(lines("prepare").size(), 2U);
    EXPECT_EQ(e.last_result(), &g4);
    EXPECT_EQ(e.last_item(), 4);
}

TEST_F(EvolutionTest, AnEarlierGenerationIsRebuiltFromAFreshFirstGeneration) {
    Evolution e(prototype);
    e.set_population_size(4);
    e.set_survivers_part(0.25f);
    (void)e.generation(1);
    (void)e.generation(5);
    lab->journal.clear();

    const Population& g3 = e.generation(3);
    // Four copies mean exactly one new first generation. The three prepares and twelve evaluations
    // below then account for generations 1, 2 and 3, with nothing reused from the cached
    // generation 5.
    EXPECT_EQ(lines("copy").size(), 4U);
    for (const auto& line : lines("copy")) {
        EXPECT_TRUE(starts_with(line, "copy 1 -> ")) << line;
    }
    EXPECT_EQ(lines("prepare").size(), 3U);
    EXPECT_EQ(lines("evaluate").size(), 3U * 4U);
    EXPECT_EQ(e.last_item(), 3);
    EXPECT_EQ(e.last_result(), &g3);
}

TEST_F(EvolutionTest, GenerationOnAnEmptyCacheStartsFromGenerationOne) {
    Evolution e(prototype);
    e.set_population_size(4);
    e.set_survivers_part(0.25f);
    (void)e.generation(3);
    EXPECT_EQ(lines("copy").size(), 4U);
    EXPECT_EQ(lines("prepare").size(), 3U);
    EXPECT_EQ(e.last_item(), 3);
}

TEST_F(EvolutionTest, GenerationBeforeTheFirstIsAFailure) {
    Evolution e(prototype);
    EXPECT_THROW((void)e.generation(0), Failure);
    EXPECT_THROW((void)e.generation(-2), Failure);
    // The request is refused before any individual is copied, and the cache stays empty.
    EXPECT_TRUE(lab->journal.empty());
    EXPECT_EQ(e.last_item(), 0);
}

TEST_F(EvolutionTest, BestIsTheBestOfTheCurrentGeneration) {
    Evolution e(prototype);
    e.set_population_size(6);
    e.set_survivers_part(0.5f);
    const std::shared_ptr<Individual> best1 = e.best();
    EXPECT_EQ(e.last_item(), 1);
    EXPECT_EQ(best1, e.last_result()->best());
    for (int i = 1; i <= 6; ++i) {
        EXPECT_LE(e.last_result()->item(i)->fitness(), best1->fitness());
    }

    // Generation 1 is never taken from the cache: asking again builds a new one.
    lab->journal.clear();
    const std::shared_ptr<Individual> again = e.best();
    // Holding best1 keeps the earlier object alive, so the inequality really means a different
    // individual.
    EXPECT_NE(again, best1);
    EXPECT_EQ(lines("copy").size(), 6U);

    e.forth();
    EXPECT_EQ(e.index(), 2);
    // The cursor now stands on 2, so this breeds one step from the cached generation 1 and leaves
    // generation 2 in the cache.
    const std::shared_ptr<Individual> best2 = e.best();
    EXPECT_EQ(e.last_item(), 2);
    EXPECT_EQ(best2, e.last_result()->best());
    // The cached generation 2 answers without evaluating anything.
    lab->journal.clear();
    EXPECT_EQ(e.best(), best2);
    EXPECT_TRUE(lab->journal.empty());
    e.start();
    EXPECT_EQ(e.index(), 1);
}

} // namespace
} // namespace velmora
