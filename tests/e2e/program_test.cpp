// The whole program as a process, in a folder of its own, against the lock-step test simulator
// on the fixed ports.

#include "automata/auto.hpp"
#include "automata/reduced_table_state.hpp"
#include "driver/aircraft_codec.hpp"
#include "driver/storage.hpp"
#include "driver/stored_file.hpp"
#include "e2e/lockstep_simulator.hpp"
#include "evolution/evolution.hpp"
#include "flight/x_plane_broker.hpp"
#include "flight/xplane_co.hpp"
#include "testkit/program_output.hpp"
#include "testkit/program_run.hpp"
#include "testkit/reference_texts.hpp"
#include "testkit/scratch_folder.hpp"

#include <asio/error.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/udp.hpp>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <iostream>
#include <memory>
#include <regex>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace velmora {
namespace {

using namespace std::chrono_literals;
using testing_support::LockstepSimulator;

class Program : public ::testing::Test {
protected:
    void SetUp() override {
        simulator = std::make_unique<LockstepSimulator>();
        ASSERT_TRUE(simulator->ready()) << simulator->problem();
    }

    ProgramRun start() { return ProgramRun(VELMORA_PROGRAM, folder.path()); }

    ScratchFolder folder;
    std::unique_ptr<LockstepSimulator> simulator;
};

TEST_F(Program, AFreshRunReportsEachGenerationAndStoresTheEvolutionAfterIt) {
    // A reference fitness no flight beats: the span stays at 10 seconds.
    write_reference_files(folder, plain_reference_texts("1e30"));
    ProgramRun run = start();
    // "population" is written after population<n>: once population3 is there, "population"
    // holds generation 2 at least.
    ASSERT_TRUE(run.wait_for_file(folder.file("population3"), 120s)) << run.errors();
    run.kill();

    // The process was killed, so every line seen here was flushed as it was written.
    const std::string output = run.output();
    ASSERT_EQ(output.rfind(program_heading, 0), 0U) << output;
    const std::vector<int> spans = spans_of(output);
    ASSERT_GE(spans.size(), 3U) << output;
    EXPECT_EQ(spans[0], 10);
    EXPECT_EQ(spans[1], 10);
    EXPECT_EQ(spans[2], 10);
    EXPECT_EQ(run.errors(), "");
    EXPECT_GT(simulator->airport_placements(), 100);

    // population1 holds the evolution after generation 1: its cursor at 2, generation 1 cached.
    const auto first = retrieve_evolution(folder.file("population1"), aircraft_codec);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->index(), 2);
    EXPECT_EQ(first->last_item(), 1);
    EXPECT_EQ(first->population_size(), 100);
    EXPECT_EQ(first->last_result()->count(), 100);
    EXPECT_EQ(aircraft_of(*first).timeout_sec(), 10);
    const auto latest = retrieve_evolution(folder.file("population"), aircraft_codec);
    ASSERT_TRUE(latest);
    EXPECT_GE(latest->index(), 3);
}

TEST_F(Program, AResumedRunContinuesTheStoredEvolutionWithItsSpan) {
    // A reference fitness every flight beats: the span grows by 2 seconds per generation.
    write_reference_files(folder, plain_reference_texts("-1000"));
    {
        ProgramRun run = start();
        ASSERT_TRUE(run.wait_for_file(folder.file("population2"), 120s)) << run.errors();
        run.kill();
        const std::vector<int> spans = spans_of(run.output());
        ASSERT_GE(spans.size(), 2U);
        EXPECT_EQ(spans[0], 10);
        EXPECT_EQ(spans[1], 12);
    }
    const auto stored = retrieve_evolution(folder.file("population"), aircraft_codec);
    ASSERT_TRUE(stored);
    const int stored_span = aircraft_of(*stored).timeout_sec();
    // Stored after generation 1 at least, whose line showed 10 and which lengthened the span.
    EXPECT_GE(stored_span, 12);
    std::filesystem::remove(folder.file("population1"));

    ProgramRun run = start();
    ASSERT_TRUE(run.wait_for_file(folder.file("population1"), 120s)) << run.errors();
    ASSERT_TRUE(run.wait_for_output(" s)\n", 10s));
    run.kill();
    const std::string output = run.output();
    ASSERT_EQ(output.rfind(program_heading, 0), 0U) << output;
    const std::vector<int> spans = spans_of(output);
    ASSERT_GE(spans.size(), 1U) << output;
    EXPECT_EQ(spans[0], stored_span);
    // The generation computed is the one after the stored ones.
    const auto continued = retrieve_evolution(folder.file("population1"), aircraft_codec);
    ASSERT_TRUE(continued);
    EXPECT_EQ(continued->last_item(), stored->index());
}

