#include "flight/x_plane_broker.hpp"
#include "support/failure.hpp"

#include <array>
#include <cmath>
#include <cstdint>

// The check predicates compare fields of the data-set table with the values that the actions
// write or the conditions under which they press their keys. Every value is single precision
// (but for the quotient of predicate 22), every test strict, and a comparison with a value that
// is not a number is false, which is what the language's comparisons give.
//
// Each predicate is defined once, in one of the two tables below; the members, check_predicate
// and check_mismatch all take their outcomes from check_outcomes.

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

// The bit of check predicate i (1..23) in a set of outcomes.
constexpr std::uint32_t bit(int i) {
    return std::uint32_t{1} << (i - 1);
}

// One test abs (data[set][field] - value) < tolerance of check predicate `predicate`.
struct ToleranceTest {
    int predicate;
    int set;
    int field;
    float value;
    float tolerance;
};

// The check predicates that are tolerance tests. A predicate holds when all of its tests hold;
// predicate 21 has two.
constexpr std::array<ToleranceTest, 18> tolerance_tests{{
    {1, 94, 1, 11175.0f, 1.0f},
    {2, 94, 1, 11130.0f, 1.0f},
    {3, 99, 1, 11.0f, 1.0f},
    {4, 104, 2, 2.0f, 1.0f},
    {8, 111, 3, 7.0f, 1.0f},
    {9, 111, 5, 1.0f, 0.5f},
    {10, 111, 3, 4.0f, 1.0f},
    {12, 23, 1, 1.0f, 0.3f},
    {13, 23, 1, 0.5f, 0.3f},
    {14, 23, 1, 0.0f, 0.3f},
    {15, 11, 5, 0.0f, 0.25f},
    {16, 11, 5, 0.3f, 0.25f},
    {17, 11, 5, 1.0f, 0.25f},
    {19, 103, 4, 0.0f, 0.5f},
    {20, 103, 4, 2.0f, 0.5f},
    {21, 112, 4, 700.0f, 2.0f},
    {21, 112, 3, 100.0f, 2.0f},
    // Written abs (0 - data[7][3]) < 0.05: the same magnitude, so the same outcome.
    {23, 7, 3, 0.0f, 0.05f},
}};

// The other check predicates, written out.
struct WrittenRule {
    int predicate;
    bool (*holds)(const XPlaneBroker& b);
};

constexpr std::array<WrittenRule, 6> written_rules{{
    // In 5, 6 and 7 the bounds belong to the range; the second field matters only while the
    // first lies outside it.
    {5,
     [](const XPlaneBroker& b) {
         return !(outside(b.data[111][2], 1.5f, 2.5f) && b.data[111][6] < 0.5f);
     }},
    {6, [](const XPlaneBroker& b) { return !outside(b.data[111][2], 0.5f, 1.5f); }},
    {7,
     [](const XPlaneBroker& b) {
         return !(outside(b.data[111][3], 8.5f, 9.5f) && b.data[111][7] < 0.5f);
     }},
    {11, [](const XPlaneBroker& b) { return b.data[12][2] > 0.5f; }},
    {18, [](const XPlaneBroker& b) { return b.data[12][1] > 0.5f; }},
    {22, [](const XPlaneBroker& b) { return near(b.data_104_4_by_30(), b.data_7_3(), 0.05f); }},
}};

// Every predicate 1..23 in exactly one of the two tables.
constexpr bool each_predicate_defined_once() {
    std::uint32_t tested = 0;
    for (const ToleranceTest& t : tolerance_tests) {
        tested |= bit(t.predicate);
    }
    std::uint32_t written = 0;
    for (const WrittenRule& r : written_rules) {
        if ((written & bit(r.predicate)) != 0) {
            return false;
        }
        written |= bit(r.predicate);
    }
    return (tested & written) == 0 && (tested | written) == bit(check_columns + 1) - 1;
}
static_assert(each_predicate_defined_once());

