#pragma once

// The stand-in simulator's UDP side: it sends the flight model's "DATA" datagrams to the
// program and applies the datagrams the program sends back, between two sent datagrams.

#include <string>

namespace velmora {

struct StandinOptions {
    double step = 0.05; // simulated seconds per datagram
    double rate = 0.0;  // datagrams per wall-clock second; 0: real time (1 / step)
    long limit = 0;     // datagrams to send before ending; 0: no limit
    std::string program_address = "127.0.0.1";
    int program_port = 48999;
    std::string listen_address = "127.0.0.1";
    int listen_port = 49000;
    std::string source_address = "127.0.0.1"; // the address the datagrams are sent from
    // When not 0, a copy of every datagram goes to this local port, telling the sizes of the
    // datagrams the program sent since the copy before (standin/mirror_copy.hpp).
    int mirror_port = 0;
    std::string trace_path; // when set, every datagram received is logged there
    // When set, every hold of 1 ms or more (the program away from its socket) is logged there as
    // its start and end, in seconds of the system clock.
    std::string pause_log_path;
    bool wait_for_program = false; // send nothing until the program's socket is there
    bool quiet = false;
};

// What a run did, as reported at its end.
struct StandinReport {
    long sent = 0;
    long keys = 0;
    long data_sets = 0;
    long placements = 0;
    long ignored = 0;
    long bad = 0;
    long paced_waits = 0; // datagrams held back because the program had not read the last one
    long to_program = 0;  // datagrams sent while the program's socket was there
    long stalls = 0;      // holds of 5 ms or more: the program away from its socket
    double stall_seconds = 0.0;
    long mirrored_answers = 0;   // the program's datagrams told to the mirror's receiver
    long unmirrored_answers = 0; // and those that did not fit in a copy
    bool queue_seen = false;
};

// Runs until SIGINT or SIGTERM, or until options.limit datagrams have been sent. Socket set-up
// errors throw; nothing the program sends is fatal.
StandinReport run_standin(const StandinOptions& options);

} // namespace velmora
