/*
 * Turns numbers and short texts into a flat byte string and back. The writer appends; the reader
 * moves one cursor, at_, forward through a view it does not own, so fields must be read in the
 * order they were written and the payload must outlive the reader. Failed checks throw through
 * fail.
 */
#include "driver/storage_codec.hpp"

#include "support/big_endian.hpp"
#include "support/failure.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <utility>

namespace velmora {

namespace {

// The first byte of a payload: how its numbers are ordered.
constexpr std::uint8_t least_significant_first = 1;
constexpr std::uint8_t most_significant_first = 0;

// The program's byte functions work most significant byte first; the payload's numbers are
// written the other way round.
template <std::unsigned_integral T>
void append_least_significant_first(std::string& out, T value) {
    // Copying through reverse iterators puts the low byte first on a host of either byte order:
    // 0x01020304 goes out as 04 03 02 01.
    std::array<char, sizeof(T)> bytes;
    store_big_endian(value, bytes.data());
    out.append(bytes.rbegin(), bytes.rend());
}

} // namespace

StoreWriter::StoreWriter() {
    bytes_.push_back(static_cast<char>(least_significant_first));
}

void StoreWriter::u8(std::uint8_t v) {
    bytes_.push_back(static_cast<char>(v));
}

void StoreWriter::u32(std::uint32_t v) {
    append_least_significant_first(bytes_, v);
}

void StoreWriter::i32(std::int32_t v) {
    u32(static_cast<std::uint32_t>(v));
}

void StoreWriter::f32(float v) {
    u32(std::bit_cast<std::uint32_t>(v));
}

void StoreWriter::text(std::string_view v) {
    // Without this check the cast below would turn a length of 256 into 0, and the characters
    // would be read back as the next fields.
    if (v.size() > 255) {
        throw Failure(runtime_io_error, "Cannot store the text \"" + std::string(v) + "\".");
    }
    u8(static_cast<std::uint8_t>(v.size()));
    bytes_.append(v);
}

StoreReader::StoreReader(std::string_view payload, std::string file_name)
    : file_name_(std::move(file_name)), payload_(payload) {
    if (payload_.empty()) {
        fail("the stored data is empty.");
    }
    const std::uint8_t order = u8();
    if (order != least_significant_first && order != most_significant_first) {
        fail("the stored data does not start with a byte order.");
    }
    least_significant_first_ = order == least_significant_first;
}

void StoreReader::fail(const std::string& what) const {
    throw Failure(runtime_io_error,
                  "Cannot decode the stored file \"" + file_name_ + "\": " + what);
}

std::uint8_t StoreReader::u8() {
    if (bytes_left() < 1) {
        fail("the stored data ends early.");
    }
    return static_cast<std::uint8_t>(payload_[at_++]);
}

std::uint32_t StoreReader::u32() {
    if (bytes_left() < 4) {
        fail("the stored data ends early.");
    }
    std::array<char, 4> bytes;
    std::copy_n(payload_.data() + at_, bytes.size(), bytes.begin());
    at_ += bytes.size();
    // load_big_endian expects the high byte first, so 04 03 02 01 is turned into 01 02 03 04
    // before it loads as 0x01020304.
    if (least_significant_first_) {
        std::reverse(bytes.begin(), bytes.end());
    }
    return load_big_endian<std::uint32_t>(bytes.data());
}

std::int32_t StoreReader::i32() {
    return static_cast<std::int32_t>(u32());
}

float StoreReader::f32() {
    return std::bit_cast<float>(u32());
}

bool StoreReader::boolean() {
    const std::uint8_t v = u8();
    if (v > 1) {
        fail("a truth value reads " + std::to_string(v) + ".");
    }
    return v == 1;
}

std::string StoreReader::text(std::size_t max_length) {
    const std::size_t length = u8();
    // substr would silently shorten a text that runs past the end, at_ would then pass the
    // payload's size, and bytes_left would wrap to a huge number.
    if (length > max_length || length > bytes_left()) {
        fail("a text is longer than allowed.");
    }
    std::string v(payload_.substr(at_, length));
    at_ += length;
    return v;
}

std::uint32_t StoreReader::count(std::uint32_t max, std::size_t min_bytes_each) {
    const std::uint32_t n = u32();
    if (n > max) {
        fail("a count of " + std::to_string(n) + " is above its limit of " + std::to_string(max) +
             ".");
    }
    // Dividing avoids the overflow that n * min_bytes_each could have. With 10 bytes left and 4
    // for each item, 10 / 4 = 2, so a count of 3 fails. A min_bytes_each of 0 leaves max as the
    // only bound.
    if (min_bytes_each > 0 && n > bytes_left() / min_bytes_each) {
        fail("a count of " + std::to_string(n) + " items does not fit in the data left.");
    }
    return n;
}

std::int32_t StoreReader::i32_in(std::int32_t lower, std::int32_t upper, const char* what) {
    const std::int32_t v = i32();
    if (v < lower || v > upper) {
        fail(std::string(what) + " reads " + std::to_string(v) + ", outside " +
             std::to_string(lower) + ".." + std::to_string(upper) + ".");
    }
    return v;
}

void StoreReader::expect_end() {
    if (bytes_left() != 0) {
        fail("the stored data goes on after the stored object.");
    }
}

} // namespace velmora
