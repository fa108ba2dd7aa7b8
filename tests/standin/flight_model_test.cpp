// The stand-in's flight model: what each key and data-set write does, the airport placement,
// a take-off, the penalties, and the program's own actions flown against it.

#include "flight/x_plane_broker.hpp"
#include "flight/xplane_co.hpp"
#include "standin/flight_model.hpp"
#include "standin/model_link.hpp"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace velmora {
namespace {

// Drives a FlightModel through its key presses, data-set writes, airport placement and time steps,
// and checks mostly what it would send, by reading its records back with field(). The small
// helpers build the inputs: write_of() makes sparse writes, airport() a placement, advance_for()
// turns seconds into steps, and take_off() flies the start that several tests build on. The last
// tests put a ModelLink over the model underneath the program's broker, so that the broker and its
// actions fly it without a socket. The constant here is the field value that leaves a field of the
// model as it is.
constexpr float unchanged = -999.0f;

// The value of field k (1..8) of set s in the model's next datagram.
float field(const FlightModel& model, int s, int k) {
    for (const DataRecord& r : model.records()) {
        if (r.set == s) {
            return r.fields[static_cast<std::size_t>(k - 1)];
        }
    }
    // A missing set fails the test without ending it, and the 0 returned may then cause a second
    // failure in the caller's comparison.
    ADD_FAILURE() << "set " << s << " is not sent";
    return 0.0f;
}

// Every field not listed holds the leave-alone value, so a write for one control cannot disturb
// its neighbours: {{1, 0.0f}} for set 12 moves the gear handle and keeps the brake in field 2.
// Fields are numbered from 1, as in field().
DataRecord write_of(int set, std::initializer_list<std::pair<int, float>> values) {
    DataRecord r;
    r.set = set;
    r.fields.fill(unchanged);
    for (const auto& [k, v] : values) {
        r.fields[static_cast<std::size_t>(k - 1)] = v;
    }
    return r;
}

void advance_for(FlightModel& model, double seconds) {
    // Rounded rather than cut off, since a quotient just below a whole number would lose a step.
    // 40 s make 800 steps of 0.05 s, but 8 steps of 5 s.
    const int steps = static_cast<int>(std::lround(seconds / model.step()));
    for (int i = 0; i < steps; ++i) {
        model.advance();
    }
}

AirportPlacement airport(const char* code) {
    AirportPlacement p;
    // Reads exactly four characters, so the code must have at least that many.
    for (int i = 0; i < 4; ++i) {
        p.code[static_cast<std::size_t>(i)] = code[i];
    }
    return p;
}

TEST(FlightModel, SendsEverySetThePredicatesReadInOneDatagramOfFifteenRecords) {
    FlightModel model;
    model.advance();
    std::array<Byte, max_received_datagram_size> buffer{};
    // A header of 5 bytes, then 36 bytes for each record (the set number and eight floats of 4
    // bytes): 545 in all.
    EXPECT_EQ(encode_model_datagram(model, buffer), 5u + 15u * 36u);
    std::vector<int> sets;
    for (const DataRecord& r : model.records()) {
        sets.push_back(r.set);
    }
    EXPECT_EQ(sets,
              (std::vector<int>{1, 2, 7, 11, 12, 18, 19, 23, 94, 99, 103, 104, 110, 111, 112}));
    EXPECT_FLOAT_EQ(field(model, 1, 1), 0.05f);
    EXPECT_FLOAT_EQ(field(model, 18, 3), 119.0f); // at rest on the runway of KJYO
}

TEST(FlightModel, TuningKeysStepTheTwoPartsOfTheNavFrequencyAndWrap) {
    FlightModel model;
    EXPECT_EQ(model.nav1_frequency(), 11050);
    model.press_key('i');
    EXPECT_EQ(model.nav1_frequency(), 11055);
    // From 110.55 eight presses reach 110.95, and the ninth wraps to 110.00 without a carry.
    for (int i = 0; i < 9; ++i) {
        model.press_key('i');
    }
    EXPECT_EQ(model.nav1_frequency(), 11000); // the last two digits wrap, the megahertz stay
    for (int i = 0; i < 7; ++i) {
        model.press_key('u');
    }
    EXPECT_EQ(model.nav1_frequency(), 11700);
    model.press_key('u');
    EXPECT_EQ(model.nav1_frequency(), 10800);
    EXPECT_FLOAT_EQ(field(model, 94, 1), 10800.0f);
}

TEST(FlightModel, KeysSetTheBrakeAndTheAutopilotModesOfSet111) {
    struct Case {
        char key;
        int set, k;
        float before, after;
    };
    const Case cases[] = {
        {'e', 12, 2, 1.0f, 0.0f},  // parking brake released
        {'t', 111, 5, 0.0f, 1.0f}, // autopilot servos on
        {'y', 111, 2, 0.0f, 1.0f}, // heading mode
        {'%', 111, 6, 0.0f, 1.0f}, // NAV1 armed: no station on 110.50
        {'q', 111, 3, 0.0f, 7.0f}, // climb mode
        {'p', 111, 3, 0.0f, 4.0f}, // pitch hold
        {'o', 111, 3, 0.0f, 9.0f}, // altitude hold, no altitude selected
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "key " << c.key);
        // A new model for each case, so that no key acts on a mode that an earlier one left.
        FlightModel model;
        EXPECT_FLOAT_EQ(field(model, c.set, c.k), c.before);
        EXPECT_TRUE(model.press_key(c.key));
        EXPECT_FLOAT_EQ(field(model, c.set, c.k), c.after);
    }
    FlightModel model;
    model.press_key('q');
    model.press_key('%');
    // One press clears both the climb mode and the armed NAV1.
    model.press_key('r');
    EXPECT_FLOAT_EQ(field(model, 111, 3), 0.0f);
    EXPECT_FLOAT_EQ(field(model, 111, 6), 0.0f);
    EXPECT_FALSE(model.press_key('z'));
}