TEST_F(Program, ARunEndsAtTheFinalSpanStoresTheResultAndWaitsForACharacter) {
    write_reference_files(folder, plain_reference_texts("-1000"));
    {
        ProgramRun run = start();
        ASSERT_TRUE(run.wait_for_file(folder.file("population"), 120s)) << run.errors();
        run.kill();
    }
    // The stored evolution, moved on to the last span before the end.
    const auto stored = retrieve_evolution(folder.file("population"), aircraft_codec);
    ASSERT_TRUE(stored);
    std::string payload = encode_evolution(*stored, aircraft_codec);
    // The aircraft object's span is at bytes 38..41 of the payload (see the storage tests).
    ASSERT_EQ(payload.substr(30, 8), "XplaneCo");
    payload[38] = static_cast<char>(298 & 0xFF);
    payload[39] = static_cast<char>(298 >> 8);
    payload[40] = 0;
    payload[41] = 0;
    write_whole_file(folder.file("population"), wrap_in_envelope(evolution_class_name, payload));
    std::filesystem::remove(folder.file("population1"));

    ProgramRun run = start();
    ASSERT_TRUE(run.wait_for_output("Resulting automaton stored in file: result", 120s))
        << run.output() << run.errors();
    // It waits for a character before it ends.
    EXPECT_FALSE(run.wait_for_exit(300ms).has_value());
    run.close_input();
    EXPECT_EQ(run.wait_for_exit(10s), 0);

    const std::string output = run.output();
    const std::regex whole(std::string(program_heading) +
                           R"([-+0-9.e]+ \(298 s\)\nOptimization finished\n)"
                           "Resulting automaton stored in file: result");
    EXPECT_TRUE(std::regex_match(output, whole)) << output;
    EXPECT_EQ(run.errors(), "");

    const auto result = retrieve_genetic_auto(folder.file("result"));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->state_count(), 12);
    const auto last = retrieve_evolution(folder.file("population"), aircraft_codec);
    ASSERT_TRUE(last);
    EXPECT_EQ(aircraft_of(*last).timeout_sec(), 300);
    EXPECT_TRUE(std::filesystem::exists(folder.file("population1")));
}

TEST_F(Program, AFileOfAnotherClassStartsAfreshSilently) {
    write_reference_files(folder, plain_reference_texts("1e30"));
    store_genetic_auto(GeneticAuto(GeneticReducedTableState(7, 24, 12, 1)),
                       folder.file("population"));
    ProgramRun run = start();
    ASSERT_TRUE(run.wait_for_output(" s)\n", 120s)) << run.errors();
    run.kill();
    EXPECT_EQ(spans_of(run.output()).at(0), 10);
    EXPECT_EQ(run.errors(), "");
}

TEST_F(Program, AMissingRouteFileEndsTheRunWithAReportAndStatus1) {
    write_reference_files(folder, plain_reference_texts("1e30"));
    std::filesystem::remove(folder.file("route.txt"));
    ProgramRun run = start();
    EXPECT_EQ(run.wait_for_exit(60s), 1);
    EXPECT_EQ(run.output(), "");
    EXPECT_NE(run.errors().find("Operating system error."), std::string::npos) << run.errors();
    EXPECT_NE(run.errors().find("No such file or directory"), std::string::npos) << run.errors();
}

