/*
 * Feeds number texts to the readers of the route (300 records of six reals and an integer), the
 * check table (300 rows of 23 integers) and the best-fit table (300 reals). Each text goes through
 * a scratch file or an in-memory ReferenceFile, and the test compares the values read, or the kind
 * and message of the failure. Text that ends early gives zero for a missing integer but fails for
 * a missing real. The texts are therefore padded to the exact count wherever the end of the text
 * is not what is being tested.
 */
#include "flight/reference_files.hpp"
#include "support/failure.hpp"
#include "testkit/fails_with.hpp"
#include "testkit/reference_texts.hpp"
#include "testkit/scratch_folder.hpp"

#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <sstream>
#include <string>

namespace velmora {
namespace {

// Files of the given content in a folder of this test's own.
class ReferenceFiles : public ::testing::Test {
protected:
    // Returns the path of the file just written, so that a call can stand directly as a reader's
    // argument.
    std::string write(const std::string& name, const std::string& content) {
        write_whole_file(folder_.file(name), content);
        return folder_.file(name);
    }

    ScratchFolder folder_;
};

// Record 300 is "300.5 -300 300e1 0.25 -0.125 600 300", that is pos (300.5, -300, 3000), vel
// (0.25, -0.125, 600) and values_counted 300. All of these are exact in single precision, so the
// tests can compare with equality.
std::string route_record(int k) {
    std::ostringstream out;
    out << k << ".5 -" << k << " " << k << "e1 0.25 -0.125 " << k * 2 << " " << k << "\n";
    return out.str();
}

TEST_F(ReferenceFiles, ARouteRecordReadsSixRealsAndAnInteger) {
    std::string text = "1.5 -2 3e2 0 0 -0.25 17\n";
    for (int k = 2; k <= 300; ++k) {
        text += route_record(k);
    }
    const ReferenceRoute route = read_reference_route(write("route.txt", text));
    ASSERT_EQ(route.lower(), 1);
    ASSERT_EQ(route.upper(), 300);
    EXPECT_EQ(route[1].pos, (Vector{1.5f, -2.0f, 300.0f}));
    EXPECT_EQ(route[1].vel, (Vector{0.0f, 0.0f, -0.25f}));
    EXPECT_EQ(route[1].values_counted, 17);
    EXPECT_EQ(route[300].pos, (Vector{300.5f, -300.0f, 3000.0f}));
    EXPECT_EQ(route[300].vel, (Vector{0.25f, -0.125f, 600.0f}));
    EXPECT_EQ(route[300].values_counted, 300);
}

TEST_F(ReferenceFiles, LayoutAndLineEndsDoNotMatter) {
    std::string per_record;
    for (int k = 1; k <= 300; ++k) {
        per_record += route_record(k);
    }
    std::string one_line = per_record;
    std::replace(one_line.begin(), one_line.end(), '\n', ' ');
    std::string one_per_line = per_record;
    std::replace(one_per_line.begin(), one_per_line.end(), ' ', '\n');
    std::string crlf;
    // Every number now stands on its own line, so a carriage return directly follows each one and
    // has to count as white space, not as part of the number.
    for (char c : one_per_line) {
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    }
    const ReferenceRoute expected = read_reference_route(write("a.txt", per_record));
    EXPECT_EQ(read_reference_route(write("b.txt", one_line)), expected);
    EXPECT_EQ(read_reference_route(write("c.txt", one_per_line)), expected);
    EXPECT_EQ(read_reference_route(write("d.txt", "\t " + crlf + "\r\n")), expected);
    // Numbers after the last one needed are not read.
    EXPECT_EQ(read_reference_route(write("e.txt", per_record + "1 2 3 oops")), expected);
}

TEST_F(ReferenceFiles, ASeventhNumberWithADecimalPointShiftsTheRest) {
    // The integer read takes 17 and stops at the point, which leaves ".0" in the text for the next
    // real.
    std::string text = "1 2 3 4 5 6 17.0 ";
    // The shift stays at one place, because the number that now lands on each integer, k * 2, has
    // no decimal point to split. Record 3 starts with record 2's own last number, and the final
    // 300 is left unread.
    for (int k = 2; k <= 300; ++k) {
        text += route_record(k);
    }
    const ReferenceRoute route = read_reference_route(write("route.txt", text));
    EXPECT_EQ(route[1].values_counted, 17);
    // ".0" becomes the next record's pos x, and everything after moves one place on.
    EXPECT_EQ(route[2].pos, (Vector{0.0f, 2.5f, -2.0f}));
    EXPECT_EQ(route[2].vel, (Vector{20.0f, 0.25f, -0.125f}));
    // "4": record 2's values_counted is the integer read where its seventh number starts.
    EXPECT_EQ(route[2].values_counted, 4);
}

TEST_F(ReferenceFiles, RealsAreRoundedToSinglePrecisionAsTheCLibraryReadsThem) {
    std::string text = "0.1 +2.5 -.5 1E3 7.e-1 1e+2 0.30000001192092896 16777217 3.4e38 ";
    text += std::string(200, '0') + "2.5 "; // no length limit
    // Nine numbers, the long one and these 290 zeros make exactly the 300 reals the table needs.
    text += repeat("0 ", 290);
    const Array<float> table = read_best_fit(write("best_fit.txt", text));
    EXPECT_EQ(table[1], 0.1f);
    EXPECT_EQ(table[2], 2.5f);
    EXPECT_EQ(table[3], -0.5f);
    EXPECT_EQ(table[4], 1000.0f);
    EXPECT_EQ(table[5], 0.7f);
    EXPECT_EQ(table[6], 100.0f);
    EXPECT_EQ(table[7], 0.3f);
    // 16777217 is 2^24 + 1, halfway between the floats 16777216 and 16777218, and the tie goes to
    // the even one.
    EXPECT_EQ(table[8], 16777216.0f);
    EXPECT_EQ(table[9], 3.4e38f);
    EXPECT_EQ(table[10], 2.5f);
    EXPECT_EQ(table[300], 0.0f);
}

TEST_F(ReferenceFiles, CheckCellsAreIntegersAndMissingOnesReadAsZero) {
    std::string text = "-1 +1 007 ";
    // The table has 300 * 23 = 6900 cells and the text 6899 numbers. Cells fill row by row, so the
    // one left without a number is (300, 23).
    text += repeat("1 ", 6899 - 3);
    const CheckTable table = read_check_table(write("chk.txt", text));
    EXPECT_EQ(table.rows(), 300);
    EXPECT_EQ(table.columns(), 23);
    EXPECT_EQ(table.item(1, 1), -1);
    EXPECT_EQ(table.item(1, 2), 1);
    EXPECT_EQ(table.item(1, 3), 7);
    EXPECT_EQ(table.item(2, 1), 1);
    EXPECT_EQ(table.item(300, 22), 1);
    EXPECT_EQ(table.item(300, 23), 0);
    // A cell the text did not reach reads as zero, but an index outside the table fails.
    EXPECT_THROW(table.item(301, 1), Failure);
    EXPECT_THROW(table.item(1, 24), Failure);
    EXPECT_THROW(table.item(0, 1), Failure);

    // An empty file reads as a table of zeros.
    const CheckTable empty = read_check_table(write("empty.txt", ""));
    EXPECT_EQ(empty.item(1, 1), 0);
    EXPECT_EQ(empty.item(300, 23), 0);
}

TEST_F(ReferenceFiles, AMissingRealIsARuntimeIoError) {
    const std::string missing_real = "FILE: unable to read REAL value.";
    EXPECT_TRUE(fails_with([&] { read_best_fit(write("best_fit.txt", repeat("0.5\n", 299))); },
                           runtime_io_error, exactly(missing_real)));
    std::string route;
    for (int k = 1; k <= 299; ++k) {
        route += route_record(k);
    }
    // Five numbers leave the sixth real of record 300 missing, which fails; the six numbers below
    // lack just the integer, which does not.
    EXPECT_TRUE(fails_with([&] { read_reference_route(write("route.txt", route + "1 2 3 4 5")); },
                           runtime_io_error, exactly(missing_real)));
    // A last record without its seventh number is read with values_counted 0.
    const ReferenceRoute short_route = read_reference_route(write("r.txt", route + "1 2 3 4 5 6"));
    EXPECT_EQ(short_route[300].vel.z, 6.0f);
    EXPECT_EQ(short_route[300].values_counted, 0);
}

TEST_F(ReferenceFiles, AFileThatCannotBeOpenedIsAnOperatingSystemError) {
    const std::string missing = folder_.file("nothing.txt");
    // The message is the system's text alone, without the path.
    const ExactMessage no_such_file = exactly("No such file or directory");
    EXPECT_TRUE(fails_with([&] { read_best_fit(missing); }, operating_system_error, no_such_file));
    EXPECT_TRUE(
        fails_with([&] { read_check_table(missing); }, operating_system_error, no_such_file));
    EXPECT_TRUE(
        fails_with([&] { read_reference_route(missing); }, operating_system_error, no_such_file));
}

TEST_F(ReferenceFiles, ACharacterThatIsNotPartOfANumberNamesTheFileAndThePlace) {
    const std::string best = write("best_fit.txt", "1\r\n2\n  x3\n");
    EXPECT_TRUE(fails_with([&] { read_best_fit(best); }, runtime_io_error,
                           exactly(best + ": line 3, column 3: not a number.")));
    // The integer read takes the 1 in column 8, and the next cell then starts at the point in
    // column 9. In a route the same leftover ".0" is accepted, because a real comes next there.
    const std::string chk = write("chk.txt", "1 0 -1 1.0 1");
    EXPECT_TRUE(fails_with([&] { read_check_table(chk); }, runtime_io_error,
                           exactly(chk + ": line 1, column 9: not a number.")));
    // Each text breaks off before a digit that the number needs, or has no digit at all.
    for (const char* bad : {"- 1", "+", "1e", "1e+", ".", "abc"}) {
        SCOPED_TRACE(bad);
        const std::string path = write("bad.txt", bad);
        EXPECT_TRUE(fails_with([&] { read_best_fit(path); }, runtime_io_error, {"not a number"}));
    }
    // 2147483648 is 2^31, one more than a 32-bit cell holds. An integer out of range is reported
    // as not a number, unlike a real out of range, which has a message of its own.
    EXPECT_TRUE(fails_with([&] { read_check_table(write("big.txt", "2147483648")); },
                           runtime_io_error, {"not a number"}));
    EXPECT_EQ(read_check_table(write("small.txt", "-2147483648 2147483647")).item(1, 2),
              2147483647);
}

// A numeral of any length reads as strtof reads it whole, from a file and from text in memory.
TEST_F(ReferenceFiles, LongNumeralsRoundAsWhole) {
    const std::string zeros(1'000'000, '0');
    // The exponent 1000000 cancels the million zeros: "0.", the zeros and "1e1000000" make 0.1.
    const std::string n = std::to_string(zeros.size());
    // 1 + 2^-24 and 2^-150: ties between two floats, which round to the even one.
    const std::string tie_above_one = "1.000000059604644775390625";
    const std::string least_tie = "7.0064923216240853546186479164495806564013097093825788587853"
                                  "4141944895541342930300743319094181060791015625e-46";
    // The midpoint of the most significant digits: between 2^-125 and the float below it.
    const std::string longest_tie = "2.3509886315796517996966195282580121911415245495310779491917"
                                    "148247034203244199002114100949256680905818939208984375";
    struct Case {
        const char* name;
        std::string text;
        float value;
    };
    // The ties are also tried with a digit far behind them: a 1 after a million zeros must lift 1
    // + 2^-24 to the next float, so no digit may be dropped unseen. Exponents of thirty nines
    // exceed any 64-bit integer, yet a zero mantissa must still give zero.
    const Case cases[] = {
        {"leading zeros", zeros + "2.5", 2.5f},
        {"zeros after the point", "0." + zeros + "1e" + n, 0.1f},
        {"long integer part", "1" + zeros + "e-" + n, 1.0f},
        {"long integer of zeros", "-" + zeros + ".0", -0.0f},
        {"tie", tie_above_one, 1.0f},
        {"tie and zeros", tie_above_one + zeros, 1.0f},
        {"above a tie", tie_above_one + zeros + "1", 0x1.000002p0f},
        {"below a tie", "1.0000000596046447753906249" + std::string(100'000, '9'), 1.0f},
        {"least tie", least_tie, 0.0f},
        {"above the least tie", least_tie.substr(0, least_tie.size() - 4) + zeros + "1e-46",
         0x1p-149f},
        {"tie of 113 digits", longest_tie + "e-38", 0x1p-125f},
        {"below it", longest_tie.substr(0, longest_tie.size() - 1) + "4" + zeros + "9e-38",
         0x1.fffffep-126f},
        {"below the overflow", "340282356779733661637539395458142568447." + zeros + "9",
         std::numeric_limits<float>::max()},
        {"tiny", "1e-" + std::string(30, '9'), 0.0f},
        {"zero, large exponent", "0e" + std::string(30, '9'), 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = c.text + repeat(" 0", 299);
        ReferenceFile in_memory(text, "best_fit.txt");
        // Bits are compared so that -0.0 and 0.0 count as different.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(read_best_fit(in_memory)[1]),
                  std::bit_cast<std::uint32_t>(c.value));
        EXPECT_EQ(std::bit_cast<std::uint32_t>(read_best_fit(write("best_fit.txt", text))[1]),
                  std::bit_cast<std::uint32_t>(c.value));
    }
}

TEST_F(ReferenceFiles, ARealBeyondSinglePrecisionIsMalformed) {
    struct Case {
        const char* name;
        std::string text;
    };
    // The tie with 2^128 rounds to even, hence upward and out of range. The same integer less one,
    // even with a 9 far behind its point, still reads as the largest float in the test above.
    const Case cases[] = {
        {"1e39", "1e39"},
        {"negative", "-1e39"},
        {"just above the largest", "3.4028236e38"},
        {"the tie with 2^128", "340282356779733661637539395458142568448"},
        {"long", "1" + std::string(1'000'000, '0')},
        {"large exponent", "0.1e" + std::string(30, '9')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = "0.5\n  " + c.text + repeat(" 0", 298);
        ReferenceFile best_fit(text, "best_fit.txt");
        EXPECT_TRUE(fails_with(
            [&] { read_best_fit(best_fit); }, runtime_io_error,
            exactly("best_fit.txt: line 2, column 3: beyond the range of single precision.")));
    }
    // The text is far too short for a route, but the third real fails before the end is reached,
    // so its place is reported and not a missing value.
    ReferenceFile route("0 0 1e39 0 0 0 1", "route.txt");
    EXPECT_TRUE(
        fails_with([&] { read_reference_route(route); }, runtime_io_error,
                   exactly("route.txt: line 1, column 5: beyond the range of single precision.")));
    // The largest float and a real too small for any float still read.
    ReferenceFile fitting("3.4028235e38 -1e-50" + repeat(" 0", 298), "best_fit.txt");
    const Array<float> table = read_best_fit(fitting);
    EXPECT_EQ(table[1], std::numeric_limits<float>::max());
    EXPECT_EQ(std::bit_cast<std::uint32_t>(table[2]), std::bit_cast<std::uint32_t>(-0.0f));
}

// Anything but a regular file is refused at its opening, and a read error ends the reading: none
// of them reads as a file that has ended.
TEST_F(ReferenceFiles, AFileThatCannotBeReadIsAnOperatingSystemError) {
    const std::string folder = folder_.path().string();
    EXPECT_TRUE(
        fails_with([&] { read_check_table(folder); }, operating_system_error,
                   exactly("Cannot read file \"" + folder + "\": " + std::strerror(EISDIR))));
#ifdef _WIN32
    const std::string device = "NUL";
#else
    const std::string device = "/dev/null";
#endif
    // The null device reads as empty, and an empty check table is accepted as all zeros, so
    // without this refusal a wrong path could pass for a valid table.
    const ExactMessage not_regular =
        exactly("Cannot read file \"" + device + "\": not a regular file");
    EXPECT_TRUE(fails_with([&] { read_check_table(device); }, operating_system_error, not_regular));
    EXPECT_TRUE(fails_with([&] { read_best_fit(device); }, operating_system_error, not_regular));
#ifdef __linux__
    // A regular file whose reading fails: the process's memory, unmapped at offset 0.
    const std::string memory = "/proc/self/mem";
    EXPECT_TRUE(fails_with([&] { read_check_table(memory); }, operating_system_error,
                           exactly("Cannot read file \"" + memory + "\": " + std::strerror(EIO))));
#endif
}

TEST(PlanePosition, ResetMakesTheZeroRecord) {
    PlanePosition position;
    EXPECT_EQ(position.values_counted, 0);
    EXPECT_EQ(position.pos, Vector{});
    // Every member gets a nonzero value, so one that reset left alone would show in the final
    // comparison.
    position.pos.set(1, 2, 3);
    position.vel.set(4, 5, 6);
    position.values_counted = 7;
    EXPECT_EQ(position.pos, (Vector{1, 2, 3}));
    position.reset();
    EXPECT_EQ(position, PlanePosition{});
}

} // namespace
} // namespace velmora
