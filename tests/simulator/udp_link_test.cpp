#include "simulator/datagrams.hpp"
#include "simulator/udp_link.hpp"
#include "support/failure.hpp"
#include "testkit/fails_with.hpp"
#include "testkit/plain_socket.hpp"

#include <array>
#include <asio/error.hpp>
#include <gtest/gtest.h>
#include <system_error>
#include <vector>

// The UDP link on loopback. Every socket here takes a port that the operating system chooses,
// so these tests run beside each other and beside the program.

namespace velmora {
namespace {

TEST(UdpLink, SendsEachDatagramWholeToTheSimulatorPort) {
    PlainSocket simulator;
    UdpLink link(0, "127.0.0.1", simulator.port());
    const auto key = encode_key_datagram('i');
    link.send(key);
    EXPECT_EQ(simulator.receive(), Bytes(key.begin(), key.end()));
}

TEST(UdpLink, TakesOnlyDatagramsFromTheSimulatorAddress) {
    UdpLink link(0, "127.0.0.1", 9);
    const int port = link.receive_port();
    PlainSocket stranger("127.0.0.2");
    PlainSocket simulator("127.0.0.1");
    stranger.send_to_port(port, records_datagram(3));
    // Too long from another sender is dropped too, not a failure: no other program ends a run.
    stranger.send_to_port(port, records_datagram(20));
    stranger.send_to_port(port, Bytes(4000, Byte{7}));
    simulator.send_to_port(port, records_datagram(1));

    std::array<Byte, max_received_datagram_size> buffer{};
    EXPECT_EQ(link.receive(buffer), 41u);
    EXPECT_EQ(buffer[8], 1); // the simulator's datagram, not the stranger's
}

TEST(UdpLink, ADatagramLongerThan689BytesIsASocketFailure) {
    UdpLink link(0, "127.0.0.1", 9);
    PlainSocket simulator;
    const Bytes longest = records_datagram(19);
    const Bytes too_long = records_datagram(20);
    ASSERT_EQ(longest.size(), 689u);
    ASSERT_EQ(too_long.size(), 725u);
    simulator.send_to_port(link.receive_port(), longest);
    simulator.send_to_port(link.receive_port(), too_long);

    std::array<Byte, max_received_datagram_size> buffer{};
    EXPECT_EQ(link.receive(buffer), 689u);
    const std::error_code too_long_code = asio::error::message_size;
    EXPECT_TRUE(fails_with([&] { link.receive(buffer); }, operating_system_error,
                           {too_long_code.message()}));
}

// The message of the failure to bind a port that another socket holds.
std::string address_in_use() {
    const std::error_code in_use = asio::error::address_in_use;
    return in_use.message();
}

TEST(UdpLink, APortHeldByAnotherSocketFailsAtTheFirstReceive) {
    PlainSocket holder;
    UdpLink link(holder.port(), "127.0.0.1", 9);
    std::array<Byte, max_received_datagram_size> buffer{};
    EXPECT_TRUE(
        fails_with([&] { link.receive(buffer); }, operating_system_error, {address_in_use()}));
}

// A second copy of the program must not disturb the simulator that the first one flies.
TEST(UdpLink, APortHeldByAnotherSocketFailsTheFirstSendBeforeItGoesOut) {
    PlainSocket holder;
    PlainSocket simulator;
    UdpLink link(holder.port(), "127.0.0.1", simulator.port());
    ASSERT_TRUE(fails_with([&] { link.send(encode_airport_datagram("KJYO", 0, false)); },
                           operating_system_error, {address_in_use()}));
    EXPECT_EQ(simulator.waiting(), 0u);
}

TEST(UdpLink, AMalformedAddressIsAFailureWhenTheLinkIsMade) {
    EXPECT_THROW(UdpLink(0, "localhost", 9), Failure);
    EXPECT_THROW(UdpLink(0, "127.0.0.256", 9), Failure);
    // 70000 does not fit a 16-bit port; a plain cast would quietly turn it into 4464.
    EXPECT_THROW(UdpLink(70000, "127.0.0.1", 9), Failure);
}

} // namespace
} // namespace velmora
