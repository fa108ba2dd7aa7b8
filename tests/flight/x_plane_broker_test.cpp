/*
 * Checks the broker's table and its wire format in both directions, by feeding it scripted
 * datagrams and reading back what it sent. A queued datagram reaches the table through update(),
 * which takes one datagram per call and writes its 19 record slots in order. Slots past the
 * datagram's end read as zeros and so count as set 0. Tests that look for an overwritten or an
 * untouched row therefore put marker values into the table first.
 */
#include "flight/x_plane_broker.hpp"
#include "support/failure.hpp"
#include "testkit/fails_with.hpp"
#include "testkit/scripted_simulator.hpp"

#include <bit>
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace velmora {
namespace {

using Bytes = std::vector<Byte>;

// A broker over a scripted simulator, with empty reference tables so that receiving never
// reads the reference files.
struct ScriptedBroker {
    // Declared first because the next member's initializer calls make_broker() on it.
    ScriptedSimulator sim;
    std::unique_ptr<XPlaneBroker> broker = sim.make_broker();
    ReferenceRoute route{1, reference_seconds};
    CheckTable checks{reference_seconds, check_columns};

    ScriptedBroker() { broker->use_reference_tables(&route, &checks); }
};

TEST(XPlaneBroker, IsMadeWithATableOfZerosAndSendsNothing) {
    ScriptedSimulator sim;
    XPlaneBroker broker(1234, "10.0.0.7", sim.link());
    EXPECT_EQ(broker.port(), 1234);
    EXPECT_EQ(broker.ip(), "10.0.0.7");
    EXPECT_EQ(broker.data.lower(), 0);
    EXPECT_EQ(broker.data.upper(), 125);
    for (int i = 0; i <= 125; ++i) {
        ASSERT_EQ(broker.data[i].lower(), 1);
        ASSERT_EQ(broker.data[i].upper(), 8);
        for (int k = 1; k <= 8; ++k) {
            ASSERT_EQ(broker.data[i][k], 0.0f);
        }
    }
    EXPECT_EQ(broker.prev_time, 0.0f);
    EXPECT_EQ(broker.prev_time1, 0.0f);
    EXPECT_EQ(broker.defl_int, 0.0f);
    EXPECT_EQ(broker.time_int, 0.0f);
    EXPECT_TRUE(sim.sent().empty());
    EXPECT_EQ(sim.receive_count(), 0);
}

TEST(XPlaneBroker, SendersPutTheExactBytesOnTheLink) {
    ScriptedBroker s;
    for (int k = 1; k <= 8; ++k) {
        s.broker->data[59][k] = k <= 2 ? 183.0f : -999.0f;
    }
    s.broker->send_data_set(59);
    s.broker->send_key('i');
    s.broker->send_airport("KJYO", 0, false);
    s.broker->send_key_t();
    ASSERT_EQ(s.sim.sent().size(), 4u);

    // Five header bytes, four of set number (3B is 59) and eight reals make 41. High byte first,
    // 183.0 is 43 37 00 00 and -999.0 is C4 79 C0 00.
    Bytes set_59{0x44, 0x41, 0x54, 0x41, 0x00, 0x00, 0x00, 0x00, 0x3B,
                 0x43, 0x37, 0x00, 0x00, 0x43, 0x37, 0x00, 0x00};
    for (int k = 0; k < 6; ++k) {
        set_59.insert(set_59.end(), {0xC4, 0x79, 0xC0, 0x00});
    }
    EXPECT_EQ(s.sim.sent()[0], set_59);
    EXPECT_EQ(s.sim.sent()[1], (Bytes{0x43, 0x48, 0x41, 0x52, 0x00, 0x00, 0x00, 0x00, 0x69}));
    EXPECT_EQ(s.sim.sent()[2],
              (Bytes{0x50, 0x41, 0x50, 0x54, 0x00, 0x4B, 0x4A, 0x59, 0x4F, 0x00, 0x00, 0x00, 0x00,
                     0x00, 0x00, 0x02, 0x59, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}));
    EXPECT_EQ(s.sim.transcript(), "D:59 K:i A:KJYO K:t");
    // Sending leaves the table as it was.
    EXPECT_EQ(s.broker->data[59][1], 183.0f);
    EXPECT_EQ(s.broker->data[59][8], -999.0f);
}

TEST(XPlaneBroker, SendingASetOutsideTheTableIsAFailure) {
    ScriptedBroker s;
    // 126 and -1 lie just outside the table's 0 to 125, and the failure has to come before
    // anything goes out.
    EXPECT_THROW(s.broker->send_data_set(126), Failure);
    EXPECT_THROW(s.broker->send_data_set(-1), Failure);
    EXPECT_TRUE(s.sim.sent().empty());
}

TEST(XPlaneBroker, AReceivedSlotOverwritesItsWholeSet) {
    ScriptedBroker s;
    s.broker->data[19][7] = 3.0f;
    s.broker->data[20][1] = 4.0f;
    Bytes datagram(41, 0);
    // Set number 13 hex is 19, and 41 48 00 00 is 12.5 in field 1. Fields 2 to 8 stay zero and
    // must still be written.
    const Bytes head{0x44, 0x41, 0x54, 0x41, 0x00, 0x00, 0x00, 0x00, 0x13, 0x41, 0x48, 0x00, 0x00};
    std::copy(head.begin(), head.end(), datagram.begin());
    s.sim.queue_bytes(datagram);
    s.broker->update();
    EXPECT_EQ(s.broker->data[19][1], 12.5f);
    EXPECT_EQ(s.broker->data[19][7], 0.0f); // the whole row is written
    EXPECT_EQ(s.broker->data[20][1], 4.0f); // sets not carried keep their values
    EXPECT_EQ(s.sim.receive_count(), 1);
}

TEST(XPlaneBroker, OnlyTheLastByteOfASetNumberCountsAndSetsAbove125AreSkipped) {
    ScriptedBroker s;
    for (int k = 1; k <= 8; ++k) {
        // A number above 125 that was cut down to the last set would replace these nines.
        s.broker->data[126 - 1][k] = 9.0f;
    }
    s.sim.queue({{263, {7.5f}}, {126, {1.0f}}, {382, {2.0f}}, {255, {3.0f}}});
    s.broker->update();
    EXPECT_EQ(s.broker->data[7][1], 7.5f); // 00 00 01 07
    EXPECT_EQ(s.broker->data[125][1], 9.0f);
    // 382 is 00 00 01 7E: its last byte is 126, skipped like 126 and 255.
    for (int i = 0; i <= 125; ++i) {
        // Set 0 is left out because the empty slots 5 to 19 write to it.
        if (i != 7 && i != 125 && i != 0) {
            ASSERT_EQ(s.broker->data[i][1], 0.0f) << "set " << i;
        }
    }
}

TEST(XPlaneBroker, TheLaterOfTwoSlotsOfOneSetRemains) {
    ScriptedBroker s;
    // The third record leaves fields 3 to 8 at zero, so the 3 that the first one put into field 3
    // must not survive.
    s.sim.queue({{40, {1, 2, 3, 4, 5, 6, 7, 8}}, {41, {9}}, {40, {-1, -2}}});
    s.broker->update();
    EXPECT_EQ(s.broker->data[40][1], -1.0f);
    EXPECT_EQ(s.broker->data[40][2], -2.0f);
    EXPECT_EQ(s.broker->data[40][3], 0.0f);
    EXPECT_EQ(s.broker->data[41][1], 9.0f);
}

TEST(XPlaneBroker, SlotsAfterAShortDatagramWriteZerosIntoSetZero) {
    ScriptedBroker s;
    for (int k = 1; k <= 8; ++k) {
        s.broker->data[0][k] = 5.0f;
    }
    std::vector<DataRecord> records;
    for (int r = 1; r <= 17; ++r) {
        // Slot r carries set r + 1, so taking the slot number for the set number would show. The 5
        // + 17 * 36 = 617 bytes leave slots 18 and 19 to clear set 0.
        records.push_back(
            {r + 1, {static_cast<float>(r), 0, 0, 0, 0, 0, 0, static_cast<float>(r)}});
    }
    s.sim.queue(records);
    ASSERT_EQ(ScriptedSimulator::data_datagram(records).size(), 617u);
    s.broker->update();
    for (int r = 1; r <= 17; ++r) {
        EXPECT_EQ(s.broker->data[r + 1][8], static_cast<float>(r));
    }
    for (int k = 1; k <= 8; ++k) {
        EXPECT_EQ(s.broker->data[0][k], 0.0f);
    }
}

TEST(XPlaneBroker, TheRestOfAPreviousLongerDatagramDoesNotLinger) {
    ScriptedBroker s;
    std::vector<DataRecord> nineteen;
    for (int r = 1; r <= 19; ++r) {
        nineteen.push_back({50 + r, {1.0f}});
    }
    s.sim.queue(nineteen);
    s.sim.queue({{1, {2.0f}}});
    s.broker->update();
    for (int i = 51; i <= 69; ++i) {
        // Cleared by hand between the updates, so that a slot left from the first datagram would
        // bring its 1 back.
        s.broker->data[i][1] = 0.0f;
    }
    s.broker->update();
    // The second datagram has one record; its slots 2..19 read as zeros, set 0.
    for (int i = 51; i <= 69; ++i) {
        EXPECT_EQ(s.broker->data[i][1], 0.0f) << "set " << i;
    }
}

TEST(XPlaneBroker, ADatagramOfTwentyRecordsIsASocketFailureAndChangesNothing) {
    ScriptedBroker s;
    // Twenty records are 5 + 20 * 36 = 725 bytes, one record more than there are slots. Set 3
    // staying 0 shows that no slot was written before the failure.
    std::vector<DataRecord> twenty(20, DataRecord{3, {1.0f}});
    s.sim.queue(twenty);
    ASSERT_TRUE(fails_with([&] { s.broker->update(); }, operating_system_error));
    EXPECT_EQ(s.broker->data[3][1], 0.0f);
}

TEST(XPlaneBroker, ByteHelpersFollowTheWireFormat) {
    EXPECT_EQ(XPlaneBroker::real_from_bytes(0x41, 0x48, 0x00, 0x00), 12.5f);
    EXPECT_EQ(XPlaneBroker::real_byte(-999.0f, 3), 0xC4);
    std::array<Byte, 41> packet{};
    // Field 2 of record 1 starts at byte 5 + 4 + 4 = 13, after the header, the set number and
    // field 1.
    XPlaneBroker::put_packet_real(183.0f, 2, 1, packet);
    EXPECT_EQ(packet[13], 0x43);
    EXPECT_EQ(XPlaneBroker::packet_real(2, 1, packet), 183.0f);
    packet[8] = 59;
    EXPECT_EQ(XPlaneBroker::record_index_byte(1, packet), 59);
}

TEST(SharedBroker, IsMadeOnceWithTheSimulatorsPortAndAddressAndCanBeReplacedInTests) {
    XPlaneBroker& shared = broker();
    EXPECT_EQ(&shared, &broker());
    EXPECT_EQ(shared.port(), 48999);
    EXPECT_EQ(shared.ip(), "127.0.0.1");

    ScriptedSimulator sim;
    // The old broker now belongs to previous and stays at its address, so the reference shared
    // remains valid.
    auto previous = exchange_shared_broker(sim.make_broker());
    EXPECT_EQ(previous.get(), &shared);
    broker().send_key('p');
    EXPECT_EQ(sim.sent_keys(), "p");
    // The shared place outlives this test, so the old broker must go back before sim is destroyed.
    // The scripted broker is handed back here and ends with this statement.
    exchange_shared_broker(std::move(previous));
    EXPECT_EQ(&broker(), &shared);
}

} // namespace
} // namespace velmora
