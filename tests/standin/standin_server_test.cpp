// The stand-in's UDP side, run in the test's process against sockets of the test's own: it
// sends the datagrams it is told to, each a time step after the one before, and applies what
// the program sends back between two of them.

#include "simulator/datagrams.hpp"
#include "standin/standin_server.hpp"

#include <array>
#include <asio.hpp>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace velmora {
namespace {

using namespace std::chrono_literals;

// A port that was free a moment ago.
int free_port(asio::io_context& context) {
    asio::ip::udp::socket probe(context,
                                asio::ip::udp::endpoint(asio::ip::make_address_v4("127.0.0.1"), 0));
    return probe.local_endpoint().port();
}

TEST(StandinServer, SendsItsDatagramsAStepApartAppliesKeysAndEndsAfterItsCount) {
    asio::io_context context;
    asio::ip::udp::socket program(
        context, asio::ip::udp::endpoint(asio::ip::make_address_v4("127.0.0.1"), 0));
    program.non_blocking(true);

    StandinOptions options;
    options.step = 0.05;
    options.rate = 400.0; // slow enough that the key is there before the last datagram
    options.limit = 40;
    options.program_port = program.local_endpoint().port();
    options.listen_port = free_port(context);
    options.quiet = true;
    StandinReport report;
    std::thread standin([&] { report = run_standin(options); });

    const asio::ip::udp::endpoint standin_input(asio::ip::make_address_v4("127.0.0.1"),
                                                static_cast<unsigned short>(options.listen_port));
    const auto key = encode_key_datagram('e');
    std::vector<float> times;
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (times.size() < 40 && std::chrono::steady_clock::now() < deadline) {
        std::array<Byte, max_received_datagram_size> buffer{};
        asio::error_code error;
        const std::size_t length = program.receive(asio::buffer(buffer), 0, error);
        if (error) {
            std::this_thread::sleep_for(1ms);
            continue;
        }
        ASSERT_EQ(datagram_tag(std::span<const Byte>(buffer.data(), length)), "DATA");
        for_each_received_slot(buffer, [&](int set, const auto& fields) {
            if (set == 1) {
                times.push_back(fields[0]);
            }
        });
        if (times.size() == 5) {
            program.send_to(asio::buffer(key), standin_input);
        }
    }
    standin.join();

    ASSERT_EQ(times.size(), 40u);
    for (std::size_t i = 1; i < times.size(); ++i) {
        EXPECT_NEAR(times[i] - times[i - 1], 0.05f, 1e-4f) << i;
    }
    EXPECT_EQ(report.sent, 40);
    EXPECT_EQ(report.keys, 1);
    EXPECT_EQ(report.bad, 0);
}

} // namespace
} // namespace velmora
