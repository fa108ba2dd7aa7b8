#include "flight/reference_files.hpp"
#include "flight/x_plane_broker.hpp"
#include "support/failure.hpp"
#include "testkit/scripted_simulator.hpp"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <string>

// The shared reference tables are read once per process, from the current directory, at their
// first use. This is the only test of this program that uses them, so it sees them unread.

namespace velmora {
namespace {

namespace fs = std::filesystem;

class InTemporaryDirectory : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device seed;
        dir_ = fs::temp_directory_path() /
               ("velmora-shared-" + std::to_string(seed()) + "-" + std::to_string(seed()));
        fs::create_directories(dir_);
        previous_ = fs::current_path();
        fs::current_path(dir_);
    }
    void TearDown() override {
        fs::current_path(previous_);
        fs::remove_all(dir_);
    }

    static void write(const std::string& name, const std::string& content) {
        std::ofstream(name, std::ios::binary) << content;
    }

    fs::path dir_;
    fs::path previous_;
};

std::string message_of(const std::function<void()>& action) {
    try {
        action();
    } catch (const Failure& failure) {
        return failure.nature() + "|" + failure.message();
    }
    return "no failure";
}

std::string repeat(const std::string& text, int n) {
    std::string all;
    for (int k = 0; k < n; ++k) {
        all += text;
    }
    return all;
}

using SharedReferenceTables = InTemporaryDirectory;

TEST_F(SharedReferenceTables, AreReadAtFirstUseFromTheCurrentDirectoryAndKept) {
    const std::string missing = "Operating system error.|No such file or directory";
    ScriptedSimulator sim;
    auto broker = sim.make_broker();

    // The check table is not touched for a second before the flight.
    EXPECT_EQ(broker->check_mismatch(0), 0.0f);
    EXPECT_EQ(broker->check_mismatch(-5), 0.0f);
    EXPECT_EQ(message_of([&] { broker->check_mismatch(1); }), missing);
    // The route is taken at every step, whatever the second: the first step fails after its
    // datagram has been stored.
    sim.queue({{1, {5.0f}}, {19, {1.0f}}});
    EXPECT_EQ(message_of([&] { broker->update(); }), missing);
    EXPECT_EQ(broker->data[19][1], 1.0f);
    EXPECT_EQ(message_of([] { best_fit(); }), missing);

    write("route.txt", repeat("1 2 3 4 5 6 7\r\n", 300));
    write("best_fit.txt", repeat("0.5 ", 299));
    EXPECT_EQ(message_of([] { best_fit(); }),
              "Runtime I/O error.|FILE: unable to read REAL value.");
    write("best_fit.txt", repeat("0.5 ", 299) + "0.75");

    // Route read; second 0 compares nothing, so "chk.txt" is still not needed.
    sim.queue({{1, {5.0f}}});
    broker->update();
    EXPECT_EQ(reference_route()[300].vel.z, 6.0f);
    EXPECT_EQ(reference_route()[1].values_counted, 7);
    EXPECT_EQ(best_fit()[300], 0.75f);

    write("chk.txt", repeat("1 ", 6899));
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
