#include "driver/storage.hpp"

#include "automata/auto.hpp"
#include "automata/automated_object.hpp"
#include "automata/bit_vector.hpp"
#include "automata/full_table.hpp"
#include "automata/full_table_state.hpp"
#include "automata/reduced_table_state.hpp"
#include "driver/stored_file.hpp"
#include "evolution/evolution.hpp"
#include "evolution/population.hpp"
#include "flight/xplane_co.hpp"
#include "support/failure.hpp"

#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <utility>
#include <vector>

namespace velmora {

namespace {

// Codes of the state classes in a stored automaton.
constexpr std::uint8_t full_table_state_code = 1;
constexpr std::uint8_t reduced_table_state_code = 2;

constexpr const char* automated_object_kind = "GeneticAutomatedObject";
constexpr std::size_t max_kind_length = 64;

// The smallest number of bytes that each stored item takes, to bound counts by the data left.
constexpr std::size_t bit_vector_bytes = 12;
constexpr std::size_t row_bytes = bit_vector_bytes + 4;
constexpr std::size_t state_min_bytes = 1 + 3 * 4 + row_bytes + bit_vector_bytes + 4;
constexpr std::size_t reference_bytes = 4;

// The shape every state of a stored graph must share, taken from the first state read.
struct StateShape {
    bool known = false;
    std::uint8_t code = 0;
    std::int32_t predicate_count = 0;
    std::int32_t significant_predicate_count = 0;
    std::int32_t action_count = 0;
    std::int32_t state_count = 0;
};

std::vector<ControlObjectKind>& control_object_kinds();

} // namespace

// The storage's access to the private fields of the stored classes.
struct StorageAccess {
    // --- Bit vectors: bounds and the elements as a mask, element upper being bit 0. -----------

    static void save(StoreWriter& out, const BitVector& v) {
        if (v.count() > 32) {
            throw Failure(runtime_io_error, "Cannot store a bit vector of " +
                                                std::to_string(v.count()) + " elements.");
        }
        out.i32(v.lower());
        out.i32(v.upper());
        std::uint32_t mask = 0;
        std::uint32_t weight = 1;
        for (int i = v.upper(); i >= v.lower(); --i) {
            if (v.item(i)) {
                mask |= weight;
            }
            weight <<= 1U;
        }
        out.u32(mask);
    }

    // A bit vector with the bounds it was stored with (at most 32 elements).
    static BitVector load_bit_vector(StoreReader& in, const char* what) {
        const std::int32_t lower = in.i32();
        const std::int32_t upper = in.i32();
        const std::uint32_t mask = in.u32();
        const std::int64_t count = std::int64_t{upper} - lower + 1;
        if (count < 0 || count > 32) {
            in.fail(std::string(what) + " has " + std::to_string(count) + " elements.");
        }
        if (count < 32 && (mask >> count) != 0) {
            in.fail(std::string(what) + " has elements beyond its bounds.");
        }
        BitVector v(lower, upper);
        std::uint32_t bits = mask;
        for (int i = upper; i >= lower; --i) {
            v.put((bits & 1U) != 0, i);
            bits >>= 1U;
        }
        return v;
    }

    static void expect_bounds(StoreReader& in, const BitVector& v, std::int32_t lower,
                              std::int32_t upper, const char* what) {
        if (v.lower() != lower || v.upper() != upper) {
            in.fail(std::string(what) + " has the bounds " + std::to_string(v.lower()) + ".." +
                    std::to_string(v.upper()) + " instead of " + std::to_string(lower) + ".." +
                    std::to_string(upper) + ".");
        }
    }

    // A bit vector with exactly the bounds lower..upper.
    static BitVector load_bit_vector(StoreReader& in, std::int32_t lower, std::int32_t upper,
                                     const char* what) {
        BitVector v = load_bit_vector(in, what);
        expect_bounds(in, v, lower, upper, what);
        return v;
    }

