/*
 * Finds how many unread bytes wait at a UDP port, by two routes on Linux. A netlink query for the
 * one socket is tried first; once it proves unusable, its descriptor is closed for good and each
 * later call reads and parses the text of /proc/net/udp instead. Both descriptors are opened once
 * and kept for the probe's lifetime, as is the text buffer. Inside the class, -1 means no answer
 * for this port, while -2 means that the netlink route itself failed.
 */
#include "standin/receive_queue.hpp"

#include <cstdlib>
#include <cstring>

#if defined(__linux__)
#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace velmora {

namespace {

// Skips blanks, then returns the end of the token starting there.
const char* skip_blanks(const char* p, const char* end) {
    while (p < end && (*p == ' ' || *p == '\t')) {
        ++p;
    }
    return p;
}
// Returns p itself when p already stands on a blank, a newline or the end, so callers skip blanks
// first.
const char* token_end(const char* p, const char* end) {
    while (p < end && *p != ' ' && *p != '\t' && *p != '\n') {
        ++p;
    }
    return p;
}

} // namespace

long receive_queue_in_table(const char* text, long length, int port) {
    // Each line after the heading: "sl local_address rem_address st tx_queue:rx_queue ...",
    // addresses as HEXADDR:HEXPORT, queues in hexadecimal bytes.
    const char* end = text + length;
    // The search for the first newline steps over the heading; text without any newline has no
    // socket lines and gives -1.
    const char* line =
        static_cast<const char*>(std::memchr(text, '\n', static_cast<size_t>(length)));
    long found = -1;
    while (line != nullptr && line + 1 < end) {
        const char* p = line + 1;
        const char* next =
            static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
        const char* line_end = next != nullptr ? next : end;
        const char* tokens[5];
        const char* ends[5];
        int n = 0;
        // Five tokens are enough: index 1 is the local address and index 4 the queue pair. A line
        // with fewer is passed over.
        for (; n < 5; ++n) {
            p = skip_blanks(p, line_end);
            if (p >= line_end) {
                break;
            }
            tokens[n] = p;
            ends[n] = token_end(p, line_end);
            p = ends[n];
        }
        if (n == 5) {
            const char* colon = static_cast<const char*>(
                std::memchr(tokens[1], ':', static_cast<size_t>(ends[1] - tokens[1])));
            const char* queues = static_cast<const char*>(
                std::memchr(tokens[4], ':', static_cast<size_t>(ends[4] - tokens[4])));
            // Both numbers follow a colon and are hexadecimal. For port 48999, the local address
            // 0100007F:BF67 matches, since BF67 is 48999, and the queues 00000000:00000300 then
            // give 768 bytes waiting.
            if (colon != nullptr && queues != nullptr &&
                std::strtol(colon + 1, nullptr, 16) == port) {
                const long queued = std::strtol(queues + 1, nullptr, 16);
                // Several sockets can share a port, so their queues are added: 768 and 256 give
                // 1024. The first match replaces the -1, which keeps an empty queue (0) distinct
                // from no socket.
                found = found < 0 ? queued : found + queued;
            }
        }
        line = next;
    }
    return found;
}

#if defined(__linux__)

ReceiveQueueProbe::ReceiveQueueProbe(int port) : port_(port), text_(1 << 16) {
    // Failure to open either descriptor is not an error here: it stays negative, and usable()
    // reports whether one of them is left.
    fd_ = ::open("/proc/net/udp", O_RDONLY | O_CLOEXEC);
    netlink_ = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
}

ReceiveQueueProbe::~ReceiveQueueProbe() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
    if (netlink_ >= 0) {
        ::close(netlink_);
    }
}

long ReceiveQueueProbe::queued_bytes() {
    if (netlink_ >= 0) {
        const long queued = ask_kernel();
        // A -1 is a real answer, no such socket, and is returned without reading the table. Only
        // -2 gives up netlink.
        if (queued != -2) {
            return queued;
        }
        ::close(netlink_); // not supported here: read the table from now on
        // Marks the descriptor as gone, so that later calls go straight to the table and the
        // destructor does not close it twice.
        netlink_ = -1;
    }
    return read_table();
}

