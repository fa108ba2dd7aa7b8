#include "simulator/datagrams.hpp"
#include "simulator/udp_link.hpp"

#include <array>
#include <asio/io_context.hpp>
#include <asio/ip/udp.hpp>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

// Sends while the simulator is not there yet: each datagram goes out (and is lost) without a
// failure, and once the simulator listens the next one reaches it, as from a socket that never
// heard of the lost ones.

namespace velmora {
namespace {

using asio::ip::udp;

TEST(UdpLink, SendsGoOnWhileTheSimulatorPortHasNoReceiverAndReachItOnceItHasOne) {
    asio::io_context io;
    const udp::endpoint loopback(asio::ip::make_address_v4("127.0.0.1"), 0);
    // A port that was free a moment ago, with nothing on it now.
    int port = 0;
    {
        udp::socket probe(io, loopback);
        port = probe.local_endpoint().port();
    }
    UdpLink link(0, "127.0.0.1", port);
    const auto key = encode_key_datagram('i');
    for (int k = 0; k < 3; ++k) {
        EXPECT_NO_THROW(link.send(key));
        // Time for the loopback's answer that nobody received the datagram.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }

    udp::socket simulator(io, udp::endpoint(loopback.address(), static_cast<unsigned short>(port)));
    const auto placement = encode_airport_datagram("KJYO", 0, false);
    EXPECT_NO_THROW(link.send(placement));
    // Waits at most 2 s, so that a lost datagram fails the test instead of holding it.
    for (int wait = 0; wait < 2000 && simulator.available() == 0; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_GT(simulator.available(), 0u);
    std::array<Byte, 64> buffer{};
    udp::endpoint from;
    const std::size_t length = simulator.receive_from(asio::buffer(buffer), from);
    EXPECT_EQ(
        std::vector<Byte>(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(length)),
        std::vector<Byte>(placement.begin(), placement.end()));
    EXPECT_EQ(from.address(), loopback.address());
}

} // namespace
} // namespace velmora
