#pragma once

// The stand-in simulator as a process of its own, for whole-program tests: started with the
// given arguments, its standard error kept in a file, stopped with SIGINT when the object goes.

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <signal.h>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace velmora::testing_support {

class StandinProcess {
public:
    StandinProcess(const std::filesystem::path& folder, std::vector<std::string> arguments)
        : errors_(folder / "standin.err") {
        std::vector<std::string> words{VELMORA_STANDIN, "--quiet"};
        words.insert(words.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& w : words) {
            argv.push_back(w.data());
        }
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, errors_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        const int error = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (error != 0) {
            throw std::runtime_error("cannot start the stand-in simulator");
        }
        // Its receive socket is bound before it sends anything; give it that moment.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    ~StandinProcess() { stop(); }
    StandinProcess(const StandinProcess&) = delete;
    StandinProcess& operator=(const StandinProcess&) = delete;

    // Stops it (SIGINT) and returns its exit status.
    int stop() {
        if (pid_ > 0) {
            ::kill(pid_, SIGINT);
            int status = 0;
            ::waitpid(pid_, &status, 0);
            pid_ = -1;
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        return status_;
    }
    // Its standard error: the report of what it sent and received once stopped.
    std::string errors() const {
        std::ifstream in(errors_);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    std::filesystem::path errors_;
    pid_t pid_ = -1;
    int status_ = -1;
};

} // namespace velmora::testing_support
