#include "driver/stored_file.hpp"
#include "support/failure.hpp"
#include "testkit/fails_with.hpp"
#include "testkit/scratch_folder.hpp"

#include <filesystem>
#include <gtest/gtest.h>
#include <iostream>
#include <string>
#include <system_error>

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace velmora {
namespace {

// Expects the reading of name to fail as a decoding failure that names the file.
void expect_decoding_failure(const std::string& name, const std::string& why) {
    EXPECT_TRUE(fails_with([&] { read_stored_file(name, "Evolution"); }, runtime_io_error,
                           {"\"" + name + "\""}))
        << why;
}

TEST(Crc32, MatchesTheCheckValueOfTheZipPolynomial) {
    EXPECT_EQ(crc32("123456789", 9), 0xCBF43926U);
    // An empty input gives 0.
    EXPECT_EQ(crc32("", 0), 0U);
    // Continuing a checksum over a second piece equals the checksum of the whole.
    EXPECT_EQ(crc32("56789", 5, crc32("1234", 4)), 0xCBF43926U);
}

TEST(StoredFile, RoundTripGivesThePayloadAndTheClass) {
    ScratchFolder folder;
    const std::string name = folder.file("population");
    std::string payload = "payload with \0 zero bytes";
    // The zero byte and the 1000 bytes of 0xFF must come back too. Comparing std::string objects
    // takes the length into account, so a reader that stopped at a zero byte would be noticed.
    payload.push_back('\0');
    payload += std::string(1000, '\xFF');
    write_file_replacing(name, wrap_in_envelope("Evolution", payload));

    const StoredFile read = read_stored_file(name, "Evolution");
    EXPECT_EQ(read.status, StoredFileStatus::found);
    EXPECT_EQ(read.class_name, "Evolution");
    EXPECT_EQ(read.payload, payload);

    // An empty payload is a valid stored object, so reading it must return normally and not throw.
    write_file_replacing(name, wrap_in_envelope("Evolution", ""));
    EXPECT_EQ(read_stored_file(name, "Evolution").payload, "");
}

TEST(StoredFile, MissingAndOtherClassAreToldApart) {
    ScratchFolder folder;
    EXPECT_EQ(read_stored_file(folder.file("population"), "Evolution").status,
              StoredFileStatus::missing);

    write_file_replacing(folder.file("result"), wrap_in_envelope("GeneticAuto", "x"));
    const StoredFile other = read_stored_file(folder.file("result"), "Evolution");
    EXPECT_EQ(other.status, StoredFileStatus::other_class);
    EXPECT_EQ(other.class_name, "GeneticAuto");
    EXPECT_TRUE(other.payload.empty());
}

std::string make_folder(const ScratchFolder& folder) {
    std::filesystem::create_directory(folder.file("population"));
    return folder.file("population");
}

#ifndef _WIN32
std::string make_fifo(const ScratchFolder& folder) {
    return ::mkfifo(folder.file("population").c_str(), 0600) == 0 ? folder.file("population")
                                                                  : std::string();
}

// Root reads whatever the permissions say, so the case cannot be made as root.
std::string make_write_only_file(const ScratchFolder& folder) {
    write_file_replacing(folder.file("population"), wrap_in_envelope("Evolution", "x"));
    ::chmod(folder.file("population").c_str(), 0200);
    return ::geteuid() == 0 ? std::string() : folder.file("population");
}
#endif

#ifdef __linux__
// A regular file (for stat) whose first read fails with an I/O error: this process's memory at
// address 0, which is never mapped.
std::string make_read_error(const ScratchFolder&) {
    return "/proc/self/mem";
}
#endif

// A name that exists but cannot be read is never taken for a missing file: that would let the
// run start afresh and replace a stored evolution.
TEST(UnreadableStoredFile, FailsAndIsLeftAsItIs) {
    struct Case {
        const char* name;
        // Part of the failure's message: the system's reason.
        const char* reason;
        // Makes the entry in folder and returns its name; an empty name where it cannot be made.
        std::string (*make)(const ScratchFolder& folder);
    };
    const Case cases[] = {
        {"folder", "it is a folder", make_folder},
#ifndef _WIN32
        {"FIFO", "it is not a regular file", make_fifo},
        {"no read permission", "Permission denied", make_write_only_file},
#endif
#ifdef __linux__
        {"read error", "Input/output error", make_read_error},
#endif
    };
    int made = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder;
        const std::string name = c.make(folder);
        if (name.empty()) {
            std::cout << "Not tried here: " << c.name
                      << " (cannot be made on this system or as this user)\n";
            continue;
        }
        ++made;
        const auto type = std::filesystem::symlink_status(name).type();
        EXPECT_TRUE(fails_with([&] { read_stored_file(name, "Evolution"); }, operating_system_error,
                               {"\"" + name + "\"", c.reason}));
        EXPECT_EQ(std::filesystem::symlink_status(name).type(), type);
    }
    if (made == 0) {
        GTEST_SKIP() << "none of the cases can be made on this system or as this user";
    }
}

// With a 9-letter class name and a 29-byte payload the envelope has 32 + 29 = 61 bytes, so this
// makes 61 truncations and 488 bit flips. Flips inside the stored class name count as well: they
// must be decoding failures and not the other_class status.
TEST(StoredFile, EveryTruncationAndEverySingleBitFlipIsADecodingFailure) {
    ScratchFolder folder;
    const std::string name = folder.file("population");
    const std::string sound = wrap_in_envelope("Evolution", "a small payload of some bytes");

    // Starts at the empty file and stops one byte short of the full size, because the full length
    // is the sound file.
    for (std::size_t length = 0; length < sound.size(); ++length) {
        write_whole_file(name, sound.substr(0, length));
        expect_decoding_failure(name, "truncated to " + std::to_string(length));
    }
    for (std::size_t at = 0; at < sound.size(); ++at) {
        for (int bit = 0; bit < 8; ++bit) {
            // A fresh copy for each flip, so that exactly one bit differs from the sound bytes.
            std::string altered = sound;
            // The XOR is done in int, as 1 << 7 is 128 and does not fit a signed char; the cast
            // brings the result back to one byte.
            altered[at] = static_cast<char>(altered[at] ^ (1 << bit));
            write_whole_file(name, altered);
            expect_decoding_failure(name, "bit " + std::to_string(bit) + " of byte " +
                                              std::to_string(at) + " flipped");
        }
    }
}

TEST(StoredFile, ForeignAndMalformedEnvelopesAreDecodingFailures) {
    ScratchFolder folder;
    const std::string name = folder.file("population");
    const std::string sound = wrap_in_envelope("Evolution", "payload");
    // Offsets: magic 0..7, version 8..9, name length 10, name 11..19, payload length 20..27,
    // checksum 28..31, payload from 32.
    ASSERT_EQ(sound.size(), 32U + 7U);

    struct Case {
        const char* what;
        std::string content;
        // Part of the failure's message.
        const char* why;
    };
    std::string newer = sound;
    newer[9] = 2;
    std::string no_name = sound;
    no_name[10] = 0;
    std::string long_name = sound;
    long_name[10] = static_cast<char>(200);
    std::string huge_length = sound;
    for (int k = 20; k < 28; ++k) {
        huge_length[static_cast<std::size_t>(k)] = '\xFF';
    }
    const char* foreign = "it is not a file of stored objects of this program";
    const char* damaged_name = "the class name of the stored object is damaged";
    const char* after = "the file holds data after the stored object";
    const Case cases[] = {
        {"empty file", "", "the file is empty."},
        {"text file", "1.5 2.5 3.5\n", foreign},
        {"another program's file", std::string("\x89PNG\r\n\x1a\n", 8) + sound.substr(8), foreign},
        {"newer format version", newer, "format version 2 is not the version"},
        {"class name of length 0", no_name, damaged_name},
        {"class name longer than allowed", long_name, damaged_name},
        {"payload length of 2^64 - 1", huge_length, "the stated payload length is damaged"},
        {"a byte after the payload", sound + "x", after},
        {"two stored objects in a row", sound + sound, after},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_whole_file(name, c.content);
        EXPECT_TRUE(fails_with([&] { read_stored_file(name, "Evolution"); }, runtime_io_error,
                               {"\"" + name + "\"", c.why}));
    }
}

TEST(StoredFile, AHugeFileIsRefusedWithoutLoadingAllOfIt) {
    ScratchFolder folder;
    const std::string name = folder.file("population");
    const std::string sound = wrap_in_envelope("Evolution", "payload");
    // Sparse files: their size costs no disk space.
    for (const std::string& start : {sound.substr(0, 8), std::string("PK\x03\x04 zip")}) {
        write_whole_file(name, start);
        // Growing the file fills the added part with zero bytes. The size is 4096 above the
        // largest payload, which leaves more than the 32 header bytes of this envelope could
        // explain.
        std::filesystem::resize_file(name, max_payload_length + 4096);
        expect_decoding_failure(name, "a huge file starting with " + start);
    }
}

TEST(StoredFile, TheFileIsReplacedWholeOrNotAtAll) {
    ScratchFolder folder;
    const std::string name = folder.file("population");
    const std::string old_content = wrap_in_envelope("Evolution", std::string(5000, 'o'));
    const std::string new_content = wrap_in_envelope("Evolution", std::string(9000, 'n'));
    write_file_replacing(name, old_content);

    {
        // In the middle of a write the previous file is whole and readable.
        FileReplacement replacement(name);
        // Half of the 9032 new bytes, so the temporary file holds an incomplete envelope while the
        // old 5032 bytes stay under the real name.
        replacement.write(std::string_view(new_content).substr(0, new_content.size() / 2));
        EXPECT_EQ(read_whole_file(name), old_content);
        EXPECT_EQ(read_stored_file(name, "Evolution").status, StoredFileStatus::found);
        EXPECT_TRUE(std::filesystem::exists(replacement.temporary_name()));
        // Abandoned without commit: the temporary file goes, the old file stays.
    }
    EXPECT_EQ(read_whole_file(name), old_content);
    EXPECT_FALSE(std::filesystem::exists(name + ".tmp"));

    // An abandoned replacement does not stand in the way of a later one, and a completed one
    // leaves no temporary file either.
    write_file_replacing(name, new_content);
    EXPECT_EQ(read_whole_file(name), new_content);
    EXPECT_FALSE(std::filesystem::exists(name + ".tmp"));
}

#ifndef _WIN32
TEST(StoredFile, AProcessThatDiesInTheMiddleOfAWriteLeavesThePreviousFileReadable) {
    ScratchFolder folder;
    const std::string name = folder.file("population");
    const std::string old_content = wrap_in_envelope("Evolution", std::string(5000, 'o'));
    write_file_replacing(name, old_content);

    // The child has its own copy of the test's objects. It must leave through _exit, which runs no
    // destructors: otherwise the replacement would tidy up its temporary file, and the child would
    // go on running the remaining tests.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child starts replacing the file and dies without any clean-up.
        FileReplacement replacement(name);
        replacement.write(std::string(3000, 'n'));
        ::_exit(0);
    }
    int status = 0;
    // Waits until the child is dead, so the checks below see the final state of the folder.
    ASSERT_EQ(::waitpid(child, &status, 0), child);

    EXPECT_EQ(read_whole_file(name), old_content);
    EXPECT_EQ(read_stored_file(name, "Evolution").payload, std::string(5000, 'o'));
    // The stale temporary file of the dead write is removed by the next one.
    EXPECT_TRUE(std::filesystem::exists(name + ".tmp"));
    const std::string new_content = wrap_in_envelope("Evolution", "new");
    write_file_replacing(name, new_content);
    EXPECT_EQ(read_whole_file(name), new_content);
    EXPECT_FALSE(std::filesystem::exists(name + ".tmp"));
}
#endif

