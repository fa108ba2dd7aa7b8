#include "simulator/udp_link.hpp"

#include "support/failure.hpp"

#include <algorithm>
#include <array>
#include <asio/buffer.hpp>
#include <asio/error.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/address_v4.hpp>
#include <asio/ip/udp.hpp>
#include <optional>
#include <string_view>
#include <system_error>

namespace velmora {

namespace {

using asio::ip::udp;

// The receive buffer holds the largest UDP datagram, so a datagram longer than the caller's
// buffer is always seen whole and told from one that fits, on every platform (Linux truncates
// silently into a short buffer, Windows Sockets may report such a datagram as empty). It is one
// buffer, not the caller's followed by an overflow, because a receive into one buffer is the
// plain recvfrom, measurably cheaper than the scattering recvmsg.
constexpr std::size_t largest_udp_datagram = 65536;

[[noreturn]] void fail_socket(std::string_view what, const std::error_code& error) {
    throw Failure(operating_system_error, std::string(what) + ": " + error.message());
}

} // namespace

void fail_oversized_datagram(const char* where, std::size_t length) {
    const std::error_code too_long = asio::error::message_size;
    throw Failure(operating_system_error,
                  std::string(where) + ": " + too_long.message() + " (a datagram of " +
                      std::to_string(length) + " bytes, at most " +
                      std::to_string(max_received_datagram_size) + " expected)");
}

// The sockets are declared after io so that they are destroyed before it, since a socket must not
// outlive its io_context. Once receive_socket is set, buffer is set too, so code that has called
// receiver() may dereference buffer.
struct UdpLink::Sockets {
    int local_port = 0;
    asio::ip::address_v4 simulator_address;
    udp::endpoint simulator;
    // Made with the first socket: on Windows this starts Windows Sockets, which Asio cleans up
    // when the program ends.
    std::optional<asio::io_context> io;
    std::optional<udp::socket> receive_socket;
    std::optional<udp::socket> send_socket;
    std::unique_ptr<std::array<Byte, largest_udp_datagram>> buffer;

    asio::io_context& context() {
        if (!io) {
            try {
                io.emplace();
            } catch (const std::system_error& error) {
                fail_socket("Cannot start the socket library", error.code());
            }
        }
        return *io;
    }

    udp::socket& receiver() {
        if (!receive_socket) {
            // Built as a local and moved into the member only after the last step that can fail.
            // An error thus leaves receive_socket empty, and the next call starts afresh instead
            // of using an unbound socket.
            udp::socket socket(context());
            std::error_code error;
            socket.open(udp::v4(), error);
            if (error) {
                fail_socket("Cannot make the receive socket", error);
            }
            socket.non_blocking(false, error);
            if (error) {
                fail_socket("Cannot make the receive socket blocking", error);
            }
            socket.bind(
                udp::endpoint(asio::ip::address_v4::any(), static_cast<unsigned short>(local_port)),
                error);
            if (error) {
                fail_socket("Cannot bind the receive socket to port " + std::to_string(local_port),
                            error);
            }
            buffer = std::make_unique<std::array<Byte, largest_udp_datagram>>();
            receive_socket.emplace(std::move(socket));
        }
        return *receive_socket;
    }

    // Left unbound, the socket gets its source port from the operating system at the first send,
    // independently of local_port.
    udp::socket& sender() {
        if (!send_socket) {
            udp::socket socket(context());
            std::error_code error;
            socket.open(udp::v4(), error);
            if (error) {
                fail_socket("Cannot make the send socket", error);
            }
            socket.non_blocking(false, error);
            if (error) {
                fail_socket("Cannot make the send socket blocking", error);
            }
            send_socket.emplace(std::move(socket));
        }
        return *send_socket;
    }
};

UdpLink::UdpLink(int local_port, std::string simulator_ip, int simulator_port)
    : sockets_(std::make_unique<Sockets>()) {
    // Tested before the casts to unsigned short, which would wrap: 65536 would become port 0. When
    // both ports are out of range, the message names the local one.
    if (local_port < 0 || local_port > 65535 || simulator_port < 0 || simulator_port > 65535) {
        throw Failure(operating_system_error,
                      "Port out of range: " + std::to_string(local_port < 0 || local_port > 65535
                                                                 ? local_port
                                                                 : simulator_port));
    }
    std::error_code error;
    sockets_->simulator_address = asio::ip::make_address_v4(simulator_ip, error);
    if (error) {
        fail_socket("Not a dotted IPv4 address: \"" + simulator_ip + "\"", error);
    }
    sockets_->local_port = local_port;
    sockets_->simulator =
        udp::endpoint(sockets_->simulator_address, static_cast<unsigned short>(simulator_port));
}

// Defined here because destroying the unique_ptr needs the complete Sockets type, which the header
// only declares.
UdpLink::~UdpLink() = default;

void UdpLink::send(std::span<const Byte> datagram) {
    // The receive port is taken before anything is sent, so a second copy of the program, whose
    // port another copy holds, fails without sending into the simulator that the other flies.
    (void)sockets_->receiver();
    udp::socket& socket = sockets_->sender();
    std::error_code error;
    // The byte count that the send reports is not examined: a datagram goes whole or fails.
    socket.send_to(asio::buffer(datagram.data(), datagram.size()), sockets_->simulator, 0, error);
    if (error) {
        fail_socket("Cannot send to the simulator", error);
    }
}

std::size_t UdpLink::receive(std::span<Byte, max_received_datagram_size> buffer) {
    udp::socket& socket = sockets_->receiver();
    const asio::mutable_buffer whole = asio::buffer(*sockets_->buffer);
    for (;;) {
        udp::endpoint from;
        std::error_code error;
        const std::size_t length = socket.receive_from(whole, from, 0, error);
        if (error) {
            fail_socket("Cannot receive from the simulator", error);
        }
        if (!from.address().is_v4() || from.address().to_v4() != sockets_->simulator_address) {
            continue; // not the simulator's: dropped, and the receive waits on
        }
        if (length > max_received_datagram_size) {
            fail_oversized_datagram("Cannot receive from the simulator", length);
        }
        std::copy_n(sockets_->buffer->begin(), length, buffer.begin());
        return length;
    }
}

int UdpLink::receive_port() {
    std::error_code error;
    // receiver() binds the socket first if needed, so with a local_port of 0 this reads the port
    // the system chose.
    const udp::endpoint local = sockets_->receiver().local_endpoint(error);
    if (error) {
        fail_socket("Cannot read the receive socket's port", error);
    }
    return local.port();
}

} // namespace velmora
