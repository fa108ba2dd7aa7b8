/*
 * Moves values between the data table and the simulator's datagrams, and holds the one broker that
 * the program shares. Senders encode a datagram and pass it to the link; receive goes the other
 * way, from link to packet buffer to table rows. The reference tables and the shared broker are
 * fetched or made when first asked for, unless a caller has supplied its own.
 */
#include "flight/x_plane_broker.hpp"

#include "simulator/udp_link.hpp"

#include <algorithm>
#include <utility>

namespace velmora {

namespace {

std::unique_ptr<XPlaneBroker>& shared_broker_slot() {
    static std::unique_ptr<XPlaneBroker> slot;
    return slot;
}

} // namespace

// ip is copied, not moved, because the same argument list also gives it to UdpLink and arguments
// are evaluated in no fixed order.
XPlaneBroker::XPlaneBroker(int port, std::string ip)
    : XPlaneBroker(port, ip, std::make_unique<UdpLink>(port, ip, simulator_port)) {}

XPlaneBroker::XPlaneBroker(int port, std::string ip, std::unique_ptr<DatagramLink> link)
    : ip_(std::move(ip)), port_(port), link_(std::move(link)) {}

XPlaneBroker::~XPlaneBroker() = default;

void XPlaneBroker::send_data_set(int i) {
    const DataRow& row = data[i];
    std::array<float, fields_per_record> fields;
    for (int k = 1; k <= fields_per_record; ++k) {
        fields[static_cast<std::size_t>(k - 1)] = row[k];
    }
    link_->send(encode_data_datagram(i, fields));
}

void XPlaneBroker::send_key(char c) {
    link_->send(encode_key_datagram(c));
}

void XPlaneBroker::send_airport(std::string_view code, int n, bool flag) {
    link_->send(encode_airport_datagram(code, n, flag));
}

void XPlaneBroker::send_key_t() {
    send_key('t');
}

// The leading :: is needed here and in the four helpers below: an unqualified name would find the
// member itself and recurse without end.
void XPlaneBroker::put_packet_real(float x, int field, int record, std::span<Byte> packet) {
    ::velmora::put_packet_real(x, field, record, packet);
}

float XPlaneBroker::packet_real(int field, int record, std::span<const Byte> packet) {
    return ::velmora::packet_real(field, record, packet);
}

float XPlaneBroker::real_from_bytes(Byte b1, Byte b2, Byte b3, Byte b4) noexcept {
    return ::velmora::real_from_bytes(b1, b2, b3, b4);
}

Byte XPlaneBroker::real_byte(float x, int k) noexcept {
    return ::velmora::real_byte(x, k);
}

Byte XPlaneBroker::record_index_byte(int a, std::span<const Byte> packet) {
    return ::velmora::record_index_byte(a, packet);
}

void XPlaneBroker::receive() {
    // The bytes after the datagram's end read as 0, so slots past a short datagram's end
    // write zeros into set 0.
    const std::size_t length = link_->receive(packet_);
    // The link leaves the bytes after length untouched, so without this fill the tail of a longer
    // earlier datagram would be stored again as new data.
    std::fill(packet_.begin() + static_cast<std::ptrdiff_t>(length), packet_.end(), Byte{0});
    for_each_received_slot(packet_,
                           [this](int s, const std::array<float, fields_per_record>& fields) {
                               DataRow& row = data[s];
                               for (int k = 1; k <= fields_per_record; ++k) {
                                   row[k] = fields[static_cast<std::size_t>(k - 1)];
                               }
                           });
}

void XPlaneBroker::use_reference_tables(const ReferenceRoute* route,
                                        const CheckTable* checks) noexcept {
    route_ = route;
    checks_ = checks;
}

const ReferenceRoute& XPlaneBroker::route() {
    if (route_ == nullptr) {
        // If reading the table throws, route_ stays null and the next call tries again.
        route_ = &reference_route();
    }
    return *route_;
}

const CheckTable& XPlaneBroker::checks() {
    if (checks_ == nullptr) {
        checks_ = &check_table();
    }
    return *checks_;
}

XPlaneBroker& broker() {
    std::unique_ptr<XPlaneBroker>& slot = shared_broker_slot();
    if (!slot) {
        slot = std::make_unique<XPlaneBroker>(XPlaneBroker::shared_port, XPlaneBroker::shared_ip);
    }
    return *slot;
}

// Ownership of the old broker passes to the caller, and references from earlier broker calls stay
// usable just as long as the caller keeps it.
std::unique_ptr<XPlaneBroker> exchange_shared_broker(std::unique_ptr<XPlaneBroker> replacement) {
    return std::exchange(shared_broker_slot(), std::move(replacement));
}

} // namespace velmora
