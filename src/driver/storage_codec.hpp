#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace velmora {

// The payload of a stored file is written field by field through these two classes. It starts
// with one byte for its byte order, 1: every number that follows is least significant byte
// first (0, most significant byte first, is read too). Numbers are 8 and 32 bits wide, reals
// IEEE 754 single precision; truth values are one byte, 0 or 1; texts a length byte and their
// characters. The classes take only fixed-size numbers, so no length read from a file ever
// reaches an allocation unchecked: every count is read through StoreReader::count, which bounds
// it by the bytes that are left.

class StoreWriter {
public:
    // Writes the byte order.
    StoreWriter();

    void u8(std::uint8_t v);
    void u32(std::uint32_t v);
    void i32(std::int32_t v);
    void f32(float v);
    void boolean(bool v) { u8(v ? 1 : 0); }
    // A short text: its length (at most 255) in one byte, then its characters.
    void text(std::string_view v);

    // The bytes written so far; the writer is finished with.
    std::string finish() { return std::move(bytes_); }

private:
    std::string bytes_;
};

class StoreReader {
public:
    // Reads payload, starting with its byte order; file_name is named in every failure.
    StoreReader(std::string_view payload, std::string file_name);

    std::uint8_t u8();
    std::uint32_t u32();
    std::int32_t i32();
    float f32();
    // A byte that must be 0 or 1.
    bool boolean();
    // A text of at most max_length characters.
    std::string text(std::size_t max_length);
    // A count of items stored next, each taking at least min_bytes_each bytes: at most max, and
    // never more than the bytes left could hold.
    std::uint32_t count(std::uint32_t max, std::size_t min_bytes_each);
    // A 32-bit integer in lower..upper.
    std::int32_t i32_in(std::int32_t lower, std::int32_t upper, const char* what);

    std::size_t bytes_left() const noexcept { return payload_.size() - at_; }
    // Fails unless every byte has been read.
    void expect_end();

    // The decoding failure ("Runtime I/O error.") naming the file.
    [[noreturn]] void fail(const std::string& what) const;

    const std::string& file_name() const noexcept { return file_name_; }

private:
    std::string file_name_;
    std::string_view payload_;
    std::size_t at_ = 0;
    bool least_significant_first_ = true;
};

} // namespace velmora
