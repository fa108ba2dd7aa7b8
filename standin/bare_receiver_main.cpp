// A bare receiver for the benchmark: the program's receives and sends with nothing done
// between them. It receives the stand-in's copies of the datagrams sent to the program as the
// program's link receives (a blocking recvfrom of the whole datagram and its sender, on a socket
// bound to all local interfaces), and answers each copy from a second, unbound socket as the
// program answers: as many datagrams, of the sizes the copy tells (standin/mirror_copy.hpp),
// sent to the stand-in, which reads them. It gives the floor of the program's cost per datagram.
//
//   velmora-bare-receiver PORT
//
// Ends on SIGINT or SIGTERM and prints what it did and its CPU time as key=value lines:
// datagrams, answers, answer_bytes, send_errors, cpu_seconds (user + system), user_seconds and
// system_seconds.

#include "standin/mirror_copy.hpp"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <netinet/in.h>
#include <signal.h>
#include <span>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

volatile sig_atomic_t stop_requested = 0;
extern "C" void request_stop(int) {
    stop_requested = 1;
}

double seconds(const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
}

// As large as the program's receive buffer (the largest UDP datagram).
std::uint8_t buffer[65536];
// What the answers carry: their sizes are what counts.
const std::uint8_t answer_bytes[65536] = {};

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: velmora-bare-receiver PORT\n");
        return 2;
    }
    struct sigaction action {};
    action.sa_handler = request_stop;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr); // no SA_RESTART: the receive ends at once
    sigaction(SIGTERM, &action, nullptr);

    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    const int answer_fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<unsigned short>(std::atoi(argv[1])));
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    if (fd < 0 || answer_fd < 0 ||
        ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        std::perror("velmora-bare-receiver");
        return 1;
    }
    long count = 0;
    long answers = 0;
    long answered_bytes = 0;
    long send_errors = 0;
    while (!stop_requested) {
        sockaddr_in from{};
        socklen_t from_length = sizeof from;
        const ssize_t got = ::recvfrom(fd, buffer, sizeof buffer, 0,
                                       reinterpret_cast<sockaddr*>(&from), &from_length);
        if (got < 0) {
            if (errno != EINTR) {
                std::perror("velmora-bare-receiver");
                return 1;
            }
            continue;
        }
        ++count;
        velmora::for_each_mirrored_answer(
            std::span<const std::uint8_t>(buffer, static_cast<std::size_t>(got)),
            [&](std::uint16_t size) {
                if (::sendto(answer_fd, answer_bytes, size, 0, reinterpret_cast<sockaddr*>(&from),
                             from_length) < 0) {
                    ++send_errors;
                    return;
                }
                ++answers;
                answered_bytes += size;
            });
    }
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    std::printf("datagrams=%ld\nanswers=%ld\nanswer_bytes=%ld\nsend_errors=%ld\n"
                "cpu_seconds=%.6f\nuser_seconds=%.6f\nsystem_seconds=%.6f\n",
                count, answers, answered_bytes, send_errors,
                seconds(usage.ru_utime) + seconds(usage.ru_stime), seconds(usage.ru_utime),
                seconds(usage.ru_stime));
    return 0;
}
