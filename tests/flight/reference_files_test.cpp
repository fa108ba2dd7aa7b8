/*
 * Writes small text files and checks how the three readers turn them into the route, the check
 * table and the best-fit table. The readers take numbers one after another and ignore line
 * structure, so a surplus number moves all that follow it. A missing real is a failure while a
 * missing integer becomes 0, and a malformed number is reported with its file, line and column.
 * Failures are compared as text through failure_text.
 */
#include "flight/reference_files.hpp"
#include "support/failure.hpp"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <sstream>
#include <string>

namespace velmora {
namespace {

namespace fs = std::filesystem;

// A file of the given content in a directory of this test's own, removed afterwards.
class FixtureFiles : public ::testing::Test {
protected:
    // Two random numbers in the name keep test processes that run at the same time out of each
    // other's directory.
    void SetUp() override {
        std::random_device seed;
        dir_ = fs::temp_directory_path() /
               ("velmora-reference-" + std::to_string(seed()) + "-" + std::to_string(seed()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string write(const std::string& name, const std::string& content) {
        const fs::path path = dir_ / name;
        // Binary mode stores "\r\n" and "\n" exactly as given on any platform. The stream closes
        // when the function returns, so the content is complete before a reader opens the path.
        std::ofstream out(path, std::ios::binary);
        out << content;
        return path.string();
    }

    fs::path dir_;
};

// n copies of a line.
std::string repeat(const std::string& line, int n) {
    std::string text;
    for (int k = 0; k < n; ++k) {
        text += line;
    }
    return text;
}

// For k = 3 this gives "3.5 -3 3e1 0.25 -0.125 6 3", that is position (3.5, -3, 30), velocity
// (0.25, -0.125, 6) and values_counted 3. Values that depend on k make a record read in the wrong
// place visible.
std::string route_record(int k) {
    std::ostringstream out;
    out << k << ".5 -" << k << " " << k << "e1 0.25 -0.125 " << k * 2 << " " << k << "\n";
    return out.str();
}

// Joins nature and message with "|" so one comparison covers both. An exception of another type is
// not caught and fails the test, and a read that succeeds gives "no failure".
std::string failure_text(const std::function<void()>& read) {
    try {
        read();
    } catch (const Failure& failure) {
        return failure.nature() + "|" + failure.message();
    }
    return "no failure";
}

using ReferenceFiles = FixtureFiles;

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

// The same numbers are laid out as one record per line, all on one line, one number per line, and
// with CR LF ends plus blank space around them. The results must be equal.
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

// The integer read takes "17" and stops at the point, so ".0" is left over and is then read as a
// real. One number too many is now in the file, and the final "300" stays unread.
TEST_F(ReferenceFiles, ASeventhNumberWithADecimalPointShiftsTheRest) {
    std::string text = "1 2 3 4 5 6 17.0 ";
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
    // Nine numbers here, one behind the 200 zeros and 290 zeros after it make up the 300 entries
    // the table needs. 16777217 is 2^24 + 1, which single precision cannot hold, so it rounds to
    // 16777216.
    std::string text = "0.1 +2.5 -.5 1E3 7.e-1 1e+2 0.30000001192092896 16777217 3.4e38 ";
    text += std::string(200, '0') + "2.5 "; // no length limit
    text += repeat("0 ", 290);
    const Array<float> table = read_best_fit(write("best_fit.txt", text));
    EXPECT_EQ(table[1], 0.1f);
    EXPECT_EQ(table[2], 2.5f);
    EXPECT_EQ(table[3], -0.5f);
    EXPECT_EQ(table[4], 1000.0f);
    EXPECT_EQ(table[5], 0.7f);
    EXPECT_EQ(table[6], 100.0f);
    EXPECT_EQ(table[7], 0.3f);
    EXPECT_EQ(table[8], 16777216.0f);
    EXPECT_EQ(table[9], 3.4e38f);
    EXPECT_EQ(table[10], 2.5f);
    EXPECT_EQ(table[300], 0.0f);
}

TEST_F(ReferenceFiles, CheckCellsAreIntegersAndMissingOnesReadAsZero) {
    std::string text = "-1 +1 007 ";
    // The table has 300 * 23 = 6900 cells and the file 6899 numbers, so just the last cell, (300,
    // 23), is missing. Cells fill row by row, which makes the 24th number item (2, 1). A leading
    // zero does not mean octal: "007" is 7.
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
    EXPECT_THROW(table.item(301, 1), Failure);
    EXPECT_THROW(table.item(1, 24), Failure);
    EXPECT_THROW(table.item(0, 1), Failure);

    // An empty file reads as a table of zeros.
    const CheckTable empty = read_check_table(write("empty.txt", ""));
    EXPECT_EQ(empty.item(1, 1), 0);
    EXPECT_EQ(empty.item(300, 23), 0);
}

// Reals are required: 299 of 300 values fail, and so does a last record cut off after five. The
// integer that closes a record may be missing at the end of the file.
TEST_F(ReferenceFiles, AMissingRealIsARuntimeIoError) {
    EXPECT_EQ(failure_text([&] { read_best_fit(write("best_fit.txt", repeat("0.5\n", 299))); }),
              "Runtime I/O error.|FILE: unable to read REAL value.");
    std::string route;
    for (int k = 1; k <= 299; ++k) {
        route += route_record(k);
    }
    EXPECT_EQ(failure_text([&] { read_reference_route(write("route.txt", route + "1 2 3 4 5")); }),
              "Runtime I/O error.|FILE: unable to read REAL value.");
    // A last record without its seventh number is read with values_counted 0.
    const ReferenceRoute short_route = read_reference_route(write("r.txt", route + "1 2 3 4 5 6"));
    EXPECT_EQ(short_route[300].vel.z, 6.0f);
    EXPECT_EQ(short_route[300].values_counted, 0);
}

// A missing file fails for the check table too, although an empty one is accepted there.
TEST_F(ReferenceFiles, AFileThatCannotBeOpenedIsAnOperatingSystemError) {
    const std::string missing = (dir_ / "nothing.txt").string();
    EXPECT_EQ(failure_text([&] { read_best_fit(missing); }),
              "Operating system error.|No such file or directory");
    EXPECT_EQ(failure_text([&] { read_check_table(missing); }),
              "Operating system error.|No such file or directory");
    EXPECT_EQ(failure_text([&] { read_reference_route(missing); }),
              "Operating system error.|No such file or directory");
}

TEST_F(ReferenceFiles, ACharacterThatIsNotPartOfANumberNamesTheFileAndThePlace) {
    const std::string best = write("best_fit.txt", "1\r\n2\n  x3\n");
    EXPECT_EQ(failure_text([&] { read_best_fit(best); }),
              "Runtime I/O error.|" + best + ": line 3, column 3: not a number.");
    // The fourth number is read as 1, and the point in column 9 then starts a fifth that is no
    // integer. In a route file the same leftover could be read as a real.
    const std::string chk = write("chk.txt", "1 0 -1 1.0 1");
    EXPECT_EQ(failure_text([&] { read_check_table(chk); }),
              "Runtime I/O error.|" + chk + ": line 1, column 9: not a number.");
    // Each of these begins like a number but lacks digits where they are required, or is no number
    // at all. Looking for "not a number" tells this failure apart from the one for a file that is
    // too short.
    for (const char* bad : {"- 1", "+", "1e", "1e+", ".", "abc"}) {
        const std::string path = write("bad.txt", bad);
        EXPECT_NE(failure_text([&] { read_best_fit(path); }).find("not a number"),
                  std::string::npos)
            << bad;
    }
    EXPECT_NE(failure_text([&] {
                  // One more than the largest 32-bit integer is refused instead of wrapping round.
                  // Both ends of the range are accepted below.
                  read_check_table(write("big.txt", "2147483648"));
              }).find("not a number"),
              std::string::npos);
    EXPECT_EQ(read_check_table(write("small.txt", "-2147483648 2147483647")).item(1, 2),
              2147483647);
}

// A new record and a reset one must be equal, so reset has to clear position, velocity and
// values_counted alike.
TEST(PlanePosition, ResetMakesTheZeroRecord) {
    PlanePosition position;
    EXPECT_EQ(position.values_counted, 0);
    EXPECT_EQ(position.pos, Vector{});
    position.pos.set(1, 2, 3);
    position.vel.set(4, 5, 6);
    position.values_counted = 7;
    EXPECT_EQ(position.pos, (Vector{1, 2, 3}));
    position.reset();
    EXPECT_EQ(position, PlanePosition{});
}

} // namespace
} // namespace velmora
