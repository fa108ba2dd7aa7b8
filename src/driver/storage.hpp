#pragma once

#include "driver/storage_codec.hpp"

#include <memory>
#include <string>
#include <string_view>

namespace velmora {

class Evolution;
class GeneticAuto;
class GeneticControlObject;

// The object storage of the program: an evolution, with everything reachable from it, or an
// automaton, written to a named file and read back as an equal object graph with the same
// sharing.
//
// A stored evolution holds its parameters, its cursor and its cache: every individual of the
// latest generation once, however many slots it fills, with its fitness and its whole
// controller, the prototype, and the one controlled object that they all share, with that
// object's own fields. Random generators, the simulator link and the reference tables are not
// part of it.
//
// The payload is written with cereal's portable binary archive inside the envelope of
// driver/stored_file.hpp. References between objects are numbers into tables of the stored
// individuals and controlled objects, so that every reference is of a known class and is range
// checked. After decoding, the whole graph is checked before anyone uses it (nothing missing,
// one controlled object shared by every individual, table shapes, next-state numbers within
// the automaton, the mask of every reduced-table state): a file that fails is a decoding
// failure naming the file.

// Class names of the stored roots, as the envelope records them.
inline constexpr std::string_view evolution_class_name = "Evolution";
inline constexpr std::string_view genetic_auto_class_name = "GeneticAuto";

// Bounds on what a stored file may describe.
inline constexpr std::uint32_t max_stored_individuals = 1U << 16;
inline constexpr std::int32_t max_stored_population = 1 << 16;
inline constexpr std::int32_t max_stored_states = 1 << 16;
inline constexpr std::int32_t max_stored_competition = 1 << 16;

// The payload of an evolution or an automaton, and its decoding (any fault is a failure that
// names file_name).
std::string encode_evolution(const Evolution& evolution);
std::unique_ptr<Evolution> decode_evolution(std::string_view payload, const std::string& file_name);
std::string encode_genetic_auto(const GeneticAuto& automaton);
std::unique_ptr<GeneticAuto> decode_genetic_auto(std::string_view payload,
                                                 const std::string& file_name);

// Writes the whole file, replacing it as a whole (see write_file_replacing).
void store_evolution(const Evolution& evolution, const std::string& file_name);
void store_genetic_auto(const GeneticAuto& automaton, const std::string& file_name);

// Reads the file back: null when it does not exist or holds an object of another class; a
// failure naming the file when it exists but cannot be read ("Operating system error.") or
// cannot be decoded ("Runtime I/O error.").
std::unique_ptr<Evolution> retrieve_evolution(const std::string& file_name);
std::unique_ptr<GeneticAuto> retrieve_genetic_auto(const std::string& file_name);

// Classes of controlled objects that the storage knows. The aircraft object is known from the
// start; another class of controlled object (a test double, say) is made known once with
// register_control_object_kind before an evolution that uses it is stored or read.
struct ControlObjectKind {
    // Recorded in the file; unique among the kinds.
    std::string name;
    // Whether an object is of this kind.
    bool (*is_of_kind)(const GeneticControlObject& object) = nullptr;
    // The object's own fields.
    void (*save)(StoreWriter& out, const GeneticControlObject& object) = nullptr;
    // A new object from its fields; checks them and calls in.fail for a value out of range.
    std::shared_ptr<GeneticControlObject> (*load)(StoreReader& in) = nullptr;
};
void register_control_object_kind(const ControlObjectKind& kind);

} // namespace velmora
