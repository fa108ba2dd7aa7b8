#include "automata/auto.hpp"
#include "automata/automated_object.hpp"
#include "automata/reduced_table_state.hpp"
#include "driver/aircraft_codec.hpp"
#include "driver/counting_computer.hpp"
#include "driver/storage.hpp"
#include "driver/stored_file.hpp"
#include "evolution/evolution.hpp"
#include "evolution/my_random.hpp"
#include "flight/xplane_co.hpp"
#include "support/failure.hpp"
#include "testkit/fails_with.hpp"
#include "testkit/random_sources.hpp"
#include "testkit/scratch_folder.hpp"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace velmora {
namespace {

using testing_support::counting_computer_codec;
using testing_support::CountingComputer;

std::shared_ptr<GeneticAutomatedObject>
make_prototype(std::shared_ptr<GeneticControlObject> computer, std::int32_t states = 12,
               std::int32_t predicates = 7, std::int32_t actions = 24) {
    const GeneticReducedTableState state(predicates, actions, states, 1);
    return std::make_shared<GeneticAutomatedObject>(std::make_unique<GeneticAuto>(state),
                                                    std::move(computer));
}

std::unique_ptr<Evolution> make_evolution(std::shared_ptr<GeneticControlObject> computer,
                                          std::int32_t population_size, float survivers_part,
                                          std::int32_t states = 12) {
    auto evolution = std::make_unique<Evolution>(make_prototype(std::move(computer), states));
    evolution->set_population_size(population_size);
    evolution->set_survivers_part(survivers_part);
    evolution->start();
    return evolution;
}

// best computes the generation at the cursor and forth moves the cursor on. After n rounds from a
// fresh start the cursor is n + 1 while the cached result is still generation n.
void run_generations(Evolution& evolution, int n) {
    for (int k = 0; k < n; ++k) {
        evolution.best();
        evolution.forth();
    }
}

// A population of 3 automata of 2 states after two generations, from fixed seeds: a payload
// small enough to damage at every byte.
std::unique_ptr<Evolution> small_run() {
    seed_random_sources(5, 6);
    auto evolution = make_evolution(std::make_shared<CountingComputer>(3), 3, 0.34f, 2);
    run_generations(*evolution, 2);
    return evolution;
}

// The cast to a reference throws std::bad_cast for an individual of another class, so a wrong type
// ends the test instead of being read.
const GeneticAutomatedObject& automated(const std::shared_ptr<Individual>& individual) {
    return dynamic_cast<const GeneticAutomatedObject&>(*individual);
}

void expect_same_individual(const std::shared_ptr<Individual>& a,
                            const std::shared_ptr<Individual>& b) {
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->fitness(), b->fitness());
    EXPECT_EQ(*automated(a).controller(), *automated(b).controller());
}

// Every reference of the evolution, in a fixed order: prototype, slots, chosen parent.
std::vector<std::shared_ptr<Individual>> references(const Evolution& e) {
    std::vector<std::shared_ptr<Individual>> refs = {e.prototype()};
    if (const Population* cache = e.last_result()) {
        for (int i = cache->lower(); i <= cache->upper(); ++i) {
            refs.push_back((*cache)[i]);
        }
        refs.push_back(cache->chosen_parent());
    }
    return refs;
}

