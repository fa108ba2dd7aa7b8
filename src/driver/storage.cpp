/*
 * Joins the codecs, which turn object graphs into payload bytes, to the envelope and file layer.
 * Storing encodes, wraps, then replaces the file; retrieving reads and checks the envelope, then
 * decodes, so a decoder sees only a payload whose checksum and class name matched.
 */
#include "driver/storage.hpp"

#include "automata/auto.hpp"
#include "driver/stored_file.hpp"
#include "evolution/evolution.hpp"

namespace velmora {

void store_evolution(const Evolution& evolution, const std::string& file_name,
                     const ControlObjectCodec& computer_codec) {
    write_file_replacing(file_name, wrap_in_envelope(evolution_class_name,
                                                     encode_evolution(evolution, computer_codec)));
}

void store_genetic_auto(const GeneticAuto& automaton, const std::string& file_name) {
    write_file_replacing(file_name,
                         wrap_in_envelope(genetic_auto_class_name, encode_genetic_auto(automaton)));
}

std::unique_ptr<Evolution> retrieve_evolution(const std::string& file_name,
                                              const ControlObjectCodec& computer_codec) {
    const StoredFile file = read_stored_file(file_name, evolution_class_name);
    // A missing file and one of another class both become null here; an unreadable or damaged one
    // has already thrown in read_stored_file.
    if (file.status != StoredFileStatus::found) {
        return nullptr;
    }
    return decode_evolution(file.payload, file_name, computer_codec);
}

std::unique_ptr<GeneticAuto> retrieve_genetic_auto(const std::string& file_name) {
    const StoredFile file = read_stored_file(file_name, genetic_auto_class_name);
    if (file.status != StoredFileStatus::found) {
        return nullptr;
    }
    return decode_genetic_auto(file.payload, file_name);
}

} // namespace velmora