    static int true_count(const BitVector& v) {
        int n = 0;
        for (int i = v.lower(); i <= v.upper(); ++i) {
            n += v.item(i) ? 1 : 0;
        }
        return n;
    }

    // --- Tables --------------------------------------------------------------------------------

    static void save(StoreWriter& out, const FullTable& t) {
        out.i32(t.predicate_count);
        out.i32(t.action_count);
        out.i32(t.state_count);
        out.i32(t.output_function.lower());
        out.i32(t.output_function.upper());
        for (int r = t.output_function.lower(); r <= t.output_function.upper(); ++r) {
            save(out, t.output_function[r]);
        }
        out.i32(t.transition_function.lower());
        out.i32(t.transition_function.upper());
        for (int r = t.transition_function.lower(); r <= t.transition_function.upper(); ++r) {
            out.i32(t.transition_function[r]);
        }
        save(out, t.current_input);
        out.i32(t.input_index);
    }

    static void load_rows_bounds(StoreReader& in, std::int32_t rows, const char* what) {
        const std::int32_t lower = in.i32();
        const std::int32_t upper = in.i32();
        if (lower != 1 || upper != rows) {
            in.fail(std::string(what) + " has the rows " + std::to_string(lower) + ".." +
                    std::to_string(upper) + " instead of 1.." + std::to_string(rows) + ".");
        }
    }

    static FullTable load_full_table(StoreReader& in) {
        FullTable t;
        t.predicate_count = in.i32_in(0, FullTable::max_width, "the input length of a table");
        t.action_count = in.i32_in(0, FullTable::max_width, "the action count of a table");
        t.state_count = in.i32_in(1, max_stored_states, "the state count of a table");
        const std::int32_t rows = std::int32_t{1} << t.predicate_count;
        // Every row takes at least row_bytes: a table larger than the data left is damaged,
        // and is found so before anything is allocated for it.
        if (static_cast<std::uint64_t>(rows) > in.bytes_left() / row_bytes) {
            in.fail("a table of " + std::to_string(rows) + " rows does not fit in the data left.");
        }
        load_rows_bounds(in, rows, "the output table");
        t.output_function = Array<BitVector>(1, rows);
        for (int r = 1; r <= rows; ++r) {
            t.output_function[r] = load_bit_vector(in, 1, t.action_count, "an output row");
        }
        load_rows_bounds(in, rows, "the transition table");
        t.transition_function = Array<std::int32_t>(1, rows);
        for (int r = 1; r <= rows; ++r) {
            t.transition_function[r] = in.i32_in(1, t.state_count, "a next-state number");
        }
        t.current_input = load_bit_vector(in, 1, t.predicate_count, "the input of a table");
        t.input_index = in.i32_in(1, rows, "the selected row of a table");
        return t;
    }

    // --- States --------------------------------------------------------------------------------

    static void save(StoreWriter& out, const GeneticState& state) {
        if (const auto* reduced = dynamic_cast<const GeneticReducedTableState*>(&state)) {
            out.u8(reduced_table_state_code);
            out.i32(reduced->predicate_count_);
            save(out, reduced->significant_predicates_);
            save(out, reduced->current_input_);
            save(out, reduced->table_);
            return;
        }
        if (const auto* full = dynamic_cast<const GeneticFullTableState*>(&state)) {
            out.u8(full_table_state_code);
            save(out, full->table_);
            return;
        }
        throw Failure(runtime_io_error, "Cannot store a state of an unknown class.");
    }

    static void check_shape(StoreReader& in, StateShape& shape, const StateShape& found) {
        if (!shape.known) {
            shape = found;
            shape.known = true;
            return;
        }
        if (found.code != shape.code || found.predicate_count != shape.predicate_count ||
            found.significant_predicate_count != shape.significant_predicate_count ||
            found.action_count != shape.action_count || found.state_count != shape.state_count) {
            in.fail("the states of the stored automata are not all of one class and shape.");
        }
    }

