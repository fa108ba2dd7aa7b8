#include "simulator/udp_link.hpp"
#include "simulator/x_plane_broker.hpp"
#include "support/failure.hpp"

#include <array>
#include <asio/error.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/udp.hpp>
#include <gtest/gtest.h>
#include <system_error>
#include <vector>

// The UDP link on loopback. Every socket here takes a port that the operating system chooses,
// so these tests run beside each other and beside the program.

namespace velmora {
namespace {

using asio::ip::udp;
using Bytes = std::vector<Byte>;

// A plain socket bound to an ephemeral port of the given loopback address.
class PlainSocket {
public:
    explicit PlainSocket(const char* address = "127.0.0.1") : socket_(io_) {
        socket_.open(udp::v4());
        socket_.bind(udp::endpoint(asio::ip::make_address_v4(address), 0));
    }

    int port() const { return socket_.local_endpoint().port(); }

    void send_to_port(int port, const Bytes& datagram) {
        socket_.send_to(asio::buffer(datagram),
                        udp::endpoint(asio::ip::make_address_v4("127.0.0.1"),
                                      static_cast<unsigned short>(port)));
    }

    Bytes receive() {
        std::array<Byte, 65536> buffer{};
        udp::endpoint from;
        const std::size_t length = socket_.receive_from(asio::buffer(buffer), from);
        return Bytes(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(length));
    }

private:
    asio::io_context io_;
    udp::socket socket_;
};

Bytes records_datagram(int records) {
    std::vector<DataRecord> list(static_cast<std::size_t>(records));
    for (int r = 0; r < records; ++r) {
        list[static_cast<std::size_t>(r)].set = r + 1;
        list[static_cast<std::size_t>(r)].fields.fill(static_cast<float>(r + 1));
    }
    return encode_data_records(list);
}

TEST(UdpLink, SendsEachDatagramWholeToTheSimulatorPort) {
    PlainSocket simulator;
    UdpLink link(0, "127.0.0.1", simulator.port());
    const auto key = encode_key_datagram('i');
    link.send(key);
    EXPECT_EQ(simulator.receive(), Bytes(key.begin(), key.end()));

    // Through a broker, set 59 staged as the flight reset stages it goes out byte for byte.
    XPlaneBroker broker(0, "127.0.0.1",
                        std::make_unique<UdpLink>(0, "127.0.0.1", simulator.port()));
    for (int k = 1; k <= 8; ++k) {
        broker.data[59][k] = k <= 2 ? 183.0f : -999.0f;
    }
    broker.send_data_set(59);
    Bytes expected{0x44, 0x41, 0x54, 0x41, 0x00, 0x00, 0x00, 0x00, 0x3B,
                   0x43, 0x37, 0x00, 0x00, 0x43, 0x37, 0x00, 0x00};
    for (int k = 0; k < 6; ++k) {
        expected.insert(expected.end(), {0xC4, 0x79, 0xC0, 0x00});
    }
    EXPECT_EQ(simulator.receive(), expected);
    broker.send_airport("KJYO", 0, false);
    const auto airport = encode_airport_datagram("KJYO", 0, false);
    EXPECT_EQ(simulator.receive(), Bytes(airport.begin(), airport.end()));
}

TEST(UdpLink, TakesOnlyDatagramsFromTheSimulatorAddress) {
    UdpLink link(0, "127.0.0.1", 9);
    const int port = link.receive_port();
    PlainSocket stranger("127.0.0.2");
    PlainSocket simulator("127.0.0.1");
    stranger.send_to_port(port, records_datagram(3));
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
    try {
        link.receive(buffer);
        FAIL() << "a 725-byte datagram was taken";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.nature(), operating_system_error);
        const std::error_code too_long_code = asio::error::message_size;
        EXPECT_NE(failure.message().find(too_long_code.message()), std::string::npos)
            << failure.message();
    }
}

TEST(UdpLink, AShortDatagramThroughTheBrokerWritesZerosIntoSetZero) {
    auto owned = std::make_unique<UdpLink>(0, "127.0.0.1", 9);
    UdpLink& link = *owned;
    XPlaneBroker broker(0, "127.0.0.1", std::move(owned));
    ReferenceRoute route(1, reference_seconds);
    CheckTable checks(reference_seconds, check_columns);
    broker.use_reference_tables(&route, &checks);
    for (int k = 1; k <= 8; ++k) {
        broker.data[0][k] = 5.0f;
    }
    PlainSocket simulator;
    simulator.send_to_port(link.receive_port(), records_datagram(17));
    broker.update();
    EXPECT_EQ(broker.data[17][8], 17.0f);
    EXPECT_EQ(broker.data[1][1], 1.0f);
    for (int k = 1; k <= 8; ++k) {
        EXPECT_EQ(broker.data[0][k], 0.0f) << "field " << k;
    }
}

TEST(UdpLink, AShortDatagramAfterALongerOneReadsAsZerosPastItsEnd) {
    auto owned = std::make_unique<UdpLink>(0, "127.0.0.1", 9);
    UdpLink& link = *owned;
    XPlaneBroker broker(0, "127.0.0.1", std::move(owned));
    ReferenceRoute route(1, reference_seconds);
    CheckTable checks(reference_seconds, check_columns);
    broker.use_reference_tables(&route, &checks);
    PlainSocket simulator;
    simulator.send_to_port(link.receive_port(), records_datagram(19));
    broker.update();
    broker.data[0][1] = 5.0f;
    simulator.send_to_port(link.receive_port(), records_datagram(1));
    broker.update();
    EXPECT_EQ(broker.data[1][1], 1.0f);
    for (int s = 2; s <= 19; ++s) {
        EXPECT_EQ(broker.data[s][8], static_cast<float>(s)) << "set " << s;
    }
    for (int k = 1; k <= 8; ++k) {
        EXPECT_EQ(broker.data[0][k], 0.0f) << "field " << k;
    }
}

TEST(UdpLink, APortHeldByAnotherSocketFailsAtTheFirstReceive) {
    PlainSocket holder;
    UdpLink link(holder.port(), "127.0.0.1", 9);
    std::array<Byte, max_received_datagram_size> buffer{};
    try {
        link.receive(buffer);
        FAIL() << "bound a port that another socket holds";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.nature(), operating_system_error);
        const std::error_code in_use = asio::error::address_in_use;
        EXPECT_NE(failure.message().find(in_use.message()), std::string::npos) << failure.message();
    }
}

TEST(UdpLink, AMalformedAddressIsAFailureWhenTheLinkIsMade) {
    EXPECT_THROW(UdpLink(0, "localhost", 9), Failure);
    EXPECT_THROW(UdpLink(0, "127.0.0.256", 9), Failure);
    EXPECT_THROW(UdpLink(70000, "127.0.0.1", 9), Failure);
}

} // namespace
} // namespace velmora
