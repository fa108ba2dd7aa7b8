// The reference files: the committed ones are what the generator makes, their formats read
// with the program's own readers, and best_fit.txt is what the reference flight earns.

#include "flight/reference_files.hpp"
#include "standin/receive_queue.hpp"
#include "testkit/reference_texts.hpp"

#include <cstdio>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#if defined(__linux__)
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif
#include "standin/reference_flight.hpp"

namespace velmora {
namespace {

const ReferenceFiles& generated() {
    static const ReferenceFiles files = generate_reference_files();
    return files;
}

TEST(ReferenceFiles, RegeneratedFilesMatchTheCommittedOnes) {
    // When the model or the pilot changes on purpose: velmora_reference data
    EXPECT_EQ(generated().route, committed_reference_file("route.txt"));
    EXPECT_EQ(generated().checks, committed_reference_file("chk.txt"));
    EXPECT_EQ(generated().best_fit, committed_reference_file("best_fit.txt"));
}

TEST(ReferenceFiles, FollowTheFormatsTheProgramReads) {
    std::istringstream route(generated().route);
    std::string line;
    int lines = 0;
    while (std::getline(route, line)) {
        ++lines;
        std::istringstream numbers(line);
        std::string word;
        int words = 0;
        while (numbers >> word) {
            ++words;
            if (words == 7) {
                // The seventh number: an integer without a decimal point, the datagrams of
                // the second.
                EXPECT_EQ(word.find_first_not_of("0123456789"), std::string::npos) << line;
                EXPECT_GE(std::stoi(word), 19) << line;
            }
        }
        EXPECT_EQ(words, 7) << line;
    }
    EXPECT_EQ(lines, reference_seconds);

    std::istringstream checks(generated().checks);
    lines = 0;
    while (std::getline(checks, line)) {
        ++lines;
        std::istringstream numbers(line);
        int cell = 0;
        int cells = 0;
        while (numbers >> cell) {
            ++cells;
            EXPECT_TRUE(cell == -1 || cell == 0 || cell == 1) << line;
        }
        EXPECT_EQ(cells, check_columns);
    }
    EXPECT_EQ(lines, reference_seconds);
}

TEST(ReferenceFiles, TheFlightTakesOffAndClimbsToTheSelectedAltitude) {
    std::istringstream route(generated().route);
    std::vector<std::array<float, 6>> seconds;
    std::array<float, 6> r{};
    int count = 0;
    while (route >> r[0] >> r[1] >> r[2] >> r[3] >> r[4] >> r[5] >> count) {
        seconds.push_back(r);
    }
    ASSERT_EQ(seconds.size(), 300u);
    EXPECT_EQ(seconds[0][1], 0.0f); // at rest on the runway
    EXPECT_EQ(seconds[0][5], 0.0f);
    EXPECT_GT(seconds[99][1], 200.0f);                   // climbing after 100 s
    EXPECT_NEAR(seconds[299][1], 700.0f - 119.0f, 5.0f); // level at 700 m above sea level
    EXPECT_GT(seconds[299][2], 10000.0f);                // flown south
}

TEST(ReferenceFiles, BestFitIsTheFitnessOfASeparateEvaluationOfEachSpan) {
    std::istringstream text(generated().best_fit);
    std::vector<float> best;
    float x = 0.0f;
    while (text >> x) {
        best.push_back(x);
    }
    ASSERT_EQ(best.size(), 300u);
    for (const int span : {1, 10, 37, 120}) {
        SCOPED_TRACE(::testing::Message() << "span " << span);
        EXPECT_EQ(reference_fitness(generated(), span), best[static_cast<std::size_t>(span - 1)]);
    }
    EXPECT_GT(best[9], 0.0f);
    EXPECT_EQ(best[299], 1.0f); // past 77 seconds a close flight reaches the cap
}

TEST(ReceiveQueue, ReadsTheQueueOfThePortFromTheTable) {
    const char table[] =
        "   sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  "
        "timeout inode ref pointer drops\n"
        "  123: 0100007F:BF68 00000000:0000 07 00000000:00000000 00:00000000 00000000     0 "
        "       0 1 2 0000000000000000 0\n"
        "  124: 00000000:BF67 00000000:0000 07 00000000:00000A00 00:00000000 00000000     0 "
        "       0 1 2 0000000000000000 0\n";
    EXPECT_EQ(receive_queue_in_table(table, sizeof table - 1, 48999), 0xA00);
    EXPECT_EQ(receive_queue_in_table(table, sizeof table - 1, 49000), 0);
    EXPECT_EQ(receive_queue_in_table(table, sizeof table - 1, 12345), -1);
    EXPECT_EQ(receive_queue_in_table(table, 40, 48999), -1);
}

#if defined(__linux__)
TEST(ReceiveQueue, ProbeSeesDatagramsWaitAtASocketAndLeaveWhenRead) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY); // as the program binds
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const int port = ntohs(address.sin_port);

    ReceiveQueueProbe probe(port);
    EXPECT_EQ(probe.queued_bytes(), 0);
    const int sender = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<unsigned short>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const char datagram[41] = "DATA";
    ASSERT_EQ(
        ::sendto(sender, datagram, sizeof datagram, 0, reinterpret_cast<sockaddr*>(&to), sizeof to),
        static_cast<ssize_t>(sizeof datagram));
    EXPECT_GT(probe.queued_bytes(), 0);
    char buffer[64];
    EXPECT_EQ(::recv(fd, buffer, sizeof buffer, 0), static_cast<ssize_t>(sizeof datagram));
    EXPECT_EQ(probe.queued_bytes(), 0);
    ::close(sender);
    ::close(fd);
    EXPECT_EQ(probe.queued_bytes(), -1); // no socket at the port any more
}
#else
// Where the queue cannot be seen the probe says so, and the stand-in sends at the plain pace
// instead of waiting for a program it would never see.
TEST(ReceiveQueue, ProbeTellsNothingWhereQueuesCannotBeSeen) {
    ReceiveQueueProbe probe(48999);
    EXPECT_FALSE(probe.usable());
    EXPECT_EQ(probe.queued_bytes(), -1);
}
#endif

} // namespace
} // namespace velmora
