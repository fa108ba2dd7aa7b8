#pragma once

// The reference files that the program reads from its folder, for runs of the whole program.

#include "flight/reference_files.hpp"
#include "testkit/scratch_folder.hpp"

#include <string>
#include <string_view>

namespace velmora {

struct ReferenceTexts {
    std::string route;    // route.txt
    std::string checks;   // chk.txt
    std::string best_fit; // best_fit.txt
};

// n copies of text.
inline std::string repeat(std::string_view text, int n) {
    std::string all;
    for (int k = 0; k < n; ++k) {
        all += text;
    }
    return all;
}

// best_fit.txt with every entry `entry`. The span grows after a generation whose best fitness
// beats a tenth of the entry: "-1" lets every generation lengthen it, "1e30" none.
inline std::string best_fit_of(std::string_view entry) {
    return repeat(std::string(entry) + "\n", reference_seconds);
}

// A route at rest at the origin and a check table that compares nothing (every cell -1).
inline ReferenceTexts plain_reference_texts(std::string_view best_fit_entry) {
    ReferenceTexts texts;
    for (int s = 1; s <= reference_seconds; ++s) {
        texts.route += "0 0 0 0 0 0 1\n";
        for (int c = 1; c <= check_columns; ++c) {
            texts.checks += "-1 ";
        }
        texts.checks += "\n";
    }
    texts.best_fit = best_fit_of(best_fit_entry);
    return texts;
}

#ifdef VELMORA_REFERENCE_DATA_DIR
// A committed reference file (data/); the stand-in's library tells where they are.
inline std::string committed_reference_file(std::string_view name) {
    return read_whole_file(std::string(VELMORA_REFERENCE_DATA_DIR) + "/" + std::string(name));
}

inline ReferenceTexts committed_reference_texts() {
    return {committed_reference_file("route.txt"), committed_reference_file("chk.txt"),
            committed_reference_file("best_fit.txt")};
}
#endif

inline void write_reference_files(const ScratchFolder& folder, const ReferenceTexts& texts) {
    write_whole_file(folder.file("route.txt"), texts.route);
    write_whole_file(folder.file("chk.txt"), texts.checks);
    write_whole_file(folder.file("best_fit.txt"), texts.best_fit);
}

} // namespace velmora
