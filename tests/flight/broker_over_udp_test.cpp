/*
 * Runs the broker against a plain socket, so what it sends and takes in passes through the network
 * stack as real datagrams. One test compares sent bytes exactly. The others use ReceivingBroker,
 * whose deliver sends a datagram to the link's port and then lets the broker update from it.
 */
#include "flight/reference_files.hpp"
#include "flight/x_plane_broker.hpp"
#include "simulator/datagrams.hpp"
#include "simulator/udp_link.hpp"
#include "testkit/plain_socket.hpp"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

// The broker over a real UDP link on loopback, on ports that the operating system chooses.

namespace velmora {
namespace {

TEST(BrokerOverUdp, SendsTheStagedSet59ByteForByte) {
    PlainSocket simulator;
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

// A broker that receives over a UdpLink of its own, with reference tables of zeros, from a
// simulator socket.
struct ReceivingBroker {
    // Makes the link and hands it to the private constructor, which needs it by name to refer to
    // it before giving it away. Port 0 lets the system choose, so tests don't compete for a port.
    ReceivingBroker() : ReceivingBroker(std::make_unique<UdpLink>(0, "127.0.0.1", 9)) {}

    // The simulator sends the datagram; the broker takes it in.
    void deliver(const Bytes& datagram) {
        simulator.send_to_port(link.receive_port(), datagram);
        broker.update();
    }

    ReferenceRoute route{1, reference_seconds};
    CheckTable checks{reference_seconds, check_columns};
    // Must stay declared before broker. Members are initialised in this order, and the reference
    // has to be bound before the move into the broker empties own_link.
    UdpLink& link;
    XPlaneBroker broker;
    PlainSocket simulator;

private:
    explicit ReceivingBroker(std::unique_ptr<UdpLink> own_link)
        : link(*own_link), broker(0, "127.0.0.1", std::move(own_link)) {
        broker.use_reference_tables(&route, &checks);
    }
};

TEST(BrokerOverUdp, AShortDatagramWritesZerosIntoSetZero) {
    ReceivingBroker r;
    // Filled with 5.0 so that zeros found afterwards were written by the datagram.
    for (int k = 1; k <= 8; ++k) {
        r.broker.data[0][k] = 5.0f;
    }
    r.deliver(records_datagram(17));
    EXPECT_EQ(r.broker.data[17][8], 17.0f);
    EXPECT_EQ(r.broker.data[1][1], 1.0f);
    for (int k = 1; k <= 8; ++k) {
        EXPECT_EQ(r.broker.data[0][k], 0.0f) << "field " << k;
    }
}

TEST(BrokerOverUdp, AShortDatagramAfterALongerOneReadsAsZerosPastItsEnd) {
    ReceivingBroker r;
    r.deliver(records_datagram(19));
    r.broker.data[0][1] = 5.0f;
    r.deliver(records_datagram(1));
    EXPECT_EQ(r.broker.data[1][1], 1.0f);
    // The second datagram brings set 1 only. Rows 2 to 19 keep what the first one brought, and the
    // zeros past the end go to set 0.
    for (int s = 2; s <= 19; ++s) {
        EXPECT_EQ(r.broker.data[s][8], static_cast<float>(s)) << "set " << s;
    }
    for (int k = 1; k <= 8; ++k) {
        EXPECT_EQ(r.broker.data[0][k], 0.0f) << "field " << k;
    }
}

} // namespace
} // namespace velmora
