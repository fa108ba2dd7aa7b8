/*
 * Turns single values into a byte string and back through cereal's portable binary archive. The
 * bytes carry no names or type tags, so a reader must ask for the same kinds of value in the same
 * order as the writer put them. Reads are checked against the bytes left, and every fault found
 * goes through one function that throws with the file's name.
 */
#include "driver/storage_codec.hpp"

#include "support/failure.hpp"

#include <cereal/archives/portable_binary.hpp>

namespace velmora {

StoreWriter::StoreWriter()
    : archive_(std::make_unique<cereal::PortableBinaryOutputArchive>(stream_)) {}

StoreWriter::~StoreWriter() = default;

void StoreWriter::u8(std::uint8_t v) {
    (*archive_)(v);
}
void StoreWriter::u32(std::uint32_t v) {
    (*archive_)(v);
}
void StoreWriter::i32(std::int32_t v) {
    (*archive_)(v);
}
void StoreWriter::f32(float v) {
    (*archive_)(v);
}

// Stored as one length byte and then the characters, so "abc" takes four bytes. The length must
// fit that byte, hence the limit of 255.
void StoreWriter::text(std::string_view v) {
    if (v.size() > 255) {
        throw Failure(runtime_io_error, "Cannot store the text \"" + std::string(v) + "\".");
    }
    u8(static_cast<std::uint8_t>(v.size()));
    for (char c : v) {
        u8(static_cast<std::uint8_t>(c));
    }
}

// Ends the writer's use: the archive is gone afterwards, so a later write would dereference null.
std::string StoreWriter::finish() {
    archive_.reset();
    return stream_.str();
}

StoreReader::Buffer::Buffer(std::string_view bytes) {
    // The buffer is only read; std::streambuf wants non-const pointers.
    char* begin = const_cast<char*>(bytes.data());
    // The get area is the caller's own memory, not a copy, so the payload must outlive the reader.
    setg(begin, begin, begin + bytes.size());
}

StoreReader::StoreReader(std::string_view payload, std::string file_name)
    : file_name_(std::move(file_name)), buffer_(payload), stream_(&buffer_) {
    // The archive starts with its byte order: 1 little-endian, 0 big-endian.
    if (payload.empty()) {
        fail("the stored data is empty.");
    }
    if (static_cast<unsigned char>(payload[0]) > 1) {
        fail("the stored data does not start with a byte order.");
    }
    try {
        archive_ = std::make_unique<cereal::PortableBinaryInputArchive>(stream_);
    } catch (const cereal::Exception&) {
        fail("the stored data is empty.");
    }
}

StoreReader::~StoreReader() = default;

// Never returns; the checks below rely on that and carry on as if the value were good.
void StoreReader::fail(const std::string& what) const {
    throw Failure(runtime_io_error,
                  "Cannot decode the stored file \"" + file_name_ + "\": " + what);
}

template <class T>
T StoreReader::read() {
    if (buffer_.left() < sizeof(T)) {
        fail("the stored data ends early.");
    }
    T value{};
    try {
        (*archive_)(value);
    } catch (const cereal::Exception&) {
        fail("the stored data ends early.");
    }
    return value;
}

std::uint8_t StoreReader::u8() {
    return read<std::uint8_t>();
}
std::uint32_t StoreReader::u32() {
    return read<std::uint32_t>();
}
std::int32_t StoreReader::i32() {
    return read<std::int32_t>();
}
// No range check is made: NaN and infinities pass through to the caller.
float StoreReader::f32() {
    return read<float>();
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
    // Checked before the reserve and the loop, so a bad length is reported as such.
    if (length > max_length || length > buffer_.left()) {
        fail("a text is longer than allowed.");
    }
    std::string v;
    v.reserve(length);
    for (std::size_t k = 0; k < length; ++k) {
        v.push_back(static_cast<char>(u8()));
    }
    return v;
}

std::uint32_t StoreReader::count(std::uint32_t max, std::size_t min_bytes_each) {
    const std::uint32_t n = u32();
    if (n > max) {
        fail("a count of " + std::to_string(n) + " is above its limit of " + std::to_string(max) +
             ".");
    }
    // Dividing avoids the overflow that n * min_bytes_each could hit. With 100 bytes left and 8
    // per item, 12 items pass and 13 fail. A minimum of 0 skips this check.
    if (min_bytes_each > 0 && n > buffer_.left() / min_bytes_each) {
        fail("a count of " + std::to_string(n) + " items does not fit in the data left.");
    }
    return n;
}

// Both bounds are allowed values; what opens the failure message.
std::int32_t StoreReader::i32_in(std::int32_t lower, std::int32_t upper, const char* what) {
    const std::int32_t v = i32();
    if (v < lower || v > upper) {
        fail(std::string(what) + " reads " + std::to_string(v) + ", outside " +
             std::to_string(lower) + ".." + std::to_string(upper) + ".");
    }
    return v;
}

std::size_t StoreReader::bytes_left() const {
    return buffer_.left();
}

// Call after the last field, since any unread byte counts as a fault.
void StoreReader::expect_end() {
    if (buffer_.left() != 0) {
        fail("the stored data goes on after the stored object.");
    }
}

} // namespace velmora