TEST_F(Program, AStoredEvolutionThatCannotBeDecodedEndsTheRunNamingTheFile) {
    write_reference_files(folder, plain_reference_texts("1e30"));
    write_whole_file(folder.file("population"), "not an evolution");
    ProgramRun run = start();
    EXPECT_EQ(run.wait_for_exit(60s), 1);
    EXPECT_EQ(run.output(), program_heading);
    EXPECT_NE(run.errors().find("Runtime I/O error."), std::string::npos) << run.errors();
    EXPECT_NE(run.errors().find("\"population\""), std::string::npos) << run.errors();
    EXPECT_EQ(read_whole_file(folder.file("population")), "not an evolution");
}

// A second copy of the program, started while a first one holds port 48999, ends with the report
// of the taken port before it has sent anything into the simulator that the first one flies.
TEST(SecondCopy, FailsOnTheTakenPortHavingSentNothing) {
    using asio::ip::udp;
    asio::io_context io;
    const udp::socket first_copy(
        io, udp::endpoint(asio::ip::address_v4::any(), XPlaneBroker::shared_port));
    udp::socket simulator(
        io, udp::endpoint(asio::ip::address_v4::loopback(), XPlaneBroker::simulator_port));
    ScratchFolder folder;
    write_reference_files(folder, plain_reference_texts("1e30"));

    ProgramRun run(VELMORA_PROGRAM, folder.path());
    EXPECT_EQ(run.wait_for_exit(60s), 1);
    EXPECT_EQ(run.output(), "");
    const std::error_code in_use = asio::error::address_in_use;
    EXPECT_EQ(run.errors(), "Operating system error. Cannot bind the receive socket to port " +
                                std::to_string(XPlaneBroker::shared_port) + ": " +
                                in_use.message() + "\n");
    EXPECT_EQ(simulator.available(), 0u) << "a datagram reached the simulator's port";
}

// A "chk.txt" that is not a regular file, or whose reading fails, ends the run at its first use
// with the reason, where it could otherwise hang or read as a file of zeros.
TEST_F(Program, AnUnreadableCheckFileEndsTheRunNamingIt) {
    struct Case {
        const char* name;
        void (*make)(const std::string& path);
        std::string reason;
    };
    const Case cases[] = {
        {"folder", [](const std::string& path) { std::filesystem::create_directory(path); },
         std::strerror(EISDIR)},
        {"FIFO", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); },
         "not a regular file"},
        // A regular file whose first read fails: the program's own memory at offset 0.
        {"read error",
         [](const std::string& path) { std::filesystem::create_symlink("/proc/self/mem", path); },
         std::strerror(EIO)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder own;
        write_reference_files(own, plain_reference_texts("1e30"));
        std::filesystem::remove(own.file("chk.txt"));
        c.make(own.file("chk.txt"));
        ProgramRun run(VELMORA_PROGRAM, own.path());
        EXPECT_EQ(run.wait_for_exit(60s), 1);
        EXPECT_EQ(run.errors(),
                  "Operating system error. Cannot read file \"chk.txt\": " + c.reason + "\n");
        EXPECT_EQ(spans_of(run.output()).size(), 0U) << run.output();
    }
}

// A real that no finite single-precision value holds is a malformed number, not infinity.
TEST_F(Program, ARealBeyondSinglePrecisionEndsTheRunAtItsPlace) {
    {
        ScratchFolder own;
        ReferenceTexts texts = plain_reference_texts("1e30");
        texts.route.replace(0, 5, "0 0 1e39"); // the first record's third value
        write_reference_files(own, texts);
        ProgramRun run(VELMORA_PROGRAM, own.path());
        EXPECT_EQ(run.wait_for_exit(60s), 1);
        EXPECT_EQ(run.errors(), "Runtime I/O error. route.txt: line 1, column 5: beyond the range "
                                "of single precision.\n");
    }
    // best_fit.txt is read after the first generation, before anything is stored.
    ScratchFolder own;
    write_reference_files(own, plain_reference_texts("1e39"));
    ProgramRun run(VELMORA_PROGRAM, own.path());
    EXPECT_EQ(run.wait_for_exit(120s), 1);
    EXPECT_EQ(run.errors(), "Runtime I/O error. best_fit.txt: line 1, column 1: beyond the range "
                            "of single precision.\n");
    EXPECT_EQ(spans_of(run.output()), std::vector<int>{10}) << run.output();
    EXPECT_FALSE(std::filesystem::exists(own.file("population")));
}