TEST(FlightModel, AltitudeHoldArmsBelowTheSelectedAltitudeAndNavCapturesAStation) {
    FlightModel model;
    // With 700 selected, "o" only arms the hold in field 7 and leaves the mode in field 3 at 0.
    // With nothing selected, as in the test above, the same key engages mode 9 at once.
    model.write_data_set(write_of(112, {{3, 100.0f}, {4, 700.0f}}));
    model.press_key('o');
    EXPECT_FLOAT_EQ(field(model, 111, 7), 1.0f);
    EXPECT_FLOAT_EQ(field(model, 111, 3), 0.0f);
    // 111.30 is in range and nearly on the course of 183 degrees: NAV1 captures at once.
    for (int i = 0; i < 16; ++i) {
        // 16 steps of 0.05 take the last two digits from 50 past 95 to 30, still at 110 MHz. The
        // "u" that follows makes it 111.30.
        model.press_key('i');
    }
    model.press_key('u');
    ASSERT_EQ(model.nav1_frequency(), 11130);
    EXPECT_GT(field(model, 99, 1), 14.0f); // about 15 nautical miles
    EXPECT_LT(field(model, 99, 3), 0.6f);
    EXPECT_FLOAT_EQ(field(model, 104, 2), 1.0f); // to the station
    model.press_key('%');
    // Captured, NAV1 shows as 2 in the heading field, where merely arming it sets field 6.
    EXPECT_FLOAT_EQ(field(model, 111, 2), 2.0f);
}

TEST(FlightModel, WritesSetTheirValuesAndMinus999OrNotANumberLeavesOneUnchanged) {
    FlightModel model;
    EXPECT_TRUE(model.write_data_set(write_of(23, {{1, 1.0f}, {2, 1.0f}, {3, 1.0f}, {4, 1.0f}})));
    EXPECT_TRUE(model.write_data_set(write_of(11, {{5, 0.3f}})));
    EXPECT_TRUE(model.write_data_set(write_of(7, {{3, 0.25f}})));
    EXPECT_TRUE(model.write_data_set(write_of(103, {{4, 2.0f}})));
    EXPECT_TRUE(model.write_data_set(write_of(112, {{3, 100.0f}, {4, 700.0f}})));
    EXPECT_FLOAT_EQ(field(model, 23, 1), 1.0f);
    EXPECT_FLOAT_EQ(field(model, 11, 5), 0.3f);
    EXPECT_FLOAT_EQ(field(model, 7, 3), 0.25f);
    EXPECT_FLOAT_EQ(field(model, 103, 4), 2.0f);
    EXPECT_FLOAT_EQ(field(model, 112, 3), 100.0f);
    EXPECT_FLOAT_EQ(field(model, 112, 4), 700.0f);

    EXPECT_TRUE(model.write_data_set(write_of(12, {{1, 0.0f}})));
    EXPECT_FLOAT_EQ(field(model, 12, 1), 0.0f); // gear handle up
    EXPECT_FLOAT_EQ(field(model, 12, 2), 1.0f); // the brake, -999 in the write, stays set
    // The not-a-number skips its own field only: field 2 of the same write still takes 0.5.
    EXPECT_TRUE(model.write_data_set(write_of(23, {{1, std::nanf("")}, {2, 0.5f}})));
    EXPECT_FLOAT_EQ(field(model, 23, 1), 1.0f);
    EXPECT_FLOAT_EQ(field(model, 23, 2), 0.5f);
    EXPECT_FALSE(model.write_data_set(write_of(60, {{1, 1.0f}})));
}

