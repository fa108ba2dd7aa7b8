// The per-datagram path (receive, parse, route comparison, check predicates, integrals) takes
// no memory from the heap. This program's operator new counts the allocations made while a
// test watches.

// The replaced operator new takes its memory from malloc, so free is its match in the replaced
// operator delete; GCC cannot see that where the two are inlined into other code of this file.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

#include "flight/x_plane_broker.hpp"
#include "simulator/udp_link.hpp"
#include "testkit/repeating_link.hpp"

#include <asio/io_context.hpp>
#include <asio/ip/udp.hpp>
#include <atomic>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <new>
#include <vector>

namespace {
std::atomic<bool> watching{false};
std::atomic<long> allocations{0};
} // namespace

void* operator new(std::size_t size) {
    if (watching.load(std::memory_order_relaxed)) {
        allocations.fetch_add(1, std::memory_order_relaxed);
    }
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace velmora {
namespace {

// Counts the allocations made by action.
template <class Action>
long allocations_of(Action&& action) {
    allocations = 0;
    watching = true;
    action();
    watching = false;
    return allocations.load();
}

std::vector<Byte> full_datagram() {
    std::vector<DataRecord> records;
    for (int r = 0; r < max_received_records; ++r) {
        records.push_back({r == 0 ? 1 : r * 6,
                           {static_cast<float>(r), 0.5f, 1.5f, 2.0f, 0.0f, 0.25f, 11.0f, 700.0f}});
    }
    records[0].fields[0] = 150.0f;
    return encode_data_records(records);
}

TEST(NoAllocation, TheCounterSeesAnAllocation) {
    static std::unique_ptr<int> kept;
    EXPECT_EQ(allocations_of([] { kept = std::make_unique<int>(1); }), 1);
}

TEST(NoAllocation, TheMeasurementStepAllocatesNothing) {
    ReferenceRoute route(1, reference_seconds);
    CheckTable checks(reference_seconds, check_columns);
    for (int p = 1; p <= reference_seconds; ++p) {
        for (int i = 1; i <= check_columns; ++i) {
            checks.put((p + i) % 3 - 1, p, i);
        }
    }
    auto owned = std::make_unique<RepeatingLink>(full_datagram());
    // The time changes a little at every receive.
    Byte& time_byte = owned->datagram()[record_index_offset(1) + 4];
    XPlaneBroker broker(0, "127.0.0.1", std::move(owned));
    broker.use_reference_tables(&route, &checks);
    broker.update(); // the origin
    broker.prev_time1 = 1.0f;
    EXPECT_EQ(allocations_of([&] {
                  for (int k = 0; k < 100; ++k) {
                      time_byte ^= 0x01;
                      broker.update();
                  }
              }),
              0);
    EXPECT_NE(broker.time_int, 0.0f);
}

TEST(NoAllocation, TheUdpReceiveAllocatesNothingOnceItsSocketIsMade) {
    UdpLink link(0, "127.0.0.1", 9);
    const int port = link.receive_port();
    asio::io_context io;
    asio::ip::udp::socket simulator(io, asio::ip::udp::endpoint(asio::ip::udp::v4(), 0));
    const std::vector<Byte> datagram = full_datagram();
    const asio::ip::udp::endpoint to(asio::ip::make_address_v4("127.0.0.1"),
                                     static_cast<unsigned short>(port));
    for (int k = 0; k < 10; ++k) {
        simulator.send_to(asio::buffer(datagram), to);
    }
    std::array<Byte, max_received_datagram_size> buffer{};
    EXPECT_EQ(allocations_of([&] {
                  for (int k = 0; k < 10; ++k) {
                      link.receive(buffer);
                  }
              }),
              0);
}

} // namespace
} // namespace velmora
