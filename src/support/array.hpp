#pragma once

#include "support/failure.hpp"

#include <cstddef>
#include <utility>
#include <vector>

namespace velmora {

// An array with an explicit lower and upper index, as every array of the program has.
// Elements are made as T{} (false, 0, 0.0, null) or as the given value. Copies are deep:
// the copy has storage of its own. Indexing outside lower..upper is a failure.
template <class T>
class Array {
public:
    Array() = default;
    Array(int lower, int upper, const T& initial = T{})
        : lower_(lower), upper_(upper < lower ? lower - 1 : upper),
          items_(static_cast<std::size_t>(upper_ - lower_ + 1), Slot{initial}) {}

    Array(const Array&) = default;
    Array& operator=(const Array&) = default;
    // A moved-from array is left empty (1..0), never with bounds that claim lost elements.
    Array(Array&& other) noexcept
        : lower_(other.lower_), upper_(other.upper_), items_(std::move(other.items_)) {
        other.make_empty();
    }
    Array& operator=(Array&& other) noexcept {
        if (this != &other) {
            lower_ = other.lower_;
            upper_ = other.upper_;
            items_ = std::move(other.items_);
            other.make_empty();
        }
        return *this;
    }
    ~Array() = default;

    int lower() const noexcept { return lower_; }
    int upper() const noexcept { return upper_; }
    int count() const noexcept { return upper_ - lower_ + 1; }
    bool empty() const noexcept { return upper_ < lower_; }
    bool valid_index(int i) const noexcept { return i >= lower_ && i <= upper_; }

    T& operator[](int i) {
        check(i);
        return items_[static_cast<std::size_t>(i - lower_)].value;
    }
    const T& operator[](int i) const {
        check(i);
        return items_[static_cast<std::size_t>(i - lower_)].value;
    }

    const T& item(int i) const { return (*this)[i]; }
    void put(const T& value, int i) { (*this)[i] = value; }

    // Every element := value.
    void fill(const T& value) {
        for (auto& slot : items_) {
            slot.value = value;
        }
    }

    friend bool operator==(const Array& a, const Array& b) {
        if (a.lower_ != b.lower_ || a.upper_ != b.upper_) {
            return false;
        }
        for (std::size_t k = 0; k < a.items_.size(); ++k) {
            if (!(a.items_[k].value == b.items_[k].value)) {
                return false;
            }
        }
        return true;
    }

private:
    // Elements are wrapped so that an Array<bool> holds real bools with real references.
    struct Slot {
        T value;
    };

    void make_empty() noexcept {
        lower_ = 1;
        upper_ = 0;
        items_.clear();
    }

    void check(int i) const {
        if (i < lower_ || i > upper_) {
            fail_out_of_bounds("Index", i, lower_, upper_);
        }
    }

    int lower_ = 1;
    int upper_ = 0;
    std::vector<Slot> items_;
};

} // namespace velmora