// The same parameters, the same individuals with the same sharing, one shared computer.
void expect_same_evolution(const Evolution& a, const Evolution& b) {
    EXPECT_EQ(a.population_size(), b.population_size());
    EXPECT_EQ(a.survivers_part(), b.survivers_part());
    EXPECT_EQ(a.survivers_competition(), b.survivers_competition());
    EXPECT_EQ(a.parents_competition(), b.parents_competition());
    EXPECT_EQ(a.index(), b.index());
    EXPECT_EQ(a.last_item(), b.last_item());
    // Either both evolutions have a cached generation or neither has; the bounds are read only
    // when there is one.
    ASSERT_EQ(a.last_result() != nullptr, b.last_result() != nullptr);
    if (a.last_result()) {
        EXPECT_EQ(a.last_result()->lower(), b.last_result()->lower());
        EXPECT_EQ(a.last_result()->upper(), b.last_result()->upper());
    }
    const auto x = references(a);
    const auto y = references(b);
    ASSERT_EQ(x.size(), y.size());
    for (std::size_t i = 0; i < x.size(); ++i) {
        // A reference may be null, but then it must be null on both sides. Stopping here also
        // keeps the comparison below from dereferencing a null.
        ASSERT_EQ(x[i] == nullptr, y[i] == nullptr);
        if (!x[i]) {
            continue;
        }
        expect_same_individual(x[i], y[i]);
        // Compares sharing pair by pair. If references 2 and 5 are one object in the first
        // evolution they must be one object in the second, and separate objects must stay separate
        // even when their contents are equal.
        for (std::size_t j = 0; j < x.size(); ++j) {
            EXPECT_EQ(x[i] == x[j], y[i] == y[j]) << "sharing of references " << i << ", " << j;
        }
        // Every individual read back must hold the very computer of the prototype, not an equal
        // copy of it.
        EXPECT_EQ(automated(y[i]).computer(), automated(y[0]).computer());
    }
}

class Storage : public ::testing::Test {
protected:
    ScratchFolder folder;
};

TEST_F(Storage, AnEvolutionReadsBackWithItsSharingFitnessesAndTables) {
    seed_random_sources(4711, 815);
    auto computer = std::make_shared<CountingComputer>(5);
    auto evolution = make_evolution(computer, 8, 0.5f);
    run_generations(*evolution, 4);
    // Survivors chosen twice stand in several slots: the file must keep them one object.
    const auto& cache = *evolution->last_result();
    std::set<const Individual*> distinct;
    for (int i = cache.lower(); i <= cache.upper(); ++i) {
        distinct.insert(cache[i].get());
    }
    ASSERT_LT(distinct.size(), static_cast<std::size_t>(cache.count()))
        << "the seeds must give a generation with one individual in several slots";

    const std::string name = folder.file("population");
    store_evolution(*evolution, name, counting_computer_codec);
    const auto read = retrieve_evolution(name, counting_computer_codec);
    ASSERT_TRUE(read);
    expect_same_evolution(*evolution, *read);
    const auto read_computer =
        std::dynamic_pointer_cast<CountingComputer>(automated(read->prototype()).computer());
    ASSERT_TRUE(read_computer);
    EXPECT_NE(read_computer, computer);
    EXPECT_EQ(read_computer->span, 5);
    // Writing what was read gives the same bytes again.
    EXPECT_EQ(encode_evolution(*read, counting_computer_codec),
              encode_evolution(*evolution, counting_computer_codec));
}

TEST_F(Storage, TheAircraftObjectIsStoredWithItsFieldsOnly) {
    auto aircraft = std::make_shared<XplaneCo>();
    auto evolution = make_evolution(aircraft, 100, 0.1f);
    const std::string name = folder.file("population");
    store_evolution(*evolution, name, aircraft_codec);
    const auto read = retrieve_evolution(name, aircraft_codec);
    ASSERT_TRUE(read);
    expect_same_evolution(*evolution, *read);
    const auto stored =
        std::dynamic_pointer_cast<XplaneCo>(automated(read->prototype()).computer());
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->timeout_sec(), 0);
    EXPECT_EQ(stored->prev_time(), 0.0f);
    EXPECT_EQ(read->last_result(), nullptr);
}

TEST_F(Storage, AnAutomatonReadsBackWhole) {
    seed_random_sources(99, 1234);
    GeneticAuto automaton(GeneticReducedTableState(7, 24, 12, 1));
    automaton.randomize();
    BitVector input(1, 7);
    for (int k = 0; k < 5; ++k) {
        input.set_from_integer(k * 29);
        automaton.step(input);
    }
    const std::string name = folder.file("result");
    store_genetic_auto(automaton, name);
    const auto read = retrieve_genetic_auto(name);
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, automaton);
    // A fresh automaton has taken no step: no actions, and that reads back too.
    const GeneticAuto fresh(GeneticReducedTableState(7, 24, 12, 1));
    store_genetic_auto(fresh, name);
    EXPECT_FALSE(retrieve_genetic_auto(name)->actions().has_value());
}

