#pragma once

// The broker's table of data sets: the latest eight fields of each of the sets 0..125, held in
// one block so that storing a received datagram and reading fields touch no other memory.

#include "simulator/datagrams.hpp"
#include "support/array.hpp"
#include "support/failure.hpp"

#include <array>
#include <memory>
#include <utility>

namespace velmora {

// Fields 1..8 of one data set, indexed row[k] like an Array<float> with bounds 1..8; any other
// index is a failure. All 0.0 when made.
//
// The program never gives a row other bounds, but a row can be given the bounds and elements
// of an Array<float>, as an element of an array of arrays could be; it then keeps them (on the
// heap) and is indexed within them. Each access tests for that case once, which is a test the
// processor predicts.
class DataRow {
public:
    DataRow() = default;
    DataRow(const DataRow& other)
        : fields_(other.fields_),
          other_(other.other_ ? std::make_unique<Array<float>>(*other.other_) : nullptr) {}
    DataRow& operator=(const DataRow& other) {
        if (this != &other) {
            fields_ = other.fields_;
            other_ = other.other_ ? std::make_unique<Array<float>>(*other.other_) : nullptr;
        }
        return *this;
    }
    DataRow(DataRow&&) noexcept = default;
    DataRow& operator=(DataRow&&) noexcept = default;
    ~DataRow() = default;

    // The row takes the bounds and the elements of replacement.
    DataRow& operator=(Array<float> replacement) {
        other_ = std::make_unique<Array<float>>(std::move(replacement));
        return *this;
    }

    int lower() const noexcept { return other_ ? other_->lower() : 1; }
    int upper() const noexcept { return other_ ? other_->upper() : fields_per_record; }
    int count() const noexcept { return upper() - lower() + 1; }

    float& operator[](int k) {
        if (other_) [[unlikely]] {
            return (*other_)[k];
        }
        check(k);
        return fields_[static_cast<std::size_t>(k - 1)];
    }
    const float& operator[](int k) const {
        if (other_) [[unlikely]] {
            return (*other_)[k];
        }
        check(k);
        return fields_[static_cast<std::size_t>(k - 1)];
    }

    // Fields 1..8 as eight consecutive reals, for code that reads or writes several of them
    // at once; null when the row was given other bounds, which must then be indexed.
    float* plain_fields() noexcept { return other_ ? nullptr : fields_.data(); }
    const float* plain_fields() const noexcept { return other_ ? nullptr : fields_.data(); }

    // Fields 1..8 := the eight big-endian reals at first, the store of a received record.
    void store_big_endian(const Byte* first) {
        if (other_) [[unlikely]] {
            store_into_other(first);
            return;
        }
        load_big_endian_reals(first, fields_);
    }

private:
    void store_into_other(const Byte* first) {
        std::array<float, fields_per_record> fields;
        load_big_endian_reals(first, fields);
        for (int k = 1; k <= fields_per_record; ++k) {
            (*other_)[k] = fields[static_cast<std::size_t>(k - 1)];
        }
    }

    static void check(int k) {
        if (k < 1 || k > fields_per_record) {
            fail_out_of_bounds("Index", k, 1, fields_per_record);
        }
    }

    std::array<float, fields_per_record> fields_{};
    std::unique_ptr<Array<float>> other_;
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
