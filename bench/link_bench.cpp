// The per-datagram cost of the broker, and the receive of datagrams over loopback UDP through
// the link compared with a bare blocking receive loop on a plain socket.
//
//   BM_UpdateWithoutSocket   update on an in-memory datagram: parse of 19 slots, the route
//                            comparison, the 23 check predicates and the integrals, with the
//                            link copying the datagram into the broker's buffer at every receive
//   BM_ReceiveSideBySide     over loopback, side by side in the same iterations:
//                              bare    recvfrom on a plain socket into a 64 KiB buffer
//                              link    the UDP link's receive (sender check, oversize check)
//                              update  the broker's whole update, receiving over the link
//
// The loopback receives are timed alone: each batch of datagrams is first queued at the
// receiving socket (untimed), then the receive of the whole batch is timed.

#include "flight/x_plane_broker.hpp"
#include "simulator/udp_link.hpp"
#include "testkit/repeating_link.hpp"

#include <arpa/inet.h>
#include <array>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstring>
#include <memory>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace velmora;

constexpr int batch = 32;

// A full datagram of 19 records with the sets the broker reads, time 150.25.
std::vector<Byte> full_datagram() {
    const int sets[max_received_records] = {1,   2,   7,   11,  12,  18, 19, 23, 94, 99,
                                            103, 104, 110, 111, 112, 96, 3,  4,  5};
    std::vector<DataRecord> records;
    for (int r = 0; r < max_received_records; ++r) {
        DataRecord record{sets[r], {}};
        for (int k = 0; k < fields_per_record; ++k) {
            record.fields[static_cast<std::size_t>(k)] = static_cast<float>(r * 8 + k) * 0.37f;
        }
        records.push_back(record);
    }
    records[0].fields[0] = 150.25f;
    return encode_data_records(records);
}

struct Tables {
    ReferenceRoute route{1, reference_seconds};
    CheckTable checks{reference_seconds, check_columns};
    Tables() {
        for (int p = 1; p <= reference_seconds; ++p) {
            route[p].pos.set(static_cast<float>(p), 2.0f, 3.0f);
            route[p].vel.set(0.5f, 0.25f, -1.0f);
            for (int i = 1; i <= check_columns; ++i) {
                checks.put((p + i) % 2, p, i);
            }
        }
    }
};

void prepare_measurement(XPlaneBroker& broker, const Tables& tables) {
    broker.use_reference_tables(&tables.route, &tables.checks);
    broker.prev_time1 = 0.5f; // second 150 for the datagram's time
    broker.prev_time = 150.0f;
}

void BM_UpdateWithoutSocket(benchmark::State& state) {
    static const Tables tables;
    XPlaneBroker broker(0, "127.0.0.1", std::make_unique<RepeatingLink>(full_datagram()));
    prepare_measurement(broker, tables);
    for (auto _ : state) {
        broker.update();
        benchmark::DoNotOptimize(broker.defl_int);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_UpdateWithoutSocket);

// A plain UDP socket with an ephemeral port, bound like the link's receive socket to all local
// interfaces, or to 127.0.0.1 for the sending side.
class PlainSocket {
public:
    explicit PlainSocket(bool any_interface = false) : fd_(::socket(AF_INET, SOCK_DGRAM, 0)) {
        if (fd_ < 0) {
            throw std::runtime_error("socket");
        }
        sockaddr_in address = loopback(0);
        if (any_interface) {
            address.sin_addr.s_addr = htonl(INADDR_ANY);
        }
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            throw std::runtime_error("bind");
        }
    }
    ~PlainSocket() { ::close(fd_); }
    PlainSocket(const PlainSocket&) = delete;
    PlainSocket& operator=(const PlainSocket&) = delete;

    int port() const {
        sockaddr_in address{};
        socklen_t length = sizeof address;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
        return ntohs(address.sin_port);
    }

    void send_to(int port, const std::vector<Byte>& datagram) const {
        const sockaddr_in address = loopback(port);
        if (::sendto(fd_, datagram.data(), datagram.size(), 0,
                     reinterpret_cast<const sockaddr*>(&address), sizeof address) < 0) {
            throw std::runtime_error("sendto");
        }
    }

    std::size_t receive(Byte* buffer, std::size_t size) const {
        sockaddr_in from{};
        socklen_t length = sizeof from;
        const ssize_t n =
            ::recvfrom(fd_, buffer, size, 0, reinterpret_cast<sockaddr*>(&from), &length);
        if (n < 0) {
            throw std::runtime_error("recvfrom");
        }
        return static_cast<std::size_t>(n);
    }

private:
    static sockaddr_in loopback(int port) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return address;
    }

    int fd_;
};

