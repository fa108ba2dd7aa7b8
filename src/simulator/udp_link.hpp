#pragma once

#include "simulator/datagram_link.hpp"

#include <cstdint>
#include <memory>
#include <string>

namespace velmora {

// The datagram link over UDP. Two sockets, each made at its first use and kept until the link
// goes: the receive socket, bound to the local port on all local interfaces, and the send
// socket, unbound, which sends every datagram to the simulator's address and port. The receive
// socket is made and bound before the first datagram is sent, so a link that cannot take its
// port fails having sent nothing. Both are blocking, with no time-outs. Only datagrams whose
// sender is the simulator's address are taken; others are dropped. Every socket error is an
// "Operating system error." that names the error as the operating system words it.
//
// The sockets are kept apart, and the send socket is never connected, on purpose: when a
// datagram reaches a port where nothing listens yet (the simulator not started), the answering
// ICMP "port unreachable" makes the next call on a connected socket fail, and under Windows
// Sockets even makes the next receive on the same socket fail with a connection reset. With one
// socket for each direction and an unconnected sender, neither direction sees the other's errors.
class UdpLink final : public DatagramLink {
public:
    // simulator_ip is a dotted IPv4 address, converted without name lookup when the link is
    // made (a malformed one is a failure). A local_port of 0 lets the operating system choose
    // the port when the receive socket is bound (tests use this to run beside each other).
    UdpLink(int local_port, std::string simulator_ip, int simulator_port);
    ~UdpLink() override;
    UdpLink(const UdpLink&) = delete;
    UdpLink& operator=(const UdpLink&) = delete;

    void send(std::span<const Byte> datagram) override;
    // A datagram longer than 689 bytes from the simulator's address is a failure. One from any
    // other sender is dropped whatever its length, like every datagram from another sender, so
    // that no other program on the machine can end a run.
    std::size_t receive(std::span<Byte, max_received_datagram_size> buffer) override;

    // The local port on which the link receives; makes and binds the receive socket if it does
    // not exist yet.
    int receive_port();

private:
    struct Sockets;
    std::unique_ptr<Sockets> sockets_;
};

} // namespace velmora
