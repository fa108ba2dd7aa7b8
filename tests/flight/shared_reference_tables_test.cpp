#include "flight/reference_files.hpp"
#include "flight/x_plane_broker.hpp"
#include "support/failure.hpp"
#include "testkit/fails_with.hpp"
#include "testkit/reference_texts.hpp"
#include "testkit/scratch_folder.hpp"
#include "testkit/scripted_simulator.hpp"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

// The shared reference tables are read once per process, from the current directory, at their
// first use. This is the only test of this program that uses them, so it sees them unread.

namespace velmora {
namespace {

namespace fs = std::filesystem;

// In a folder of its own, the current one for the test.
class SharedReferenceTables : public ::testing::Test {
protected:
    ScratchFolder folder_;
    CurrentFolderGuard in_folder_{folder_.path()};
};

TEST_F(SharedReferenceTables, AreReadAtFirstUseFromTheCurrentDirectoryAndKept) {
    const ExactMessage missing = exactly("No such file or directory");
    ScriptedSimulator sim;
    auto broker = sim.make_broker();

    // The check table is not touched for a second before the flight.
    EXPECT_EQ(broker->check_mismatch(0), 0.0f);
    EXPECT_EQ(broker->check_mismatch(-5), 0.0f);
    EXPECT_TRUE(fails_with([&] { broker->check_mismatch(1); }, operating_system_error, missing));
    // The route is taken at every step, whatever the second: the first step fails after its
    // datagram has been stored.
    sim.queue({{1, {5.0f}}, {19, {1.0f}}});
    EXPECT_TRUE(fails_with([&] { broker->update(); }, operating_system_error, missing));
    EXPECT_EQ(broker->data[19][1], 1.0f);
    EXPECT_TRUE(fails_with([] { best_fit(); }, operating_system_error, missing));

    write_whole_file("route.txt", repeat("1 2 3 4 5 6 7\r\n", 300));
    write_whole_file("best_fit.txt", repeat("0.5 ", 299));
    EXPECT_TRUE(fails_with([] { best_fit(); }, runtime_io_error,
                           exactly("FILE: unable to read REAL value.")));
    write_whole_file("best_fit.txt", repeat("0.5 ", 299) + "0.75");

    // Route read; second 0 compares nothing, so "chk.txt" is still not needed.
    sim.queue({{1, {5.0f}}});
    broker->update();
    EXPECT_EQ(reference_route()[300].vel.z, 6.0f);
    EXPECT_EQ(reference_route()[1].values_counted, 7);
    EXPECT_EQ(best_fit()[300], 0.75f);

    write_whole_file("chk.txt", repeat("1 ", 6899));
    EXPECT_EQ(broker->check_mismatch(301), 0.0f); // reads the table
    EXPECT_EQ(check_table().item(300, 22), 1);
    EXPECT_EQ(check_table().item(300, 23), 0);

    // Once read, the tables are kept: the files may go.
    fs::remove("route.txt");
    fs::remove("chk.txt");
    fs::remove("best_fit.txt");
    const ReferenceRoute* route = &reference_route();
    EXPECT_EQ(route, &reference_route());
    EXPECT_EQ(check_table().item(1, 1), 1);
    EXPECT_EQ(best_fit()[1], 0.5f);
    sim.queue({{1, {6.0f}}});
    broker->update();
    sim.queue({{1, {6.25f}}});
    broker->update(); // second 2: route and check table compared
    EXPECT_GT(broker->defl_int, 0.0f);
}

} // namespace
} // namespace velmora
