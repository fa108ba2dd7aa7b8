// Stored files written by an earlier build of the program (tests/driver/fixtures) must load, and
// storing what they hold must give the same bytes again: the stored format is what users' runs
// rely on to resume.
//
// "population" is the evolution that the program stored after its second generation against
// the stand-in simulator (data/ as reference files). "result" is a randomised 12-state automaton
// of reduced-table states over 7 predicates (1 significant) and 24 actions after 9 steps, as the
// program stores its resulting automaton; "full_table_result" an automaton of 4 full-table
// states over 3 predicates and 5 actions after 3 steps.

#include "automata/auto.hpp"
#include "automata/automated_object.hpp"
#include "driver/aircraft_codec.hpp"
#include "driver/storage.hpp"
#include "evolution/evolution.hpp"
#include "flight/xplane_co.hpp"
#include "testkit/scratch_folder.hpp"

#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <string>

namespace velmora {
namespace {

std::string fixture(const std::string& name) {
    return std::string(VELMORA_DRIVER_FIXTURES_DIR) + "/" + name;
}

TEST(StoredFixture, AnEarlierEvolutionLoadsAndStoresAgainTheSame) {
    const std::string original = read_whole_file(fixture("population"));
    ASSERT_FALSE(original.empty());
    const auto evolution = retrieve_evolution(fixture("population"), aircraft_codec);
    ASSERT_TRUE(evolution);

    // What the run had reached: generation 2 cached, the span lengthened twice.
    EXPECT_EQ(evolution->index(), 3);
    EXPECT_EQ(evolution->last_item(), 2);
    EXPECT_EQ(evolution->population_size(), 100);
    EXPECT_EQ(evolution->survivers_part(), 0.1f);
    ASSERT_TRUE(evolution->last_result());
    const Population& cache = *evolution->last_result();
    EXPECT_EQ(cache.count(), 100);
    std::set<const Individual*> distinct;
    for (int i = cache.lower(); i <= cache.upper(); ++i) {
        distinct.insert(cache[i].get());
    }
    EXPECT_LT(distinct.size(), 100U) << "survivors drawn twice stand in several slots";
    const auto& prototype = dynamic_cast<const GeneticAutomatedObject&>(*evolution->prototype());
    const auto aircraft = std::dynamic_pointer_cast<XplaneCo>(prototype.computer());
    ASSERT_TRUE(aircraft);
    EXPECT_EQ(aircraft->timeout_sec(), 14);

    ScratchFolder folder;
    store_evolution(*evolution, folder.file("population"), aircraft_codec);
    EXPECT_TRUE(read_whole_file(folder.file("population")) == original);
}

TEST(StoredFixture, EarlierAutomataLoadAndStoreAgainTheSame) {
    struct Case {
        const char* file;
        int states;
    };
    const Case cases[] = {
        {"result", 12},
        {"full_table_result", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string original = read_whole_file(fixture(c.file));
        ASSERT_FALSE(original.empty());
        const auto automaton = retrieve_genetic_auto(fixture(c.file));
        ASSERT_TRUE(automaton);
        EXPECT_EQ(automaton->state_count(), c.states);
        EXPECT_TRUE(automaton->actions().has_value());

        ScratchFolder folder;
        store_genetic_auto(*automaton, folder.file("result"));
        EXPECT_TRUE(read_whole_file(folder.file("result")) == original);
    }
}

} // namespace
} // namespace velmora
