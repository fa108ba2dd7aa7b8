// Writes the reference flight files route.txt, chk.txt and best_fit.txt.
//
//   velmora_reference [--step SECONDS] [FOLDER]
//
// The reference pilot flies the stand-in's flight model for 300 simulated seconds; FOLDER
// (default: the current directory) receives the three files. The committed files in data/ are
// made with the default step.

#include "standin/reference_flight.hpp"
#include "support/failure.hpp"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

int main(int argc, char** argv) {
    double step = velmora::FlightModel::default_step;
    std::string folder = ".";
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--step" && i + 1 < argc) {
            char* end = nullptr;
            step = std::strtod(argv[++i], &end);
            if (*end != '\0' || !(step > 0.0 && step <= 60.0)) {
                std::fprintf(stderr, "velmora_reference: --step wants seconds in (0, 60]\n");
                return 2;
            }
        } else if (arg == "--help" || arg == "-h") {
            std::printf("usage: velmora_reference [--step SECONDS] [FOLDER]\n");
            return 0;
        } else if (!arg.empty() && arg[0] != '-') {
            folder = arg;
        } else {
            std::fprintf(stderr, "velmora_reference: unknown argument %s\n", arg.c_str());
            return 2;
        }
    }
    try {
        velmora::write_reference_files(velmora::generate_reference_files(step), folder);
        std::printf("Wrote route.txt, chk.txt and best_fit.txt to %s\n", folder.c_str());
        return 0;
    } catch (const velmora::Failure& failure) {
        std::fprintf(stderr, "velmora_reference: %s\n", failure.report().c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "velmora_reference: %s\n", e.what());
    }
    return 1;
}
