#include "simulator/x_plane_broker.hpp"
#include "support/failure.hpp"

#include <array>
#include <cmath>

// The check predicates compare fields of the data-set table with the values that the actions
// write or the conditions under which they press their keys. Every value is single precision
// (but for the quotient of predicate 22), every test strict, and a comparison with a value that
// is not a number is false, which is what the language's comparisons give.

namespace velmora {

namespace {

// abs (x - v) < t, subtracted in single precision.
bool near(float x, float v, float t) {
    return std::fabs(x - v) < t;
}

// x lies outside lo..hi (bounds inside); false when x is not a number.
bool outside(float x, float lo, float hi) {
    return x < lo || x > hi;
}

} // namespace

float XPlaneBroker::frequency() const {
    return data[94][1];
}
float XPlaneBroker::data_11_5() const {
    return data[11][5];
}
float XPlaneBroker::data_7_3() const {
    return data[7][3];
}
float XPlaneBroker::data_23_1() const {
    return data[23][1];
}

bool XPlaneBroker::check_predicate_1() const {
    return near(frequency(), 11175.0f, 1.0f);
}
bool XPlaneBroker::check_predicate_2() const {
    return near(frequency(), 11130.0f, 1.0f);
}
bool XPlaneBroker::check_predicate_3() const {
    return near(data[99][1], 11.0f, 1.0f);
}
bool XPlaneBroker::check_predicate_4() const {
    return near(data[104][2], 2.0f, 1.0f);
}

bool XPlaneBroker::check_predicate_5() const {
    return !(outside(data[111][2], 1.5f, 2.5f) && data[111][6] < 0.5f);
}

bool XPlaneBroker::check_predicate_6() const {
    return !outside(data[111][2], 0.5f, 1.5f);
}

bool XPlaneBroker::check_predicate_7() const {
    return !(outside(data[111][3], 8.5f, 9.5f) && data[111][7] < 0.5f);
}

bool XPlaneBroker::check_predicate_8() const {
    return near(data[111][3], 7.0f, 1.0f);
}
bool XPlaneBroker::check_predicate_9() const {
    return near(data[111][5], 1.0f, 0.5f);
}
bool XPlaneBroker::check_predicate_10() const {
    return near(data[111][3], 4.0f, 1.0f);
}
bool XPlaneBroker::check_predicate_11() const {
    return data[12][2] > 0.5f;
}
bool XPlaneBroker::check_predicate_12() const {
    return near(data_23_1(), 1.0f, 0.3f);
}
bool XPlaneBroker::check_predicate_13() const {
    return near(data_23_1(), 0.5f, 0.3f);
}
bool XPlaneBroker::check_predicate_14() const {
    return near(data_23_1(), 0.0f, 0.3f);
}
bool XPlaneBroker::check_predicate_15() const {
    return near(data_11_5(), 0.0f, 0.25f);
}
bool XPlaneBroker::check_predicate_16() const {
    return near(data_11_5(), 0.3f, 0.25f);
}
bool XPlaneBroker::check_predicate_17() const {
    return near(data_11_5(), 1.0f, 0.25f);
}
bool XPlaneBroker::check_predicate_18() const {
    return data[12][1] > 0.5f;
}
bool XPlaneBroker::check_predicate_19() const {
    return near(data[103][4], 0.0f, 0.5f);
}
bool XPlaneBroker::check_predicate_20() const {
    return near(data[103][4], 2.0f, 0.5f);
}

bool XPlaneBroker::check_predicate_21() const {
    return near(data[112][4], 700.0f, 2.0f) && near(data[112][3], 100.0f, 2.0f);
}

bool XPlaneBroker::check_predicate_22() const {
    // The quotient is taken in double precision and rounded to single, bit for bit as action
    // 23 stores it in data[7][3].
    const auto q = static_cast<float>(static_cast<double>(data[104][4]) / 30.0);
    return near(q, data_7_3(), 0.05f);
}

bool XPlaneBroker::check_predicate_23() const {
    return near(0.0f, data_7_3(), 0.05f);
}

bool XPlaneBroker::data_12_2_on() const {
    return check_predicate_11();
}
bool XPlaneBroker::data_12_1_on() const {
    return check_predicate_18();
}

bool XPlaneBroker::check_predicate(int i) const {
    switch (i) {
    case 1:
        return check_predicate_1();
    case 2:
        return check_predicate_2();
    case 3:
        return check_predicate_3();
    case 4:
        return check_predicate_4();
    case 5:
        return check_predicate_5();
    case 6:
        return check_predicate_6();
    case 7:
        return check_predicate_7();
    case 8:
        return check_predicate_8();
    case 9:
        return check_predicate_9();
    case 10:
        return check_predicate_10();
    case 11:
        return check_predicate_11();
    case 12:
        return check_predicate_12();
    case 13:
        return check_predicate_13();
    case 14:
        return check_predicate_14();
    case 15:
        return check_predicate_15();
    case 16:
        return check_predicate_16();
    case 17:
        return check_predicate_17();
    case 18:
        return check_predicate_18();
    case 19:
        return check_predicate_19();
    case 20:
        return check_predicate_20();
    case 21:
        return check_predicate_21();
    case 22:
        return check_predicate_22();
    case 23:
        return check_predicate_23();
    default:
        fail_out_of_bounds("Check predicate", i, 1, check_columns);
    }
}

float XPlaneBroker::check_mismatch(int p) {
    if (p < 1) {
        return 0.0f;
    }
    const CheckTable& table = checks();
    if (p > table.rows()) {
        return 0.0f;
    }
    // The predicates read the table and change nothing, so all 23 are evaluated at once, which
    // lets the compiler share their reads; a cell below 0 then ignores its outcome.
    const std::array<bool, check_columns> holds{
        check_predicate_1(),  check_predicate_2(),  check_predicate_3(),  check_predicate_4(),
        check_predicate_5(),  check_predicate_6(),  check_predicate_7(),  check_predicate_8(),
        check_predicate_9(),  check_predicate_10(), check_predicate_11(), check_predicate_12(),
        check_predicate_13(), check_predicate_14(), check_predicate_15(), check_predicate_16(),
        check_predicate_17(), check_predicate_18(), check_predicate_19(), check_predicate_20(),
        check_predicate_21(), check_predicate_22(), check_predicate_23()};
    float count = 0.0f;
    for (int i = 1; i <= check_columns; ++i) {
        const int cell = table.item(p, i);
        if (cell >= 0) {
            const int outcome = holds[static_cast<std::size_t>(i - 1)] ? 1 : 0;
            if (cell != outcome) {
                count += 1.0f;
            }
        }
    }
    return count;
}

} // namespace velmora