TEST_F(Storage, AnotherClassGivesNothingAnUnreadableFileFails) {
    const GeneticAuto automaton(GeneticReducedTableState(7, 24, 12, 1));
    store_genetic_auto(automaton, folder.file("population"));
    EXPECT_EQ(retrieve_evolution(folder.file("population"), counting_computer_codec), nullptr);

    auto evolution = make_evolution(std::make_shared<CountingComputer>(), 4, 0.5f);
    store_evolution(*evolution, folder.file("result"), counting_computer_codec);
    EXPECT_EQ(retrieve_genetic_auto(folder.file("result")), nullptr);

    EXPECT_EQ(retrieve_evolution(folder.file("missing"), counting_computer_codec), nullptr);
    std::filesystem::create_directory(folder.file("folder"));
    EXPECT_TRUE(
        fails_with([&] { retrieve_evolution(folder.file("folder"), counting_computer_codec); },
                   operating_system_error, {"it is a folder"}));
}

// Expects decoding payload as an evolution to fail naming the file, with `why` in the message.
void expect_evolution_rejected(const std::string& payload, const std::string& why,
                               const ControlObjectCodec& codec = counting_computer_codec) {
    EXPECT_TRUE(fails_with([&] { decode_evolution(payload, "population", codec); },
                           runtime_io_error, {"\"population\"", why}));
}

// A reduced-table state whose mask can be broken, as a damaged file could describe it.
class BrokenMaskState : public GeneticReducedTableState {
public:
    // The base constructor marks predicate 1 and sets the significant count to 1. Marking
    // predicate 2 as well leaves the count alone, so mask and count disagree.
    BrokenMaskState() : GeneticReducedTableState(7, 24, 12, 1) {
        significant_predicates_.put(true, 2);
    }
};

