/*
 * Plays the simulator's side of the UDP exchange on a thread of its own. The constructor binds the
 * port and starts run(), which applies waiting datagrams, looks at the program's receive queue and
 * sends one datagram when that queue is empty. The time and the frequency are touched only by that
 * thread once it runs, so they need no lock, while the stop flag and the counters are atomic
 * because other threads use them.
 */
#include "e2e/lockstep_simulator.hpp"

#include "simulator/datagrams.hpp"

#include <arpa/inet.h>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <netinet/in.h>
#include <sstream>
#include <sys/socket.h>
#include <unistd.h>

namespace velmora::testing_support {

namespace {
constexpr int simulator_port = 49000;
constexpr int program_port = 48999;
} // namespace

long udp_receive_queue(int port) {
    std::ifstream table("/proc/net/udp");
    std::string line;
    std::getline(table, line); // heading
    while (std::getline(table, line)) {
        // "  sl  local_address rem_address   st tx_queue:rx_queue ..."
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues;
        fields >> slot >> local >> remote >> state >> queues;
        // Address and port are hexadecimal: port 48999 appears as BF67 after the colon. Only the
        // port is compared, and the first matching row decides.
        const auto colon = local.find(':');
        if (colon == std::string::npos) {
            continue;
        }
        if (std::stol(local.substr(colon + 1), nullptr, 16) != port) {
            continue;
        }
        const auto split = queues.find(':');
        if (split == std::string::npos) {
            continue;
        }
        // The part after the colon is the receive side, also in hexadecimal, so 00000000:00000300
        // gives 768.
        return std::stol(queues.substr(split + 1), nullptr, 16);
    }
    // Also the result when the table cannot be opened, since no line is read then.
    return -1;
}

LockstepSimulator::LockstepSimulator(float time_step) : time_step_(time_step) {
    socket_ = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (socket_ < 0) {
        problem_ = std::strerror(errno);
        return;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(simulator_port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        problem_ = "cannot bind 127.0.0.1:49000: " + std::string(std::strerror(errno));
        ::close(socket_);
        // Makes ready() return false and keeps the destructor from closing the descriptor a second
        // time.
        socket_ = -1;
        return;
    }
    // Started last, because run() uses the bound socket at once.
    thread_ = std::thread([this] { run(); });
}

LockstepSimulator::~LockstepSimulator() {
    // The order matters: the thread uses the socket until it is joined, so the socket is closed
    // only afterwards.
    stop_ = true;
    if (thread_.joinable()) {
        thread_.join();
    }
    if (socket_ >= 0) {
        ::close(socket_);
    }
}

void LockstepSimulator::run() {
    using namespace std::chrono_literals;
    while (!stop_) {
        // Comes before sending, so that keys already received are reflected in the next datagram.
        take_incoming();
        const long queue = udp_receive_queue(program_port);
        if (queue == 0) {
            send_one();
            std::this_thread::sleep_for(20us);
        } else if (queue < 0) {
            // The program has not bound its port yet.
            std::this_thread::sleep_for(2ms);
        } else {
            std::this_thread::sleep_for(20us);
        }
    }
}

void LockstepSimulator::take_incoming() {
    std::array<Byte, 2048> buffer;
    for (;;) {
        // MSG_DONTWAIT makes recv return -1 once nothing is waiting, which ends the loop instead
        // of blocking the thread.
        const ssize_t got = ::recv(socket_, buffer.data(), buffer.size(), MSG_DONTWAIT);
        if (got < 0) {
            return;
        }
        const std::span<const Byte> datagram(buffer.data(), static_cast<std::size_t>(got));
        if (const auto key = decode_key_datagram(datagram)) {
            // 11130 splits into 111 and 30. Key "i" gives 11135, and from 11195 it gives 11100
            // without a carry into the MHz. Key "u" gives 11230, and from 11730 it gives 10830.
            const int mhz = frequency_ / 100;
            int fraction = frequency_ % 100;
            if (*key == 'i') {
                fraction = (fraction + 5) % 100;
                frequency_ = mhz * 100 + fraction;
            } else if (*key == 'u') {
                frequency_ = (mhz >= 117 ? 108 : mhz + 1) * 100 + fraction;
            }
        } else if (decode_airport_datagram(datagram)) {
            ++placements_;
        }
    }
}

void LockstepSimulator::send_one() {
    // Advanced before sending, so with the default step the first datagram carries 101.
    time_ += time_step_;
    std::array<DataRecord, 7> records{};
    records[0].set = 1;
    records[0].fields[0] = time_;
    records[1].set = 2; // speed 0
    records[2].set = 18;
    records[3].set = 19; // position and velocity
    records[4].set = 94;
    // 11130 is sent as 11130.5, so cutting off the fraction gives 11130 again.
    records[4].fields[0] = static_cast<float>(frequency_) + 0.5f;
    records[5].set = 99;
    records[6].set = 110; // no penalty
    std::array<Byte, max_received_datagram_size> out{};
    const std::size_t length = encode_data_records(records, out);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(program_port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::sendto(socket_, out.data(), length, 0, reinterpret_cast<const sockaddr*>(&address),
             sizeof address);
    ++sent_;
}

} // namespace velmora::testing_support
