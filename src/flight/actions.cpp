// The 24 actions the automaton can switch on, the data-set writes they stage, the tuning of data
// set 94 by key presses and the flight reset that starts every evaluation.
//
// Every receive (`update`) an action makes is part of its behaviour: it decides how much
// simulated time the action takes, which data its conditions read and which datagrams are
// measured while it runs. So the receives below stand exactly where they are and no action
// receives after its last key or write.

#include "flight/x_plane_broker.hpp"
#include "support/failure.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>

namespace velmora {

namespace {

// Every field a data-set write does not mean is sent as this value.
constexpr float unset_field = -999.0f;

// Fields 1 and 2 of set 59 at the flight reset.
constexpr float preset_59_value = 183.0f;

// The tuning targets: action 1, and action 2 with the flight reset.
constexpr float frequency_111_75 = 111.75f;
constexpr float frequency_111_3 = 111.3f;

// The simulator shows the tuned frequency in data[94][1] as the frequency times 100.
constexpr float frequency_scale = 100.0f;
// The split of that number into its last two digits and the digits above them.
constexpr int digit_split = 100;

// How many presses each of the two tuning loops may make before the tuning gives up. A real
// tuning needs at most 99 presses of "i" (a full turn of the last two digits in steps of
// 0.01) and far fewer of "u"; ten times that leaves room for a slow simulator without letting a
// simulator that never shows the target hold the run forever.
constexpr int max_tuning_presses = 1000;

// Keys of the actions and the tuning.
constexpr char key_fine_tune = 'i';
constexpr char key_coarse_tune = 'u';

// Stages data set s for a write: all eight fields := -999. The caller then sets the fields the
// write means and sends the row; the row keeps the staged values until the simulator sends set s
// again.
void stage(XPlaneBroker& b, int s) {
    DataRow& row = b.data[s];
    for (int k = row.lower(); k <= row.upper(); ++k) {
        row[k] = unset_field;
    }
}

// floor (x) as a 32-bit integer. A value that has no 32-bit floor (not a number, or beyond the
// range) reads as the lowest integer, the value the x86 conversion gives: its last two digits
// and the digits above them match no tuning target, so the tuning keeps pressing as it would on
// any other wrong reading.
std::int32_t floor_to_int(float x) {
    const double f = std::floor(static_cast<double>(x));
    if (!(f >= static_cast<double>(std::numeric_limits<std::int32_t>::min()) &&
          f <= static_cast<double>(std::numeric_limits<std::int32_t>::max()))) {
        return std::numeric_limits<std::int32_t>::min();
    }
    return static_cast<std::int32_t>(f);
}

// The current reading of the tuned frequency, times 100, as an integer.
std::int32_t tuned(const XPlaneBroker& b) {
    return floor_to_int(b.data[94][1]);
}

[[noreturn]] void fail_tuning(std::int32_t target, char key, float reading) {
    char shown[32];
    std::snprintf(shown, sizeof shown, "%g", static_cast<double>(reading));
    throw Failure(runtime_io_error, "Data set 94 never showed the target frequency " +
                                        std::to_string(target) + ": field 1 still reads " + shown +
                                        " after " + std::to_string(max_tuning_presses) +
                                        " presses of key \"" + std::string(1, key) + "\".");
}

} // namespace

// --- Tuning -----------------------------------------------------------------------------------

void XPlaneBroker::tune_frequency(float f) {
    const float scaled = f * frequency_scale;
    const std::int32_t a = floor_to_int(scaled);
    update();
    std::int32_t n = tuned(*this);
    // The last two digits first, with "i"; each press is followed by two receives.
    for (int presses = 0; n % digit_split != a % digit_split; ++presses) {
        if (presses == max_tuning_presses) {
            fail_tuning(a, key_fine_tune, data[94][1]);
        }
        send_key(key_fine_tune);
        update();
        update();
        n = tuned(*this);
    }
    // Then the digits above them, with "u"; the first test uses the reading left above.
    for (int presses = 0; n / digit_split != a / digit_split; ++presses) {
        if (presses == max_tuning_presses) {
            fail_tuning(a, key_coarse_tune, data[94][1]);
        }
        send_key(key_coarse_tune);
        update();
        update();
        n = tuned(*this);
    }
}

// --- Staged data-set writes -------------------------------------------------------------------

void XPlaneBroker::send_set_23(float v) {
    update();
    stage(*this, 23);
    for (int k = 1; k <= 4; ++k) {
        data[23][k] = v;
    }
    send_data_set(23);
}

void XPlaneBroker::send_set_11(float v) {
    stage(*this, 11);
    data[11][5] = v;
    send_data_set(11);
}

void XPlaneBroker::send_set_12(bool b) {
    stage(*this, 12);
    data[12][1] = b ? 1.0f : 0.0f;
    send_data_set(12);
}

void XPlaneBroker::send_set_12_true() {
    send_set_12(true);
}

void XPlaneBroker::send_set_12_false() {
    send_set_12(false);
}

void XPlaneBroker::set_data_7_3(float x) {
    data[7][3] = x;
}

void XPlaneBroker::preset_data_59() {
    stage(*this, 59);
    data[59][1] = preset_59_value;
    data[59][2] = preset_59_value;
    send_data_set(59);
}

// --- Flight reset -----------------------------------------------------------------------------

void XPlaneBroker::reset_flight() {
    send_airport("KJYO", 0, false);
    preset_data_59();
    tune_frequency(frequency_111_3);
    // Last, so that nothing the tuning's receives integrated survives the reset.
    prev_time1 = 0.0f;
    prev_time = 0.0f;
    defl_int = 0.0f;
    time_int = 0.0f;
}

void XPlaneBroker::send_q_twice() {
    send_key('q');
    update();
    send_key('q');
}

// --- The actions ------------------------------------------------------------------------------

void XPlaneBroker::action_1() {
    tune_frequency(frequency_111_75);
}

void XPlaneBroker::action_2() {
    tune_frequency(frequency_111_3);
}

void XPlaneBroker::action_3() {
    update();
    send_key('t');
}

void XPlaneBroker::action_4() {
    update();
    send_key('q');
    update();
    send_key('q');
}

void XPlaneBroker::action_5() {
    for (int pass = 1; pass <= 2; ++pass) {
        update();
        update();
        if (!check_predicate_5()) {
            send_key('%');
        }
    }
}

void XPlaneBroker::action_6() {
    for (int pass = 1; pass <= 2; ++pass) {
        update();
        update();
        if (!check_predicate_6()) {
            send_key('y');
        }
    }
}

void XPlaneBroker::action_7() {
    for (int pass = 1; pass <= 2; ++pass) {
        update();
        update();
        if (!check_predicate_7()) {
            send_key('o');
        }
    }
}

void XPlaneBroker::action_8() {
    update();
    send_key('p');
}

void XPlaneBroker::action_9() {
    update();
    send_key('r');
}

void XPlaneBroker::action_10() {
    update();
    update();
    update();
    if (!check_predicate_11()) {
        send_key('e');
    }
}

void XPlaneBroker::action_11() {
    update();
    update();
    update();
    if (check_predicate_11()) {
        send_key('e');
    }
}

void XPlaneBroker::action_12() {
    send_set_23(1.0f);
}

void XPlaneBroker::action_13() {
    send_set_23(0.5f);
}

void XPlaneBroker::action_14() {
    send_set_23(0.0f);
}

void XPlaneBroker::action_15() {
    send_set_11(0.0f);
}

void XPlaneBroker::action_16() {
    send_set_11(0.3f);
}

void XPlaneBroker::action_17() {
    send_set_11(1.0f);
}

void XPlaneBroker::action_20() {
    update();
    stage(*this, 103);
    data[103][4] = 0.0f;
    send_data_set(103);
}

void XPlaneBroker::action_21() {
    update();
    stage(*this, 103);
    data[103][4] = 2.0f;
    send_data_set(103);
}

void XPlaneBroker::action_22() {
    update();
    stage(*this, 112);
    data[112][3] = 100.0f;
    data[112][4] = 700.0f;
    send_data_set(112);
}

void XPlaneBroker::action_23() {
    update();
    const float q = data_104_4_by_30();
    stage(*this, 7);
    set_data_7_3(q);
    send_data_set(7);
}

void XPlaneBroker::action_24() {
    update();
    stage(*this, 7);
    set_data_7_3(0.0f);
    send_data_set(7);
}

} // namespace velmora
