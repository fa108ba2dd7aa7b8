// The stand-in's UDP side, run in the test's process against sockets of the test's own: it
// sends the datagrams it is told to, each a time step after the one before, and applies what
// the program sends back between two of them.

#include "simulator/datagrams.hpp"
#include "standin/mirror_copy.hpp"
#include "standin/standin_server.hpp"

#include <algorithm>
#include <array>
#include <asio.hpp>
#include <chrono>
#include <cstdint>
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

// A quiet stand-in that sends `limit` datagrams to the program's socket at 400 a second (slow
// enough that what the program sends back is there before the next one), listening on a port
// of its own.
StandinOptions options_for(asio::io_context& context, const asio::ip::udp::socket& program,
                           int limit) {
    StandinOptions options;
    options.rate = 400.0;
    options.limit = limit;
    options.program_port = program.local_endpoint().port();
    options.listen_port = free_port(context);
    options.quiet = true;
    return options;
}

// Where the stand-in made with these options listens.
asio::ip::udp::endpoint input_of(const StandinOptions& options) {
    return {asio::ip::make_address_v4("127.0.0.1"),
            static_cast<unsigned short>(options.listen_port)};
}

TEST(StandinServer, SendsItsDatagramsAStepApartAppliesKeysAndEndsAfterItsCount) {
    asio::io_context context;
    asio::ip::udp::socket program(
        context, asio::ip::udp::endpoint(asio::ip::make_address_v4("127.0.0.1"), 0));
    program.non_blocking(true);

    StandinOptions options = options_for(context, program, 40);
    options.step = 0.05;
    StandinReport report;
    std::thread standin([&] { report = run_standin(options); });

    const asio::ip::udp::endpoint standin_input = input_of(options);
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

// The benchmark's mirror: every datagram's copy has its length and its bytes, but for the sizes of
// what the program sent since the copy before, in place of its first bytes.
TEST(StandinServer, MirrorCopiesTellTheSizesOfTheProgramsDatagrams) {
    asio::io_context context;
    const auto local = asio::ip::udp::endpoint(asio::ip::make_address_v4("127.0.0.1"), 0);
    asio::ip::udp::socket program(context, local);
    asio::ip::udp::socket mirror(context, local);
    program.non_blocking(true);
    mirror.non_blocking(true);

    StandinOptions options = options_for(context, program, 20);
    options.mirror_port = mirror.local_endpoint().port();
    StandinReport report;
    std::thread standin([&] { report = run_standin(options); });

    const asio::ip::udp::endpoint standin_input = input_of(options);
    const auto key = encode_key_datagram('e');
    const std::array<float, 8> throttles{1, 1, 1, 1, -999, -999, -999, -999};
    const auto write = encode_data_datagram(23, throttles);
    using Datagram = std::vector<Byte>;
    std::vector<Datagram> sent;
    std::vector<Datagram> copies;
    const auto take = [](asio::ip::udp::socket& socket, std::vector<Datagram>& into) {
        std::array<Byte, 2048> buffer{};
        asio::error_code error;
        const std::size_t length = socket.receive(asio::buffer(buffer), 0, error);
        if (!error) {
            into.emplace_back(buffer.begin(), buffer.begin() + static_cast<long>(length));
        }
        return !error;
    };
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while ((sent.size() < 20 || copies.size() < 20) &&
           std::chrono::steady_clock::now() < deadline) {
        const bool got = take(program, sent);
        if (got && sent.size() == 3) {
            program.send_to(asio::buffer(key), standin_input);
            program.send_to(asio::buffer(write), standin_input);
        }
        if (!take(mirror, copies) && !got) {
            std::this_thread::sleep_for(1ms);
        }
    }
    standin.join();

    ASSERT_EQ(sent.size(), 20u);
    ASSERT_EQ(copies.size(), 20u);
    std::vector<std::uint16_t> told;
    for (std::size_t i = 0; i < copies.size(); ++i) {
        ASSERT_EQ(copies[i].size(), sent[i].size()) << i;
        std::size_t count = 0;
        for_each_mirrored_answer(copies[i], [&](std::uint16_t size) {
            told.push_back(size);
            ++count;
        });
        EXPECT_TRUE(std::equal(copies[i].begin() + 2 + 2 * static_cast<long>(count),
                               copies[i].end(), sent[i].begin() + 2 + 2 * static_cast<long>(count)))
            << i;
    }
    EXPECT_EQ(told, (std::vector<std::uint16_t>{key_datagram_size, data_datagram_size}));
    EXPECT_EQ(report.mirrored_answers, 2);
    EXPECT_EQ(report.unmirrored_answers, 0);
}

} // namespace
} // namespace velmora
