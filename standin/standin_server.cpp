#include "standin/standin_server.hpp"

#include "standin/benchmark_extras.hpp"
#include "standin/flight_model.hpp"
#include "standin/model_link.hpp"
#include "standin/receive_queue.hpp"

#include <array>
#include <asio.hpp>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <stdexcept>

#if !defined(_WIN32)
#include <poll.h>
#include <signal.h>
#include <time.h>
#endif
#if defined(__linux__)
#include <sys/prctl.h>
#endif

namespace velmora {

namespace {

// Set from a signal handler (on Windows, from the thread the runtime starts for Ctrl-C): a
// lock-free atomic is safe in both.
std::atomic<bool> stop_requested{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void request_stop(int) {
    stop_requested = true;
}

void install_stop_handlers() {
#if defined(_WIN32)
    std::signal(SIGINT, request_stop);
    std::signal(SIGTERM, request_stop);
#else
    struct sigaction action {};
    action.sa_handler = request_stop;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0; // no SA_RESTART: a wait ends at once
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
#endif
}

using Clock = std::chrono::steady_clock;

const char* outcome_name(InputOutcome outcome) {
    switch (outcome) {
    case InputOutcome::key:
        return "key";
    case InputOutcome::data_set:
        return "data";
    case InputOutcome::placement:
        return "placement";
    case InputOutcome::ignored:
        return "ignored";
    case InputOutcome::bad:
        break;
    }
    return "bad";
}

// How the datagrams are paced. Each goes at its time of the plain pace (a step of wall-clock
// time, or the --pace given) or later: faster than real time the program may fall behind, so
// each waits until the program has read the one before (hold_back), so that whatever it sends
// in answer to a datagram is applied before the second datagram after it; and with
// --wait-for-program the first waits until the program's socket is there. Where the program's
// receive queue cannot be seen, neither hold is possible: the datagrams go at the plain pace.
struct Pacing {
    Clock::duration period{};
    bool hold_back = false;
    bool wait_for_program = false;

    bool holds() const { return hold_back || wait_for_program; }
};

Pacing choose_pacing(const StandinOptions& options, bool queue_visible) {
    const double rate = options.rate > 0.0 ? options.rate : 1.0 / options.step;
    const bool faster_than_real_time = rate > 1.0 / options.step * 1.0001;
    if (!queue_visible && (faster_than_real_time || options.wait_for_program)) {
        std::fprintf(stderr, "velmora-standin: the program's receive queue cannot be seen "
                             "here; sending at the plain pace\n");
    }
    Pacing pacing;
    pacing.period =
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / rate));
    pacing.hold_back = queue_visible && faster_than_real_time;
    pacing.wait_for_program = queue_visible && options.wait_for_program;
    return pacing;
}

// When the datagram after one sent at `now` is due. A wait that ends late (the system's timers
// are coarse, on Windows by milliseconds) is made up by the next datagram, so that the pace
// holds on average; a longer delay (the program held the stand-in back) is never made up in a
// burst.
Clock::time_point next_due(Clock::time_point due, Clock::duration period, Clock::time_point now) {
    due += period;
    return due < now - period ? now : due;
}

class Server {
public:
    explicit Server(const StandinOptions& options)
        : options_(options), model_(options.step),
          receiver_(context_,
                    asio::ip::udp::endpoint(asio::ip::make_address_v4(options.listen_address),
                                            static_cast<unsigned short>(options.listen_port))),
          sender_(context_,
                  asio::ip::udp::endpoint(asio::ip::make_address_v4(options.source_address), 0)),
          program_(asio::ip::make_address_v4(options.program_address),
                   static_cast<unsigned short>(options.program_port)),
          probe_(options.program_port), extras_(context_, options) {
        receiver_.non_blocking(true);
        if (!options.trace_path.empty()) {
            trace_ = std::fopen(options.trace_path.c_str(), "w");
            if (trace_ == nullptr) {
                throw std::runtime_error("cannot write the trace file " + options.trace_path);
            }
        }
    }
    ~Server() {
        if (trace_ != nullptr) {
            std::fclose(trace_);
        }
    }
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    StandinReport run() {
        const Pacing pacing = choose_pacing(options_, probe_.usable());
        auto due = Clock::now();
        while (!stop_requested && (options_.limit == 0 || report_.sent < options_.limit)) {
            const bool program_there = wait_for_turn(pacing, due);
            if (stop_requested) {
                break;
            }
            take_input();
            send_next();
            report_.to_program += program_there ? 1 : 0;
            due = next_due(due, pacing.period, Clock::now());
        }
        take_input();
        report_.mirrored_answers = extras_.mirrored_answers();
        report_.unmirrored_answers = extras_.unmirrored_answers();
        return report_;
    }

private:
    // Waits, applying what the program sends meanwhile, until the next datagram may go: until
    // it is due, then for as long as the pacing holds it back. Returns whether the program's
    // socket was seen there.
    bool wait_for_turn(const Pacing& pacing, Clock::time_point due) {
        for (auto now = Clock::now(); now < due && !stop_requested; now = Clock::now()) {
            wait_for_input(due - now);
            take_input();
        }
        if (!pacing.holds()) {
            return false;
        }
        const auto start = Clock::now();
        bool waited = false;
        bool program_there = false;
        while (!stop_requested) {
            const long queued = probe_.queued_bytes();
            program_there = queued >= 0;
            report_.queue_seen = report_.queue_seen || program_there;
            const bool no_socket_yet =
                pacing.wait_for_program && !program_there && report_.to_program == 0;
            // The copies' receiver is held to the same pace as the program, so that both take
            // the datagrams one at a time.
            const bool unread = pacing.hold_back && (queued > 0 || extras_.behind());
            if (!no_socket_yet && !unread) {
                break;
            }
            waited = true;
            if (no_socket_yet) {
                wait_for_input(std::chrono::milliseconds(1));
            }
            take_input();
        }
        note_hold(std::chrono::duration<double>(Clock::now() - start).count(), waited);
        return program_there;
    }