// Throttle, take-off flaps, brake off, and the flight director's pitch at 55 knots.
void take_off(FlightModel& model) {
    model.write_data_set(write_of(23, {{1, 1.0f}, {2, 1.0f}, {3, 1.0f}, {4, 1.0f}}));
    model.write_data_set(write_of(11, {{5, 0.3f}}));
    model.press_key('e');
    // The speed is in metres per second, so 55 knots become about 28.3. The limit of 2000 steps
    // ends the loop if the aircraft never gets that fast.
    for (int i = 0; i < 2000 && model.indicated_airspeed() < 55.0 * 1852.0 / 3600.0; ++i) {
        model.advance();
    }
    // Read only after the run, because the write takes the director's pitch of that moment.
    // Divided by 30, a pitch of 7.5 would give an elevator value of 0.25.
    model.write_data_set(write_of(7, {{3, field(model, 104, 4) / 30.0f}}));
}

TEST(FlightModel, TakesOffClimbsAndPlacementPutsItBackAtRest) {
    FlightModel model;
    advance_for(model, 10.0);
    EXPECT_EQ(model.along_track(), 0.0); // the parking brake holds it
    take_off(model);
    advance_for(model, 30.0);
    EXPECT_TRUE(model.airborne());
    EXPECT_GT(field(model, 18, 4), 30.0f);
    EXPECT_GT(field(model, 2, 2), 60.0f);
    EXPECT_GT(field(model, 19, 3), 500.0f); // south, along runway 18
    EXPECT_FALSE(model.crashed());

    // An unknown airport is refused and the flight goes on untouched.
    EXPECT_FALSE(model.place_at_airport(airport("EDDF")));
    EXPECT_TRUE(model.airborne());
    EXPECT_TRUE(model.place_at_airport(airport("KJYO")));
    model.advance();
    EXPECT_FALSE(model.airborne());
    // One step after the placement the clock shows one step, so the placement restarted the time
    // too.
    EXPECT_FLOAT_EQ(field(model, 1, 1), 0.05f);
    for (int k = 1; k <= 6; ++k) {
        EXPECT_EQ(field(model, 19, k), 0.0f) << k;
    }
    EXPECT_FLOAT_EQ(field(model, 23, 1), 0.0f);
    EXPECT_FLOAT_EQ(field(model, 12, 2), 1.0f);
}

TEST(FlightModel, GearUpOnTheRunwayOrAHardLandingIsACrashThatPenalizes) {
    FlightModel model;
    model.write_data_set(write_of(12, {{1, 0.0f}}));
    advance_for(model, 1.0);
    EXPECT_TRUE(model.crashed());
    EXPECT_FLOAT_EQ(field(model, 110, 7), 100.0f);

    FlightModel diver;
    take_off(diver);
    advance_for(diver, 30.0);
    ASSERT_TRUE(diver.airborne());
    diver.write_data_set(write_of(7, {{3, -0.5f}})); // nose down into the ground
    // Names the first throttle alone; the other three keep the full setting from the take-off.
    diver.write_data_set(write_of(23, {{1, 1.0f}}));
    advance_for(diver, 60.0);
    EXPECT_TRUE(diver.crashed());
    // Taken after the crash and compared exactly below, so any further movement fails.
    const float x = field(diver, 19, 3);
    advance_for(diver, 5.0);
    EXPECT_EQ(field(diver, 19, 3), x); // the wreck stays

    // The program's broker sees the penalty.
    XPlaneBroker b(XPlaneBroker::shared_port, XPlaneBroker::shared_ip,
                   std::make_unique<ModelLink>(diver));
    b.use_reference_tables(nullptr, nullptr);
    // Copied in by hand, as no datagram is received here. The broker's second index is the field
    // number itself, without the shift by one that the records need.
    b.data[110][7] = field(diver, 110, 7);
    EXPECT_TRUE(b.is_penalized());
}