    static std::unique_ptr<GeneticState> load_state(StoreReader& in, StateShape& shape) {
        const std::uint8_t code = in.u8();
        StateShape found;
        found.code = code;
        if (code == reduced_table_state_code) {
            auto state = std::make_unique<GeneticReducedTableState>();
            state->predicate_count_ =
                in.i32_in(0, FullTable::max_width, "the predicate count of a state");
            state->significant_predicates_ = load_bit_vector(
                in, 1, state->predicate_count_, "the significant predicates of a state");
            state->current_input_ =
                load_bit_vector(in, 1, state->predicate_count_, "the input of a state");
            state->table_ = load_full_table(in);
            if (true_count(state->significant_predicates_) != state->table_.predicate_count) {
                in.fail("a state marks " +
                        std::to_string(true_count(state->significant_predicates_)) +
                        " significant predicates but reads " +
                        std::to_string(state->table_.predicate_count) + ".");
            }
            found.predicate_count = state->predicate_count_;
            found.significant_predicate_count = state->table_.predicate_count;
            found.action_count = state->table_.action_count;
            found.state_count = state->table_.state_count;
            check_shape(in, shape, found);
            return state;
        }
        if (code == full_table_state_code) {
            auto state = std::make_unique<GeneticFullTableState>();
            state->table_ = load_full_table(in);
            found.predicate_count = state->table_.predicate_count;
            found.significant_predicate_count = state->table_.predicate_count;
            found.action_count = state->table_.action_count;
            found.state_count = state->table_.state_count;
            check_shape(in, shape, found);
            return state;
        }
        in.fail("a state of unknown class " + std::to_string(code) + ".");
    }

    // --- Automata ------------------------------------------------------------------------------

    static void save(StoreWriter& out, const GeneticAuto& automaton) {
        out.boolean(automaton.actions_.has_value());
        if (automaton.actions_) {
            save(out, *automaton.actions_);
        }
        out.i32(automaton.current_state_);
        out.i32(automaton.states_.lower());
        out.u32(static_cast<std::uint32_t>(automaton.states_.count()));
        for (int k = automaton.states_.lower(); k <= automaton.states_.upper(); ++k) {
            const auto* state = dynamic_cast<const GeneticState*>(automaton.states_[k].get());
            if (state == nullptr) {
                throw Failure(runtime_io_error, "Cannot store an automaton with a missing or "
                                                "non-genetic state.");
            }
            save(out, *state);
        }
    }

    static std::unique_ptr<GeneticAuto> load_genetic_auto(StoreReader& in, StateShape& shape) {
        auto automaton = std::make_unique<GeneticAuto>();
        std::optional<BitVector> actions;
        if (in.boolean()) {
            // Its bounds are checked against the action count once the states are known.
            actions = load_bit_vector(in, "the actions of an automaton");
        }
        const std::int32_t current_state = in.i32();
        const std::int32_t lower = in.i32();
        if (lower != 1) {
            in.fail("the states of an automaton do not start at 1.");
        }
        const std::uint32_t count =
            in.count(static_cast<std::uint32_t>(max_stored_states), state_min_bytes);
        if (count == 0) {
            in.fail("an automaton has no state.");
        }
        const auto n = static_cast<std::int32_t>(count);
        if (current_state < 1 || current_state > n) {
            in.fail("the current state " + std::to_string(current_state) + " is outside 1.." +
                    std::to_string(n) + ".");
        }
        automaton->states_ = Array<OwnedState<GeneticState>>(1, n);
        for (int k = 1; k <= n; ++k) {
            automaton->states_[k] = load_state(in, shape);
        }
        if (shape.state_count != n) {
            in.fail("an automaton of " + std::to_string(n) +
                    " states holds states of an "
                    "automaton of " +
                    std::to_string(shape.state_count) + ".");
        }
        if (actions) {
            expect_bounds(in, *actions, 1, shape.action_count, "the actions of an automaton");
        }
        automaton->actions_ = std::move(actions);
        automaton->current_state_ = current_state;
        return automaton;
    }

    // --- Controlled objects --------------------------------------------------------------------

