/*
 * Checks the byte layout of the simulator datagrams, first by comparing encoder output with bytes
 * written out by hand, then by reading encoded datagrams back through the decoders. The literal
 * bytes matter because a round trip alone would still pass if encoder and decoder shared a
 * mistake. The slot tests use a buffer of 689 bytes with room for 19 records, which
 * for_each_received_slot walks, passing what it accepts to a callback. The tests share no state
 * and can run in any order.
 */
#include "simulator/datagrams.hpp"

#include <bit>
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace velmora {
namespace {

using Bytes = std::vector<Byte>;

// The encoders return arrays whose length is part of the type, so copying to a vector lets one
// comparison cover both length and content.
template <std::size_t N>
Bytes bytes_of(const std::array<Byte, N>& a) {
    return Bytes(a.begin(), a.end());
}

TEST(DatagramFormats, DataDatagramOfSet59IsExact) {
    const std::array<float, 8> fields{183, 183, -999, -999, -999, -999, -999, -999};
    Bytes expected{0x44, 0x41, 0x54, 0x41, 0x00, 0x00, 0x00, 0x00, 0x3B,
                   0x43, 0x37, 0x00, 0x00, 0x43, 0x37, 0x00, 0x00};
    // As a 32-bit real, -999 is 0xC479C000. Six of them after the 17 bytes above give 17 + 6 * 4 =
    // 41.
    for (int k = 0; k < 6; ++k) {
        expected.insert(expected.end(), {0xC4, 0x79, 0xC0, 0x00});
    }
    ASSERT_EQ(expected.size(), 41u);
    EXPECT_EQ(bytes_of(encode_data_datagram(59, fields)), expected);
}

TEST(DatagramFormats, KeyDatagramIsExact) {
    EXPECT_EQ(bytes_of(encode_key_datagram('i')),
              (Bytes{0x43, 0x48, 0x41, 0x52, 0x00, 0x00, 0x00, 0x00, 0x69}));
}

TEST(DatagramFormats, AirportDatagramIsExact) {
    // The 25 bytes hold the tag and its zero in 0 to 4, the code in 5 to 8, n as a big-endian
    // integer in 17 to 20 and the flag in 24.
    const Bytes without_flag{0x50, 0x41, 0x50, 0x54, 0x00, 0x4B, 0x4A, 0x59, 0x4F,
                             0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x59, 0x00,
                             0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    EXPECT_EQ(bytes_of(encode_airport_datagram("KJYO", 0, false)), without_flag);
    Bytes with_flag = without_flag;
    with_flag.back() = 0x01;
    EXPECT_EQ(bytes_of(encode_airport_datagram("KJYO", 0, true)), with_flag);
    // Only the first four characters are sent; n goes into the last byte of its integer.
    const auto longer = encode_airport_datagram("KJYOX", 200, false);
    // Byte 9 comes right after the code, so a fifth character written by mistake would show here
    // as 0x58.
    EXPECT_EQ(longer[9], 0);
    EXPECT_EQ(longer[20], 200);
    EXPECT_EQ(longer[19], 0);
}

TEST(DatagramFormats, RealBytesAreBigEndianWhateverTheHost) {
    EXPECT_EQ(real_from_bytes(0x41, 0x48, 0x00, 0x00), 12.5f);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(real_from_bytes(0xC4, 0x79, 0xC0, 0x00)),
              std::bit_cast<std::uint32_t>(-999.0f));
    // Byte 0 is the least significant of the bit pattern 0x41480000.
    EXPECT_EQ(real_byte(12.5f, 0), 0x00);
    EXPECT_EQ(real_byte(12.5f, 2), 0x48);
    EXPECT_EQ(real_byte(12.5f, 3), 0x41);

    // Fields and slots both count from 1. Field 1 of slot 1 starts at byte 9, after 5 tag bytes
    // and 4 set bytes.
    std::array<Byte, max_received_datagram_size> packet{};
    put_packet_real(12.5f, 1, 1, packet);
    EXPECT_EQ(packet[9], 0x41);
    EXPECT_EQ(packet[10], 0x48);
    put_packet_real(-0.25f, 8, 19, packet);
    // 9 + 18 * 36 + 7 * 4 = 685, so this real ends at 688, the last byte of the buffer.
    EXPECT_EQ(field_offset(8, 19), 685u);
    EXPECT_EQ(packet_real(8, 19, packet), -0.25f);
    // The index byte is the last of a slot's four set bytes: 5 + 36 + 3 = 44 for slot 2.
    packet[record_index_offset(2)] = 7;
    EXPECT_EQ(record_index_byte(2, packet), 7);
    EXPECT_EQ(record_index_offset(2), 44u);
}

TEST(DatagramFormats, NotANumberKeepsItsBitPattern) {
    const float nan = real_from_bytes(0x7F, 0xC0, 0x12, 0x34);
    ASSERT_TRUE(std::isnan(nan));
    std::array<Byte, data_datagram_size> packet{};
    put_packet_real(nan, 3, 1, packet);
    // The bits are compared because a not-a-number is unequal even to itself. The low bits 0x1234
    // would be lost if the value were rebuilt as a default not-a-number.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(packet_real(3, 1, packet)), 0x7FC01234u);
}

TEST(DatagramFormats, SentDatagramsDecodeBack) {
    const std::array<float, 8> fields{1, 2, 3, 4, 5, 6, 7, 0.3f};
    const auto data = decode_data_datagram(encode_data_datagram(125, fields));
    ASSERT_TRUE(data.has_value());
    EXPECT_EQ(data->set, 125);
    EXPECT_EQ(data->fields, fields);

    EXPECT_EQ(decode_key_datagram(encode_key_datagram('%')), '%');
    const auto airport = decode_airport_datagram(encode_airport_datagram("KJYO", 3, true));
    ASSERT_TRUE(airport.has_value());
    EXPECT_EQ(airport->code, (std::array<char, 4>{'K', 'J', 'Y', 'O'}));
    EXPECT_EQ(airport->n, 3);
    EXPECT_TRUE(airport->flag);

    // A decoder refuses another tag or another size.
    const auto key = encode_key_datagram('q');
    EXPECT_FALSE(decode_data_datagram(key).has_value());
    EXPECT_FALSE(decode_airport_datagram(key).has_value());
    // A key datagram has 9 bytes, so the first 8 keep the tag but lose the character.
    EXPECT_FALSE(decode_key_datagram(std::span<const Byte>(key).first(8)).has_value());
    EXPECT_EQ(datagram_tag(key), "CHAR");
    EXPECT_EQ(datagram_tag(std::span<const Byte>(key).first(3)), "");
}

TEST(DatagramFormats, ReceivedSlotsAreParsedInOrderWithShortDatagramsReadAsZeros) {
    std::vector<DataRecord> records(17);
    for (int r = 0; r < 17; ++r) {
        records[static_cast<std::size_t>(r)].set = r + 1;
        records[static_cast<std::size_t>(r)].fields.fill(static_cast<float>(r) + 0.5f);
    }
    records[3].set = 263; // 00 00 01 07: only the last byte counts, so set 7
    records[4].set = 126; // skipped
    records[5].set = 255; // skipped
    records[6].set = 7;   // the later slot of set 7 is stored after the earlier one
    std::array<Byte, max_received_datagram_size> buffer{};
    const std::size_t length = encode_data_records(records, buffer);
    // 5 + 17 * 36 = 617. The buffer starts as zeros, so the 72 bytes left over form slots 18 and
    // 19 with set 0 and zero fields.
    ASSERT_EQ(length, 617u);

    std::vector<DataRecord> stored;
    for_each_received_slot(buffer, [&](int set, const std::array<float, 8>& fields) {
        stored.push_back({set, fields});
    });
    std::vector<int> sets;
    for (const auto& record : stored) {
        sets.push_back(record.set);
    }
    // 17 slots hold records and 2 are padding; dropping sets 126 and 255 leaves 17 calls. The
    // first 7 was sent as 263, and the two closing zeros are the padding slots.
    EXPECT_EQ(sets, (std::vector<int>{1, 2, 3, 7, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 0, 0}));
    // The value is the record's index plus 0.5, so it tells the two slots of set 7 apart: 3.5 came
    // from index 3 and 6.5 from index 6.
    EXPECT_EQ(stored[3].fields[0], 3.5f);
    EXPECT_EQ(stored[4].fields[0], 6.5f);
    EXPECT_EQ(stored[16].fields, (std::array<float, 8>{}));
}

TEST(DatagramFormats, EncodedRecordsCarryTheFullSetNumber) {
    const std::vector<DataRecord> records{{19, {12.5f, 0, 0, 0, 0, 0, 0, 0}}};
    const Bytes datagram = encode_data_records(records);
    ASSERT_EQ(datagram.size(), 41u);
    EXPECT_EQ(
        Bytes(datagram.begin(), datagram.begin() + 13),
        (Bytes{0x44, 0x41, 0x54, 0x41, 0x00, 0x00, 0x00, 0x00, 0x13, 0x41, 0x48, 0x00, 0x00}));
    EXPECT_EQ(decode_data_datagram(datagram), records[0]);
    // One record needs 41 bytes, so a buffer of 10 must be refused with an exception rather than
    // filled in part.
    std::array<Byte, 10> small{};
    EXPECT_THROW(encode_data_records(records, small), std::length_error);
}

} // namespace
} // namespace velmora
