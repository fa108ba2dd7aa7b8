/*
 * Turns an evolution, a graph of shared objects, into a flat payload and back. Encoding first
 * walks the prototype and the cached generation, numbering each distinct individual by address,
 * and only then writes: parameters, the controlled object, the individuals, and last the
 * references as numbers. Decoding follows the same order, so that each part can be checked against
 * those before it, and turns the numbers back into shared pointers, which restores the sharing.
 * The two halves must change together, since the payload carries no field names.
 */
#include "driver/evolution_codec.hpp"

#include "automata/auto.hpp"
#include "automata/automated_object.hpp"
#include "driver/automaton_codec.hpp"
#include "evolution/evolution.hpp"
#include "evolution/population.hpp"
#include "support/failure.hpp"

#include <cstddef>
#include <limits>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace velmora {

namespace {

// Written before each individual and compared on loading; a different text makes existing files
// unreadable.
constexpr const char* automated_object_class = "GeneticAutomatedObject";
constexpr std::size_t max_class_length = 64;
constexpr std::size_t reference_bytes = 4;
// One below the largest 32-bit integer, so adding 1 to a loaded generation number cannot overflow.
constexpr std::int32_t max_generation = std::numeric_limits<std::int32_t>::max() - 1;

// --- Encoding --------------------------------------------------------------------------------

// The distinct individuals and controlled objects reachable from an evolution, each numbered in
// the order first met.
struct Tables {
    // The maps find the number of an object already met, the vectors keep the order for writing.
    // All hold plain pointers, so the evolution must stay alive and unchanged while the tables are
    // in use.
    std::map<const Individual*, std::uint32_t> individual_numbers;
    std::vector<const GeneticAutomatedObject*> individuals;
    std::map<const GeneticControlObject*, std::uint32_t> computer_numbers;
    std::vector<const GeneticControlObject*> computers;

