#pragma once

// Opening a file that the program reads, only when it is a regular file: a FIFO's open or read
// would wait for a writer, and a device is never to be touched. The platform's calls stand here
// and nowhere else on the reading side.

#include <cstddef>
#include <string>

namespace velmora {

struct OpenedFile {
    enum class Outcome {
        opened,         // descriptor is open for blocking reads
        cannot_open,    // error says why (ENOENT: nothing of that name)
        folder,         // the name is a folder
        not_regular,    // a FIFO, a device or anything else that is not a regular file
        cannot_examine, // opened, but its kind could not be told; error says why
    };
    Outcome outcome;
    int descriptor = -1;
    int error = 0;
};

// Opens path for reading, without waiting on it, and keeps it open only if it is a regular file.
// On Windows a file opened as text reads line ends as the C library's "r" does.
OpenedFile open_regular_file(const char* path, bool as_text);

// read(2) and close(2) on a descriptor that open_regular_file gave.
long read_file(int descriptor, char* into, std::size_t size);
void close_file(int descriptor);

// The failure of a file that exists but cannot be read: an "Operating system error." that names
// the file and the reason.
[[noreturn]] void fail_unreadable_file(const std::string& name, const std::string& reason);

} // namespace velmora
