/*
 * Starts a program in a child process and lets a test talk to it through three pipes. Two threads
 * drain its output and error pipes into strings guarded by one mutex, so the child doesn't stall
 * on a full pipe while the test waits. The waiting methods poll, and they learn of the child's end
 * through reap, which keeps the exit status for wait_for_exit.
 */
#include "testkit/program_run.hpp"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace velmora {

ProgramRun::ProgramRun(const std::filesystem::path& program, const std::filesystem::path& folder) {
    int in[2], out[2], err[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 ||
        ::pipe2(err, O_CLOEXEC) != 0) {
        throw std::runtime_error("cannot make pipes");
    }
    // Both strings are built before the fork, so the child allocates nothing between fork and
    // exec; another thread might have held the allocator's lock at the fork.
    const std::string program_name = program.string();
    const std::string folder_name = folder.string();
    pid_ = ::fork();
    if (pid_ < 0) {
        throw std::runtime_error("cannot start the program");
    }
    if (pid_ == 0) {
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) {
            ::close(fd);
        }
        // A failed chdir shows up in wait_for_exit as status 126, a failed exec as 127.
        if (::chdir(folder_name.c_str()) != 0) {
            ::_exit(126);
        }
        ::execl(program_name.c_str(), program_name.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    input_ = in[1];
    // A write into a pipe whose reader has gone must not end the test program.
    std::signal(SIGPIPE, SIG_IGN);
    const int out_fd = out[0];
    const int err_fd = err[0];
    output_reader_ = std::thread([this, out_fd] { read_pipe(out_fd, output_); });
    error_reader_ = std::thread([this, err_fd] { read_pipe(err_fd, errors_); });
}

// The order matters: killing the child closes its ends of the pipes, which lets the readers reach
// the end of their input and the joins return. A std::thread destroyed while joinable would end
// the test program.
ProgramRun::~ProgramRun() {
    kill();
    close_input();
    if (output_reader_.joinable()) {
        output_reader_.join();
    }
    if (error_reader_.joinable()) {
        error_reader_.join();
    }
}

void ProgramRun::read_pipe(int fd, std::string& into) {
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got <= 0) {
            break;
        }
        // The lock is taken after the blocking read, so output() and errors() never wait for the
        // child to write.
        std::lock_guard lock(mutex_);
        into.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
}

// A child can be waited for successfully only once, so ended_ remembers it and later calls leave
// status_ as it was.
bool ProgramRun::reap(bool block) {
    if (ended_) {
        return true;
    }
    // With WNOHANG, waitpid returns 0 while the child runs, and ended_ stays false.
    const pid_t done = ::waitpid(pid_, &status_, block ? 0 : WNOHANG);
    if (done == pid_) {
        ended_ = true;
    }
    return ended_;
}

bool ProgramRun::wait_for_output(std::string_view text, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (output().find(text) != std::string::npos) {
            return true;
        }
        if (reap(false) || std::chrono::steady_clock::now() > end) {
            // The output may have arrived together with the end.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            return output().find(text) != std::string::npos;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

bool ProgramRun::wait_for_file(const std::filesystem::path& file, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (std::filesystem::exists(file)) {
            return true;
        }
        if (reap(false) || std::chrono::steady_clock::now() > end) {
            return std::filesystem::exists(file);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void ProgramRun::send_input(std::string_view text) {
    if (input_ >= 0) {
        [[maybe_unused]] const auto written = ::write(input_, text.data(), text.size());
    }
}

void ProgramRun::close_input() {
    if (input_ >= 0) {
        ::close(input_);
        // The -1 turns later calls of send_input and close_input into no-ops.
        input_ = -1;
    }
}

std::optional<int> ProgramRun::wait_for_exit(std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!reap(false)) {
        if (std::chrono::steady_clock::now() > end) {
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Joining the readers first means output() and errors() are complete once an exit status is
    // returned.
    if (output_reader_.joinable()) {
        output_reader_.join();
    }
    if (error_reader_.joinable()) {
        error_reader_.join();
    }
    if (WIFEXITED(status_)) {
        return WEXITSTATUS(status_);
    }
    return std::nullopt;
}

void ProgramRun::kill() {
    // After reaping, the system may give the pid to another process, so no signal is sent then.
    if (!ended_ && pid_ > 0) {
        ::kill(pid_, SIGKILL);
        reap(true);
    }
}

std::string ProgramRun::output() const {
    std::lock_guard lock(mutex_);
    return output_;
}

std::string ProgramRun::errors() const {
    std::lock_guard lock(mutex_);
    return errors_;
}

} // namespace velmora
