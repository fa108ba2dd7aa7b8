#pragma once

#include "simulator/datagrams.hpp"

#include <cstddef>
#include <span>

namespace velmora {

// The seam between the broker and its sockets: one datagram out, one datagram in.
// The program uses the UDP link (simulator/udp_link.hpp); tests put a scripted simulator here.
class DatagramLink {
public:
    virtual ~DatagramLink() = default;

    // Sends one datagram to the simulator.
    virtual void send(std::span<const Byte> datagram) = 0;

    // Waits, without limit, for the next datagram from the simulator and places its bytes from
    // byte 0 of buffer; returns its length. The bytes of buffer after that length are left as
    // they are. A datagram longer than buffer is a failure and is never delivered in part.
    virtual std::size_t receive(std::span<Byte, max_received_datagram_size> buffer) = 0;

protected:
    DatagramLink() = default;
    DatagramLink(const DatagramLink&) = default;
    DatagramLink& operator=(const DatagramLink&) = default;
};

// The failure of a datagram longer than the receive buffer: a socket error, worded as the
// operating system words "message too long". `where` names the socket.
[[noreturn]] void fail_oversized_datagram(const char* where, std::size_t length);

} // namespace velmora
