#pragma once

#include "simulator/datagram_link.hpp"

#include <algorithm>
#include <cstddef>
#include <span>
#include <vector>

namespace velmora {

// A link that hands out the same datagram at every receive and drops whatever is sent, for
// brokers without sockets: in tests, benchmarks and fuzz targets. A receive only copies bytes
// (it allocates nothing); a datagram longer than the receive buffer fails as it does on the UDP
// link. The bytes may be changed between receives through datagram().
class RepeatingLink final : public DatagramLink {
public:
    explicit RepeatingLink(std::span<const Byte> datagram)
        : datagram_(datagram.begin(), datagram.end()) {}

    void send(std::span<const Byte>) override {}

    std::size_t receive(std::span<Byte, max_received_datagram_size> buffer) override {
        if (datagram_.size() > buffer.size()) {
            fail_oversized_datagram("Cannot receive from the repeating link", datagram_.size());
        }
        std::copy(datagram_.begin(), datagram_.end(), buffer.begin());
        return datagram_.size();
    }

    std::span<Byte> datagram() noexcept { return datagram_; }

private:
    std::vector<Byte> datagram_;
};

} // namespace velmora