    void note_hold(double seconds, bool waited) {
        report_.paced_waits += waited ? 1 : 0;
        if (report_.to_program == 0) {
            return; // the wait for the program's socket at the start
        }
        if (seconds >= 0.005) {
            ++report_.stalls;
            report_.stall_seconds += seconds;
        }
        extras_.held(seconds);
    }

    void wait_for_input(Clock::duration timeout) {
#if defined(_WIN32)
        // Whole milliseconds: a shorter wait is a look without waiting. Ctrl-C does not end
        // the wait; the loop sees the request when it does.
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(timeout).count();
        WSAPOLLFD fd{};
        fd.fd = receiver_.native_handle();
        fd.events = POLLRDNORM;
        ::WSAPoll(&fd, 1, static_cast<INT>(ms));
#else
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(timeout).count();
        timespec ts{};
        ts.tv_sec = static_cast<time_t>(ns / 1000000000);
        ts.tv_nsec = static_cast<long>(ns % 1000000000);
        pollfd fd{};
        fd.fd = receiver_.native_handle();
        fd.events = POLLIN;
        ::ppoll(&fd, 1, &ts, nullptr);
#endif
    }

    // Applies every datagram that has arrived, in arrival order.
    void take_input() {
        for (;;) {
            asio::error_code error;
            asio::ip::udp::endpoint from;
            const std::size_t length = receiver_.receive_from(asio::buffer(input_), from, 0, error);
            if (error == asio::error::would_block || error == asio::error::try_again) {
                return;
            }
            if (error) {
                // A receive error is no datagram; what is left waits for the next turn.
                ++report_.bad;
                return;
            }
            const auto datagram = std::span<const Byte>(input_.data(), length);
            extras_.received(length);
            const InputOutcome outcome = apply_program_datagram(model_, datagram);
            switch (outcome) {
            case InputOutcome::key:
                ++report_.keys;
                break;
            case InputOutcome::data_set:
                ++report_.data_sets;
                break;
            case InputOutcome::placement:
                ++report_.placements;
                break;
            case InputOutcome::ignored:
                ++report_.ignored;
                break;
            case InputOutcome::bad:
                ++report_.bad;
                break;
            }
            if (trace_ != nullptr) {
                trace(outcome, datagram);
            }
        }
    }

    void trace(InputOutcome outcome, std::span<const Byte> datagram) {
        std::fprintf(trace_, "%ld %s", report_.sent, outcome_name(outcome));
        const std::string_view tag = datagram_tag(datagram);
        if (outcome == InputOutcome::bad) {
            std::fprintf(trace_, " %zu", datagram.size());
        } else if (tag == "CHAR") {
            std::fprintf(trace_, " %c", static_cast<char>(datagram[8]));
        } else if (tag == "DATA") {
            std::fprintf(trace_, " %d", static_cast<int>(datagram[8]));
        } else {
            std::fprintf(trace_, " %.4s", reinterpret_cast<const char*>(datagram.data() + 5));
        }
        std::fprintf(trace_, " nav1=%d\n", model_.nav1_frequency());
    }

    void send_next() {
        model_.advance();
        const std::size_t length = encode_model_datagram(model_, output_);
        asio::error_code error;
        sender_.send_to(asio::buffer(output_.data(), length), program_, 0, error);
        extras_.sent(std::span<const Byte>(output_.data(), length));
        ++report_.sent; // a datagram the program misses is lost, as with the real simulator
    }

    StandinOptions options_;
    FlightModel model_;
    asio::io_context context_;
    asio::ip::udp::socket receiver_;
    asio::ip::udp::socket sender_;
    asio::ip::udp::endpoint program_;
    ReceiveQueueProbe probe_;
    BenchmarkExtras extras_;
    std::array<Byte, 2048> input_{};
    std::array<Byte, max_received_datagram_size> output_{};
    std::FILE* trace_ = nullptr;
    StandinReport report_;
};

} // namespace

StandinReport run_standin(const StandinOptions& options) {
    stop_requested = false;
    install_stop_handlers();
#if defined(__linux__)
    // Short waits should be short: the default timer slack adds 50 microseconds to each.
    ::prctl(PR_SET_TIMERSLACK, 1000UL, 0UL, 0UL, 0UL);
#endif
    Server server(options);
    return server.run();
}

} // namespace velmora
