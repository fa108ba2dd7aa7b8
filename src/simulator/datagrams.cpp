/*
 * Converts between values and the bytes of three datagram kinds, DATA, CHAR and PAPT. Each starts
 * with a four-letter tag and a zero byte, and its integers are stored in big-endian order.
 * Encoders start from zeroed bytes, so positions they do not write are 0; decoders return nothing
 * unless tag, zero byte and exact size all match.
 */
#include "simulator/datagrams.hpp"

#include <algorithm>
#include <bit>
#include <stdexcept>

namespace velmora {

namespace {

void put_tag(std::string_view tag, std::span<Byte> out) {
    for (std::size_t k = 0; k < 4; ++k) {
        out[k] = static_cast<Byte>(tag[k]);
    }
    out[4] = 0;
}

// The size is compared first, so that reading byte 4 stays within the datagram.
bool has_format(std::span<const Byte> datagram, std::string_view tag, std::size_t size) {
    return datagram.size() == size && datagram_tag(datagram) == tag && datagram[4] == 0;
}

} // namespace

Byte real_byte(float x, int k) noexcept {
    const auto bits = std::bit_cast<std::uint32_t>(x);
    // Shifting the bit pattern makes the result independent of the host's byte order; k = 0 is the
    // lowest byte. 1.0 is 3F800000 in hexadecimal, so k = 3 gives 3F and k = 2 gives 80.
    return static_cast<Byte>(bits >> (8 * (k & 3)));
}

std::array<Byte, data_datagram_size> encode_data_datagram(int set,
                                                          std::span<const float, 8> fields) {
    std::array<Byte, data_datagram_size> out{};
    put_tag("DATA", out);
    store_big_endian(static_cast<std::uint32_t>(set), out.data() + datagram_header_size);
    for (int k = 1; k <= fields_per_record; ++k) {
        put_packet_real(fields[static_cast<std::size_t>(k - 1)], k, 1, out);
    }
    return out;
}

std::array<Byte, key_datagram_size> encode_key_datagram(char key) {
    std::array<Byte, key_datagram_size> out{};
    put_tag("CHAR", out);
    out[8] = static_cast<Byte>(key);
    return out;
}

std::array<Byte, airport_datagram_size> encode_airport_datagram(std::string_view code, int n,
                                                                bool flag) {
    std::array<Byte, airport_datagram_size> out{};
    put_tag("PAPT", out);
    // A shorter code leaves zero bytes up to byte 8, and characters after the fourth are dropped.
    for (std::size_t k = 0; k < 4 && k < code.size(); ++k) {
        out[5 + k] = static_cast<Byte>(code[k]);
    }
    store_big_endian(static_cast<std::uint32_t>(airport_placement_constant), out.data() + 13);
    store_big_endian(static_cast<std::uint32_t>(n), out.data() + 17);
    // Byte 24 is the low byte of the big-endian number at 21..24 that decode_airport_datagram
    // tests for non-zero.
    out[24] = flag ? 1 : 0;
    return out;
}

// The result points into the datagram without copying, so it must not outlive those bytes.
std::string_view datagram_tag(std::span<const Byte> datagram) noexcept {
    if (datagram.size() < datagram_header_size) {
        return {};
    }
    return {reinterpret_cast<const char*>(datagram.data()), 4};
}

std::optional<DataRecord> decode_data_datagram(std::span<const Byte> datagram) {
    if (!has_format(datagram, "DATA", data_datagram_size)) {
        return std::nullopt;
    }
    DataRecord record;
    record.set =
        static_cast<int>(load_big_endian<std::uint32_t>(datagram.data() + datagram_header_size));
    for (int k = 1; k <= fields_per_record; ++k) {
        record.fields[static_cast<std::size_t>(k - 1)] = packet_real(k, 1, datagram);
    }
    return record;
}

std::optional<char> decode_key_datagram(std::span<const Byte> datagram) {
    if (!has_format(datagram, "CHAR", key_datagram_size)) {
        return std::nullopt;
    }
    // Bytes 5..8 form one big-endian number whose low byte, byte 8, is where encode_key_datagram
    // puts the key.
    return static_cast<char>(load_big_endian<std::uint32_t>(datagram.data() + 5) & 0xFFu);
}

std::optional<AirportPlacement> decode_airport_datagram(std::span<const Byte> datagram) {
    if (!has_format(datagram, "PAPT", airport_datagram_size)) {
        return std::nullopt;
    }
    AirportPlacement placement;
    for (std::size_t k = 0; k < 4; ++k) {
        placement.code[k] = static_cast<char>(datagram[5 + k]);
    }
    placement.n = static_cast<int>(load_big_endian<std::uint32_t>(datagram.data() + 17));
    placement.flag = load_big_endian<std::uint32_t>(datagram.data() + 21) != 0;
    return placement;
}

std::size_t encode_data_records(std::span<const DataRecord> records, std::span<Byte> out) {
    const std::size_t size = datagram_header_size + records.size() * data_record_size;
    // Tested before any write, so a failure leaves out untouched.
    if (size > out.size()) {
        throw std::length_error("DATA datagram buffer too small");
    }
    std::fill_n(out.begin(), size, Byte{0});
    put_tag("DATA", out);
    int r = 1;
    for (const DataRecord& record : records) {
        // record_index_offset names the last byte of the four-byte set number, so its first byte
        // lies 3 before it.
        store_big_endian(static_cast<std::uint32_t>(record.set),
                         out.data() + record_index_offset(r) - 3);
        for (int k = 1; k <= fields_per_record; ++k) {
            put_packet_real(record.fields[static_cast<std::size_t>(k - 1)], k, r, out);
        }
        ++r;
    }
    return size;
}

std::vector<Byte> encode_data_records(std::span<const DataRecord> records) {
    std::vector<Byte> out(datagram_header_size + records.size() * data_record_size);
    encode_data_records(records, out);
    return out;
}

} // namespace velmora
