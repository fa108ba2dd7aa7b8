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

// Reads of rows that have their own bounds 1..8 (DataRow::plain_fields is not null), without
// the test of each read; indexed like the table.
class PlainRows {
public:
    explicit PlainRows(const DataTable& table) : table_(table) {}

    class Row {
    public:
        explicit Row(const float* fields) : fields_(fields) {}
        float operator[](int k) const { return fields_[k - 1]; }

    private:
        const float* fields_;
    };
    Row operator[](int s) const { return Row(table_[s].plain_fields()); }

private:
    const DataTable& table_;
};

// The rows that the check predicates read.
constexpr std::array<int, 10> rows_read = {7, 11, 12, 23, 94, 99, 103, 104, 111, 112};

// The predicates over a table (the data table, or a PlainRows view of it), written once for
// the members below and for check_mismatch, which evaluates all of them inline.
template <class Table>
bool holds_1(const Table& d) {
    return near(d[94][1], 11175.0f, 1.0f);
}
template <class Table>
bool holds_2(const Table& d) {
    return near(d[94][1], 11130.0f, 1.0f);
}
template <class Table>
bool holds_3(const Table& d) {
    return near(d[99][1], 11.0f, 1.0f);
}
template <class Table>
bool holds_4(const Table& d) {
    return near(d[104][2], 2.0f, 1.0f);
}
template <class Table>
bool holds_5(const Table& d) {
    return !(outside(d[111][2], 1.5f, 2.5f) && d[111][6] < 0.5f);
}
template <class Table>
bool holds_6(const Table& d) {
    return !outside(d[111][2], 0.5f, 1.5f);
}
template <class Table>
bool holds_7(const Table& d) {
    return !(outside(d[111][3], 8.5f, 9.5f) && d[111][7] < 0.5f);
}
template <class Table>
bool holds_8(const Table& d) {
    return near(d[111][3], 7.0f, 1.0f);
}
template <class Table>
bool holds_9(const Table& d) {
    return near(d[111][5], 1.0f, 0.5f);
}
template <class Table>
bool holds_10(const Table& d) {
    return near(d[111][3], 4.0f, 1.0f);
}
template <class Table>
bool holds_11(const Table& d) {
    return d[12][2] > 0.5f;
}
template <class Table>
bool holds_12(const Table& d) {
    return near(d[23][1], 1.0f, 0.3f);
}
template <class Table>
bool holds_13(const Table& d) {
    return near(d[23][1], 0.5f, 0.3f);
}
template <class Table>
bool holds_14(const Table& d) {
    return near(d[23][1], 0.0f, 0.3f);
}
template <class Table>
bool holds_15(const Table& d) {
    return near(d[11][5], 0.0f, 0.25f);
}
template <class Table>
bool holds_16(const Table& d) {
    return near(d[11][5], 0.3f, 0.25f);
}
template <class Table>
bool holds_17(const Table& d) {
    return near(d[11][5], 1.0f, 0.25f);
}
template <class Table>
bool holds_18(const Table& d) {
    return d[12][1] > 0.5f;
}
template <class Table>
bool holds_19(const Table& d) {
    return near(d[103][4], 0.0f, 0.5f);
}
template <class Table>
bool holds_20(const Table& d) {
    return near(d[103][4], 2.0f, 0.5f);
}
template <class Table>
bool holds_21(const Table& d) {
    return near(d[112][4], 700.0f, 2.0f) && near(d[112][3], 100.0f, 2.0f);
}
template <class Table>
bool holds_22(const Table& d) {
    // The quotient is taken in double precision and rounded to single, bit for bit as action
    // 23 stores it in data[7][3].
    const auto q = static_cast<float>(static_cast<double>(d[104][4]) / 30.0);
    return near(q, d[7][3], 0.05f);
}
template <class Table>
bool holds_23(const Table& d) {
    return near(0.0f, d[7][3], 0.05f);
}

// The outcomes of check predicates 1..23, in this order, as 1 (holds) or 0.
template <class Table>
std::array<int, check_columns> evaluate_check_predicates(const Table& d) {
    return {int{holds_1(d)},  int{holds_2(d)},  int{holds_3(d)},  int{holds_4(d)},
            int{holds_5(d)},  int{holds_6(d)},  int{holds_7(d)},  int{holds_8(d)},
            int{holds_9(d)},  int{holds_10(d)}, int{holds_11(d)}, int{holds_12(d)},
            int{holds_13(d)}, int{holds_14(d)}, int{holds_15(d)}, int{holds_16(d)},
            int{holds_17(d)}, int{holds_18(d)}, int{holds_19(d)}, int{holds_20(d)},
            int{holds_21(d)}, int{holds_22(d)}, int{holds_23(d)}};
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
    // which lets the compiler share their reads; a cell below 0 then ignores its outcome. When
    // every row they read has its own bounds, which is always so in the program, they read the
    // fields without testing each read.
    bool plain = true;
    for (const int s : rows_read) {
        plain = plain && data[s].plain_fields() != nullptr;
    }
    const std::array<int, check_columns> holds =
        plain ? evaluate_check_predicates(PlainRows(data)) : evaluate_check_predicates(data);
    // The count is at most 23, so counting in integers and converting once gives the same real
    // as adding 1.0 for each disagreement.
    int count = 0;
    if (table.columns() >= check_columns) {
        const int* cells = table.row_cells(p);
        for (std::size_t i = 0; i < holds.size(); ++i) {
            const int cell = cells[i];
            count += static_cast<int>(cell >= 0) & static_cast<int>(cell != holds[i]);
        }
    } else {
        // A table narrower than the predicates: the first missing column is a failure.
        for (int i = 1; i <= check_columns; ++i) {
            const int cell = table.item(p, i);
            if (cell >= 0 && cell != holds[static_cast<std::size_t>(i - 1)]) {
                ++count;
            }
        }
    }
    return static_cast<float>(count);
}

} // namespace velmora
