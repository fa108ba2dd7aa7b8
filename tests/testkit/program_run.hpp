#pragma once

#include <chrono>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <thread>

namespace velmora {

// The program run as a process of its own in a given working folder, with pipes for its
// standard input, output and error. POSIX only. The process is killed when the object goes.
class ProgramRun {
public:
    ProgramRun(const std::filesystem::path& program, const std::filesystem::path& folder);
    ~ProgramRun();
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    // Waits until the standard output holds text, the process has ended or the time is up.
    bool wait_for_output(std::string_view text, std::chrono::milliseconds limit);
    // Waits until the file exists, the process has ended or the time is up.
    bool wait_for_file(const std::filesystem::path& file, std::chrono::milliseconds limit);
    // Writes to the standard input; close_input ends it.
    void send_input(std::string_view text);
    void close_input();
    // The exit status once the process has ended by itself within the limit; nothing when it
    // is still running or was ended by a signal.
    std::optional<int> wait_for_exit(std::chrono::milliseconds limit);
    // Ends the process at once (SIGKILL) and waits for it.
    void kill();

    std::string output() const;
    std::string errors() const;

private:
    bool reap(bool block);
    void read_pipe(int fd, std::string& into);

    pid_t pid_ = -1;
    int input_ = -1;
    bool ended_ = false;
    int status_ = 0;
    mutable std::mutex mutex_;
    std::string output_;
    std::string errors_;
    std::thread output_reader_;
    std::thread error_reader_;
};

} // namespace velmora