    // Returns the number of the individual and adds it on first sight. Identity is the address,
    // not the content: one individual in three slots gets one number, two equal copies get two.
    std::uint32_t add(const std::shared_ptr<Individual>& individual) {
        if (!individual) {
            throw Failure(runtime_io_error, "Cannot store an evolution with a missing individual.");
        }
        const auto found = individual_numbers.find(individual.get());
        if (found != individual_numbers.end()) {
            return found->second;
        }
        // Both pointers are checked here because save_individuals later dereferences the
        // controller and the controlled object without a test.
        const auto* automated = dynamic_cast<const GeneticAutomatedObject*>(individual.get());
        if (automated == nullptr || !automated->controller() || !automated->computer()) {
            throw Failure(runtime_io_error, "Cannot store an individual of an unknown class "
                                            "or without controller or controlled object.");
        }
        // Taken before the push, so the number equals the position in the vector, which is how the
        // decoder resolves it.
        const auto number = static_cast<std::uint32_t>(individuals.size());
        individual_numbers.emplace(individual.get(), number);
        individuals.push_back(automated);
        const GeneticControlObject* computer = automated->computer().get();
        if (computer_numbers.find(computer) == computer_numbers.end()) {
            computer_numbers.emplace(computer, static_cast<std::uint32_t>(computers.size()));
            computers.push_back(computer);
        }
        return number;
    }
};

// The numbers of the individuals in the cache's slots and of its chosen parent.
struct CacheReferences {
    // One number per slot, from the lower bound to the upper; save_cache writes them in this order
    // without their count, which follows from the bounds.
    std::vector<std::uint32_t> slots;
    std::optional<std::uint32_t> chosen_parent;
};

// Adds the cache's individuals to the tables, so it has to run before the tables are written.
// Without a cache the result is empty.
CacheReferences number_cache(Tables& tables, const Population* cache) {
    CacheReferences refs;
    if (cache == nullptr) {
        return refs;
    }
    for (int i = cache->lower(); i <= cache->upper(); ++i) {
        refs.slots.push_back(tables.add((*cache)[i]));
    }
    // The chosen parent may be absent, which is no error, whereas an empty slot makes add throw.
    if (cache->chosen_parent()) {
        refs.chosen_parent = tables.add(cache->chosen_parent());
    }
    return refs;
}

// load_parameters reads these six values in the same order; the number of survivors is not stored
// but computed again there.
void save_parameters(StoreWriter& out, const Evolution& evolution) {
    out.i32(evolution.population_size());
    out.f32(evolution.survivers_part());
    out.i32(evolution.survivers_competition());
    out.i32(evolution.parents_competition());
    out.i32(evolution.index());
    out.i32(evolution.last_item());
}

void save_computers(StoreWriter& out, const Tables& tables, const ControlObjectCodec& codec) {
    out.u32(static_cast<std::uint32_t>(tables.computers.size()));
    for (const GeneticControlObject* computer : tables.computers) {
        // Asked before the save, since a codec may cast the object to its own class without a
        // further test.
        if (!codec.is_of_class(*computer)) {
            throw Failure(runtime_io_error,
                          "Cannot store a controlled object of an unknown class.");
        }
        out.text(codec.class_name);
        codec.save(out, *computer);
    }
}

void save_individuals(StoreWriter& out, const Tables& tables) {
    out.u32(static_cast<std::uint32_t>(tables.individuals.size()));
    for (const GeneticAutomatedObject* individual : tables.individuals) {
        out.text(automated_object_class);
        out.f32(individual->fitness());
        // add has registered the controlled object of each individual, so the lookup always
        // succeeds. With the single object that encode_evolution demands, the number is 0.
        out.u32(tables.computer_numbers.at(individual->computer().get()));
        save_genetic_auto(out, *individual->controller());
    }
}

void save_cache(StoreWriter& out, const Population* cache, const CacheReferences& refs) {
    // Written even without a cache, so that the loader knows whether bounds and slots follow.
    out.boolean(cache != nullptr);
    if (cache == nullptr) {
        return;
    }
    out.i32(cache->lower());
    out.i32(cache->upper());
    for (std::uint32_t slot : refs.slots) {
        out.u32(slot);
    }
    out.boolean(refs.chosen_parent.has_value());
    if (refs.chosen_parent) {
        out.u32(*refs.chosen_parent);
    }
}

// --- Decoding --------------------------------------------------------------------------------

struct Parameters {
    std::int32_t population_size = 0;
    float survivers_part = 0.0f;
    std::int32_t survivers_competition = 0;
    std::int32_t parents_competition = 0;
    std::int32_t index = 0;
    std::int32_t last_item = 0;
    // Derived from the population size and the part of survivors, and kept to check the cached
    // generation in load_cache.
    std::int32_t survivers_count = 0;
};

Parameters load_parameters(StoreReader& in) {
    Parameters p;
    p.population_size = in.i32_in(1, max_stored_population, "the population size");
    p.survivers_part = in.f32();
    // Written as a negated range so that NaN, for which both comparisons are false, is refused as
    // well.
    if (!(p.survivers_part >= 0.0f && p.survivers_part <= 1.0f)) {
        in.fail("the part of survivors is not within 0..1.");
    }
    p.survivers_competition =
        in.i32_in(1, max_stored_competition, "the survivors' tournament size");
    p.parents_competition = in.i32_in(1, max_stored_competition, "the parents' tournament size");
    p.index = in.i32_in(1, max_generation, "the generation cursor");
    p.last_item = in.i32_in(0, max_generation, "the number of the cached generation");
    // The evolution's own rule for the number of survivors.
    p.survivers_count = Evolution(nullptr, p.population_size, p.survivers_part, 1, 1, 1, nullptr, 0)
                            .survivers_count();
    // Checked against the nominal population size; load_cache repeats the test with the number of
    // slots really stored.
    if (p.survivers_count > p.population_size) {
        in.fail("there are more survivors than individuals.");
    }
    return p;
}

// The one controlled object that every individual shares.
std::shared_ptr<GeneticControlObject> load_computer(StoreReader& in,
                                                    const ControlObjectCodec& codec) {
    // Zero is refused as well as a larger count: the individuals are all built around this one
    // object.
    if (in.count(1, 1) != 1) {
        in.fail("the individuals do not share one controlled object.");
    }
    const std::string name = in.text(max_class_length);
    // The name is compared before the codec reads any field, as the fields of another class would
    // be misread.
    if (name != codec.class_name) {
        in.fail("a controlled object of unknown class \"" + name + "\".");
    }
    return codec.load(in);
}

using Individuals = std::vector<std::shared_ptr<Individual>>;

Individuals load_individuals(StoreReader& in,
                             const std::shared_ptr<GeneticControlObject>& computer) {
    // An individual holds an automaton with at least one state, so the least size of a state is
    // also a lower limit for an individual.
    const std::uint32_t count = in.count(max_stored_individuals, stored_state_min_bytes);
    if (count == 0) {
        in.fail("there is no individual.");
    }
    Individuals individuals;
    individuals.reserve(count);
    // Declared outside the loop so that the first automaton sets the shape and those of all later
    // individuals must match it.
    StateShape shape;
    for (std::uint32_t k = 0; k < count; ++k) {
        if (in.text(max_class_length) != automated_object_class) {
            in.fail("an individual of unknown class.");
        }
        const float fitness = in.f32();
        // load_computer accepts exactly one object, so 0 is the only number that can refer to
        // anything.
        if (in.u32() != 0) {
            in.fail("an individual refers to a controlled object that does not exist.");
        }
        individuals.push_back(std::make_shared<GeneticAutomatedObject>(load_genetic_auto(in, shape),
                                                                       computer, fitness));
    }
    // One test after the loop covers every automaton, since they share one shape. It compares the
    // full input length, not the smaller width that a reduced table may have.
    if (shape.predicate_count != computer->predicate_count() ||
        shape.action_count != computer->action_count()) {
        in.fail("the automata read " + std::to_string(shape.predicate_count) +
                " predicates and switch " + std::to_string(shape.action_count) +
                " actions, the controlled object has " +
                std::to_string(computer->predicate_count()) + " and " +
                std::to_string(computer->action_count()) + ".");
    }
    return individuals;
}

// Reads references into the table of individuals and keeps track of those referred to.
class ReferenceReader {
public:
    // Keeps references to the reader and to the individuals, so both must outlive it.
    ReferenceReader(StoreReader& in, const Individuals& individuals)
        : in_(in), individuals_(individuals), used_(individuals.size(), false) {}