// The outcomes of check predicates 1..23 on the table as it stands: bit (i) is set when
// predicate i holds. They read the table and change nothing, so all are taken at once.
std::uint32_t check_outcomes(const XPlaneBroker& b) {
    std::uint32_t passed = 0;
    std::uint32_t failed = 0;
    for (const ToleranceTest& t : tolerance_tests) {
        (near(b.data[t.set][t.field], t.value, t.tolerance) ? passed : failed) |= bit(t.predicate);
    }
    std::uint32_t holds = passed & ~failed;
    for (const WrittenRule& r : written_rules) {
        if (r.holds(b)) {
            holds |= bit(r.predicate);
        }
    }
    return holds;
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

float XPlaneBroker::data_104_4_by_30() const {
    return static_cast<float>(static_cast<double>(data[104][4]) / 30.0);
}

bool XPlaneBroker::check_predicate(int i) const {
    if (i < 1 || i > check_columns) {
        fail_out_of_bounds("Check predicate", i, 1, check_columns);
    }
    return (check_outcomes(*this) & bit(i)) != 0;
}

bool XPlaneBroker::check_predicate_1() const {
    return check_predicate(1);
}
bool XPlaneBroker::check_predicate_2() const {
    return check_predicate(2);
}
bool XPlaneBroker::check_predicate_3() const {
    return check_predicate(3);
}
bool XPlaneBroker::check_predicate_4() const {
    return check_predicate(4);
}
bool XPlaneBroker::check_predicate_5() const {
    return check_predicate(5);
}
bool XPlaneBroker::check_predicate_6() const {
    return check_predicate(6);
}
bool XPlaneBroker::check_predicate_7() const {
    return check_predicate(7);
}
bool XPlaneBroker::check_predicate_8() const {
    return check_predicate(8);
}
bool XPlaneBroker::check_predicate_9() const {
    return check_predicate(9);
}
bool XPlaneBroker::check_predicate_10() const {
    return check_predicate(10);
}
bool XPlaneBroker::check_predicate_11() const {
    return check_predicate(11);
}
bool XPlaneBroker::check_predicate_12() const {
    return check_predicate(12);
}
bool XPlaneBroker::check_predicate_13() const {
    return check_predicate(13);
}
bool XPlaneBroker::check_predicate_14() const {
    return check_predicate(14);
}
bool XPlaneBroker::check_predicate_15() const {
    return check_predicate(15);
}
bool XPlaneBroker::check_predicate_16() const {
    return check_predicate(16);
}
bool XPlaneBroker::check_predicate_17() const {
    return check_predicate(17);
}
bool XPlaneBroker::check_predicate_18() const {
    return check_predicate(18);
}
bool XPlaneBroker::check_predicate_19() const {
    return check_predicate(19);
}
bool XPlaneBroker::check_predicate_20() const {
    return check_predicate(20);
}
bool XPlaneBroker::check_predicate_21() const {
    return check_predicate(21);
}
bool XPlaneBroker::check_predicate_22() const {
    return check_predicate(22);
}
bool XPlaneBroker::check_predicate_23() const {
    return check_predicate(23);
}

bool XPlaneBroker::data_12_2_on() const {
    return check_predicate_11();
}
bool XPlaneBroker::data_12_1_on() const {
    return check_predicate_18();
}

float XPlaneBroker::check_mismatch(int p) {
    if (p < 1) {
        return 0.0f;
    }
    const CheckTable& table = checks();
    if (p > table.rows()) {
        return 0.0f;
    }
    // A cell below 0 is not compared, 0 expects false, 1 true, and 2 or more never agrees. A
    // table narrower than the predicates fails at its first missing column.
    const std::uint32_t holds = check_outcomes(*this);
    float count = 0.0f;
    for (int i = 1; i <= check_columns; ++i) {
        const int cell = table.item(p, i);
        if (cell >= 0 && cell != static_cast<int>((holds & bit(i)) != 0)) {
            count += 1.0f;
        }
    }
    return count;
}

} // namespace velmora
