/*
 * Turns the reference flight's text files into tables held in memory. ReferenceFile hands out
 * characters one at a time while tracking line and column, and its two number readers are built on
 * that. The table readers call them in file order and take line breaks as plain white space, so
 * one number too many or too few shifts everything after it. The accessors at the end put the path
 * readers behind static slots, so a file is opened only when its table is asked for, and bad text
 * surfaces as a Failure thrown out of that call.
 */
#include "flight/reference_files.hpp"

#include "support/failure.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>

namespace velmora {

namespace {

// White space as the C library's formatted input skips it before and after a real.
bool is_space(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// White space that an integer read skips before its number.
bool is_integer_space(int c) {
    // Vertical tab and form feed are left out here, unlike in is_space, so either one in front of
    // an integer makes the read fail as not a number.
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool is_digit(int c) {
    // EOF is negative and so never a digit, which lets the digit loops stop at the end of the file
    // without a test of their own.
    return c >= '0' && c <= '9';
}

} // namespace

ReferenceFile::ReferenceFile(const std::string& path) : name_(path) {
    file_ = std::fopen(path.c_str(), "r");
    if (file_ == nullptr) {
        throw Failure(operating_system_error, std::strerror(errno));
    }
}

// Ownership passes to this object: the destructor closes the file, so the caller must not.
ReferenceFile::ReferenceFile(std::FILE* file, std::string name)
    : file_(file), name_(std::move(name)) {}

ReferenceFile::~ReferenceFile() {
    if (file_ != nullptr) {
        std::fclose(file_);
    }
}

// Leaves line_ and column_ at the position after the character returned. Reading a character at
// column 1 sets column_ to 2, which is why the readers take column_ - 1 as the start of a number.
int ReferenceFile::get() {
    const int c = std::getc(file_);
    if (c == '\n') {
        ++line_;
        previous_column_ = column_;
        column_ = 1;
    } else if (c != EOF) {
        ++column_;
    }
    return c;
}

// Undoes the latest get, position included. Only one earlier column is remembered and ungetc
// guarantees only one pushed-back character, so there must be a get between two calls.
void ReferenceFile::unget(int c) {
    if (c == EOF) {
        return;
    }
    std::ungetc(c, file_);
    if (c == '\n') {
        --line_;
        column_ = previous_column_;
    } else {
        --column_;
    }
}

void ReferenceFile::fail_not_a_number(int line, int column) const {
    throw Failure(runtime_io_error, name_ + ": line " + std::to_string(line) + ", column " +
                                        std::to_string(column) + ": not a number.");
}

float ReferenceFile::read_real() {
    int c = get();
    while (is_space(c)) {
        c = get();
    }
    if (c == EOF) {
        throw Failure(runtime_io_error, "FILE: unable to read REAL value.");
    }
    const int line = line_;
    const int column = column_ - 1;
    // Collect the characters of the number as "%f" takes them: sign, digits with at most one
    // decimal point, and an exponent.
    std::string text;
    bool digits = false;
    const auto take = [&text](int ch) { text.push_back(static_cast<char>(ch)); };
    if (c == '+' || c == '-') {
        take(c);
        c = get();
    }
    while (is_digit(c)) {
        take(c);
        digits = true;
        c = get();
    }
    if (c == '.') {
        take(c);
        c = get();
        while (is_digit(c)) {
            take(c);
            digits = true;
            c = get();
        }
    }
    // One digit on either side of the point is enough: "5." and ".5" pass, while ".", "-" and
    // "nan" fail here.
    if (!digits) {
        fail_not_a_number(line, column);
    }
    if (c == 'e' || c == 'E') {
        take(c);
        c = get();
        if (c == '+' || c == '-') {
            take(c);
            c = get();
        }
        // Once the exponent letter is taken there is no way back: "2e" or "2e+" fails instead of
        // giving 2, and the failure points at the column where the number began.
        if (!is_digit(c)) {
            fail_not_a_number(line, column);
        }
        while (is_digit(c)) {
            take(c);
            c = get();
        }
    }
    // The white space after a real is skipped; the first other character stays unread.
    while (is_space(c)) {
        c = get();
    }
    unget(c);
    // strtof rounds the decimal number directly to single precision, as "%f" does.
    return std::strtof(text.c_str(), nullptr);
}

int ReferenceFile::read_integer() {
    int c = get();
    while (is_integer_space(c)) {
        c = get();
    }
    if (c == EOF) {
        // Running out of numbers is no failure here, unlike in read_real: a check table file that
        // ends early leaves its remaining cells 0, which means "expects false".
        return 0;
    }
    const int line = line_;
    const int column = column_ - 1;
    bool negative = false;
    if (c == '+' || c == '-') {
        negative = c == '-';
        c = get();
    }
    if (!is_digit(c)) {
        fail_not_a_number(line, column);
    }
    std::int64_t value = 0;
    while (is_digit(c)) {
        value = value * 10 + (c - '0');
        // The limit is one above the 32-bit maximum because 2147483648 is valid after a minus
        // sign; without one, the test after the loop rejects it. Stopping here also keeps value *
        // 10 within 64 bits, however many digits follow.
        if (value > std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1) {
            fail_not_a_number(line, column);
        }
        c = get();
    }
    unget(c);
    if (negative) {
        value = -value;
    }
    if (value > std::numeric_limits<std::int32_t>::max()) {
        fail_not_a_number(line, column);
    }
    return static_cast<int>(value);
}

void PlanePosition::reset() {
    values_counted = 0;
    pos = Vector{};
    vel = Vector{};
}

void PlanePosition::read_position(ReferenceFile& file) {
    pos.x = file.read_real();
    pos.y = file.read_real();
    pos.z = file.read_real();
    vel.x = file.read_real();
    vel.y = file.read_real();
    vel.z = file.read_real();
    // The integer read leaves the line end after it unread; the next row's first read_real skips
    // it.
    values_counted = file.read_integer();
}

CheckTable::CheckTable(int rows, int columns)
    : rows_(rows), columns_(columns),
      cells_(static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns), 0) {}

// Reached from offset only when an index is out of range, so a valid row means the column is
// wrong. If both are wrong, the row is reported.
void CheckTable::fail_cell(int row, int column) const {
    if (row < 1 || row > rows_) {
        fail_out_of_bounds("Check table row", row, 1, rows_);
    }
    fail_out_of_bounds("Check table column", column, 1, columns_);
}

ReferenceRoute read_reference_route(ReferenceFile& file) {
    ReferenceRoute route(1, reference_seconds);
    for (int k = 1; k <= reference_seconds; ++k) {
        route[k] = PlanePosition();
        route[k].read_position(file);
    }
    return route;
}

ReferenceRoute read_reference_route(const std::string& path) {
    ReferenceFile file(path);
    return read_reference_route(file);
}

// Fills the table row by row from 300 * 23 = 6900 integers, so the 24th integer lands in row 2,
// column 1.
CheckTable read_check_table(ReferenceFile& file) {
    CheckTable table(reference_seconds, check_columns);
    for (int p = 1; p <= reference_seconds; ++p) {
        for (int i = 1; i <= check_columns; ++i) {
            table.put(file.read_integer(), p, i);
        }
    }
    return table;
}

CheckTable read_check_table(const std::string& path) {
    ReferenceFile file(path);
    return read_check_table(file);
}

// Element s is the reference fitness for a span of s seconds, the index by which lengthen_timeout
// looks it up.
Array<float> read_best_fit(ReferenceFile& file) {
    Array<float> table(1, reference_seconds, 0.0f);
    for (int s = 1; s <= reference_seconds; ++s) {
        table[s] = file.read_real();
    }
    return table;
}

Array<float> read_best_fit(const std::string& path) {
    ReferenceFile file(path);
    return read_best_fit(file);
}

namespace {

// A table read at its first successful use and kept until the program ends.
template <class Table, class Read>
const Table& shared_table(std::optional<Table>& slot, const char* name, Read read) {
    if (!slot) {
        // The read finishes before emplace touches the slot, so an exception leaves the slot
        // empty.
        slot.emplace(read(std::string(name)));
    }
    return *slot;
}

} // namespace

// The lambda selects the overload that takes a path, since an overloaded name cannot be passed as
// a template argument by itself. The slot is static, so the returned reference outlives the call.
const ReferenceRoute& reference_route() {
    static std::optional<ReferenceRoute> table;
    return shared_table(table, "route.txt",
                        [](const std::string& path) { return read_reference_route(path); });
}

const CheckTable& check_table() {
    static std::optional<CheckTable> table;
    return shared_table(table, "chk.txt",
                        [](const std::string& path) { return read_check_table(path); });
}

const Array<float>& best_fit() {
    static std::optional<Array<float>> table;
    return shared_table(table, "best_fit.txt",
                        [](const std::string& path) { return read_best_fit(path); });
}

} // namespace velmora