// Queues one batch of datagrams at `port` from `simulator`, then returns how long `receive_one`
// takes for the whole batch, in nanoseconds.
template <class Receive>
double time_batch(const PlainSocket& simulator, int port, const std::vector<Byte>& datagram,
                  Receive&& receive_one) {
    for (int k = 0; k < batch; ++k) {
        simulator.send_to(port, datagram);
    }
    const auto start = std::chrono::steady_clock::now();
    for (int k = 0; k < batch; ++k) {
        receive_one();
    }
    const auto end = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::nano>(end - start).count();
}

// The three receives side by side: in every iteration one batch for each, in an order that
// alternates, so that the machine's changing load falls on all three alike. The counters give
// the time per datagram of each and their ratios, timed around the receives alone; the
// benchmark's own time per iteration includes the sends.
void BM_ReceiveSideBySide(benchmark::State& state) {
    static const Tables tables;
    PlainSocket simulator;
    const std::vector<Byte> datagram = full_datagram();

    PlainSocket bare(true);
    std::vector<Byte> bare_buffer(65536);
    UdpLink link(0, "127.0.0.1", 9);
    const int link_port = link.receive_port();
    std::array<Byte, max_received_datagram_size> link_buffer{};
    auto owned = std::make_unique<UdpLink>(0, "127.0.0.1", 9);
    const int broker_port = owned->receive_port();
    XPlaneBroker broker(0, "127.0.0.1", std::move(owned));
    prepare_measurement(broker, tables);

    const auto bare_batch = [&] {
        return time_batch(simulator, bare.port(), datagram, [&] {
            benchmark::DoNotOptimize(bare.receive(bare_buffer.data(), bare_buffer.size()));
        });
    };
    const auto link_batch = [&] {
        return time_batch(simulator, link_port, datagram,
                          [&] { benchmark::DoNotOptimize(link.receive(link_buffer)); });
    };
    const auto update_batch = [&] {
        return time_batch(simulator, broker_port, datagram, [&] {
            broker.update();
            benchmark::DoNotOptimize(broker.defl_int);
        });
    };

    double bare_ns = 0.0;
    double link_ns = 0.0;
    double update_ns = 0.0;
    bool bare_first = true;
    for (auto _ : state) {
        if (bare_first) {
            bare_ns += bare_batch();
            link_ns += link_batch();
            update_ns += update_batch();
        } else {
            update_ns += update_batch();
            link_ns += link_batch();
            bare_ns += bare_batch();
        }
        bare_first = !bare_first;
    }
    const double datagrams = static_cast<double>(state.iterations()) * batch;
    state.SetItemsProcessed(static_cast<std::int64_t>(datagrams));
    state.counters["bare_ns"] = bare_ns / datagrams;
    state.counters["link_ns"] = link_ns / datagrams;
    state.counters["update_ns"] = update_ns / datagrams;
    state.counters["link_over_bare"] = link_ns / bare_ns;
    state.counters["update_over_bare"] = update_ns / bare_ns;
}
BENCHMARK(BM_ReceiveSideBySide);

} // namespace
