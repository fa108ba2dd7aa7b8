#pragma once

#include "simulator/datagrams.hpp"

#include <array>
#include <asio/buffer.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/address_v4.hpp>
#include <asio/ip/udp.hpp>
#include <cstddef>
#include <vector>

namespace velmora {

using Bytes = std::vector<Byte>;

// A plain socket bound to an ephemeral port of the given loopback address.
class PlainSocket {
public:
    explicit PlainSocket(const char* address = "127.0.0.1") : socket_(io_) {
        socket_.open(asio::ip::udp::v4());
        socket_.bind(asio::ip::udp::endpoint(asio::ip::make_address_v4(address), 0));
    }

    int port() const { return socket_.local_endpoint().port(); }

    void send_to_port(int port, const Bytes& datagram) {
        socket_.send_to(asio::buffer(datagram),
                        asio::ip::udp::endpoint(asio::ip::make_address_v4("127.0.0.1"),
                                                static_cast<unsigned short>(port)));
    }

    // The bytes of the next datagram waiting at the socket; 0 when none waits.
    std::size_t waiting() { return socket_.available(); }

    Bytes receive() {
        std::array<Byte, 65536> buffer{};
        asio::ip::udp::endpoint from;
        const std::size_t length = socket_.receive_from(asio::buffer(buffer), from);
        return Bytes(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(length));
    }

private:
    asio::io_context io_;
    asio::ip::udp::socket socket_;
};

// A "DATA" datagram of the given count of records: record r carries set r and the value r in
// every field.
inline Bytes records_datagram(int records) {
    std::vector<DataRecord> list(static_cast<std::size_t>(records));
    for (int r = 0; r < records; ++r) {
        list[static_cast<std::size_t>(r)].set = r + 1;
        list[static_cast<std::size_t>(r)].fields.fill(static_cast<float>(r + 1));
    }
    return encode_data_records(list);
}

} // namespace velmora
