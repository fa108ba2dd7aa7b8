#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <sstream>
#include <streambuf>
#include <string>
#include <string_view>

namespace cereal {
class PortableBinaryOutputArchive;
class PortableBinaryInputArchive;
} // namespace cereal

namespace velmora {

// The payload of a stored file is written with cereal's portable binary archive (the same bytes
// on every platform), field by field through these two classes. They take only fixed-size
// numbers, so no length read from a file ever reaches an allocation unchecked: every count is
// read through StoreReader::count, which bounds it by the bytes that are left.

class StoreWriter {
public:
    StoreWriter();
    ~StoreWriter();
    StoreWriter(const StoreWriter&) = delete;
    StoreWriter& operator=(const StoreWriter&) = delete;

    void u8(std::uint8_t v);
    void u32(std::uint32_t v);
    void i32(std::int32_t v);
    void f32(float v);
    void boolean(bool v) { u8(v ? 1 : 0); }
    // A short text: its length (at most 255) in one byte, then its characters.
    void text(std::string_view v);

    // The bytes written so far; the writer is finished with.
    std::string finish();

private:
    std::ostringstream stream_;
    std::unique_ptr<cereal::PortableBinaryOutputArchive> archive_;
};

class StoreReader {
public:
    // Reads payload; file_name is named in every failure.
    StoreReader(std::string_view payload, std::string file_name);
    ~StoreReader();
    StoreReader(const StoreReader&) = delete;
    StoreReader& operator=(const StoreReader&) = delete;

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

    std::size_t bytes_left() const;
    // Fails unless every byte has been read.
    void expect_end();

    // The decoding failure ("Runtime I/O error.") naming the file.
    [[noreturn]] void fail(const std::string& what) const;

    const std::string& file_name() const noexcept { return file_name_; }

private:
    class Buffer : public std::streambuf {
    public:
        explicit Buffer(std::string_view bytes);
        std::size_t left() const { return static_cast<std::size_t>(egptr() - gptr()); }
    };

    template <class T>
    T read();

    std::string file_name_;
    Buffer buffer_;
    std::istream stream_;
    std::unique_ptr<cereal::PortableBinaryInputArchive> archive_;
};

} // namespace velmora
