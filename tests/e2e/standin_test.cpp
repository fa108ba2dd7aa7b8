// The whole program against the stand-in simulator, both as processes of their own on the
// fixed ports: a few generations stopped and resumed, a complete run, the tunings of a fast run,
// and bad input end to end.

#include "automata/auto.hpp"
#include "driver/aircraft_codec.hpp"
#include "driver/storage.hpp"
#include "e2e/standin_process.hpp"
#include "evolution/evolution.hpp"
#include "flight/xplane_co.hpp"
#include "standin/flight_model.hpp"
#include "standin/model_link.hpp"
#include "testkit/program_output.hpp"
#include "testkit/program_run.hpp"
#include "testkit/reference_texts.hpp"
#include "testkit/scratch_folder.hpp"

#include <arpa/inet.h>
#include <array>
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <netinet/in.h>
#include <regex>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace velmora {
namespace {

using namespace std::chrono_literals;
using testing_support::StandinProcess;

// The committed reference files, with every entry of best_fit.txt -1: every generation lengthens
// the span.
ReferenceTexts committed_with_every_span_beaten() {
    ReferenceTexts texts = committed_reference_texts();
    texts.best_fit = best_fit_of("-1");
    return texts;
}

// Sends one datagram from the given local address to a port on 127.0.0.1 (the program's).
void send_to_program(const std::vector<Byte>& datagram, const char* from = "127.0.0.1",
                     int port = 48999) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, from, &local.sin_addr);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local), 0);
    sockaddr_in program{};
    program.sin_family = AF_INET;
    program.sin_port = htons(static_cast<unsigned short>(port));
    ::inet_pton(AF_INET, "127.0.0.1", &program.sin_addr);
    ::sendto(fd, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&program),
             sizeof program);
    ::close(fd);
}

// A datagram as the stand-in sends it.
std::vector<Byte> model_datagram() {
    FlightModel model;
    model.advance();
    std::array<Byte, max_received_datagram_size> buffer{};
    const std::size_t length = encode_model_datagram(model, buffer);
    return {buffer.begin(), buffer.begin() + static_cast<long>(length)};
}

// A few generations, then stopped: the resumed run computes the generation after the stored one,
// with the stored span.
TEST(ProgramAgainstStandin, AStoppedRunResumesAtTheNextGenerationWithItsSpan) {
    ScratchFolder folder;
    write_reference_files(folder, committed_with_every_span_beaten());
    StandinProcess standin(folder.path(), {"--step", "1", "--pace", "100000"});
    int stored_index = 0;
    int stored_span = 0;
    {
        ProgramRun run(VELMORA_PROGRAM, folder.path());
        ASSERT_TRUE(run.wait_for_file(folder.file("population3"), 120s)) << run.errors();
        run.kill();
        ASSERT_TRUE(std::filesystem::exists(folder.file("population1")));
        const auto first = retrieve_evolution(folder.file("population1"), aircraft_codec);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->index(), 2);
        EXPECT_EQ(aircraft_of(*first).timeout_sec(), 12);
        const auto last = retrieve_evolution(folder.file("population"), aircraft_codec);
        ASSERT_NE(last, nullptr);
        stored_index = last->index();
        stored_span = aircraft_of(*last).timeout_sec();
        EXPECT_GE(stored_index, 3);
        EXPECT_EQ(stored_span, 10 + 2 * (stored_index - 1));
        EXPECT_EQ(spans_of(run.output()).front(), 10);
    }
    // The per-generation copies are never read back; clear them to see the resumed run's own.
    for (int g = 1; g <= stored_index; ++g) {
        std::filesystem::remove(folder.file("population" + std::to_string(g)));
    }
    ProgramRun resumed(VELMORA_PROGRAM, folder.path());
    ASSERT_TRUE(resumed.wait_for_file(folder.file("population1"), 120s)) << resumed.errors();
    ASSERT_TRUE(resumed.wait_for_output(" s)\n", 60s));
    resumed.kill();
    EXPECT_EQ(resumed.output().rfind(program_heading, 0), 0u) << resumed.output();
    const std::vector<int> spans = spans_of(resumed.output());
    ASSERT_FALSE(spans.empty());
    EXPECT_EQ(spans.front(), stored_span); // the stored span, not a fresh 10
    const auto next = retrieve_evolution(folder.file("population1"), aircraft_codec);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->index(), stored_index + 1);
}

