/*
 * Builds and checks the envelope around a payload and moves the whole to and from disk. Reading
 * opens the file, loads a bounded amount, checks the envelope and only then compares the class, so
 * damage is reported ahead of a class mismatch. Writing goes through FileReplacement, which fills
 * a temporary file and puts it in place in commit; its destructor clears up if commit was not
 * reached or failed.
 */
#include "driver/stored_file.hpp"

#include "support/big_endian.hpp"
#include "support/failure.hpp"
#include "support/regular_file.hpp"

#include <array>
#include <cerrno>
#include <concepts>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <utility>
#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace velmora {

namespace {

constexpr std::array<char, 8> magic = {'V', 'E', 'L', 'M', 'O', 'R', 'A', '\0'};

// magic, version, name length; then the name; then payload length and checksum.
constexpr std::size_t fixed_head_length = magic.size() + 2 + 1;
// For the class name "Evolution" the envelope takes 11 + 9 + 12 = 32 bytes, so the payload starts
// at offset 32.
constexpr std::size_t tail_length = 8 + 4;
constexpr std::size_t max_file_length =
    fixed_head_length + max_class_name_length + tail_length + max_payload_length;

// Entry n is what eight steps of the bitwise CRC make of byte n, which lets crc32 take a whole
// byte per lookup. The low bit leaves first: 128 is shifted down to 1 in seven steps, and the
// eighth gives 0xEDB88320.
std::array<std::uint32_t, 256> make_crc_table() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k) {
            c = (c & 1U) != 0 ? 0xEDB88320U ^ (c >> 1) : c >> 1;
        }
        table[n] = c;
    }
    return table;
}

template <std::unsigned_integral T>
void append_big_endian(std::string& out, T value) {
    std::array<char, sizeof(T)> bytes;
    store_big_endian(value, bytes.data());
    out.append(bytes.data(), bytes.size());
}

bool is_valid_class_name(std::string_view name) {
    if (name.empty() || name.size() > max_class_name_length) {
        return false;
    }
    for (char c : name) {
        // Admits '!' to '~', so no space or control character. Bytes from 0x80 up fail either way:
        // they are negative where char is signed and above '~' where it is not.
        if (c <= ' ' || c > '~') {
            return false;
        }
    }
    return true;
}

[[noreturn]] void fail_decoding(const std::string& file_name, const std::string& what) {
    throw Failure(runtime_io_error, "Cannot decode the stored file \"" + file_name + "\": " + what);
}

std::string error_text(int error_number) {
    return std::strerror(error_number);
}

// Opens name for reading if it is a regular file; null when nothing of that name exists. A name
// that exists but cannot be read is a failure naming it.
std::FILE* open_stored_file(const std::string& name) {
    using Outcome = OpenedFile::Outcome;
    const OpenedFile opened = open_regular_file(name.c_str(), false);
    switch (opened.outcome) {
    case Outcome::opened:
        break;
    case Outcome::cannot_open:
        // Only ENOENT counts as absent. Returning null for, say, EACCES would make an existing
        // evolution look missing, and the run would start a new one.
        if (opened.error == ENOENT) {
            return nullptr;
        }
        // This case and those below have no break; they rely on fail_unreadable_file not
        // returning.
        fail_unreadable_file(name, error_text(opened.error));
    case Outcome::folder:
        fail_unreadable_file(name, "it is a folder");
    case Outcome::not_regular:
        fail_unreadable_file(name, "it is not a regular file");
    case Outcome::cannot_examine:
        fail_unreadable_file(name, error_text(opened.error));
    }
#ifdef _WIN32
    std::FILE* file = ::_fdopen(opened.descriptor, "rb");
#else
    std::FILE* file = ::fdopen(opened.descriptor, "rb");
#endif
    // fdopen takes over the descriptor only when it succeeds, so it is closed here. errno is saved
    // first because closing may change it.
    if (file == nullptr) {
        const int error_number = errno;
        close_file(opened.descriptor);
        fail_unreadable_file(name, error_text(error_number));
    }
    return file;
}

// The content of an open stored file, read to its end, or, for a file that cannot be a stored
// file, enough of it to tell: of a file of another program its first bytes only, of any other
// at most one byte more than the largest sound file. A read error is a failure naming the file.
std::string read_content(std::FILE* file, const std::string& name) {
    // The stream is closed here both on a read error and on success, so the caller must not use it
    // afterwards.
    std::string content;
    std::array<char, 65536> buffer;
    // The magic is read on its own so that a large foreign file is not loaded. A file shorter than
    // 8 bytes is not marked foreign, but it skips the loop too, and unwrap_envelope rejects it.
    const std::size_t head = std::fread(buffer.data(), 1, magic.size(), file);
    content.append(buffer.data(), head);
    const bool foreign =
        head == magic.size() && std::memcmp(buffer.data(), magic.data(), head) != 0;
    while (!foreign && head == magic.size() && content.size() <= max_file_length) {
        const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), file);
        content.append(buffer.data(), got);
        // A short read means the end of the file or an error; ferror below tells which.
        if (got < buffer.size()) {
            break;
        }
    }
    if (std::ferror(file) != 0) {
        const int error_number = errno;
        std::fclose(file);
        fail_unreadable_file(name, "reading failed: " + error_text(error_number));
    }
    std::fclose(file);
    return content;
}

} // namespace

