/*
 * Checks that stored objects survive being wrapped, written and read back, and that bad files and
 * broken writes are handled. The tests build bytes with wrap_in_envelope and place them with
 * write_file_replacing, or with write_whole_file when the bytes are deliberately damaged. They
 * then look at what read_stored_file gives back. A file that is absent, unreadable or of another
 * class comes back as a status, while damaged content is thrown as a Failure. The last tests
 * interrupt or block a FileReplacement and check that what stood under the name before is still
 * there.
 */
#include "driver/scratch_folder.hpp"
#include "driver/stored_file.hpp"
#include "support/failure.hpp"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace velmora {
namespace {

using testing_support::read_whole_file;
using testing_support::ScratchFolder;
using testing_support::write_whole_file;

// Expects the reading of name to fail as a decoding failure that names the file.
void expect_decoding_failure(const std::string& name, const std::string& why) {
    // ADD_FAILURE is reached only when the read returns normally. It records the failure without
    // leaving the function, so the loops that call this helper go on to their next case. An
    // exception of a type other than Failure is not caught here and ends the test.
    try {
        read_stored_file(name, "Evolution");
        ADD_FAILURE() << why << ": no failure";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.nature(), runtime_io_error) << why;
        EXPECT_NE(failure.message().find("\"" + name + "\""), std::string::npos)
            << why << ": " << failure.message();
    }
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

TEST(StoredFile, MissingUnreadableAndOtherClassAreToldApart) {
    ScratchFolder folder;
    EXPECT_EQ(read_stored_file(folder.file("population"), "Evolution").status,
              StoredFileStatus::missing);

    // The name exists but is a folder, which must be reported as a status of its own, neither as
    // missing nor as an exception.
    std::filesystem::create_directory(folder.file("a folder"));
    EXPECT_EQ(read_stored_file(folder.file("a folder"), "Evolution").status,
              StoredFileStatus::unreadable);

    // The envelope is sound and only the class differs from the one asked for. The reader then
    // reports the class it found and leaves the payload empty.
    write_file_replacing(folder.file("result"), wrap_in_envelope("GeneticAuto", "x"));
    const StoredFile other = read_stored_file(folder.file("result"), "Evolution");
    EXPECT_EQ(other.status, StoredFileStatus::other_class);
    EXPECT_EQ(other.class_name, "GeneticAuto");
    EXPECT_TRUE(other.payload.empty());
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
    };
    std::string newer = sound;
    newer[9] = 2;
    std::string no_name = sound;
    no_name[10] = 0;
    std::string long_name = sound;
    // 200 lies outside the range of a signed char, so the cast is spelled out.
    long_name[10] = static_cast<char>(200);
    std::string huge_length = sound;
    // All eight length bytes become 0xFF, which is 2^64 - 1 in either byte order. Adding the 32
    // header bytes to it in 64-bit arithmetic would wrap around to 31, so the length must be
    // refused before such a sum is relied on.
    for (int k = 20; k < 28; ++k) {
        huge_length[static_cast<std::size_t>(k)] = '\xFF';
    }
    // The foreign file swaps only the 8 magic bytes and keeps the rest of the sound envelope. The
    // last two cases begin with a complete envelope of 39 bytes and go on to 40 and 78, so a
    // reader must also check that nothing follows the payload.
    const std::vector<Case> cases = {
        {"empty file", ""},
        {"text file", "1.5 2.5 3.5\n"},
        {"another program's file", std::string("\x89PNG\r\n\x1a\n", 8) + sound.substr(8)},
        {"newer format version", newer},
        {"class name of length 0", no_name},
        {"class name longer than allowed", long_name},
        {"payload length of 2^64 - 1", huge_length},
        {"a byte after the payload", sound + "x"},
        {"two stored objects in a row", sound + sound},
    };
    for (const Case& c : cases) {
        write_whole_file(name, c.content);
        expect_decoding_failure(name, c.what);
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
    // The stale temporary file of the dead write is simply overwritten by the next one.
    EXPECT_TRUE(std::filesystem::exists(name + ".tmp"));
    const std::string new_content = wrap_in_envelope("Evolution", "new");
    write_file_replacing(name, new_content);
    EXPECT_EQ(read_whole_file(name), new_content);
    EXPECT_FALSE(std::filesystem::exists(name + ".tmp"));
}
#endif

TEST(StoredFile, AWriteThatCannotReplaceItsFileFailsNamingItAndKeepsTheOldOne) {
    ScratchFolder folder;
    try {
        // The parent folder does not exist, so the write cannot succeed. The failure has the
        // nature operating_system_error, unlike the runtime_io_error of damaged content.
        write_file_replacing(folder.file("no such folder/population"), "x");
        ADD_FAILURE() << "no failure";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.nature(), operating_system_error);
        EXPECT_NE(failure.message().find("population"), std::string::npos);
    }

    // A folder stands where the file should go: the rename fails, nothing is left behind.
    const std::string name = folder.file("population");
    std::filesystem::create_directory(name);
    // A folder with something in it cannot be replaced by a rename.
    write_whole_file(name + "/inside", "keeps the folder from being replaced");
    EXPECT_THROW(write_file_replacing(name, "x"), Failure);
    EXPECT_TRUE(std::filesystem::is_directory(name));
    EXPECT_FALSE(std::filesystem::exists(name + ".tmp"));
}

} // namespace
} // namespace velmora