    // Returns the table's own pointer. Callers copy it, so two slots with the same number share
    // one individual, as they did before encoding.
    const std::shared_ptr<Individual>& next(const char* what) {
        const std::uint32_t number = in_.u32();
        if (number >= individuals_.size()) {
            in_.fail(std::string(what) + " refers to individual " + std::to_string(number) +
                     " of " + std::to_string(individuals_.size()) + ".");
        }
        // Marking the same individual again changes nothing, so repeated references are allowed.
        used_[number] = true;
        return individuals_[number];
    }

    // Fails unless every individual has been referred to.
    void expect_all_used() const {
        // Meaningful only after the prototype, the slots and the chosen parent have been read;
        // earlier, individuals not yet reached would count as unused.
        for (const bool used : used_) {
            if (!used) {
                in_.fail("a stored individual is not part of the evolution.");
            }
        }
    }

private:
    StoreReader& in_;
    const Individuals& individuals_;
    std::vector<bool> used_;
};

std::unique_ptr<Population> load_cache(StoreReader& in, ReferenceReader& refs,
                                       std::int32_t survivers_count) {
    if (!in.boolean()) {
        return nullptr;
    }
    const std::int32_t lower = in.i32();
    const std::int32_t upper = in.i32();
    // Computed in 64 bits, because the bounds are still unchecked and their difference may not fit
    // in 32.
    const std::int64_t count = std::int64_t{upper} - lower + 1;
    if (count < 1 || count > max_stored_population) {
        in.fail("the cached generation has " + std::to_string(count) + " slots.");
    }
    if (lower != 1) {
        // Every generation is made 1..its size; bounds near the end of the integers would
        // overflow every walk through the slots.
        in.fail("the slots of the cached generation do not start at 1.");
    }
    // Each slot takes 4 bytes, so 100 slots need 400 left. Tested before the array is allocated.
    if (static_cast<std::uint64_t>(count) > in.bytes_left() / reference_bytes) {
        in.fail("the cached generation does not fit in the data left.");
    }
    Array<std::shared_ptr<Individual>> slots(lower, upper);
    for (int i = lower; i <= upper; ++i) {
        slots[i] = refs.next("a slot");
    }
    std::shared_ptr<Individual> chosen_parent;
    if (in.boolean()) {
        chosen_parent = refs.next("the chosen parent");
    }
    // A cached generation may differ in size from the population size, so the survivors are
    // compared with its own slots: 30 survivors fail against 20 slots.
    if (survivers_count > slots.count()) {
        in.fail("there are more survivors than the cached generation holds.");
    }
    return std::make_unique<Population>(std::move(slots), std::move(chosen_parent));
}

} // namespace

std::string encode_evolution(const Evolution& evolution, const ControlObjectCodec& computer_codec) {
    Tables tables;
    // Added first, so the prototype always has the number 0; a slot that holds it refers to 0 too.
    const std::uint32_t prototype = tables.add(evolution.prototype());
    const Population* cache = evolution.last_result();
    const CacheReferences cache_refs = number_cache(tables, cache);
    // Can be judged only once the prototype and the whole cache are numbered. As the prototype
    // always brings one object, any other count here means at least two.
    if (tables.computers.size() != 1) {
        throw Failure(runtime_io_error, "Cannot store an evolution whose individuals do not "
                                        "share one controlled object.");
    }
    StoreWriter out;
    save_parameters(out, evolution);
    save_computers(out, tables, computer_codec);
    // The table is written with its count in front, so all individuals must have been added before
    // this point.
    save_individuals(out, tables);
    out.u32(prototype);
    save_cache(out, cache, cache_refs);
    return out.finish();
}

std::unique_ptr<Evolution> decode_evolution(std::string_view payload, const std::string& file_name,
                                            const ControlObjectCodec& computer_codec) {
    StoreReader in(payload, file_name);
    const Parameters p = load_parameters(in);
    const std::shared_ptr<GeneticControlObject> computer = load_computer(in, computer_codec);
    const Individuals individuals = load_individuals(in, computer);
    ReferenceReader refs(in, individuals);
    // The prototype's reference precedes the cache in the payload, so these two reads cannot be
    // swapped.
    std::shared_ptr<Individual> prototype = refs.next("the prototype");
    std::unique_ptr<Population> cache = load_cache(in, refs, p.survivers_count);
    // The number is 0 exactly when there is no cache: 5 without a cache fails, and so does 0 with
    // one.
    if ((p.last_item >= 1) != (cache != nullptr)) {
        in.fail("the number of the cached generation does not match the cache.");
    }
    refs.expect_all_used();
    in.expect_end();
    return std::make_unique<Evolution>(std::move(prototype), p.population_size, p.survivers_part,
                                       p.survivers_competition, p.parents_competition, p.index,
                                       std::move(cache), p.last_item);
}

} // namespace velmora
