#pragma once

// How many bytes wait unread at a local UDP port, as Linux tells it: asked of the kernel's
// socket diagnostics (one netlink request for the one socket), or read from /proc/net/udp
// where that is not available. Reading /proc/net/udp walks the whole UDP table and takes tens
// of microseconds; the netlink request takes a few. Elsewhere (Windows) another program's
// receive queue cannot be seen, and the probe never tells.

#include <vector>

namespace velmora {

class ReceiveQueueProbe {
public:
    explicit ReceiveQueueProbe(int port);
    ~ReceiveQueueProbe();
    ReceiveQueueProbe(const ReceiveQueueProbe&) = delete;
    ReceiveQueueProbe& operator=(const ReceiveQueueProbe&) = delete;

    // The bytes queued at the IPv4 UDP socket bound to the port, or -1 when that cannot be
    // told (no /proc/net/udp, or no socket bound to the port).
    long queued_bytes();

    // Whether the probe can see receive queues at all on this system.
    bool usable() const { return fd_ >= 0 || netlink_ >= 0; }

private:
    long ask_kernel();
    long read_table();

    int port_;
    int fd_ = -1;
    int netlink_ = -1;
    std::vector<char> text_;
};

// The receive queue of `port` in the text of /proc/net/udp, or -1 when no line has that local
// port. Exposed for tests.
long receive_queue_in_table(const char* text, long length, int port);

} // namespace velmora
