#pragma once

// The broker's table of data sets: the latest eight fields of each of the sets 0..125, held in
// one block so that storing a received datagram and reading fields touch no other memory.

#include "simulator/datagrams.hpp"
#include "support/failure.hpp"

#include <array>

namespace velmora {

// Fields 1..8 of one data set, indexed row[k]; any other index is a failure. All 0.0 when made.
class DataRow {
public:
    int lower() const noexcept { return 1; }
    int upper() const noexcept { return fields_per_record; }
    int count() const noexcept { return fields_per_record; }

    float& operator[](int k) {
        check(k);
        return fields_[static_cast<std::size_t>(k - 1)];
    }
    const float& operator[](int k) const {
        check(k);
        return fields_[static_cast<std::size_t>(k - 1)];
    }

private:
    static void check(int k) {
        if (k < 1 || k > fields_per_record) {
            fail_out_of_bounds("Index", k, 1, fields_per_record);
        }
    }

    std::array<float, fields_per_record> fields_{};
};

// Data sets 0..125, indexed table[s][k] like an array of arrays with bounds 0..125 and 1..8;
// any other index is a failure. All 0.0 when made. Rows are never replaced as objects:
// table[s] stays the same row for the table's life.
class DataTable {
public:
    int lower() const noexcept { return lowest_data_set; }
    int upper() const noexcept { return highest_data_set; }
    int count() const noexcept { return highest_data_set - lowest_data_set + 1; }
    bool valid_index(int s) const noexcept { return s >= lowest_data_set && s <= highest_data_set; }

    DataRow& operator[](int s) {
        check(s);
        return rows_[static_cast<std::size_t>(s - lowest_data_set)];
    }
    const DataRow& operator[](int s) const {
        check(s);
        return rows_[static_cast<std::size_t>(s - lowest_data_set)];
    }

private:
    static void check(int s) {
        if (s < lowest_data_set || s > highest_data_set) {
            fail_out_of_bounds("Index", s, lowest_data_set, highest_data_set);
        }
    }

    std::array<DataRow, highest_data_set - lowest_data_set + 1> rows_{};
};

} // namespace velmora