// The inversions at both ends cancel between chained calls, so passing the result for a as crc
// while hashing b gives the checksum of a followed by b. A size of 0 returns crc unchanged. The
// text "123456789" gives 0xCBF43926.
std::uint32_t crc32(const void* data, std::size_t size, std::uint32_t crc) noexcept {
    static const std::array<std::uint32_t, 256> table = make_crc_table();
    const auto* bytes = static_cast<const unsigned char*>(data);
    crc = ~crc;
    for (std::size_t k = 0; k < size; ++k) {
        crc = table[(crc ^ bytes[k]) & 0xFFU] ^ (crc >> 8);
    }
    return ~crc;
}

std::string wrap_in_envelope(std::string_view class_name, std::string_view payload) {
    if (!is_valid_class_name(class_name) || payload.size() > max_payload_length) {
        throw Failure(runtime_io_error, "Cannot store an object of class \"" +
                                            std::string(class_name) + "\" in this format.");
    }
    std::string out;
    out.reserve(fixed_head_length + class_name.size() + tail_length + payload.size());
    out.append(magic.data(), magic.size());
    append_big_endian(out, stored_format_version);
    append_big_endian(out, static_cast<std::uint8_t>(class_name.size()));
    out.append(class_name);
    append_big_endian(out, static_cast<std::uint64_t>(payload.size()));
    // At this point out holds exactly the bytes ahead of the checksum field, 28 of them for
    // "Evolution". unwrap_envelope must cover the same two ranges in the same order.
    std::uint32_t crc = crc32(out.data(), out.size());
    crc = crc32(payload.data(), payload.size(), crc);
    append_big_endian(out, crc);
    out.append(payload);
    return out;
}

// The order of the checks matters: each size test makes the reads after it fall inside content,
// and the first 11 bytes must be there before the version and the name length are loaded.
Unwrapped unwrap_envelope(std::string_view content, const std::string& file_name) {
    if (content.empty()) {
        fail_decoding(file_name, "the file is empty.");
    }
    if (content.size() < magic.size() ||
        std::memcmp(content.data(), magic.data(), magic.size()) != 0) {
        fail_decoding(file_name, "it is not a file of stored objects of this program.");
    }
    if (content.size() < fixed_head_length) {
        fail_decoding(file_name, "the file is truncated.");
    }
    // Tested ahead of the later fields and the checksum, so that a file of another version is
    // reported as such and not as damaged.
    const auto version = load_big_endian<std::uint16_t>(content.data() + magic.size());
    if (version != stored_format_version) {
        fail_decoding(file_name, "format version " + std::to_string(version) +
                                     " is not the version this program reads (" +
                                     std::to_string(stored_format_version) + ").");
    }
    const std::size_t name_length =
        load_big_endian<std::uint8_t>(content.data() + magic.size() + 2);
    if (name_length == 0 || name_length > max_class_name_length) {
        fail_decoding(file_name, "the class name of the stored object is damaged.");
    }
    const std::size_t head_length = fixed_head_length + name_length + tail_length;
    if (content.size() < head_length) {
        fail_decoding(file_name, "the file is truncated.");
    }
    const std::string_view class_name = content.substr(fixed_head_length, name_length);
    const std::size_t length_at = fixed_head_length + name_length;
    const auto payload_length = load_big_endian<std::uint64_t>(content.data() + length_at);
    // Bounding the length first keeps the cast and the sum below from overflowing even with a
    // 32-bit size_t: the largest sum is 87 + 67108864 = 67108951.
    if (payload_length > max_payload_length) {
        fail_decoding(file_name, "the stated payload length is damaged.");
    }
    const std::size_t expected_size = head_length + static_cast<std::size_t>(payload_length);
    if (content.size() < expected_size) {
        fail_decoding(file_name, "the file is truncated.");
    }
    if (content.size() > expected_size) {
        fail_decoding(file_name, "the file holds data after the stored object.");
    }
    const auto stored_crc = load_big_endian<std::uint32_t>(content.data() + length_at + 8);
    const std::string_view payload = content.substr(head_length);
    std::uint32_t crc = crc32(content.data(), length_at + 8);
    crc = crc32(payload.data(), payload.size(), crc);
    if (crc != stored_crc) {
        fail_decoding(file_name, "the checksum does not match (the file is damaged).");
    }
    // Comes after the checksum, so a name altered by damage is normally reported as a mismatch
    // there; this catches an unprintable name in a file whose checksum agrees.
    if (!is_valid_class_name(class_name)) {
        fail_decoding(file_name, "the class name of the stored object is damaged.");
    }
    return Unwrapped{std::string(class_name), payload};
}