bool make_symbolic_link(const std::string& target, const std::string& link) {
    std::error_code ec;
    std::filesystem::create_symlink(target, link, ec);
    return !ec;
}

bool make_hard_link(const std::string& target, const std::string& link) {
    std::error_code ec;
    std::filesystem::create_hard_link(target, link, ec);
    return !ec;
}

// A "<name>.tmp" that is a link to another file, left there by anyone, is removed: the write
// never goes through it into the other file.
TEST(StaleTemporaryLink, IsRemovedNotWrittenThrough) {
    struct Case {
        const char* name;
        bool (*make)(const std::string& target, const std::string& link);
    };
    const Case cases[] = {
        {"symbolic", make_symbolic_link},
        {"hard", make_hard_link},
    };
    int made = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder;
        const std::string other = folder.file("other file");
        write_whole_file(other, "not the program's");
        const std::string name = folder.file("population1");
        if (!c.make(other, name + ".tmp")) {
            std::cout << "Not tried here: a " << c.name << " link (this system cannot make it)\n";
            continue;
        }
        ++made;
        const std::string content = wrap_in_envelope("Evolution", "payload");
        write_file_replacing(name, content);
        EXPECT_EQ(read_whole_file(other), "not the program's");
        EXPECT_EQ(std::filesystem::symlink_status(name).type(),
                  std::filesystem::file_type::regular);
        EXPECT_EQ(read_whole_file(name), content);
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(name + ".tmp")));
    }
    if (made == 0) {
        GTEST_SKIP() << "this system can make neither link";
    }
}

TEST(StoredFile, AWriteThatCannotReplaceItsFileFailsNamingItAndKeepsTheOldOne) {
    ScratchFolder folder;
    EXPECT_TRUE(
        fails_with([&] { write_file_replacing(folder.file("no such folder/population"), "x"); },
                   operating_system_error, {"population"}));

    // A folder stands where the file should go: the rename fails, nothing is left behind.
    const std::string name = folder.file("population");
    std::filesystem::create_directory(name);
    write_whole_file(name + "/inside", "keeps the folder from being replaced");
    EXPECT_THROW(write_file_replacing(name, "x"), Failure);
    EXPECT_TRUE(std::filesystem::is_directory(name));
    EXPECT_FALSE(std::filesystem::exists(name + ".tmp"));
}

} // namespace
} // namespace velmora