// A "population" that exists but cannot be read or decoded ends the run before anything is
// flown, and stays as it is for the user to mend or move away: taking it for absent would start
// afresh and replace it after the first generation.
bool make_folder(const ScratchFolder& folder) {
    std::filesystem::create_directory(folder.file("population"));
    write_whole_file(folder.file("population") + "/inside", "the user's");
    return true;
}

bool make_fifo(const ScratchFolder& folder) {
    return ::mkfifo(folder.file("population").c_str(), 0600) == 0;
}

bool make_empty_file(const ScratchFolder& folder) {
    write_whole_file(folder.file("population"), "");
    return true;
}

// Root reads whatever the permissions say, so the case cannot be made as root.
bool make_write_only_file(const ScratchFolder& folder) {
    write_whole_file(folder.file("population"), "an evolution of an earlier run");
    ::chmod(folder.file("population").c_str(), 0200);
    return ::geteuid() != 0;
}

TEST_F(Program, AnUnreadablePopulationEndsTheRunBeforeAnyFlight) {
    struct Case {
        const char* name;
        const char* nature;
        // Part of the report: the reason.
        const char* reason;
        // Makes the entry "population" in folder; false where it cannot be made.
        bool (*make)(const ScratchFolder& folder);
    };
    const Case cases[] = {
        {"folder", "Operating system error.", "it is a folder", make_folder},
        {"FIFO", "Operating system error.", "it is not a regular file", make_fifo},
        {"no read permission", "Operating system error.", "Permission denied",
         make_write_only_file},
        {"empty file", "Runtime I/O error.", "the file is empty", make_empty_file},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder own;
        write_reference_files(own, plain_reference_texts("1e30"));
        if (!c.make(own)) {
            std::cout << "Not tried here: " << c.name
                      << " (cannot be made on this system or as this user)\n";
            continue;
        }
        const std::string name = own.file("population");
        const auto type = std::filesystem::symlink_status(name).type();
        const std::string content =
            type == std::filesystem::file_type::regular ? read_whole_file(name) : "";
        const std::int64_t placements_before = simulator->airport_placements();

        ProgramRun run(VELMORA_PROGRAM, own.path());
        EXPECT_EQ(run.wait_for_exit(60s), 1);
        EXPECT_EQ(run.output(), program_heading);
        const std::string errors = run.errors();
        EXPECT_NE(errors.find(c.nature), std::string::npos) << errors;
        EXPECT_NE(errors.find("\"population\""), std::string::npos) << errors;
        EXPECT_NE(errors.find(c.reason), std::string::npos) << errors;
        // Only the flight reset of the set-up: no individual has flown.
        EXPECT_LE(simulator->airport_placements() - placements_before, 1);

        EXPECT_EQ(std::filesystem::symlink_status(name).type(), type);
        if (type == std::filesystem::file_type::regular) {
            EXPECT_EQ(read_whole_file(name), content);
        }
        EXPECT_FALSE(std::filesystem::exists(own.file("population1")));
    }
}

// Links left at the temporary names of the stored files are removed: the program writes no file
// but its own.
TEST_F(Program, LinksAtTheTemporaryNamesAreNotWrittenThrough) {
    write_reference_files(folder, plain_reference_texts("1e30"));
    const std::string other = folder.file("other file");
    write_whole_file(other, "not the program's");
    std::filesystem::create_symlink(other, folder.file("population1.tmp"));
    std::filesystem::create_symlink(other, folder.file("population.tmp"));

    ProgramRun run = start();
    ASSERT_TRUE(run.wait_for_file(folder.file("population"), 120s)) << run.errors();
    run.kill();

    EXPECT_EQ(read_whole_file(other), "not the program's");
    for (const char* name : {"population1", "population"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(std::filesystem::symlink_status(folder.file(name)).type(),
                  std::filesystem::file_type::regular);
        EXPECT_TRUE(retrieve_evolution(folder.file(name), aircraft_codec));
    }
}

} // namespace
} // namespace velmora