TEST(FlightModel, CoarseStepsIntegrateInSubStepsLikeFineOnes) {
    FlightModel fine(0.05);
    FlightModel coarse(5.0);
    for (FlightModel* m : {&fine, &coarse}) {
        take_off(*m);
    }
    advance_for(fine, 40.0);
    advance_for(coarse, 40.0);
    // The coarse model looks at its speed only every 5 s during take_off(), so it may raise the
    // nose later than the fine one. The tolerance leaves room for that.
    EXPECT_NEAR(fine.height(), coarse.height(), 30.0);
    EXPECT_TRUE(coarse.airborne());
}

TEST(FlightModel, SineAndCosineByPolynomialMatchTheLibrary) {
    // Two full turns each way, with angles in all quadrants. 7.25 is exact in binary, so the sum
    // gathers no rounding error.
    for (double d = -720.0; d <= 720.0; d += 7.25) {
        EXPECT_NEAR(sin_degrees(d), std::sin(d * 3.141592653589793 / 180.0), 1e-10) << d;
        EXPECT_NEAR(cos_degrees(d), std::cos(d * 3.141592653589793 / 180.0), 1e-10) << d;
    }
}

// The program's broker and actions flown against the model through the in-memory link.
class ProgramAgainstModel : public ::testing::Test {
protected:
    void SetUp() override {
        auto link = std::make_unique<ModelLink>(model, [this](std::span<const Byte>) {});
        // Taken before the link moves into the broker, which owns it from then on. The pointer is
        // good only until TearDown().
        link_ = link.get();
        previous_ = exchange_shared_broker(std::make_unique<XPlaneBroker>(
            XPlaneBroker::shared_port, XPlaneBroker::shared_ip, std::move(link)));
        broker().use_reference_tables(&route_, &checks_);
    }
    // Puts the earlier broker back, so the one under test goes away while the model and the tables
    // it points to still exist.
    void TearDown() override { exchange_shared_broker(std::move(previous_)); }

    FlightModel model;
    ModelLink* link_ = nullptr;
    std::unique_ptr<XPlaneBroker> previous_;
    ReferenceRoute route_{1, reference_seconds};
    CheckTable checks_{reference_seconds, check_columns};
};

TEST_F(ProgramAgainstModel, TuningTakesExactlyThePressesTheFrequencyNeeds) {
    XPlaneBroker& b = broker();
    // From 110.50 to 111.30: 16 presses of "i" and one of "u", two receives after each.
    b.tune_frequency(111.3f);
    EXPECT_EQ(model.nav1_frequency(), 11130);
    // One receive to learn the present frequency, then two for each of the 17 presses: 35. The
    // count runs on, so the second tuning adds 1 + 2 * 9 to reach 54.
    EXPECT_EQ(link_->delivered(), 1 + 2 * 17);
    b.tune_frequency(111.75f); // 9 presses of "i"
    EXPECT_EQ(model.nav1_frequency(), 11175);
    EXPECT_EQ(link_->delivered(), 35 + 1 + 2 * 9);
    EXPECT_TRUE(b.check_predicate(1));
}

TEST_F(ProgramAgainstModel, EveryActionShowsInThePredicatesItIsCheckedBy) {
    XPlaneBroker& b = broker();
    XplaneCo aircraft;
    b.reset_flight();
    b.update();
    struct Case {
        // The numbers of an action and its check often differ: action 20 is seen in check 19. Some
        // pairs undo each other, as action 11 makes check 11 false and action 10 makes it true
        // again, so reordering the rows can change the expected values.
        int action;
        int check;     // the check predicate
        bool expected; // its value after the next datagram
    };
    // In this order: each action acts on the flight that the ones before it left.
    const Case cases[] = {
        {13, 13, true}, {12, 12, true},  {14, 14, true},  {16, 16, true}, {17, 17, true},
        {15, 15, true}, {20, 19, true},  {21, 20, true},  {22, 21, true}, {23, 22, true},
        {24, 23, true}, {11, 11, false}, {10, 11, true},  {6, 6, true},   {3, 9, true},
        {4, 8, true},   {8, 10, true},   {7, 7, true},    {9, 8, false},  {2, 2, true},
        {1, 1, true},   {5, 5, true},    {19, 18, false}, {18, 18, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("action " + std::to_string(c.action));
        aircraft.perform_action(c.action);
        // The predicates read the broker's data, which shows the action only once another datagram
        // has come in.
        b.update();
        EXPECT_EQ(b.check_predicate(c.check), c.expected);
    }
}

} // namespace
} // namespace velmora
