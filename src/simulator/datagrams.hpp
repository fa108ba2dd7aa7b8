#pragma once

// The UDP datagram formats exchanged with X-Plane, in both directions.
//
// Every multi-byte number on the wire is big-endian whatever the host, and every real is an
// IEEE 754 single-precision value. Every datagram the program sends starts with a five-byte
// header: a four-letter tag and a zero byte. A "DATA" datagram is the header followed by
// records of 36 bytes: a 4-byte set number and eight 4-byte reals (fields 1..8).
//
// These are free functions so that the broker and the stand-in simulator share one encoding:
// the simulator encodes what the broker decodes and decodes what the broker encodes.

#include "support/big_endian.hpp"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace velmora {

using Byte = std::uint8_t;

inline constexpr std::size_t datagram_header_size = 5;
inline constexpr std::size_t data_record_size = 36;
// The most records a received "DATA" datagram carries, and so its largest size in bytes.
inline constexpr int max_received_records = 19;
inline constexpr std::size_t max_received_datagram_size =
    datagram_header_size + max_received_records * data_record_size; // 689
// Sizes of the datagrams the program sends.
inline constexpr std::size_t data_datagram_size = datagram_header_size + data_record_size; // 41
inline constexpr std::size_t key_datagram_size = 9;
inline constexpr std::size_t airport_datagram_size = 25;
// The data-set numbers that the table of data sets covers.
inline constexpr int lowest_data_set = 0;
inline constexpr int highest_data_set = 125;
inline constexpr int fields_per_record = 8;
// The constant that a "PAPT" datagram carries after the airport identifier.
inline constexpr std::int32_t airport_placement_constant = 601;

// One data-set record: a set number and its eight fields; fields[0] is field 1.
struct DataRecord {
    int set = 0;
    std::array<float, fields_per_record> fields{};

    friend bool operator==(const DataRecord&, const DataRecord&) = default;
};

// An airport placement as a "PAPT" datagram carries it.
struct AirportPlacement {
    std::array<char, 4> code{};
    int n = 0;
    bool flag = false;

    friend bool operator==(const AirportPlacement&, const AirportPlacement&) = default;
};

// --- Byte-level helpers -------------------------------------------------------------------

// Offset of the first byte of field (1..8) of record (counted from 1) in a "DATA" datagram.
constexpr std::size_t field_offset(int field, int record) noexcept {
    return static_cast<std::size_t>(36 * record + 4 * field - 31);
}
// Offset of the last byte of the set number of record (counted from 1), the only byte of it
// that a receiver reads.
constexpr std::size_t record_index_offset(int record) noexcept {
    return static_cast<std::size_t>(36 * record - 28);
}
// Writes x at field_offset (field, record) of packet, most significant byte first.
// The four bytes must lie inside packet.
inline void put_packet_real(float x, int field, int record, std::span<Byte> packet) noexcept {
    store_big_endian(std::bit_cast<std::uint32_t>(x), packet.data() + field_offset(field, record));
}
// The real at field_offset (field, record) of packet; the inverse of put_packet_real. Only bits
// are moved, never values, so every real, a signalling NaN included, arrives bit for bit.
inline float packet_real(int field, int record, std::span<const Byte> packet) noexcept {
    return std::bit_cast<float>(
        load_big_endian<std::uint32_t>(packet.data() + field_offset(field, record)));
}
// The set-number byte of record a of a received datagram (the byte at 36 a - 28).
inline Byte record_index_byte(int a, std::span<const Byte> packet) noexcept {
    return packet[record_index_offset(a)];
}
// The real whose IEEE bit pattern is b1 b2 b3 b4, b1 the most significant byte.
inline float real_from_bytes(Byte b1, Byte b2, Byte b3, Byte b4) noexcept {
    const std::array<Byte, 4> bytes{b1, b2, b3, b4};
    return std::bit_cast<float>(load_big_endian<std::uint32_t>(bytes.data()));
}
// Byte k (0..3) of the bit pattern of x, k = 0 the least significant.
Byte real_byte(float x, int k) noexcept;

// --- Datagrams the program sends to the simulator ------------------------------------------

// "DATA" with one record: set number `set` (0..125) and its eight fields.
std::array<Byte, data_datagram_size> encode_data_datagram(int set,
                                                          std::span<const float, 8> fields);
// "CHAR": one key, as its 8-bit code.
std::array<Byte, key_datagram_size> encode_key_datagram(char key);
// "PAPT": characters 1..4 of code (at least four), n (0..255) and the flag.
std::array<Byte, airport_datagram_size> encode_airport_datagram(std::string_view code, int n,
                                                                bool flag);

// The four-letter tag of a datagram, or an empty view when it is shorter than its header.
std::string_view datagram_tag(std::span<const Byte> datagram) noexcept;
// Decoders for what the program sends, for the simulator's side: each gives nothing when the
// datagram does not have the tag and the exact size of its format.
std::optional<DataRecord> decode_data_datagram(std::span<const Byte> datagram);
std::optional<char> decode_key_datagram(std::span<const Byte> datagram);
std::optional<AirportPlacement> decode_airport_datagram(std::span<const Byte> datagram);

// --- Datagrams the simulator sends to the program ------------------------------------------

// Writes a "DATA" datagram carrying the given records, in order, into out and returns its
// length (5 + 36 per record). The set number is written as a full 4-byte integer.
// out must hold at least that many bytes.
std::size_t encode_data_records(std::span<const DataRecord> records, std::span<Byte> out);
// The same into a new buffer of exactly the datagram's length.
std::vector<Byte> encode_data_records(std::span<const DataRecord> records);

// Walks the slots of a received "DATA" datagram held in a buffer of max_received_datagram_size
// bytes whose bytes after the datagram's end are 0. For each slot r = 1..19 in this order,
// whatever the datagram's length, reads the set byte s (36 r - 28); when s lies in 0..125 calls
// store (s, fields) with the slot's eight reals, fields[0] field 1, otherwise skips the slot.
// The header is not examined. Allocates nothing.
template <class Store>
void for_each_received_slot(std::span<const Byte, max_received_datagram_size> buffer,
                            Store&& store) {
    std::array<float, fields_per_record> fields;
    for (int r = 1; r <= max_received_records; ++r) {
        const int s = record_index_byte(r, buffer);
        if (s > highest_data_set) {
            continue;
        }
        for (int k = 1; k <= fields_per_record; ++k) {
            fields[static_cast<std::size_t>(k - 1)] = packet_real(k, r, buffer);
        }
        store(s, fields);
    }
}

} // namespace velmora
