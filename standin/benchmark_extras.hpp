#pragma once

// What only the experiment benchmark (bench/experiment_bench.sh) asks of the stand-in: a copy of
// every datagram sent to the program, for the benchmark's bare receiver (--mirror-port), and a
// log of the holds in which the stand-in waited for the program (--pause-log). Each does
// nothing unless its option is given.

#include "simulator/datagrams.hpp"
#include "standin/mirror_copy.hpp"
#include "standin/receive_queue.hpp"
#include "standin/standin_server.hpp"

#include <array>
#include <asio.hpp>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>

namespace velmora {

class BenchmarkExtras {
public:
    // Throws when the pause log cannot be written.
    BenchmarkExtras(asio::io_context& context, const StandinOptions& options);
    ~BenchmarkExtras();
    BenchmarkExtras(const BenchmarkExtras&) = delete;
    BenchmarkExtras& operator=(const BenchmarkExtras&) = delete;

    // Whether the copies' receiver has not read the last copy yet.
    bool behind();
    // A datagram received from the program: the next copy tells its size.
    void received(std::size_t length);
    // The datagram just sent to the program: its copy goes to the copies' receiver, after what
    // that receiver sent back since the copy before has been read.
    void sent(std::span<const Byte> datagram);
    // A hold of the next datagram, now over, that lasted this long.
    void held(double seconds);

    long mirrored_answers() const { return mirrored_; }
    long unmirrored_answers() const { return unmirrored_; }

private:
    struct Mirror {
        Mirror(asio::io_context& context, int port);

        asio::ip::udp::socket socket; // sends the copies and reads what comes back
        asio::ip::udp::endpoint receiver;
        ReceiveQueueProbe probe;
        std::array<std::uint16_t, max_mirrored_answers> answers{}; // since the last copy
        std::size_t answer_count = 0;
        std::array<Byte, max_received_datagram_size> copy{};
        std::array<Byte, 2048> returned{};
    };

    std::optional<Mirror> mirror_;
    std::FILE* pause_log_ = nullptr;
    long mirrored_ = 0;
    long unmirrored_ = 0;
};

} // namespace velmora
