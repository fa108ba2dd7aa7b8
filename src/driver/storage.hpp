#pragma once

#include "driver/automaton_codec.hpp"
#include "driver/evolution_codec.hpp"

#include <memory>
#include <string>
#include <string_view>

namespace velmora {

class Evolution;
class GeneticAuto;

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
// The payload (driver/evolution_codec.hpp, driver/automaton_codec.hpp) goes inside the envelope
// of driver/stored_file.hpp. A file whose payload fails the codec's checks is a decoding
// failure naming the file.

// Class names of the stored roots, as the envelope records them.
inline constexpr std::string_view evolution_class_name = "Evolution";
inline constexpr std::string_view genetic_auto_class_name = "GeneticAuto";

// Writes the whole file, replacing it as a whole (see write_file_replacing). computer_codec
// stores the evolution's controlled object.
void store_evolution(const Evolution& evolution, const std::string& file_name,
                     const ControlObjectCodec& computer_codec);
void store_genetic_auto(const GeneticAuto& automaton, const std::string& file_name);

// Reads the file back: null when it does not exist or holds an object of another class; a
// failure naming the file when it exists but cannot be read ("Operating system error.") or
// cannot be decoded ("Runtime I/O error.").
std::unique_ptr<Evolution> retrieve_evolution(const std::string& file_name,
                                              const ControlObjectCodec& computer_codec);
std::unique_ptr<GeneticAuto> retrieve_genetic_auto(const std::string& file_name);

} // namespace velmora
