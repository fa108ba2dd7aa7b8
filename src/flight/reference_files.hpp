#pragma once

// The reference flight: 300 simulated seconds described by three plain-text files of white-space
// separated numbers, each read once, at the first use of its table, from the current directory.

#include "flight/reference_file.hpp"
#include "support/array.hpp"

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