// One exact look-up: the socket that a datagram from 127.0.0.1 to 127.0.0.1:port would reach.
// -1 when there is none, -2 when the kernel cannot answer such a request.
long ReceiveQueueProbe::ask_kernel() {
    struct Request {
        nlmsghdr header;
        inet_diag_req_v2 request;
    } message{};
    message.header.nlmsg_len = sizeof message;
    message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    message.header.nlmsg_flags = NLM_F_REQUEST;
    message.request.sdiag_family = AF_INET;
    message.request.sdiag_protocol = IPPROTO_UDP;
    // All state bits are set so that the socket's state does not rule it out.
    message.request.idiag_states = ~0u;
    message.request.id.idiag_src[0] = htonl(INADDR_LOOPBACK);
    message.request.id.idiag_dst[0] = htonl(INADDR_LOOPBACK);
    // The port goes in as the destination because the look-up is made from the view of an arriving
    // datagram. The source port stays zero from the initialization of message.
    message.request.id.idiag_dport = htons(static_cast<unsigned short>(port_));
    // With no cookie given, the kernel matches by address and port alone.
    message.request.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
    message.request.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (::sendto(netlink_, &message, sizeof message, 0, reinterpret_cast<sockaddr*>(&kernel),
                 sizeof kernel) != static_cast<ssize_t>(sizeof message)) {
        return -2;
    }
    alignas(nlmsghdr) char answer[1024];
    const ssize_t got = ::recv(netlink_, answer, sizeof answer, 0);
    if (got < static_cast<ssize_t>(sizeof(nlmsghdr))) {
        return -2;
    }
    const auto* header = reinterpret_cast<const nlmsghdr*>(answer);
    if (header->nlmsg_type == NLMSG_ERROR) {
        const auto* error = static_cast<const nlmsgerr*>(NLMSG_DATA(header));
        // ENOENT says that the query worked but found no socket, as before the program has bound
        // its port. Other errors send the caller to the table.
        return error->error == -ENOENT ? -1 : -2;
    }
    if (header->nlmsg_type != SOCK_DIAG_BY_FAMILY ||
        got < static_cast<ssize_t>(NLMSG_LENGTH(sizeof(inet_diag_msg)))) {
        return -2;
    }
    const auto* socket = static_cast<const inet_diag_msg*>(NLMSG_DATA(header));
    return static_cast<long>(socket->idiag_rqueue);
}

long ReceiveQueueProbe::read_table() {
    if (fd_ < 0) {
        return -1;
    }
    // Rewinding makes the kernel produce the table afresh; without it, a second call would start
    // at the end and read nothing.
    if (::lseek(fd_, 0, SEEK_SET) != 0) {
        return -1;
    }
    long length = 0;
    for (;;) {
        // Room must be made before reading: a read of zero bytes returns 0 and would pass for the
        // end of the table. The buffer doubles, from 65536 to 131072 first, and keeps its size for
        // later calls.
        if (static_cast<std::size_t>(length) == text_.size()) {
            text_.resize(text_.size() * 2);
        }
        const ssize_t got =
            ::read(fd_, text_.data() + length, text_.size() - static_cast<std::size_t>(length));
        if (got < 0) {
            return -1;
        }
        if (got == 0) {
            break;
        }
        length += got;
    }
    return receive_queue_in_table(text_.data(), length, port_);
}

#else // no way to see another program's receive queue

// Both descriptors keep their initial -1, so usable() is false here.
ReceiveQueueProbe::ReceiveQueueProbe(int port) : port_(port) {}
ReceiveQueueProbe::~ReceiveQueueProbe() = default;
long ReceiveQueueProbe::queued_bytes() {
    return -1;
}
long ReceiveQueueProbe::ask_kernel() {
    return -2;
}
long ReceiveQueueProbe::read_table() {
    return -1;
}

#endif

} // namespace velmora
