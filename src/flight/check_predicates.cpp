#include "simulator/x_plane_broker.hpp"
#include "support/failure.hpp"

#include <array>
#include <cmath>
#include <cstdint>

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

// The predicates, written once for the members below and for check_mismatch, which evaluates
// all of them inline.
bool holds_1(const DataTable& d) {
    return near(d[94][1], 11175.0f, 1.0f);
}
bool holds_2(const DataTable& d) {
    return near(d[94][1], 11130.0f, 1.0f);
}
bool holds_3(const DataTable& d) {
    return near(d[99][1], 11.0f, 1.0f);
}
bool holds_4(const DataTable& d) {
    return near(d[104][2], 2.0f, 1.0f);
}
bool holds_5(const DataTable& d) {
    return !(outside(d[111][2], 1.5f, 2.5f) && d[111][6] < 0.5f);
}
bool holds_6(const DataTable& d) {
    return !outside(d[111][2], 0.5f, 1.5f);
}
bool holds_7(const DataTable& d) {
    return !(outside(d[111][3], 8.5f, 9.5f) && d[111][7] < 0.5f);
}
bool holds_8(const DataTable& d) {
    return near(d[111][3], 7.0f, 1.0f);
}
bool holds_9(const DataTable& d) {
    return near(d[111][5], 1.0f, 0.5f);
}
bool holds_10(const DataTable& d) {
    return near(d[111][3], 4.0f, 1.0f);
}
bool holds_11(const DataTable& d) {
    return d[12][2] > 0.5f;
}
bool holds_12(const DataTable& d) {
    return near(d[23][1], 1.0f, 0.3f);
}
bool holds_13(const DataTable& d) {
    return near(d[23][1], 0.5f, 0.3f);
}
bool holds_14(const DataTable& d) {
    return near(d[23][1], 0.0f, 0.3f);
}
bool holds_15(const DataTable& d) {
    return near(d[11][5], 0.0f, 0.25f);
}
bool holds_16(const DataTable& d) {
    return near(d[11][5], 0.3f, 0.25f);
}
bool holds_17(const DataTable& d) {
    return near(d[11][5], 1.0f, 0.25f);
}
bool holds_18(const DataTable& d) {
    return d[12][1] > 0.5f;
}
bool holds_19(const DataTable& d) {
    return near(d[103][4], 0.0f, 0.5f);
}
bool holds_20(const DataTable& d) {
    return near(d[103][4], 2.0f, 0.5f);
}
bool holds_21(const DataTable& d) {
    return near(d[112][4], 700.0f, 2.0f) && near(d[112][3], 100.0f, 2.0f);
}
bool holds_22(const DataTable& d) {
    // The quotient is taken in double precision and rounded to single, bit for bit as action
    // 23 stores it in data[7][3].
    const auto q = static_cast<float>(static_cast<double>(d[104][4]) / 30.0);
    return near(q, d[7][3], 0.05f);
}
bool holds_23(const DataTable& d) {
    return near(0.0f, d[7][3], 0.05f);
}

