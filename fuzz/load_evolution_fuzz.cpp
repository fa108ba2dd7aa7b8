// The loader of stored files ("population", "result") on arbitrary bytes: as a whole file (the
// envelope, then the decoder for a sound envelope) and, since random bytes seldom make a sound
// envelope, directly as a payload for the decoders of an evolution and of an automaton.
// Every input must give a decoded graph or a failure: no crash, no sanitizer report, no huge
// allocation.

#include "automata/auto.hpp"
#include "driver/aircraft_codec.hpp"
#include "driver/storage.hpp"
#include "driver/stored_file.hpp"
#include "evolution/evolution.hpp"
#include "support/failure.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

void decode_as(std::string_view class_name, std::string_view payload) {
    try {
        if (class_name == velmora::evolution_class_name) {
            const auto evolution =
                velmora::decode_evolution(payload, "population", velmora::aircraft_codec);
            // What decodes must store again.
            (void)velmora::encode_evolution(*evolution, velmora::aircraft_codec);
        } else if (class_name == velmora::genetic_auto_class_name) {
            const auto automaton = velmora::decode_genetic_auto(payload, "result");
            (void)velmora::encode_genetic_auto(*automaton);
        }
    } catch (const velmora::Failure&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    try {
        const velmora::Unwrapped file = velmora::unwrap_envelope(bytes, "population");
        decode_as(file.class_name, file.payload);
    } catch (const velmora::Failure&) {
    }
    decode_as(velmora::evolution_class_name, bytes);
    decode_as(velmora::genetic_auto_class_name, bytes);
    return 0;
}
