#pragma once

#include "driver/storage_codec.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace velmora {

class Evolution;
class GeneticControlObject;

// How the controlled object that every individual of an evolution shares is stored. The
// evolution's codec is given one: the run stores the aircraft object with aircraft_codec
// (driver/aircraft_codec.hpp), a test may store a double of its own.
struct ControlObjectCodec {
    // The class recorded in the file before the object's fields.
    std::string_view class_name;
    // Whether object is of that class.
    bool (*is_of_class)(const GeneticControlObject& object) = nullptr;
    // Writes the object's own fields.
    void (*save)(StoreWriter& out, const GeneticControlObject& object) = nullptr;
    // A new object from its fields; checks them and calls in.fail for a value out of range.
    std::shared_ptr<GeneticControlObject> (*load)(StoreReader& in) = nullptr;
};

// The stored form of an evolution: the "population" files. In the order written
// (driver/storage_codec.hpp gives the numbers' form):
//
//   parameters    population size, part of survivors, the survivors' and the parents'
//                 tournament sizes, the cursor, the number of the cached generation
//   computers     their count (1), then the one controlled object: its class, its fields
//   individuals   their count, then each: its class ("GeneticAutomatedObject"), its fitness, the
//                 number of its controlled object (0) and its controller
//                 (driver/automaton_codec.hpp)
//   references    the prototype; whether there is a cached generation, and if so its bounds,
//                 the individual in each slot, whether it has a chosen parent and which
//
// References are numbers into the table of individuals, so an individual that stands in several
// slots is stored once and every reference is range checked. After decoding, the whole graph is
// checked before anyone uses it: parameters within their bounds, every individual of the table
// referred to, one controlled object shared by all whose counts of predicates and actions are
// those of every automaton, and a cache that matches its number and holds the survivors.

inline constexpr std::uint32_t max_stored_individuals = 1U << 16;
inline constexpr std::int32_t max_stored_population = 1 << 16;
inline constexpr std::int32_t max_stored_competition = 1 << 16;

// The payload of an evolution whose controlled object computer_codec stores.
std::string encode_evolution(const Evolution& evolution, const ControlObjectCodec& computer_codec);
// Its decoding; any fault is a decoding failure naming file_name.
std::unique_ptr<Evolution> decode_evolution(std::string_view payload, const std::string& file_name,
                                            const ControlObjectCodec& computer_codec);

} // namespace velmora
