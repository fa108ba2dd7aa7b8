// The stand-in simulator: flies the stand-in flight model and talks to the program over UDP on
// loopback, as the simulator would (see standin/README.md).
//
//   velmora-standin [--step SECONDS] [--pace realtime|DATAGRAMS_PER_SECOND] [--datagrams N]
//                   [--source ADDRESS] [--mirror-port PORT] [--trace FILE]
//                   [--pause-log FILE] [--wait-for-program] [--quiet]

#include "standin/standin_server.hpp"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

namespace {

// The stream is a parameter because requested help goes to standard output, while help after a bad
// argument goes to standard error.
void usage(std::FILE* out) {
    std::fprintf(
        out, "usage: velmora-standin [options]\n"
             "  --step SECONDS        simulated seconds per datagram (default 0.05)\n"
             "  --pace realtime|N     real time (default), or N datagrams per second; faster\n"
             "                        than real time, each datagram waits until the program\n"
             "                        has read the one before\n"
             "  --datagrams N         end after sending N datagrams (default: no end)\n"
             "  --source ADDRESS      local address to send from (default 127.0.0.1)\n"
             "  --mirror-port PORT    also send a copy of every datagram to this local port\n"
             "                        (held to the same pace as the program's), telling the\n"
             "                        sizes of the datagrams the program sent since the copy\n"
             "                        before (for the benchmark's bare receiver)\n"
             "  --trace FILE          log every datagram received from the program\n"
             "  --pause-log FILE      log each wait of 1 ms or more for the program (start and\n"
             "                        end, seconds of the system clock)\n"
             "  --wait-for-program    send nothing until the program's socket is there\n"
             "  --quiet               no start line\n"
             "Receives on 127.0.0.1:49000, sends to 127.0.0.1:48999. Ends on SIGINT or\n"
             "SIGTERM with a report of what it sent and received, as key=value lines.\n");
}

// What the run did, one key=value line each (bench/experiment_bench.sh reads them).
void print_report(const velmora::StandinReport& r, double step) {
    // The values are matched to the names by position alone, so a new line in the format needs its
    // argument at the same place in the list. Simulated time is derived from the count: 6000
    // datagrams at a step of 0.05 give 300.0.
    std::fprintf(stderr,
                 "velmora-standin: what it sent and received:\n"
                 "sent=%ld\n"
                 "simulated_seconds=%.1f\n"
                 "keys=%ld\n"
                 "data_set_writes=%ld\n"
                 "placements=%ld\n"
                 "ignored=%ld\n"
                 "bad=%ld\n"
                 "waited_for_program=%ld\n"
                 "to_program=%ld\n"
                 "queue_seen=%d\n"
                 "pauses=%ld\n"
                 "pause_seconds=%.3f\n"
                 "mirrored_answers=%ld\n"
                 "unmirrored_answers=%ld\n",
                 r.sent, static_cast<double>(r.sent) * step, r.keys, r.data_sets, r.placements,
                 r.ignored, r.bad, r.paced_waits, r.to_program, r.queue_seen ? 1 : 0, r.stalls,
                 r.stall_seconds, r.mirrored_answers, r.unmirrored_answers);
}

// Accepts the text only when strtod uses all of it: "12x" leaves a rest and "" gives no number, so
// both are refused. value is overwritten even then, so callers must test the result before using
// it.
bool number(const char* text, double& value) {
    char* end = nullptr;
    value = std::strtod(text, &end);
    return end != text && *end == '\0';
}

} // namespace

// Parses the options into one structure, runs the simulator with it and prints the report. The
// exit status is 0 after a finished run or a request for help, 1 when the run throws and 2 for a
// bad argument. When an option is repeated, the last one counts.
int main(int argc, char** argv) {
    velmora::StandinOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option that needs a value but stands last fails its condition and falls through to
        // the bad argument branch.
        const bool has_value = i + 1 < argc;
        // Declared anew for each argument, so a number left by a refused option cannot carry over
        // to the next one.
        double value = 0.0;
        if (arg == "--help" || arg == "-h") {
            usage(stdout);
            return 0;
        } else if (arg == "--wait-for-program") {
            options.wait_for_program = true;
        } else if (arg == "--quiet") {
            // Silences the start line alone; the report at the end is still printed.
            options.quiet = true;
        } else if (arg == "--step" && has_value && number(argv[i + 1], value) && value > 0.0 &&
                   value <= 60.0) {
            // The index moves on only after the value has passed its checks. A refused value such
            // as --step 0 therefore reaches the last branch with arg still naming the option, and
            // the message shows --step rather than 0.
            options.step = value;
            ++i;
        } else if (arg == "--pace" && has_value && std::string(argv[i + 1]) == "realtime") {
            // A rate of 0 stands for real time, which is why the numeric form below takes only
            // values above 0.
            options.rate = 0.0;
            ++i;
        } else if (arg == "--pace" && has_value && number(argv[i + 1], value) && value > 0.0) {
            options.rate = value;
            ++i;
        } else if (arg == "--datagrams" && has_value && number(argv[i + 1], value) &&
                   value >= 0.0) {
            // The cast drops a fraction, so 2.9 becomes a limit of 2.
            options.limit = static_cast<long>(value);
            ++i;
        } else if (arg == "--source" && has_value) {
            // Text values are taken as they stand, even when they look like options: --source
            // --quiet would make "--quiet" the address.
            options.source_address = argv[++i];
        } else if (arg == "--mirror-port" && has_value && number(argv[i + 1], value) &&
                   value > 0.0 && value < 65536.0) {
            // The bound is tested before the cast, so 65535.5 still passes and becomes 65535, the
            // highest port.
            options.mirror_port = static_cast<int>(value);
            ++i;
        } else if (arg == "--trace" && has_value) {
            options.trace_path = argv[++i];
        } else if (arg == "--pause-log" && has_value) {
            options.pause_log_path = argv[++i];
        } else {
            std::fprintf(stderr, "velmora-standin: bad argument: %s\n", arg.c_str());
            usage(stderr);
            // Stops at the first bad argument, before anything has been run.
            return 2;
        }
    }
    try {
        if (!options.quiet) {
            // Printed before the run starts, so the settings are on record even if the run then
            // fails. The line has no newline yet; the pace branch below completes it.
            std::fprintf(stderr,
                         "velmora-standin: receiving on %s:%d, sending to %s:%d, %g simulated s "
                         "per datagram, ",
                         options.listen_address.c_str(), options.listen_port,
                         options.program_address.c_str(), options.program_port, options.step);
            if (options.rate > 0.0) {
                std::fprintf(stderr, "%g datagrams per second\n", options.rate);
            } else {
                std::fprintf(stderr, "real time\n");
            }
        }
        // The report exists only once this call returns. If it throws, the handler below prints
        // the reason and no key=value lines appear, so a script reading them has to check the exit
        // status as well.
        const velmora::StandinReport r = velmora::run_standin(options);
        // The step is passed along because the report counts datagrams, not simulated time.
        print_report(r, options.step);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "velmora-standin: %s\n", e.what());
        return 1;
    }
}
