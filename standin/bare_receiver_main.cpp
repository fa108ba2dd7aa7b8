// A bare receiver for the benchmark: a plain blocking receive loop on a UDP port, with nothing
// done with the datagrams. It gives the cost of receiving alone, to set the program's cost per
// datagram against.
//
//   velmora-bare-receiver PORT
//
// Ends on SIGINT or SIGTERM and prints "datagrams <count> cpu_seconds <user+system>", then
// the user and system seconds apart.

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <netinet/in.h>
#include <signal.h>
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

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: velmora-bare-receiver PORT\n");
        return 2;
    }
    struct sigaction action {};
    action.sa_handler = request_stop;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);

    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<unsigned short>(std::atoi(argv[1])));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        std::perror("velmora-bare-receiver");
        return 1;
    }
    static unsigned char buffer[689];
    long count = 0;
    while (!stop_requested) {
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got >= 0) {
            ++count;
        } else if (errno != EINTR) {
            std::perror("velmora-bare-receiver");
            return 1;
        }
    }
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    std::printf("datagrams %ld cpu_seconds %.6f user_seconds %.6f system_seconds %.6f\n", count,
                seconds(usage.ru_utime) + seconds(usage.ru_stime), seconds(usage.ru_utime),
                seconds(usage.ru_stime));
    return 0;
}
