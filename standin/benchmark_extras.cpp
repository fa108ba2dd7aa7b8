#include "standin/benchmark_extras.hpp"

#include <algorithm>
#include <chrono>
#include <stdexcept>

namespace velmora {

namespace {

// Holds shorter than this are not logged: the ones that matter are the program away from its
// socket (storing the evolution), which last tens of milliseconds.
constexpr double shortest_logged_hold = 0.001;

} // namespace

BenchmarkExtras::Mirror::Mirror(asio::io_context& context, int port)
    : socket(context, asio::ip::udp::endpoint(asio::ip::address_v4::loopback(), 0)),
      receiver(asio::ip::address_v4::loopback(), static_cast<unsigned short>(port)), probe(port) {
    socket.non_blocking(true);
}

BenchmarkExtras::BenchmarkExtras(asio::io_context& context, const StandinOptions& options) {
    if (options.mirror_port != 0) {
        mirror_.emplace(context, options.mirror_port);
    }
    if (!options.pause_log_path.empty()) {
        pause_log_ = std::fopen(options.pause_log_path.c_str(), "w");
        if (pause_log_ == nullptr) {
            throw std::runtime_error("cannot write the pause log " + options.pause_log_path);
        }
    }
}

BenchmarkExtras::~BenchmarkExtras() {
    if (pause_log_ != nullptr) {
        std::fclose(pause_log_);
    }
}

bool BenchmarkExtras::behind() {
    return mirror_ && mirror_->probe.queued_bytes() > 0;
}

void BenchmarkExtras::received(std::size_t length) {
    if (!mirror_) {
        return;
    }
    if (mirror_->answer_count == mirror_->answers.size()) {
        ++unmirrored_;
        return;
    }
    mirror_->answers[mirror_->answer_count++] =
        static_cast<std::uint16_t>(std::min<std::size_t>(length, 65535));
}

void BenchmarkExtras::sent(std::span<const Byte> datagram) {
    if (!mirror_) {
        return;
    }
    for (asio::error_code error; !error;) {
        mirror_->socket.receive(asio::buffer(mirror_->returned), 0, error);
    }
    const std::span<Byte> copy(mirror_->copy.data(), datagram.size());
    std::copy(datagram.begin(), datagram.end(), copy.begin());
    const std::size_t told = write_mirrored_answers(
        copy, std::span<const std::uint16_t>(mirror_->answers.data(), mirror_->answer_count));
    mirrored_ += static_cast<long>(told);
    unmirrored_ += static_cast<long>(mirror_->answer_count - told);
    mirror_->answer_count = 0;
    asio::error_code error; // a copy that cannot go is lost, as a datagram to the program is
    mirror_->socket.send_to(asio::buffer(copy.data(), copy.size()), mirror_->receiver, 0, error);
}

void BenchmarkExtras::held(double seconds) {
    if (pause_log_ == nullptr || seconds < shortest_logged_hold) {
        return;
    }
    // Its start and end in seconds of the system clock, the clock the benchmark stamps the
    // program's lines with.
    const double end =
        std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    std::fprintf(pause_log_, "%.6f %.6f\n", end - seconds, end);
}

} // namespace velmora
