/*
 * Opens a path first and judges it afterwards: the kind of file is read from the open descriptor,
 * and only a regular file leaves here open. Two sets of small helpers, one for Windows and one for
 * POSIX, hide the platform's calls so that the opening logic is written once. A descriptor handed
 * out goes to read_file until the caller ends with close_file; for every other outcome nothing
 * stays open.
 */
#include "support/regular_file.hpp"

#include "support/failure.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace velmora {

namespace {

#ifdef _WIN32
using Status = struct _stat64;

// Windows opens a device or a pipe without waiting on it, and refuses to open a folder.
int open_for_reading(const char* path, bool as_text) {
    return ::_open(path, _O_RDONLY | (as_text ? _O_TEXT : _O_BINARY));
}
int status_of(const char* path, Status& status) {
    return ::_stat64(path, &status);
}
int status_of(int descriptor, Status& status) {
    return ::_fstat64(descriptor, &status);
}
bool is_folder(const Status& status) {
    return (status.st_mode & _S_IFMT) == _S_IFDIR;
}
bool is_regular(const Status& status) {
    return (status.st_mode & _S_IFMT) == _S_IFREG;
}
// Reads already block.
bool make_blocking(int) {
    return true;
}
#else
using Status = struct stat;

// Without O_NONBLOCK, opening a FIFO waits for a writer.
int open_for_reading(const char* path, bool) {
    // O_NOCTTY keeps a terminal opened by name from becoming the controlling one, and O_CLOEXEC
    // keeps the descriptor out of programs started by exec.
    return ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}
int status_of(const char* path, Status& status) {
    return ::stat(path, &status);
}
int status_of(int descriptor, Status& status) {
    return ::fstat(descriptor, &status);
}
bool is_folder(const Status& status) {
    return S_ISDIR(status.st_mode);
}
bool is_regular(const Status& status) {
    return S_ISREG(status.st_mode);
}
bool make_blocking(int descriptor) {
    const int flags = ::fcntl(descriptor, F_GETFL);
    // The -1 test comes first because masking a failed result would set nearly every flag.
    return flags != -1 && ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) != -1;
}
#endif

} // namespace

OpenedFile open_regular_file(const char* path, bool as_text) {
    using Outcome = OpenedFile::Outcome;
    Status status{};
    const int descriptor = open_for_reading(path, as_text);
    if (descriptor < 0) {
        // Saved at once, since the status call below may overwrite errno.
        const int error = errno;
        // A folder that cannot be opened at all (always so on Windows) is still a folder.
        if (status_of(path, status) == 0 && is_folder(status)) {
            return {Outcome::folder};
        }
        return {Outcome::cannot_open, -1, error};
    }
    Outcome outcome = Outcome::opened;
    int error = 0;
    // Asks about the descriptor, not the path, so the answer holds for the file opened even if the
    // name now leads elsewhere.
    if (status_of(descriptor, status) != 0) {
        outcome = Outcome::cannot_examine;
        error = errno;
    } else if (is_folder(status)) {
        outcome = Outcome::folder;
    } else if (!is_regular(status)) {
        outcome = Outcome::not_regular;
    } else if (!make_blocking(descriptor)) {
        outcome = Outcome::cannot_examine;
        error = errno;
    }
    if (outcome != Outcome::opened) {
        close_file(descriptor);
        return {outcome, -1, error};
    }
    return {outcome, descriptor};
}

// Gives the bytes read, possibly fewer than size, 0 at the end of the file, or -1 with errno set.
long read_file(int descriptor, char* into, std::size_t size) {
#ifdef _WIN32
    return ::_read(descriptor, into, static_cast<unsigned>(size));
#else
    return static_cast<long>(::read(descriptor, into, size));
#endif
}

void close_file(int descriptor) {
#ifdef _WIN32
    ::_close(descriptor);
#else
    ::close(descriptor);
#endif
}

void fail_unreadable_file(const std::string& name, const std::string& reason) {
    throw Failure(operating_system_error, "Cannot read file \"" + name + "\": " + reason);
}

} // namespace velmora
