#include "flight/x_plane_broker.hpp"
#include "simulator/data_table.hpp"
#include "support/failure.hpp"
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
    std::mt19937 random(20261220);
    std::vector<std::vector<Byte>> datagrams;
    const std::array<std::uint32_t, 8> special{0x7FC00001u, 0x7F800001u, 0xFFBFFFFFu, 0x7F800000u,
                                               0x00000001u, 0x80000000u, 0x00000000u, 0x807FFFFFu};
    for (int n = 0; n < 300; ++n) {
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
    std::array<Byte, max_received_datagram_size> buffer{};
    std::copy(datagram.begin(), datagram.end(), buffer.begin());
    for (int r = 1; r <= max_received_records; ++r) {
        const int s = record_index_byte(r, buffer);
        if (s > 125) {
            continue;
        }
        for (int k = 1; k <= fields_per_record; ++k) {
            expected[static_cast<std::size_t>(s)][static_cast<std::size_t>(k - 1)] =
                std::bit_cast<std::uint32_t>(packet_real(k, r, buffer));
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
        try {
            static_cast<void>(data[s][k]);
            FAIL() << "data[" << s << "][" << k << "] was read";
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.nature(), out_of_bounds_error) << s << " " << k;
        }
    }
}

TEST(DataTable, ReceivingStoresEverySlotBitForBit) {
    // The broker's receive may take a faster path on this processor; for_each_received_slot
    // is the portable one. Both must agree with a decoding done a byte at a time.
    ScriptedSimulator sim;
    std::unique_ptr<XPlaneBroker> broker = sim.make_broker();
    ReferenceRoute route{1, reference_seconds};
    CheckTable checks{reference_seconds, check_columns};
    broker->use_reference_tables(&route, &checks);
    DataTable mirror;
    Bits expected{};
    for (const std::vector<Byte>& datagram : random_datagrams()) {
        sim.queue_bytes(datagram);
        broker->update();
        std::array<Byte, max_received_datagram_size> buffer{};
        std::copy(datagram.begin(), datagram.end(), buffer.begin());
        for_each_received_slot(buffer, [&](int s, const std::array<float, 8>& fields) {
            for (int k = 1; k <= fields_per_record; ++k) {
                mirror[s][k] = fields[static_cast<std::size_t>(k - 1)];
            }
        });
        expect_received(expected, datagram);
        ASSERT_EQ(bits_of(broker->data), expected) << "after a datagram of " << datagram.size();
        ASSERT_EQ(bits_of(mirror), expected) << "after a datagram of " << datagram.size();
    }
}

// Fields of the rows that the check predicates read, on both sides of each bound.
void fill_near_the_bounds(XPlaneBroker& b, std::mt19937& random) {
    const std::array<float, 16> values{0.0f, 0.29f, 0.3f, 0.31f, 0.5f,   1.0f,  1.5f,    2.0f,
                                       2.5f, 3.5f,  7.5f, 9.0f,  100.0f, 699.f, 11130.f, 11175.5f};
    for (const int s : {7, 11, 12, 23, 94, 99, 103, 104, 111, 112}) {
        for (int k = 1; k <= fields_per_record; ++k) {
            b.data[s][k] = values[random() % values.size()];
        }
    }
}

TEST(DataTable, ARowGivenOtherBoundsGivesTheCheckPredicatesTheSameFields) {
    ScriptedSimulator sim;
    std::unique_ptr<XPlaneBroker> broker = sim.make_broker();
    ReferenceRoute route{1, reference_seconds};
    CheckTable checks{reference_seconds, check_columns};
    broker->use_reference_tables(&route, &checks);
    std::mt19937 random(7);
    for (int p = 1; p <= reference_seconds; ++p) {
        for (int i = 1; i <= check_columns; ++i) {
            checks.put(static_cast<int>(random() % 4) - 1, p, i);
        }
    }
    for (std::size_t trial = 0; trial < 200; ++trial) {
        fill_near_the_bounds(*broker, random);
        const int p = 1 + static_cast<int>(random() % reference_seconds);
        const float plain = broker->check_mismatch(p);
        // The same fields in a row of bounds 0..9 take the path that tests every read.
        const int s = std::array{7, 11, 12, 23, 94, 99, 103, 104, 111, 112}[trial % 10u];
        Array<float> replacement(0, 9, -5.0f);
        for (int k = 1; k <= fields_per_record; ++k) {
            replacement[k] = broker->data[s][k];
        }
        broker->data[s] = std::move(replacement);
        ASSERT_EQ(broker->check_mismatch(p), plain) << "row " << p << ", set " << s;
        broker->data[s] = Array<float>(1, 2, 0.0f);
        // Only sets 23, 94, 99 and 12 are read in fields 1 and 2 alone.
        if (s != 23 && s != 94 && s != 99 && s != 12) {
            EXPECT_THROW(broker->check_mismatch(p), Failure) << "set " << s;
        }
        broker->data[s] = DataRow{};
    }
}

} // namespace
} // namespace velmora
