// Tuning data set 94 by key presses, and the flight reset.

#include "flight/scripted_flight.hpp"
#include "support/failure.hpp"
#include "testkit/fails_with.hpp"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <string>

namespace velmora::flight_test {
namespace {

// A radio for the scripted simulator: data[94][1] shows (MHz * 100 + fine) + fraction; each
// "i" advances the last two digits by fine_step (wrapping at 100, with no carry into the MHz)
// and each "u" advances the MHz by one, from 117 back to 108.
struct Radio {
    int mhz;
    int fine;
    float fraction = 0.0f;
    int fine_step = 5;

    float reading(const std::string& keys) const {
        int m = mhz;
        int f = fine;
        for (const char k : keys) {
            if (k == 'i') {
                f = (f + fine_step) % 100;
            } else if (k == 'u') {
                m = m == 117 ? 108 : m + 1;
            }
        }
        return static_cast<float>(m * 100 + f) + fraction;
    }
};

// Every datagram shows the radio as the keys pressed so far have set it.
void fly_radio(ScriptedFlight& flight, const Radio& radio) {
    flight.sim.set_source([&flight, radio] {
        return ScriptedSimulator::data_datagram(
            {record(94, {radio.reading(flight.sim.sent_keys())})});
    });
}

std::string presses(const char* key, int count) {
    std::string text;
    for (int k = 0; k < count; ++k) {
        text += std::string(" K:") + key + " R R";
    }
    return text;
}

TEST(TuneFrequency, AlreadyTunedMakesOneReceiveAndNoKey) {
    ScriptedFlight flight;
    flight.sim.queue({record(94, {11130.7f})});
    flight.b->tune_frequency(111.3f);
    EXPECT_EQ(flight.sim.transcript(), "R");
}

TEST(TuneFrequency, AReadingJustBelowTheTargetIsFlooredAndTunedWithI) {
    ScriptedFlight flight;
    fly_radio(flight, Radio{111, 29, 0.99f, 1});
    flight.b->tune_frequency(111.3f);
    EXPECT_EQ(flight.sim.transcript(), "R" + presses("i", 1));
    EXPECT_EQ(std::floor(flight.b->data[94][1]), 11130.0f);
}

TEST(TuneFrequency, From11130To111Point75PressesOnlyI) {
    ScriptedFlight flight;
    fly_radio(flight, Radio{111, 30});
    flight.b->tune_frequency(111.75f);
    EXPECT_EQ(flight.sim.transcript(), "R" + presses("i", 9));
    EXPECT_EQ(flight.b->data[94][1], 11175.0f);
    EXPECT_TRUE(flight.b->check_predicate_1());
    EXPECT_EQ(flight.sim.receive_count(), 1 + 2 * 9);
}

TEST(TuneFrequency, From10830PressesOnlyU) {
    ScriptedFlight flight;
    fly_radio(flight, Radio{108, 30});
    flight.b->tune_frequency(111.3f);
    EXPECT_EQ(flight.sim.transcript(), "R" + presses("u", 3));
    EXPECT_TRUE(flight.b->check_predicate_2());
}

TEST(TuneFrequency, TheLastTwoDigitsComeFirstThenTheDigitsAbove) {
    ScriptedFlight flight;
    fly_radio(flight, Radio{116, 55});
    flight.b->tune_frequency(111.3f); // 55 -> 30 in 15 steps of 5; 116 -> 117 -> 108 .. 111
    EXPECT_EQ(flight.sim.transcript(), "R" + presses("i", 15) + presses("u", 5));
    EXPECT_EQ(flight.b->data[94][1], 11130.0f);
}

// Each key press is followed by exactly two receives: a radio that answers a key only in the
// second datagram after it is still tuned with one press per digit step.
TEST(TuneFrequency, TestsTheSecondDatagramAfterEachPress) {
    ScriptedFlight flight;
    const Radio radio{111, 25};
    flight.sim.set_source([&flight, radio] {
        const std::string keys = flight.sim.sent_keys();
        // The key pressed since the previous datagram is not shown yet.
        const std::string& transcript = flight.sim.transcript();
        const bool key_just_pressed =
            transcript.size() >= 3 && transcript.compare(transcript.size() - 3, 2, "K:") == 0;
        const std::string shown = key_just_pressed ? keys.substr(0, keys.size() - 1) : keys;
        return ScriptedSimulator::data_datagram({record(94, {radio.reading(shown)})});
    });
    flight.b->tune_frequency(111.3f);
    EXPECT_EQ(flight.sim.transcript(), "R" + presses("i", 1));
}

// The bound: each loop presses at most 1000 times; then the tuning ends with a failure that
// names data set 94, instead of pressing forever.
TEST(TuneFrequency, ASet94ThatNeverShowsTheTargetEndsInAFailureAfterTheBound) {
    struct Case {
        float reading;
        char key;
    };
    const Case cases[] = {
        {0.0f, 'i'},     {10830.0f, 'u'},
        {11230.5f, 'u'}, {std::numeric_limits<float>::quiet_NaN(), 'i'},
        {1e20f, 'i'},    {-11130.0f, 'i'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "data[94][1] = " << c.reading);
        ScriptedFlight flight;
        flight.sim.set_source(
            [c] { return ScriptedSimulator::data_datagram({record(94, {c.reading})}); });
        EXPECT_TRUE(fails_with([&] { flight.b->tune_frequency(111.3f); }, runtime_io_error,
                               {"Data set 94 never showed the target frequency", "11130"}));
        EXPECT_EQ(flight.sim.sent_keys(), std::string(1000, c.key));
        EXPECT_EQ(flight.sim.receive_count(), 1 + 2 * 1000);
    }
}

// --- Flight reset --------------------------------------------------------------------------

TEST(PresetData59, StagesAndSendsSet59) {
    ScriptedFlight flight;
    flight.b->preset_data_59();
    EXPECT_EQ(flight.sim.transcript(), "D:59");
    EXPECT_EQ(flight.sim.sent_data()[0], staged(59, {{1, 183.0f}, {2, 183.0f}}));
    // The exact datagram.
    const std::vector<Byte> expected{
        0x44, 0x41, 0x54, 0x41, 0x00, 0x00, 0x00, 0x00, 0x3B, 0x43, 0x37, 0x00, 0x00, 0x43,
        0x37, 0x00, 0x00, 0xC4, 0x79, 0xC0, 0x00, 0xC4, 0x79, 0xC0, 0x00, 0xC4, 0x79, 0xC0,
        0x00, 0xC4, 0x79, 0xC0, 0x00, 0xC4, 0x79, 0xC0, 0x00, 0xC4, 0x79, 0xC0, 0x00};
    EXPECT_EQ(flight.sim.sent()[0], expected);
}

TEST(ResetFlight, SendsAirportThenSet59ThenTunesAndZeroesTheMeasurementLast) {
    ScriptedFlight flight;
    flight.b->defl_int = 12.0f;
    flight.b->time_int = 3.0f;
    flight.b->prev_time = 40.0f;
    flight.b->prev_time1 = 30.0f;
    // The tuning's datagrams lie in seconds 1..300 of the flight as it stood and deviate from
    // the route, so they integrate: 11030 needs one "u".
    float t = 100.0f;
    float integrated = 0.0f;
    flight.sim.set_source([&] {
        t += 0.5f;
        integrated = std::max(integrated, flight.b->time_int);
        const float frequency = flight.sim.sent_keys().empty() ? 11030.0f : 11130.0f;
        return ScriptedSimulator::data_datagram({ScriptedSimulator::time_record(t),
                                                 record(19, {1, 2, 3, 4, 5, 6}),
                                                 record(94, {frequency})});
    });
    flight.b->reset_flight();

    EXPECT_EQ(flight.sim.transcript(), "A:KJYO D:59 R K:u R R");
    ASSERT_EQ(flight.sim.sent_airports().size(), 1u);
    EXPECT_EQ(flight.sim.sent_airports()[0], (AirportPlacement{{'K', 'J', 'Y', 'O'}, 0, false}));
    EXPECT_EQ(flight.sim.sent_data(),
              (std::vector<DataRecord>{staged(59, {{1, 183.0f}, {2, 183.0f}})}));
    EXPECT_GT(integrated, 0.0f);         // the tuning's receives did integrate ...
    EXPECT_EQ(flight.b->defl_int, 0.0f); // ... and nothing of it survives
    EXPECT_EQ(flight.b->time_int, 0.0f);
    EXPECT_EQ(flight.b->prev_time, 0.0f);
    EXPECT_EQ(flight.b->prev_time1, 0.0f);
}

} // namespace
} // namespace velmora::flight_test
