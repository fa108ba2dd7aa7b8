#pragma once

// The reference flight: 300 simulated seconds described by three plain-text files of white-space
// separated numbers, each read once, at the first use of its table, from the current directory.

#include "support/array.hpp"

#include <memory>
#include <string>
#include <vector>

namespace velmora {

// Seconds of the reference flight, and so the rows of every reference table.
inline constexpr int reference_seconds = 300;
// Columns of the check table: one per check predicate.
inline constexpr int check_columns = 23;

// Three single-precision components.
struct Vector {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    void set(float a, float b, float c) {
        x = a;
        y = b;
        z = c;
    }

    friend bool operator==(const Vector&, const Vector&) = default;
};

// A reference file read number by number from its start, either a regular file opened by path
// or text in memory. Reals are read as the C library's "%f" reads them and rounded to single
// precision; integers by the file's own rule (see read_integer). A numeral may be of any length:
// it is never held whole. The file is closed when the reader goes.
class ReferenceFile {
public:
    // Opens path for reading as text. A file that cannot be opened is an "Operating system
    // error." whose message is the C library's reason ("No such file or directory"). Anything
    // but a regular file (a folder, a FIFO, a device) is refused at once, without waiting on it,
    // as an "Operating system error." that names the file.
    explicit ReferenceFile(const std::string& path);
    // Reads text in memory; name is used in failure messages.
    ReferenceFile(std::string text, std::string name);
    ~ReferenceFile();
    ReferenceFile(const ReferenceFile&) = delete;
    ReferenceFile& operator=(const ReferenceFile&) = delete;

    // Skips white space, reads one real (optional sign, digits with an optional decimal point,
    // an optional exponent), then skips the white space after it. A file that has ended is a
    // "Runtime I/O error." with "FILE: unable to read REAL value."; a real beyond the range of
    // single precision is a "Runtime I/O error." that names the file, line and column.
    float read_real();
    // Skips blanks, tabs, carriage returns and line feeds, then reads an optional sign and
    // decimal digits; the character that ends the number stays unread. A file that has ended
    // reads as 0.
    int read_integer();

private:
    int get();
    void unget(int c);
    bool refill();
    [[noreturn]] void fail_malformed(int line, int column, const char* what) const;
    [[noreturn]] void fail_unreadable(const std::string& reason) const;

    // The open file; -1 for text in memory and once the file has ended.
    int descriptor_ = -1;
    std::unique_ptr<char[]> buffer_;
    std::string text_;
    const char* next_ = nullptr;
    const char* end_ = nullptr;
    std::string name_;
    int line_ = 1;
    int column_ = 1;
    int previous_column_ = 1;
};

// One second of the reference flight.
class PlanePosition {
public:
    PlanePosition() { reset(); }

    // values_counted := 0, pos and vel := (0, 0, 0).
    void reset();
    // Reads the next seven numbers: pos x, y, z and vel x, y, z as reals, then values_counted
    // as an integer.
    void read_position(ReferenceFile& file);

    int values_counted = 0;
    Vector pos;
    Vector vel;

    friend bool operator==(const PlanePosition&, const PlanePosition&) = default;
};

using ReferenceRoute = Array<PlanePosition>;

// The expected outcome of each check predicate (columns 1..23) in each second (rows 1..300):
// below 0 not compared, 0 expects false, 1 expects true, 2 or more never agrees.
class CheckTable {
public:
    CheckTable(int rows, int columns);

    int rows() const noexcept { return rows_; }
    int columns() const noexcept { return columns_; }
    int item(int row, int column) const { return cells_[offset(row, column)]; }
    void put(int value, int row, int column) { cells_[offset(row, column)] = value; }

private:
    std::size_t offset(int row, int column) const {
        if (row < 1 || row > rows_ || column < 1 || column > columns_) {
            fail_cell(row, column);
        }
        return static_cast<std::size_t>(row - 1) * static_cast<std::size_t>(columns_) +
               static_cast<std::size_t>(column - 1);
    }
    [[noreturn]] void fail_cell(int row, int column) const;

    int rows_;
    int columns_;
    std::vector<int> cells_;
};

// The readers, from a file given by path or already open: every table is made with its final
// bounds and filled in file order; numbers after the last one needed are not read.
ReferenceRoute read_reference_route(ReferenceFile& file);
ReferenceRoute read_reference_route(const std::string& path);
CheckTable read_check_table(ReferenceFile& file);
CheckTable read_check_table(const std::string& path);
Array<float> read_best_fit(ReferenceFile& file);
Array<float> read_best_fit(const std::string& path);

// The shared tables, each read at its first use from its bare file name ("route.txt",
// "chk.txt", "best_fit.txt") and kept unchanged until the program ends. A failed read leaves
// the table unread, so the next use tries again.
const ReferenceRoute& reference_route();
const CheckTable& check_table();
const Array<float>& best_fit();

} // namespace velmora