TEST_F(Storage, AGraphThatBreaksTheRulesOfTheClassesIsADecodingFailure) {
    auto computer = std::make_shared<CountingComputer>();
    struct Case {
        const char* what;
        std::function<std::shared_ptr<Individual>()> prototype;
        const char* why;
    };
    const Case cases[] = {
        {"a next state beyond the automaton",
         [&] {
             GeneticReducedTableState state(7, 24, 12, 1);
             Array<std::int32_t> next(1, 2, 1);
             next[2] = 13;
             state.set_transition_function(next);
             return std::make_shared<GeneticAutomatedObject>(std::make_unique<GeneticAuto>(state),
                                                             computer);
         },
         "next-state number reads 13"},
        {"a mask with two predicates for one significant predicate",
         [&] {
             return std::make_shared<GeneticAutomatedObject>(
                 std::make_unique<GeneticAuto>(BrokenMaskState()), computer);
         },
         "marks 2 significant predicates but reads 1"},
        {"an output row of 23 actions",
         [&] {
             GeneticReducedTableState state(7, 24, 12, 1);
             Array<BitVector> rows(1, 2, BitVector(1, 24));
             rows[1] = BitVector(1, 23);
             state.set_output_function(rows);
             return std::make_shared<GeneticAutomatedObject>(std::make_unique<GeneticAuto>(state),
                                                             computer);
         },
         "an output row has the bounds 1..23"},
        {"automata over 6 predicates for a computer of 7",
         [&] { return make_prototype(computer, 12, 6); }, "read 6 predicates"},
        {"automata switching 20 actions for a computer of 24",
         [&] { return make_prototype(computer, 12, 7, 20); }, "switch 20 actions"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Evolution evolution(c.prototype());
        expect_evolution_rejected(encode_evolution(evolution, counting_computer_codec), c.why);
    }
}

TEST_F(Storage, DamagedFieldsOfAnEvolutionAreDecodingFailures) {
    auto evolution = make_evolution(std::make_shared<XplaneCo>(), 100, 0.1f);
    const std::string sound = encode_evolution(*evolution, aircraft_codec);
    // The payload starts with its byte order (1: least significant byte first), then population
    // size (1..4), part of survivors (5..8), the two tournament sizes (9..16), the cursor
    // (17..20), the cached generation's number (21..24), the number of controlled objects
    // (25..28), the class of the one there is ("XplaneCo", length at 29, letters 30..37),
    // its span (38..41) and the start of its span (42..45).
    ASSERT_EQ(sound.substr(30, 8), "XplaneCo");
    EXPECT_NO_THROW(decode_evolution(sound, "population", aircraft_codec));

    auto with_u32 = [&](std::size_t at, std::uint32_t value) {
        std::string payload = sound;
        for (int k = 0; k < 4; ++k) {
            payload[at + static_cast<std::size_t>(k)] =
                static_cast<char>((value >> (8 * k)) & 0xFFU);
        }
        return payload;
    };
    std::string other_class = sound;
    other_class[30] = 'Y';
    struct Case {
        std::string payload;
        const char* why;
    };
    const Case cases[] = {
        {sound.substr(0, 0), "the stored data is empty"},
        {"\x07" + sound.substr(1), "does not start with a byte order"},
        {with_u32(1, 0), "the population size reads 0"},
        {with_u32(5, 0x7FC00000U), "the part of survivors is not within 0..1"},
        {with_u32(5, 0x3FC00000U), "the part of survivors is not within 0..1"},
        {with_u32(9, 0), "the survivors' tournament size reads 0"},
        {with_u32(17, 0), "the generation cursor reads 0"},
        {with_u32(21, 3), "the number of the cached generation does not match the cache"},
        {with_u32(25, 2), "count of 2 is above its limit of 1"},
        {with_u32(25, 0), "do not share one controlled object"},
        {other_class, "a controlled object of unknown class \"YplaneCo\""},
        {with_u32(38, 299), "the evaluation span of the aircraft object is odd (299)"},
        {with_u32(38, 302), "the evaluation span of the aircraft object reads 302"},
        {with_u32(38, 0xFFFFFFFEU), "the evaluation span of the aircraft object reads -2"},
        {sound + '\0', "goes on after the stored object"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        expect_evolution_rejected(c.payload, c.why, aircraft_codec);
    }
    // The span of a sound file: 298 reads back as it was written.
    const auto read = decode_evolution(with_u32(38, 298), "population", aircraft_codec);
    EXPECT_EQ(
        std::dynamic_pointer_cast<XplaneCo>(automated(read->prototype()).computer())->timeout_sec(),
        298);
}

// The evolution's codec stores the controlled object with the codec it is given, and takes only
// that class back.
TEST_F(Storage, TheControlledObjectIsOfTheGivenCodecsClass) {
    auto evolution = make_evolution(std::make_shared<CountingComputer>(), 4, 0.5f);
    EXPECT_TRUE(fails_with([&] { encode_evolution(*evolution, aircraft_codec); }, runtime_io_error,
                           exactly("Cannot store a controlled object of an unknown class.")));
    expect_evolution_rejected(encode_evolution(*evolution, counting_computer_codec),
                              "a controlled object of unknown class \"CountingComputer\"",
                              aircraft_codec);
}

// Vectors whose bounds lie at the ends of the integers are read without stepping an index past
// them (the sanitizer builds would report it), and then refused.
TEST_F(Storage, AnAutomatonWithBoundsAtTheEndsOfTheIntegersIsRefused) {
    constexpr std::int32_t min = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t max = std::numeric_limits<std::int32_t>::max();
    for (const std::int32_t lower : {min, max - 7}) {
        SCOPED_TRACE(lower);
        StoreWriter out;
        out.boolean(true);
        out.i32(lower);
        out.i32(lower + 7);
        out.u32(0x81);
        const std::string payload = out.finish();
        EXPECT_THROW(decode_genetic_auto(payload, "result"), Failure);
    }
}

// A cached generation holds slots 1..n, as every generation is made. Bounds at the end of the
// integers would let every walk through the slots overflow its index.
TEST_F(Storage, TheSlotsOfTheCachedGenerationStartAt1) {
    const std::unique_ptr<Evolution> evolution = small_run();
    ASSERT_FALSE(evolution->last_result()->chosen_parent());
    const std::string sound = encode_evolution(*evolution, counting_computer_codec);
    // The payload ends with the cache: its bounds, three slots and "no chosen parent".
    const std::size_t lower_at = sound.size() - 1 - 3 * 4 - 4 - 4;
    auto with_bounds = [&](std::int32_t lower, std::int32_t upper) {
        StoreWriter bounds;
        bounds.i32(lower);
        bounds.i32(upper);
        std::string payload = sound;
        payload.replace(lower_at, 8, bounds.finish().substr(1));
        return payload;
    };
    EXPECT_NO_THROW(decode_evolution(with_bounds(1, 3), "population", counting_computer_codec));
    for (const std::int32_t lower : {0, 2, std::numeric_limits<std::int32_t>::max() - 2}) {
        SCOPED_TRACE(lower);
        expect_evolution_rejected(with_bounds(lower, lower + 2),
                                  "the slots of the cached generation do not start at 1");
    }
}

// Every truncation of a payload and every single-bit change of it either decodes into a graph
// that passes every check (and then stores again) or is a decoding failure: never a crash,
// never undefined behaviour (the sanitizer builds run this too).
TEST_F(Storage, EveryDamageToASmallPayloadIsCaughtOrHarmless) {
    const std::unique_ptr<Evolution> evolution = small_run();
    const std::string sound = encode_evolution(*evolution, counting_computer_codec);
    ASSERT_NO_THROW(decode_evolution(sound, "population", counting_computer_codec));

    for (std::size_t length = 0; length < sound.size(); ++length) {
        EXPECT_THROW(
            decode_evolution(sound.substr(0, length), "population", counting_computer_codec),
            Failure)
            << "truncated to " << length;
    }
    int accepted = 0;
    for (std::size_t at = 0; at < sound.size(); ++at) {
        for (int bit = 0; bit < 8; ++bit) {
            std::string altered = sound;
            altered[at] = static_cast<char>(altered[at] ^ (1 << bit));
            try {
                const auto read = decode_evolution(altered, "population", counting_computer_codec);
                ++accepted;
                // What passed the checks is a sound graph: it stores and reads back the same.
                const std::string again = encode_evolution(*read, counting_computer_codec);
                expect_same_evolution(
                    *read, *decode_evolution(again, "population", counting_computer_codec));
            } catch (const Failure& failure) {
                EXPECT_EQ(failure.nature(), runtime_io_error);
            }
        }
    }
    // Fitness values, table bits and the like take any value: many changes are harmless.
    EXPECT_GT(accepted, 0);
}

// With both random sources in the same place, an evolution stored after generation k and read
// back computes the same generation k + 1 as the evolution that was never stored.
TEST_F(Storage, AResumedEvolutionComputesTheSameNextGeneration) {
    seed_random_sources(20261220, 42);
    auto evolution = make_evolution(std::make_shared<CountingComputer>(6), 20, 0.2f);
    run_generations(*evolution, 3);
    const std::string name = folder.file("population");
    store_evolution(*evolution, name, counting_computer_codec);
    const MyRandom selection = selection_random();
    const MyRandom state = state_random();

    evolution->best();
    const auto uninterrupted = evolution->last_result();
    const std::int32_t selection_after = selection_random().index();
    const std::int32_t state_after = state_random().index();

    selection_random() = selection;
    state_random() = state;
    const auto resumed = retrieve_evolution(name, counting_computer_codec);
    ASSERT_TRUE(resumed);
    ASSERT_EQ(resumed->index(), 4);
    resumed->best();
    ASSERT_EQ(resumed->last_item(), 4);
    const auto continued = resumed->last_result();

    ASSERT_EQ(continued->count(), uninterrupted->count());
    for (int i = uninterrupted->lower(); i <= uninterrupted->upper(); ++i) {
        SCOPED_TRACE("slot " + std::to_string(i));
        expect_same_individual((*uninterrupted)[i], (*continued)[i]);
        for (int j = uninterrupted->lower(); j <= uninterrupted->upper(); ++j) {
            EXPECT_EQ((*uninterrupted)[i] == (*uninterrupted)[j],
                      (*continued)[i] == (*continued)[j]);
        }
    }
    // Both took the same draws.
    EXPECT_EQ(selection_random().index(), selection_after);
    EXPECT_EQ(state_random().index(), state_after);
}

} // namespace
} // namespace velmora
