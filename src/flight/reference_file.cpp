#include "flight/reference_file.hpp"

#include "support/failure.hpp"
#include "support/regular_file.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <utility>

namespace velmora {

namespace {

constexpr std::size_t file_buffer_size = 64 * 1024;

// White space as the C library's formatted input skips it before and after a real.
bool is_space(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// White space that an integer read skips before its number.
bool is_integer_space(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool is_digit(int c) {
    return c >= '0' && c <= '9';
}

// A decimal numeral reduced to what rounding it to single precision needs: its first
// significant digits, whether a nonzero digit follows them, and its power of ten, so that a
// numeral of any length takes the same small space.
//
// Every float, and every midpoint between two neighbouring floats (where rounding changes), is
// m * 2^e with m < 2^25 and e >= -150, so its decimal digits are those of m * 5^-e or of an
// integer below 2^129: at most 113 significant digits, as 2^25 * 5^150 < 10^113. Cut to
// kept_digits >= 113 digits, with one nonzero digit more standing for any nonzero digits
// dropped, a numeral stays strictly between the same two such points as the whole numeral, and
// so rounds alike.
class DecimalNumeral {
public:
    void integer_digit(int c) {
        if (count_ == 0 && c == '0') {
            return; // a leading zero
        }
        ++scale_;
        keep(c);
    }
    void fraction_digit(int c) {
        if (count_ == 0 && c == '0') {
            --scale_; // a zero between the point and the first significant digit
            return;
        }
        keep(c);
    }
    void exponent_digit(int c) { exponent_ = std::min(exponent_ * 10 + (c - '0'), max_exponent); }
    void negate_exponent() { exponent_sign_ = -1; }

    // The numeral rounded to single precision as strtof rounds it; nothing when that is not
    // finite.
    std::optional<float> to_float(bool negative) const {
        const float zero = negative ? -0.0f : 0.0f;
        if (count_ == 0) {
            return zero;
        }
        // The value is 0.DIGITS times ten to the power.
        const std::int64_t power = scale_ + exponent_sign_ * exponent_;
        if (power > 40) {
            return std::nullopt; // at least 10^40
        }
        if (power < -50) {
            return zero; // below 10^-50, less than half the least float
        }
        std::array<char, kept_digits + 32> text{};
        char* out = text.data();
        if (negative) {
            *out++ = '-';
        }
        *out++ = '0';
        *out++ = '.';
        out = std::copy_n(digits_.data(), count_, out);
        if (dropped_) {
            *out++ = '1';
        }
        *out++ = 'e';
        out = std::to_chars(out, text.data() + text.size() - 1, power).ptr;
        *out = '\0';
        // strtof rounds the decimal number directly to single precision, as "%f" does.
        const float value = std::strtof(text.data(), nullptr);
        if (std::isinf(value)) {
            return std::nullopt;
        }
        return value;
    }

private:
    static constexpr int kept_digits = 128;
    // Larger than any power that a file's length could offset.
    static constexpr std::int64_t max_exponent = 1'000'000'000'000'000;

    void keep(int c) {
        if (count_ < kept_digits) {
            digits_[static_cast<std::size_t>(count_++)] = static_cast<char>(c);
        } else if (c != '0') {
            dropped_ = true;
        }
    }

    std::array<char, kept_digits> digits_{};
    int count_ = 0;
    bool dropped_ = false;
    // Significant digits before the decimal point, less the zeros after it that lead the digits.
    std::int64_t scale_ = 0;
    std::int64_t exponent_ = 0;
    std::int64_t exponent_sign_ = 1;
};

} // namespace

ReferenceFile::ReferenceFile(const std::string& path) : name_(path) {
    using Outcome = OpenedFile::Outcome;
    const OpenedFile file = open_regular_file(path.c_str(), true);
    switch (file.outcome) {
    case Outcome::opened:
        break;
    case Outcome::cannot_open:
        throw Failure(operating_system_error, std::strerror(file.error));
    case Outcome::folder:
        fail_unreadable(std::strerror(EISDIR));
    case Outcome::not_regular:
        fail_unreadable("not a regular file");
    case Outcome::cannot_examine:
        fail_unreadable(std::strerror(file.error));
    }
    descriptor_ = file.descriptor;
    buffer_ = std::make_unique_for_overwrite<char[]>(file_buffer_size);
    next_ = end_ = buffer_.get();
}

ReferenceFile::ReferenceFile(std::string text, std::string name)
    : text_(std::move(text)), next_(text_.data()), end_(text_.data() + text_.size()),
      name_(std::move(name)) {}

ReferenceFile::~ReferenceFile() {
    if (descriptor_ >= 0) {
        close_file(descriptor_);
    }
}

bool ReferenceFile::refill() {
    while (descriptor_ >= 0) {
        const long got = read_file(descriptor_, buffer_.get(), file_buffer_size);
        if (got > 0) {
            next_ = buffer_.get();
            end_ = next_ + got;
            return true;
        }
        if (got == 0) {
            close_file(std::exchange(descriptor_, -1));
        } else if (errno != EINTR) {
            fail_unreadable(std::strerror(errno));
        }
    }
    return false;
}

int ReferenceFile::get() {
    if (next_ == end_ && !refill()) {
        return EOF;
    }
    const int c = static_cast<unsigned char>(*next_++);
    if (c == '\n') {
        ++line_;
        previous_column_ = column_;
        column_ = 1;
    } else {
        ++column_;
    }
    return c;
}

void ReferenceFile::unget(int c) {
    if (c == EOF) {
        return;
    }
    // c is the character just taken, so it is still in the buffer.
    --next_;
    if (c == '\n') {
        --line_;
        column_ = previous_column_;
    } else {
        --column_;
    }
}

void ReferenceFile::fail_malformed(int line, int column, const char* what) const {
    throw Failure(runtime_io_error, name_ + ": line " + std::to_string(line) + ", column " +
                                        std::to_string(column) + ": " + what);
}

void ReferenceFile::fail_unreadable(const std::string& reason) const {
    fail_unreadable_file(name_, reason);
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
    // The characters of the number as "%f" takes them: sign, digits with at most one decimal
    // point, and an exponent.
    DecimalNumeral numeral;
    bool negative = false;
    bool digits = false;
    if (c == '+' || c == '-') {
        negative = c == '-';
        c = get();
    }
    while (is_digit(c)) {
        numeral.integer_digit(c);
        digits = true;
        c = get();
    }
    if (c == '.') {
        c = get();
        while (is_digit(c)) {
            numeral.fraction_digit(c);
            digits = true;
            c = get();
        }
    }
    if (!digits) {
        fail_malformed(line, column, "not a number.");
    }
    if (c == 'e' || c == 'E') {
        c = get();
        if (c == '+' || c == '-') {
            if (c == '-') {
                numeral.negate_exponent();
            }
            c = get();
        }
        if (!is_digit(c)) {
            fail_malformed(line, column, "not a number.");
        }
        while (is_digit(c)) {
            numeral.exponent_digit(c);
            c = get();
        }
    }
    // The white space after a real is skipped; the first other character stays unread.
    while (is_space(c)) {
        c = get();
    }
    unget(c);
    const std::optional<float> value = numeral.to_float(negative);
    if (!value) {
        fail_malformed(line, column, "beyond the range of single precision.");
    }
    return *value;
}

int ReferenceFile::read_integer() {
    int c = get();
    while (is_integer_space(c)) {
        c = get();
    }
    if (c == EOF) {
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
        fail_malformed(line, column, "not a number.");
    }
    std::int64_t value = 0;
    while (is_digit(c)) {
        value = value * 10 + (c - '0');
        if (value > std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1) {
            fail_malformed(line, column, "not a number.");
        }
        c = get();
    }
    unget(c);
    if (negative) {
        value = -value;
    }
    if (value > std::numeric_limits<std::int32_t>::max()) {
        fail_malformed(line, column, "not a number.");
    }
    return static_cast<int>(value);
}

} // namespace velmora
