#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace velmora {

// The files in which the program keeps objects ("population", "result", ...).
//
// Every such file is an envelope followed by the payload (the encoded object graph):
//
//   bytes        content
//   0..7         the magic text "VELMORA" and a zero byte
//   8..9         format version, big-endian (stored_format_version)
//   10           n: length of the class name, 1..max_class_name_length
//   11..10+n     the class of the stored root object, ASCII
//   next 8       payload length, big-endian, at most max_payload_length
//   next 4       CRC-32 of every byte before it and of the payload, big-endian
//   the rest     the payload, exactly as long as stated
//
// The envelope is checked whole before anyone decodes a byte of the payload, so a truncated,
// altered or foreign file is recognised as such and the class of the stored object is known
// from an envelope that is itself covered by the checksum.

inline constexpr std::uint16_t stored_format_version = 1;
inline constexpr std::size_t max_class_name_length = 64;
// A stored evolution of the run takes about 130 KB; this bounds what a damaged or foreign
// file can make the reader load.
inline constexpr std::uint64_t max_payload_length = std::uint64_t{64} << 20;

// CRC-32 (the polynomial of zip and PNG, reflected, 0xEDB88320), continued from crc.
std::uint32_t crc32(const void* data, std::size_t size, std::uint32_t crc = 0) noexcept;

// The whole file content for a root object of class class_name with the given payload.
std::string wrap_in_envelope(std::string_view class_name, std::string_view payload);

// The result of checking a file's content against its envelope.
struct Unwrapped {
    std::string class_name;
    std::string_view payload; // a view into the checked content
};

// Checks content as a whole stored file; any fault is a failure ("Runtime I/O error.") whose
// message names file_name and says what is wrong.
Unwrapped unwrap_envelope(std::string_view content, const std::string& file_name);

// Reading a stored file by name.
enum class StoredFileStatus {
    missing,     // no file of that name
    other_class, // a sound envelope around an object of another class
    found,       // a sound envelope around an object of the expected class
};

struct StoredFile {
    StoredFileStatus status = StoredFileStatus::missing;
    std::string class_name; // set for other_class and found
    std::string payload;    // set for found
};

// Reads the file name and checks its envelope. Missing and other-class files are told apart by
// the status. A name that exists but cannot be read (a folder, a FIFO or a device, no read
// permission, a read error) is a failure ("Operating system error.") naming the file and the
// reason, so that a stored evolution is never taken for absent; nothing but a regular file is
// opened. A file that can be read but has no sound envelope (empty, wrong magic, unknown
// version, bad length, bad checksum, truncated) is a decoding failure naming the file.
StoredFile read_stored_file(const std::string& name, std::string_view expected_class);

// Writes content to the file name so that the file is replaced as a whole or not at all: the
// bytes go to a temporary file beside it ("<name>.tmp"), which is flushed to the disk and then
// renamed over name. A reader finds either the previous file or the new one, never a mix, even
// when the program stops in the middle. Whatever stands at "<name>.tmp" beforehand is removed,
// never written through (it may be a link to another file): the temporary file is created anew
// and exclusively. A failure ("Operating system error.") names the file.
void write_file_replacing(const std::string& name, std::string_view content);

// The steps of write_file_replacing, for callers that write in several pieces. Until commit,
// the file name is untouched; an object destroyed without commit removes its temporary file.
class FileReplacement {
public:
    explicit FileReplacement(std::string name);
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    void write(std::string_view bytes);
    // Flushes the temporary file to the disk, closes it and renames it over the file.
    void commit();

    const std::string& temporary_name() const noexcept { return temporary_name_; }

private:
    [[noreturn]] void fail(const std::string& what, int error_number);

    std::string name_;
    std::string temporary_name_;
    std::FILE* file_ = nullptr;
    bool committed_ = false;
};

} // namespace velmora
