#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace velmora::testing_support {

// A small simulator for whole-program tests, on the program's fixed ports: it receives on
// 127.0.0.1:49000 and sends "DATA" datagrams to 127.0.0.1:48999.
//
// Every datagram carries the simulated time (set 1), the navigation frequency (set 94, field 1,
// as the frequency times 100 plus 0.5) and a calm aircraft (sets 2, 18, 19, 99, 110). Time grows
// by time_step per datagram. The keys "i" and "u" tune the frequency like the real simulator's
// fine and coarse tuning: "i" adds 0.05 MHz within the fraction (wrapping from .95 to .00), "u"
// adds 1 MHz within 108..117.
//
// Pacing: a new datagram goes out only when the program's receive queue is empty (read from
// /proc/net/udp), so the program never reads a datagram older than the keys it sent, however
// fast or slow it runs. Linux only.
class LockstepSimulator {
public:
    explicit LockstepSimulator(float time_step = 1.0f);
    ~LockstepSimulator();
    LockstepSimulator(const LockstepSimulator&) = delete;
    LockstepSimulator& operator=(const LockstepSimulator&) = delete;

    // Whether the simulator holds its port; false when another program has it.
    bool ready() const noexcept { return socket_ >= 0; }
    const std::string& problem() const noexcept { return problem_; }

    std::int64_t datagrams_sent() const noexcept { return sent_.load(); }
    std::int64_t airport_placements() const noexcept { return placements_.load(); }

private:
    void run();
    void take_incoming();
    void send_one();

    int socket_ = -1;
    std::string problem_;
    float time_step_;
    float time_ = 100.0f;
    int frequency_ = 11130; // the frequency times 100
    std::atomic<bool> stop_{false};
    std::atomic<std::int64_t> sent_{0};
    std::atomic<std::int64_t> placements_{0};
    std::thread thread_;
};

// The receive queue, in bytes, of the local UDP port, or -1 when no socket has that port.
long udp_receive_queue(int port);

} // namespace velmora::testing_support