TEST(ProgramAgainstStandin, ACompleteRunEndsAfter145GenerationsWithTheResult) {
    ScratchFolder folder;
    write_reference_files(folder, committed_with_every_span_beaten());
    StandinProcess standin(folder.path(), {"--step", "5", "--pace", "100000"});
    ProgramRun run(VELMORA_PROGRAM, folder.path());
    run.close_input(); // the closing key read meets the end of input
    const auto status =
        run.wait_for_exit(1200s); // a sanitizer build on a busy machine needs minutes
    ASSERT_TRUE(status.has_value()) << run.output();
    EXPECT_EQ(*status, 0) << run.errors();

    const std::string out = run.output();
    ASSERT_EQ(out.rfind(program_heading, 0), 0u);
    const std::vector<int> spans = spans_of(out);
    ASSERT_EQ(spans.size(), 145u);
    for (std::size_t g = 0; g < spans.size(); ++g) {
        EXPECT_EQ(spans[g], 10 + 2 * static_cast<int>(g)) << "generation " << g + 1;
    }
    // Every line is the heading, a generation line or the closing text.
    std::istringstream lines(out);
    std::string line;
    std::getline(lines, line);
    for (int g = 0; g < 145; ++g) {
        ASSERT_TRUE(std::getline(lines, line));
        EXPECT_TRUE(std::regex_match(line + "\n", generation_line)) << line;
    }
    ASSERT_TRUE(std::getline(lines, line));
    EXPECT_EQ(line, "Optimization finished");
    ASSERT_TRUE(std::getline(lines, line));
    EXPECT_EQ(line, "Resulting automaton stored in file: result");
    EXPECT_FALSE(std::getline(lines, line));
    EXPECT_EQ(out.back(), 't'); // no line end after the last text

    EXPECT_NE(retrieve_genetic_auto(folder.file("result")), nullptr);
    const auto last = retrieve_evolution(folder.file("population145"), aircraft_codec);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(aircraft_of(*last).timeout_sec(), 300);
    EXPECT_EQ(read_whole_file(folder.file("population145")),
              read_whole_file(folder.file("population")));
    EXPECT_EQ(standin.stop(), 0);
    EXPECT_NE(standin.errors().find("\nbad=0\n"), std::string::npos) << standin.errors();
}

// Each flight reset tunes NAV1 to 111.30 with "i" (and "u") from wherever the frequency stood.
// A stand-in that ran ahead of the program would have it judge its presses by stale data and
// press on past the target: a full turn of "i" is 20 presses.
TEST(ProgramAgainstStandin, AFastRunsTuningsTakeOnlyThePressesTheFrequencyNeeds) {
    ScratchFolder folder;
    write_reference_files(folder, committed_reference_texts());
    StandinProcess standin(folder.path(),
                           {"--pace", "100000", "--trace", folder.file("trace.txt")});
    ProgramRun run(VELMORA_PROGRAM, folder.path());
    ASSERT_TRUE(run.wait_for_file(folder.file("population2"), 120s)) << run.errors();
    run.kill();
    standin.stop();

    std::istringstream trace(read_whole_file(folder.file("trace.txt")));
    struct Event {
        long sent; // datagrams sent before it was applied
        std::string kind, detail;
        int nav1; // after it
    };
    std::vector<Event> events;
    std::string text;
    while (std::getline(trace, text)) {
        std::istringstream words(text);
        Event e;
        std::string nav;
        words >> e.sent >> e.kind >> e.detail >> nav;
        e.nav1 = std::stoi(nav.substr(5));
        events.push_back(e);
    }
    int tunings = 0;
    for (std::size_t e = 0; e + 1 < events.size(); ++e) {
        if (events[e].kind != "placement") {
            continue;
        }
        // The placement, set 59, then the tuning's keys, each two datagrams after the one
        // before. What follows them (the span's start, a timeout test, seven input predicates)
        // takes more datagrams before any action's key.
        ASSERT_EQ(events[e + 1].detail, "59");
        int fine = 0;
        int coarse = 0;
        std::size_t k = e + 2;
        const int before = events[e + 1].nav1;
        for (long last = events[e + 1].sent;
             k < events.size() && events[k].kind == "key" &&
             (events[k].detail == "i" || events[k].detail == "u") && events[k].sent - last <= 4;
             ++k) {
            (events[k].detail == "i" ? fine : coarse) += 1;
            last = events[k].sent;
        }
        const int after = k > e + 2 ? events[k - 1].nav1 : before;
        EXPECT_EQ(after, 11130) << "tuning after event " << e;
        EXPECT_EQ(fine, ((30 - before % 100) / 5 + 20) % 20) << "from " << before;
        EXPECT_LT(coarse, 10);
        ++tunings;
    }
    EXPECT_GT(tunings, 200); // two generations of 100 flights each
}