StoredFile read_stored_file(const std::string& name, std::string_view expected_class) {
    StoredFile result;
    std::FILE* file = open_stored_file(name);
    if (file == nullptr) {
        result.status = StoredFileStatus::missing;
        return result;
    }
    const std::string content = read_content(file, name);
    // Content of this size may have been cut off by read_content, so it is refused before its
    // fields are looked at.
    if (content.size() > max_file_length) {
        fail_decoding(name, "the file is larger than any stored object.");
    }
    Unwrapped unwrapped = unwrap_envelope(content, name);
    result.class_name = std::move(unwrapped.class_name);
    if (result.class_name != expected_class) {
        result.status = StoredFileStatus::other_class;
        return result;
    }
    result.status = StoredFileStatus::found;
    // Copied because unwrapped.payload is a view into content, which is destroyed on return.
    result.payload.assign(unwrapped.payload);
    return result;
}

// The temporary name only adds a suffix, so the file lies in the same folder as its target and
// commit can rename it without crossing file systems.
FileReplacement::FileReplacement(std::string name)
    : name_(std::move(name)), temporary_name_(name_ + ".tmp") {
    // Whatever stands at the temporary name (a file left by a write that never ended, or a link
    // to some other file) is removed, never written through: the temporary file is always a new
    // one, made here, so nothing but the program's own files is ever written.
    std::remove(temporary_name_.c_str());
#ifdef _WIN32
    // _O_EXCL opens with CREATE_NEW, which fails on any existing name, links included.
    const int fd = ::_open(temporary_name_.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY,
                           _S_IREAD | _S_IWRITE);
    file_ = fd >= 0 ? ::_fdopen(fd, "wb") : nullptr;
#else
    // O_EXCL makes the call fail if something has appeared at the name since the removal above.
    const int fd =
        ::open(temporary_name_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    file_ = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
#endif
    if (file_ == nullptr) {
        const int error_number = errno;
        // A destructor does not run for an object whose constructor throws, so a descriptor that
        // fdopen did not take over is closed here.
        if (fd >= 0) {
            close_file(fd);
        }
        fail("cannot create its temporary file \"" + temporary_name_ + "\"", error_number);
    }
}

// The stream is closed before the removal because Windows normally refuses to remove an open file.
// After a successful commit file_ is null and committed_ is true, so nothing is left to do.
FileReplacement::~FileReplacement() {
    if (file_ != nullptr) {
        std::fclose(file_);
    }
    if (!committed_) {
        std::remove(temporary_name_.c_str());
    }
}

void FileReplacement::fail(const std::string& what, int error_number) {
    throw Failure(operating_system_error,
                  "Cannot write file \"" + name_ + "\": " + what + ": " + error_text(error_number));
}

void FileReplacement::write(std::string_view bytes) {
    if (file_ == nullptr) {
        fail("the file is already closed", EBADF);
    }
    // Success may mean only that the bytes reached the stream's buffer, so a full disk can show up
    // as late as commit.
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) {
        fail("writing failed", errno);
    }
}

void FileReplacement::commit() {
    if (file_ == nullptr) {
        fail("the file is already closed", EBADF);
    }
    // The order carries the guarantee: fflush hands the buffer to the system, the sync puts it on
    // the disk, and only then is the file renamed. Renaming earlier could leave name pointing at
    // incomplete content after a crash.
    if (std::fflush(file_) != 0) {
        fail("writing failed", errno);
    }
#ifdef _WIN32
    if (_commit(_fileno(file_)) != 0) {
        fail("flushing to the disk failed", errno);
    }
#else
    if (::fsync(fileno(file_)) != 0) {
        fail("flushing to the disk failed", errno);
    }
#endif
    // file_ is cleared first because fclose gives up the stream even when it fails, and the
    // destructor must not close it again.
    std::FILE* file = std::exchange(file_, nullptr);
    if (std::fclose(file) != 0) {
        fail("closing failed", errno);
    }
#ifdef _WIN32
    if (MoveFileExA(temporary_name_.c_str(), name_.c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) == 0) {
        // MoveFileExA reports through GetLastError and not errno, so fail, which takes an errno
        // value, does not fit here.
        const auto code = GetLastError();
        throw Failure(operating_system_error,
                      "Cannot write file \"" + name_ + "\": replacing it failed: " +
                          std::system_category().message(static_cast<int>(code)));
    }
#else
    if (std::rename(temporary_name_.c_str(), name_.c_str()) != 0) {
        fail("replacing it failed", errno);
    }
    // Make the rename itself durable. Some file systems cannot sync a folder; the file is
    // complete either way, so that is no failure.
    const std::filesystem::path folder = std::filesystem::path(name_).parent_path();
    // A bare name such as "population" has an empty parent path, which stands for the current
    // folder.
    const int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
#endif
    committed_ = true;
}

// A throw from write, or from commit before the rename, destroys replacement, which removes the
// temporary file and leaves the previous file as it was.
void write_file_replacing(const std::string& name, std::string_view content) {
    FileReplacement replacement(name);
    replacement.write(content);
    replacement.commit();
}

} // namespace velmora