    static void save_xplane_co(StoreWriter& out, const GeneticControlObject& object) {
        const auto& aircraft = dynamic_cast<const XplaneCo&>(object);
        out.i32(aircraft.timeout_sec_);
        out.f32(aircraft.prev_time_);
    }

    static std::shared_ptr<GeneticControlObject> load_xplane_co(StoreReader& in) {
        auto aircraft = std::make_shared<XplaneCo>();
        const std::int32_t timeout =
            in.i32_in(0, XplaneCo::max_timeout_sec, "the evaluation span of the aircraft object");
        if (timeout % 2 != 0) {
            // The span grows from 10 by 2 at a time; an odd one would never reach its end.
            in.fail("the evaluation span of the aircraft object is odd (" +
                    std::to_string(timeout) + ").");
        }
        aircraft->timeout_sec_ = timeout;
        aircraft->prev_time_ = in.f32();
        return aircraft;
    }

    static const ControlObjectKind& kind_of(const GeneticControlObject& object) {
        for (const ControlObjectKind& kind : control_object_kinds()) {
            if (kind.is_of_kind(object)) {
                return kind;
            }
        }
        throw Failure(runtime_io_error, "Cannot store a controlled object of an unknown class.");
    }

    // --- Evolutions ----------------------------------------------------------------------------

    // The tables of the distinct individuals and controlled objects reachable from an
    // evolution, each in the order first met.
    struct Tables {
        std::map<const Individual*, std::uint32_t> individual_numbers;
        std::vector<const GeneticAutomatedObject*> individuals;
        std::map<const GeneticControlObject*, std::uint32_t> computer_numbers;
        std::vector<const GeneticControlObject*> computers;