TEST(ProgramAgainstStandin, AMissingRouteFileEndsTheRunAfterTheFirstDatagram) {
    ScratchFolder folder;
    write_reference_files(folder, committed_reference_texts());
    std::filesystem::remove(folder.file("route.txt"));
    StandinProcess standin(folder.path(), {"--pace", "200"});
    ProgramRun run(VELMORA_PROGRAM, folder.path());
    const auto status = run.wait_for_exit(30s);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 1);
    EXPECT_NE(run.errors().find("No such file or directory"), std::string::npos) << run.errors();
    EXPECT_EQ(run.output().find(" s)"), std::string::npos);
}

TEST(ProgramAgainstStandin, ADatagramOf725BytesEndsTheRunWithStatus1) {
    ScratchFolder folder;
    write_reference_files(folder, committed_reference_texts());
    ProgramRun run(VELMORA_PROGRAM, folder.path());
    std::vector<Byte> oversized = model_datagram();
    oversized.resize(725, 0); // 20 records
    std::optional<int> status;
    for (int attempt = 0; attempt < 100 && !status; ++attempt) {
        send_to_program(oversized); // until the program's socket is there
        status = run.wait_for_exit(100ms);
    }
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 1);
    EXPECT_FALSE(run.errors().empty());
}

TEST(ProgramAgainstStandin, DatagramsFrom127_0_0_2AreIgnored) {
    ScratchFolder folder;
    write_reference_files(folder, committed_reference_texts());
    std::filesystem::remove(folder.file("route.txt")); // a datagram taken would end the run
    {
        StandinProcess stranger(folder.path(), {"--pace", "200", "--source", "127.0.0.2"});
        ProgramRun run(VELMORA_PROGRAM, folder.path());
        EXPECT_FALSE(run.wait_for_exit(2s).has_value()) << run.errors();
        EXPECT_EQ(run.output(), "");
        stranger.stop();
        EXPECT_NE(stranger.errors().find("\nsent="), std::string::npos);
        // The same datagrams from the simulator's address are taken at once.
        send_to_program(model_datagram());
        const auto status = run.wait_for_exit(10s);
        ASSERT_TRUE(status.has_value());
        EXPECT_EQ(*status, 1);
        EXPECT_NE(run.errors().find("No such file or directory"), std::string::npos);
    }
}

TEST(Standin, CountsAndReportsBadDatagramsAndGoesOn) {
    ScratchFolder folder;
    StandinProcess standin(folder.path(), {"--pace", "100", "--trace", folder.file("trace.txt")});
    const std::vector<Byte> junk{'H', 'E', 'L', 'L', 'O'};
    const auto fine_tune = encode_key_datagram('i');
    std::vector<Byte> long_key(fine_tune.begin(), fine_tune.end());
    long_key.push_back(0); // ten bytes: no format of that size
    const auto unknown_key = encode_key_datagram('z');
    const auto key = encode_key_datagram('e');
    send_to_program(junk, "127.0.0.1", 49000);
    send_to_program(long_key, "127.0.0.1", 49000);
    send_to_program({unknown_key.begin(), unknown_key.end()}, "127.0.0.1", 49000);
    send_to_program({key.begin(), key.end()}, "127.0.0.1", 49000);
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(standin.stop(), 0);
    const std::string report = standin.errors();
    EXPECT_NE(report.find("\nkeys=1\ndata_set_writes=0\nplacements=0\nignored=1\nbad=2\n"),
              std::string::npos)
        << report;
    const std::string trace = read_whole_file(folder.file("trace.txt"));
    EXPECT_NE(trace.find(" bad 5 "), std::string::npos) << trace;
    EXPECT_NE(trace.find(" bad 10 "), std::string::npos) << trace;
    EXPECT_NE(trace.find(" key e "), std::string::npos) << trace;
}

} // namespace
} // namespace velmora