// The outcomes of check predicates 1..23: bit i - 1 is set when predicate i holds.
std::uint32_t evaluate_check_predicates(const DataTable& d) {
    std::uint32_t mask = 0;
    mask |= static_cast<std::uint32_t>(holds_1(d)) << 0;
    mask |= static_cast<std::uint32_t>(holds_2(d)) << 1;
    mask |= static_cast<std::uint32_t>(holds_3(d)) << 2;
    mask |= static_cast<std::uint32_t>(holds_4(d)) << 3;
    mask |= static_cast<std::uint32_t>(holds_5(d)) << 4;
    mask |= static_cast<std::uint32_t>(holds_6(d)) << 5;
    mask |= static_cast<std::uint32_t>(holds_7(d)) << 6;
    mask |= static_cast<std::uint32_t>(holds_8(d)) << 7;
    mask |= static_cast<std::uint32_t>(holds_9(d)) << 8;
    mask |= static_cast<std::uint32_t>(holds_10(d)) << 9;
    mask |= static_cast<std::uint32_t>(holds_11(d)) << 10;
    mask |= static_cast<std::uint32_t>(holds_12(d)) << 11;
    mask |= static_cast<std::uint32_t>(holds_13(d)) << 12;
    mask |= static_cast<std::uint32_t>(holds_14(d)) << 13;
    mask |= static_cast<std::uint32_t>(holds_15(d)) << 14;
    mask |= static_cast<std::uint32_t>(holds_16(d)) << 15;
    mask |= static_cast<std::uint32_t>(holds_17(d)) << 16;
    mask |= static_cast<std::uint32_t>(holds_18(d)) << 17;
    mask |= static_cast<std::uint32_t>(holds_19(d)) << 18;
    mask |= static_cast<std::uint32_t>(holds_20(d)) << 19;
    mask |= static_cast<std::uint32_t>(holds_21(d)) << 20;
    mask |= static_cast<std::uint32_t>(holds_22(d)) << 21;
    mask |= static_cast<std::uint32_t>(holds_23(d)) << 22;
    return mask;
}

// Whether cell (below 0 not compared, 0 expects false, 1 true, 2 or more never agrees)
// disagrees with the outcome of its predicate, bit i of holds.
int disagrees(int cell, std::uint32_t holds, std::size_t i) {
    return static_cast<int>(cell >= 0) &
           static_cast<int>(cell != static_cast<int>(holds >> i & 1u));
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
    return holds_1(data);
}
bool XPlaneBroker::check_predicate_2() const {
    return holds_2(data);
}
bool XPlaneBroker::check_predicate_3() const {
    return holds_3(data);
}
bool XPlaneBroker::check_predicate_4() const {
    return holds_4(data);
}
bool XPlaneBroker::check_predicate_5() const {
    return holds_5(data);
}
bool XPlaneBroker::check_predicate_6() const {
    return holds_6(data);
}
bool XPlaneBroker::check_predicate_7() const {
    return holds_7(data);
}
bool XPlaneBroker::check_predicate_8() const {
    return holds_8(data);
}
bool XPlaneBroker::check_predicate_9() const {
    return holds_9(data);
}
bool XPlaneBroker::check_predicate_10() const {
    return holds_10(data);
}
bool XPlaneBroker::check_predicate_11() const {
    return holds_11(data);
}
bool XPlaneBroker::check_predicate_12() const {
    return holds_12(data);
}
bool XPlaneBroker::check_predicate_13() const {
    return holds_13(data);
}
bool XPlaneBroker::check_predicate_14() const {
    return holds_14(data);
}
bool XPlaneBroker::check_predicate_15() const {
    return holds_15(data);
}
bool XPlaneBroker::check_predicate_16() const {
    return holds_16(data);
}
bool XPlaneBroker::check_predicate_17() const {
    return holds_17(data);
}
bool XPlaneBroker::check_predicate_18() const {
    return holds_18(data);
}
bool XPlaneBroker::check_predicate_19() const {
    return holds_19(data);
}
bool XPlaneBroker::check_predicate_20() const {
    return holds_20(data);
}
bool XPlaneBroker::check_predicate_21() const {
    return holds_21(data);
}
bool XPlaneBroker::check_predicate_22() const {
    return holds_22(data);
}
bool XPlaneBroker::check_predicate_23() const {
    return holds_23(data);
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
    // The predicates read the table and change nothing, so all 23 are evaluated at once, inline,
    // which lets the compiler share their reads; a cell below 0 then ignores its outcome.
    const std::uint32_t holds = evaluate_check_predicates(data);
    // The count is at most 23, so counting in integers and converting once gives the same real
    // as adding 1.0 for each disagreement. A table narrower than the predicates fails at its
    // first missing column.
    int count = 0;
    for (int i = 1; i <= check_columns; ++i) {
        count += disagrees(table.item(p, i), holds, static_cast<std::size_t>(i - 1));
    }
    return static_cast<float>(count);
}

} // namespace velmora
