#include "standin/standin_server.hpp"

#include "standin/flight_model.hpp"
#include "standin/mirror_copy.hpp"
#include "standin/model_link.hpp"
#include "standin/receive_queue.hpp"

#include <algorithm>
#include <array>
#include <asio.hpp>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <optional>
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
          mirror_(asio::ip::make_address_v4("127.0.0.1"),
                  static_cast<unsigned short>(options.mirror_port)),
          probe_(options.program_port), mirror_probe_(options.mirror_port) {
        receiver_.non_blocking(true);
        if (options.mirror_port != 0) {
            mirror_socket_.emplace(
                context_, asio::ip::udp::endpoint(asio::ip::make_address_v4("127.0.0.1"), 0));
            mirror_socket_->non_blocking(true);
        }
        if (!options.pause_log_path.empty()) {
            pause_log_ = std::fopen(options.pause_log_path.c_str(), "w");
            if (pause_log_ == nullptr) {
                throw std::runtime_error("cannot write the pause log " + options.pause_log_path);
            }
        }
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
        if (pause_log_ != nullptr) {
            std::fclose(pause_log_);
        }
    }
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    StandinReport run() {
        const double rate = options_.rate > 0.0 ? options_.rate : 1.0 / options_.step;
        // Faster than real time the program may fall behind: then the next datagram waits until
        // the program has read the previous one, so that whatever it sends in answer to a
        // datagram is applied before the second datagram after it.
        // Where the program's receive queue cannot be seen, neither hold is possible: the
        // datagrams go at the plain pace.
        const bool faster_than_real_time = rate > 1.0 / options_.step * 1.0001;
        const bool can_see = probe_.usable();
        if (!can_see && (faster_than_real_time || options_.wait_for_program)) {
            std::fprintf(stderr, "velmora-standin: the program's receive queue cannot be seen "
                                 "here; sending at the plain pace\n");
        }
        const bool hold_back = can_see && faster_than_real_time;
        const bool wait_for_program = can_see && options_.wait_for_program;
        const auto period =
            std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / rate));
        auto due = Clock::now();
        while (!stop_requested && (options_.limit == 0 || report_.sent < options_.limit)) {
            for (auto now = Clock::now(); now < due && !stop_requested; now = Clock::now()) {
                wait_for_input(due - now);
                take_input();
            }
            bool program_there = false;
            if (hold_back || wait_for_program) {
                const auto held = Clock::now();
                bool waited = false;
                while (!stop_requested) {
                    const long queued = probe_.queued_bytes();
                    program_there = queued >= 0;
                    // The mirror's receiver is held to the same pace as the program, so that
                    // both take the datagrams one at a time.
                    const bool mirror_behind =
                        hold_back && options_.mirror_port != 0 && mirror_probe_.queued_bytes() > 0;
                    if (program_there) {
                        report_.queue_seen = true;
                    }
                    const bool wait_for_socket =
                        wait_for_program && !program_there && report_.to_program == 0;
                    if (!wait_for_socket && (!hold_back || queued <= 0) && !mirror_behind) {
                        break; // read, or not to be told: go on at the plain pace
                    }
                    waited = true;
                    if (wait_for_socket) {
                        wait_for_input(std::chrono::milliseconds(1));
                    }
                    take_input();
                }
                const double seconds = std::chrono::duration<double>(Clock::now() - held).count();
                report_.paced_waits += waited ? 1 : 0;
                if (seconds >= 0.005 && report_.to_program > 0) {
                    ++report_.stalls;
                    report_.stall_seconds += seconds;
                }
                if (pause_log_ != nullptr && seconds >= 0.001 && report_.to_program > 0) {
                    const double end = std::chrono::duration<double>(
                                           std::chrono::system_clock::now().time_since_epoch())
                                           .count();
                    std::fprintf(pause_log_, "%.6f %.6f\n", end - seconds, end);
                }
            }
            if (stop_requested) {
                break;
            }
            take_input();
            send_next();
            report_.to_program += program_there ? 1 : 0;
            const auto now = Clock::now();
            due += period;
            // A wait that ends late (the system's timers are coarse, on Windows by milliseconds)
            // is made up by the next datagram, so that the pace holds on average; a longer
            // delay (the program held the stand-in back) is never made up in a burst.
            if (due < now - period) {
                due = now;
            }
        }
        take_input();
        return report_;
    }

private:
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
            if (mirror_socket_) {
                note_answer(length);
            }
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
        if (mirror_socket_) {
            send_mirror_copy(length);
        }
        ++report_.sent; // a datagram the program misses is lost, as with the real simulator
    }

    // A datagram from the program, for the next copy to tell the bare receiver of.
    void note_answer(std::size_t length) {
        if (answer_count_ == answers_.size()) {
            ++report_.unmirrored_answers;
            return;
        }
        answers_[answer_count_++] =
            static_cast<std::uint16_t>(std::min<std::size_t>(length, 65535));
    }

    // The copy of the datagram just sent, for the bare receiver; what the bare receiver sent back
    // since the copy before is read first, as the program's datagrams are.
    void send_mirror_copy(std::size_t length) {
        asio::error_code error;
        while (!error) {
            mirror_socket_->receive(asio::buffer(input_), 0, error);
        }
        std::copy_n(output_.begin(), length, mirror_copy_.begin());
        const std::size_t told =
            write_mirrored_answers(std::span<Byte>(mirror_copy_.data(), length),
                                   std::span<const std::uint16_t>(answers_.data(), answer_count_));
        report_.mirrored_answers += static_cast<long>(told);
        report_.unmirrored_answers += static_cast<long>(answer_count_ - told);
        answer_count_ = 0;
        mirror_socket_->send_to(asio::buffer(mirror_copy_.data(), length), mirror_, 0, error);
    }

    StandinOptions options_;
    FlightModel model_;
    asio::io_context context_;
    asio::ip::udp::socket receiver_;
    asio::ip::udp::socket sender_;
    asio::ip::udp::endpoint program_;
    asio::ip::udp::endpoint mirror_;
    ReceiveQueueProbe probe_;
    ReceiveQueueProbe mirror_probe_;
    std::optional<asio::ip::udp::socket> mirror_socket_;
    std::array<std::uint16_t, max_mirrored_answers> answers_{}; // since the last copy
    std::size_t answer_count_ = 0;
    std::array<Byte, max_received_datagram_size> mirror_copy_{};
    std::array<Byte, 2048> input_{};
    std::array<Byte, max_received_datagram_size> output_{};
    std::FILE* trace_ = nullptr;
    std::FILE* pause_log_ = nullptr;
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
