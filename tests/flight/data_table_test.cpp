/*
 * Checks the table of received simulator values by its index bounds and by what arriving datagrams
 * leave in it. One test uses the corner cells and expects a failure just outside the valid range.
 * The other queues pseudo-random datagrams one at a time, lets the broker update, and applies the
 * same bytes to a plain bit array through a separately written decoder. That array carries over
 * from one datagram to the next, as the broker's table must, so both have to take the datagrams in
 * the same order.
 */
#include "flight/x_plane_broker.hpp"
#include "simulator/data_table.hpp"
#include "support/failure.hpp"
#include "testkit/fails_with.hpp"
#include "testkit/scripted_simulator.hpp"

#include <array>
#include <bit>
#include <cstdint>
#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace velmora {
namespace {

using Bits = std::array<std::array<std::uint32_t, fields_per_record>, 126>;

// Bits are compared instead of floats because a NaN never equals itself, and 0x80000000 and
// 0x00000000 are equal as floats.
Bits bits_of(const DataTable& data) {
    Bits bits{};
    for (int s = 0; s <= 125; ++s) {
        for (int k = 1; k <= fields_per_record; ++k) {
            bits[static_cast<std::size_t>(s)][static_cast<std::size_t>(k - 1)] =
                std::bit_cast<std::uint32_t>(data[s][k]);
        }
    }
    return bits;
}

// Random datagrams of 0..689 bytes, most of them "DATA" datagrams whose set bytes are mostly
// below 126, with reals of every kind of bit pattern (not-a-number payloads, infinities,
// subnormals, both zeros) and lengths that end inside a record.
std::vector<std::vector<Byte>> random_datagrams() {
    // With a fixed seed the generator's sequence is the same on every run, so a failing datagram
    // can be reproduced.
    std::mt19937 random(20261220);
    std::vector<std::vector<Byte>> datagrams;
    const std::array<std::uint32_t, 8> special{0x7FC00001u, 0x7F800001u, 0xFFBFFFFFu, 0x7F800000u,
                                               0x00000001u, 0x80000000u, 0x00000000u, 0x807FFFFFu};
    for (int n = 0; n < 300; ++n) {
        // Every seventh datagram gets any length from 0 to 689; the others lose 0 to 3 whole
        // records, giving 689, 653, 617 or 581 bytes.
        const std::size_t length = n % 7 == 0 ? random() % (max_received_datagram_size + 1)
                                              : max_received_datagram_size - 36 * (random() % 4);
        std::vector<Byte> datagram(length);
        for (Byte& b : datagram) {
            b = static_cast<Byte>(random());
        }
        for (int r = 1; r <= max_received_records; ++r) {
            if (record_index_offset(r) < length && random() % 8 != 0) {
                datagram[record_index_offset(r)] = static_cast<Byte>(random() % 126);
            }
            for (int k = 1; k <= fields_per_record; ++k) {
                const std::size_t at = field_offset(k, r);
                if (at + 4 <= length && random() % 4 == 0) {
                    const std::uint32_t bits = special[random() % special.size()];
                    for (std::size_t b = 0; b < 4; ++b) {
                        datagram[at + b] = static_cast<Byte>(bits >> (24 - 8 * b));
                    }
                }
            }
        }
        datagrams.push_back(std::move(datagram));
    }
    return datagrams;
}

// What receiving datagram gives, decoded a byte at a time: the datagram padded with zeros to
// 689 bytes, slots 1..19 in order, a set byte above 125 skipped.
void expect_received(Bits& expected, const std::vector<Byte>& datagram) {
    // Zeroed anew on each call, so slots past the datagram's end name set 0 and clear it: after
    // 617 bytes, which hold 17 records, slots 18 and 19 both store zeros there.
    std::array<Byte, max_received_datagram_size> buffer{};
    std::copy(datagram.begin(), datagram.end(), buffer.begin());
    for (std::size_t r = 1; r <= 19; ++r) {
        // Slot 1 has its set byte at offset 8 and its fields from offset 9; field 8 of slot 19
        // ends at offset 688, the buffer's last byte.
        const std::size_t s = buffer[36 * r - 28];
        if (s > 125) {
            continue;
        }
        for (std::size_t k = 1; k <= 8; ++k) {
            const std::size_t at = 36 * r + 4 * k - 31;
            expected[s][k - 1] = std::uint32_t{buffer[at]} << 24 |
                                 std::uint32_t{buffer[at + 1]} << 16 |
                                 std::uint32_t{buffer[at + 2]} << 8 | std::uint32_t{buffer[at + 3]};
        }
    }
}

TEST(DataTable, IndexesSets0To125AndFields1To8AndFailsOutsideThem) {
    DataTable data;
    data[0][1] = 1.0f;
    data[125][8] = 2.0f;
    EXPECT_EQ(data[0][1], 1.0f);
    EXPECT_EQ(data[125][8], 2.0f);
    EXPECT_EQ(data.count(), 126);
    EXPECT_EQ(data[7].count(), 8);
    const std::array<std::array<int, 2>, 5> outside{{{-1, 1}, {126, 1}, {3, 0}, {3, 9}, {-7, 0}}};
    for (const auto& [s, k] : outside) {
        SCOPED_TRACE(::testing::Message() << "data[" << s << "][" << k << "]");
        EXPECT_TRUE(fails_with([&] { static_cast<void>(data[s][k]); }, out_of_bounds_error));
    }
}

TEST(DataTable, ReceivingStoresEverySlotBitForBit) {
    ScriptedSimulator sim;
    std::unique_ptr<XPlaneBroker> broker = sim.make_broker();
    ReferenceRoute route{1, reference_seconds};
    CheckTable checks{reference_seconds, check_columns};
    broker->use_reference_tables(&route, &checks);
    Bits expected{};
    for (const std::vector<Byte>& datagram : random_datagrams()) {
        sim.queue_bytes(datagram);
        broker->update();
        expect_received(expected, datagram);
        // An assertion, since a wrong cell could stay wrong and fail every later comparison too.
        ASSERT_EQ(bits_of(broker->data), expected) << "after a datagram of " << datagram.size();
    }
}

} // namespace
} // namespace velmora
