/*
 * Sends real datagrams over the loopback interface to a UdpLink, a long one and then a one-record
 * one, to show that nothing of the first is read with the second. One test looks at the bytes the
 * link hands over, the other at the broker's table after two updates.
 */
#include "flight/x_plane_broker.hpp"
#include "simulator/udp_link.hpp"

#include <array>
#include <asio/io_context.hpp>
#include <asio/ip/udp.hpp>
#include <gtest/gtest.h>
#include <vector>

// The UDP link hands over the buffer it received into; what lies in it after the datagram's end
// must read as zeros, whatever longer datagram came before. Ports chosen by the system.

namespace velmora {
namespace {

using asio::ip::udp;

// Record r carries set number r, so 19 records fill sets 1 to 19.
std::vector<Byte> datagram_of(int records, float value) {
    std::vector<DataRecord> list;
    for (int r = 1; r <= records; ++r) {
        DataRecord record{r, {}};
        record.fields.fill(value);
        list.push_back(record);
    }
    return encode_data_records(list);
}

class Sender {
public:
    Sender() : socket_(io_) {
        socket_.open(udp::v4());
        socket_.bind(udp::endpoint(asio::ip::make_address_v4("127.0.0.1"), 0));
    }
    void send(int port, const std::vector<Byte>& datagram) {
        socket_.send_to(asio::buffer(datagram),
                        udp::endpoint(asio::ip::make_address_v4("127.0.0.1"),
                                      static_cast<unsigned short>(port)));
    }

private:
    asio::io_context io_;
    udp::socket socket_;
};

TEST(UdpLinkPadding, TheBytesAfterAShortDatagramReadAsZerosAfterALongerOne) {
    UdpLink link(0, "127.0.0.1", 9);
    Sender simulator;
    std::array<Byte, max_received_datagram_size> spare{};
    simulator.send(link.receive_port(), datagram_of(19, 3.0f));
    const auto first = link.receive_padded(spare);
    // Field 8 of record 19 is the last real of the long datagram.
    EXPECT_EQ(packet_real(8, 19, first), 3.0f);
    simulator.send(link.receive_port(), datagram_of(1, 4.0f));
    const auto second = link.receive_padded(spare);
    EXPECT_EQ(packet_real(1, 1, second), 4.0f);
    // One record takes 5 + 36 = 41 bytes; what is left of records 2 to 19 would show from there
    // on.
    for (std::size_t at = data_datagram_size; at < max_received_datagram_size; ++at) {
        ASSERT_EQ(second[at], 0) << "byte " << at;
    }
}

TEST(UdpLinkPadding, ThroughTheBrokerAShortDatagramLeavesTheSetsOfALongerOneAlone) {
    auto owned = std::make_unique<UdpLink>(0, "127.0.0.1", 9);
    UdpLink& link = *owned;
    XPlaneBroker broker(0, "127.0.0.1", std::move(owned));
    ReferenceRoute route(1, reference_seconds);
    CheckTable checks(reference_seconds, check_columns);
    broker.use_reference_tables(&route, &checks);
    Sender simulator;
    simulator.send(link.receive_port(), datagram_of(19, 3.0f));
    broker.update();
    // Left-over slots would write 3 into sets 2 to 19 again and pass unseen there. Set 0 gives
    // them away: the empty slots 2 to 19 must put zeros over this 5.
    broker.data[0][1] = 5.0f;
    simulator.send(link.receive_port(), datagram_of(1, 4.0f));
    broker.update();
    EXPECT_EQ(broker.data[1][1], 4.0f);
    for (int s = 2; s <= 19; ++s) {
        EXPECT_EQ(broker.data[s][8], 3.0f) << "set " << s;
    }
    for (int k = 1; k <= 8; ++k) {
        EXPECT_EQ(broker.data[0][k], 0.0f) << "field " << k;
    }
}

} // namespace
} // namespace velmora