        std::uint32_t add(const std::shared_ptr<Individual>& individual) {
            if (!individual) {
                throw Failure(runtime_io_error, "Cannot store an evolution with a missing "
                                                "individual.");
            }
            const auto found = individual_numbers.find(individual.get());
            if (found != individual_numbers.end()) {
                return found->second;
            }
            const auto* automated = dynamic_cast<const GeneticAutomatedObject*>(individual.get());
            if (automated == nullptr || !automated->controller() || !automated->computer()) {
                throw Failure(runtime_io_error, "Cannot store an individual of an unknown class "
                                                "or without controller or controlled object.");
            }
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

    static std::string encode(const Evolution& evolution) {
        Tables tables;
        const std::uint32_t prototype = tables.add(evolution.prototype_);
        std::vector<std::uint32_t> slots;
        std::int64_t chosen = -1;
        const Population* cache = evolution.last_result_.get();
        if (cache != nullptr) {
            for (int i = cache->lower(); i <= cache->upper(); ++i) {
                slots.push_back(tables.add((*cache)[i]));
            }
            if (cache->chosen_parent_) {
                chosen = tables.add(cache->chosen_parent_);
            }
        }

        if (tables.computers.size() != 1) {
            throw Failure(runtime_io_error, "Cannot store an evolution whose individuals do not "
                                            "share one controlled object.");
        }

        StoreWriter out;
        out.i32(evolution.population_size_);
        out.f32(evolution.survivers_part_);
        out.i32(evolution.survivers_competition_);
        out.i32(evolution.parents_competition_);
        out.i32(evolution.index_);
        out.i32(evolution.last_item_);

        out.u32(static_cast<std::uint32_t>(tables.computers.size()));
        for (const GeneticControlObject* computer : tables.computers) {
            const ControlObjectKind& kind = kind_of(*computer);
            out.text(kind.name);
            kind.save(out, *computer);
        }
        out.u32(static_cast<std::uint32_t>(tables.individuals.size()));
        for (const GeneticAutomatedObject* individual : tables.individuals) {
            out.text(automated_object_kind);
            out.f32(individual->fitness_);
            out.u32(tables.computer_numbers.at(individual->computer().get()));
            save(out, *individual->controller());
        }
        out.u32(prototype);
        out.boolean(cache != nullptr);
        if (cache != nullptr) {
            out.i32(cache->lower());
            out.i32(cache->upper());
            for (std::uint32_t slot : slots) {
                out.u32(slot);
            }
            out.boolean(chosen >= 0);
            if (chosen >= 0) {
                out.u32(static_cast<std::uint32_t>(chosen));
            }
        }
        return out.finish();
    }

    static std::uint32_t load_reference(StoreReader& in, std::uint32_t count,
                                        std::vector<bool>& used, const char* what) {
        const std::uint32_t number = in.u32();
        if (number >= count) {
            in.fail(std::string(what) + " refers to individual " + std::to_string(number) + " of " +
                    std::to_string(count) + ".");
        }
        used[number] = true;
        return number;
    }

    static std::unique_ptr<Evolution> decode(StoreReader& in) {
        auto evolution = std::make_unique<Evolution>();
        evolution->population_size_ = in.i32_in(1, max_stored_population, "the population size");
        evolution->survivers_part_ = in.f32();
        const float part = evolution->survivers_part_;
        if (!(part >= 0.0f && part <= 1.0f)) {
            in.fail("the part of survivors is not within 0..1.");
        }
        evolution->survivers_competition_ =
            in.i32_in(1, max_stored_competition, "the survivors' tournament size");
        evolution->parents_competition_ =
            in.i32_in(1, max_stored_competition, "the parents' tournament size");
        evolution->index_ =
            in.i32_in(1, std::numeric_limits<std::int32_t>::max() - 1, "the generation cursor");
        evolution->last_item_ = in.i32_in(0, std::numeric_limits<std::int32_t>::max() - 1,
                                          "the number of the cached generation");
        if (evolution->survivers_count() > evolution->population_size_) {
            in.fail("there are more survivors than individuals.");
        }

        // The controlled objects. Every individual of an evolution shares one.
        const std::uint32_t computer_count = in.count(1, 1);
        if (computer_count != 1) {
            in.fail("the individuals do not share one controlled object.");
        }
        std::shared_ptr<GeneticControlObject> computer;
        {
            const std::string name = in.text(max_kind_length);
            const ControlObjectKind* kind = nullptr;
            for (const ControlObjectKind& k : control_object_kinds()) {
                if (k.name == name) {
                    kind = &k;
                }
            }
            if (kind == nullptr) {
                in.fail("a controlled object of unknown class \"" + name + "\".");
            }
            computer = kind->load(in);
        }

        // The individuals.
        const std::uint32_t count = in.count(max_stored_individuals, state_min_bytes);
        if (count == 0) {
            in.fail("there is no individual.");
        }
        std::vector<std::shared_ptr<Individual>> individuals;
        individuals.reserve(count);
        StateShape shape;
        for (std::uint32_t k = 0; k < count; ++k) {
            if (in.text(max_kind_length) != automated_object_kind) {
                in.fail("an individual of unknown class.");
            }
            const float fitness = in.f32();
            if (in.u32() != 0) {
                in.fail("an individual refers to a controlled object that does not exist.");
            }
            auto controller = load_genetic_auto(in, shape);
            auto individual =
                std::make_shared<GeneticAutomatedObject>(std::move(controller), computer);
            individual->fitness_ = fitness;
            individuals.push_back(std::move(individual));
        }
        if (shape.predicate_count != computer->predicate_count() ||
            shape.action_count != computer->action_count()) {
            in.fail("the automata read " + std::to_string(shape.predicate_count) +
                    " predicates and switch " + std::to_string(shape.action_count) +
                    " actions, the controlled object has " +
                    std::to_string(computer->predicate_count()) + " and " +
                    std::to_string(computer->action_count()) + ".");
        }

        std::vector<bool> used(count, false);
        evolution->prototype_ = individuals[load_reference(in, count, used, "the prototype")];
        if (in.boolean()) {
            const std::int32_t lower = in.i32();
            const std::int32_t upper = in.i32();
            const std::int64_t slots = std::int64_t{upper} - lower + 1;
            if (slots < 1 || slots > max_stored_population) {
                in.fail("the cached generation has " + std::to_string(slots) + " slots.");
            }
            if (static_cast<std::uint64_t>(slots) > in.bytes_left() / reference_bytes) {
                in.fail("the cached generation does not fit in the data left.");
            }
            auto cache = std::make_unique<Population>(lower, upper);
            for (int i = lower; i <= upper; ++i) {
                (*cache)[i] = individuals[load_reference(in, count, used, "a slot")];
            }
            if (in.boolean()) {
                cache->chosen_parent_ =
                    individuals[load_reference(in, count, used, "the chosen parent")];
            }
            if (evolution->survivers_count() > cache->count()) {
                in.fail("there are more survivors than the cached generation holds.");
            }
            evolution->last_result_ = std::move(cache);
        }
        if ((evolution->last_item_ >= 1) != (evolution->last_result_ != nullptr)) {
            in.fail("the number of the cached generation does not match the cache.");
        }
        for (std::uint32_t k = 0; k < count; ++k) {
            if (!used[k]) {
                in.fail("a stored individual is not part of the evolution.");
            }
        }
        in.expect_end();
        return evolution;
    }

    static std::unique_ptr<GeneticAuto> decode_auto(StoreReader& in) {
        StateShape shape;
        auto automaton = load_genetic_auto(in, shape);
        in.expect_end();
        return automaton;
    }

    static std::string encode_auto(const GeneticAuto& automaton) {
        StoreWriter out;
        save(out, automaton);
        return out.finish();
    }
};

namespace {

std::vector<ControlObjectKind>& control_object_kinds() {
    static std::vector<ControlObjectKind> kinds = {
        ControlObjectKind{"XplaneCo",
                          [](const GeneticControlObject& object) {
                              return dynamic_cast<const XplaneCo*>(&object) != nullptr;
                          },
                          &StorageAccess::save_xplane_co, &StorageAccess::load_xplane_co},
    };
    return kinds;
}

} // namespace

void register_control_object_kind(const ControlObjectKind& kind) {
    for (ControlObjectKind& known : control_object_kinds()) {
        if (known.name == kind.name) {
            known = kind;
            return;
        }
    }
    control_object_kinds().push_back(kind);
}

std::string encode_evolution(const Evolution& evolution) {
    return StorageAccess::encode(evolution);
}

std::unique_ptr<Evolution> decode_evolution(std::string_view payload,
                                            const std::string& file_name) {
    StoreReader in(payload, file_name);
    return StorageAccess::decode(in);
}

std::string encode_genetic_auto(const GeneticAuto& automaton) {
    return StorageAccess::encode_auto(automaton);
}

std::unique_ptr<GeneticAuto> decode_genetic_auto(std::string_view payload,
                                                 const std::string& file_name) {
    StoreReader in(payload, file_name);
    return StorageAccess::decode_auto(in);
}

void store_evolution(const Evolution& evolution, const std::string& file_name) {
    write_file_replacing(file_name,
                         wrap_in_envelope(evolution_class_name, encode_evolution(evolution)));
}

void store_genetic_auto(const GeneticAuto& automaton, const std::string& file_name) {
    write_file_replacing(file_name,
                         wrap_in_envelope(genetic_auto_class_name, encode_genetic_auto(automaton)));
}

std::unique_ptr<Evolution> retrieve_evolution(const std::string& file_name) {
    const StoredFile file = read_stored_file(file_name, evolution_class_name);
    if (file.status != StoredFileStatus::found) {
        return nullptr;
    }
    return decode_evolution(file.payload, file_name);
}

std::unique_ptr<GeneticAuto> retrieve_genetic_auto(const std::string& file_name) {
    const StoredFile file = read_stored_file(file_name, genetic_auto_class_name);
    if (file.status != StoredFileStatus::found) {
        return nullptr;
    }
    return decode_genetic_auto(file.payload, file_name);
}

} // namespace velmora
