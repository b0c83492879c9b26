// The game as a real process for tests of what happens between processes and at the
// process's edge (signals, locks, special files): a forked child runs the game's main() with
// the given arguments (or, with a program path, executes that program: a fresh process with
// nothing of the test's state), its output going to files in a folder of the test's.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/app.h"

namespace game_process {

namespace fs = std::filesystem;

inline std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class GameProcess {
  public:
    // Starts `gearshift args...`; standard output and error go to <dir>/<name>.out and .err.
    // `env`: NAME=value entries set in the child only.
    GameProcess(const std::vector<std::string>& args, const fs::path& dir, const std::string& name,
                const fs::path& program = {}, const std::vector<std::string>& env = {})
        : out_(dir / (name + ".out")), err_(dir / (name + ".err")) {
        std::fflush(nullptr);
        pid_ = ::fork();
        if (pid_ == 0) {
            std::freopen(out_.c_str(), "w", stdout);
            std::freopen(err_.c_str(), "w", stderr);
            std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each line is there as it is printed
            for (const std::string& e : env) {
                const size_t eq = e.find('=');
                ::setenv(e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), 1);
            }
            std::vector<std::string> copy = args;
            copy.insert(copy.begin(), "gearshift");
            std::vector<char*> argv;
            for (auto& a : copy) argv.push_back(a.data());
            argv.push_back(nullptr);
            if (!program.empty()) {
                ::execv(program.c_str(), argv.data());
                ::_exit(127);
            }
            const int code = app::main(static_cast<int>(copy.size()), argv.data());
            std::fflush(nullptr);
            ::_exit(code);
        }
    }
    ~GameProcess() {
        if (pid_ > 0 && !exited_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    GameProcess(const GameProcess&) = delete;
    GameProcess& operator=(const GameProcess&) = delete;

    pid_t pid() const { return pid_; }
    std::string out() const { return slurp(out_); }
    std::string err() const { return slurp(err_); }

    // Waits until standard output (or error, with `inErr`) holds `text`; false after `seconds`.
    bool waitFor(const std::string& text, double seconds, bool inErr = false) const {
        const auto until =
            std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < until) {
            if ((inErr ? err() : out()).find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    // The exit code, 128 + the signal for a process a signal ended, or -1 when it was still
    // running after `seconds` (it is then killed).
    int wait(double seconds) {
        const auto until =
            std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        int status = 0;
        for (;;) {
            const pid_t r = ::waitpid(pid_, &status, WNOHANG);
            if (r == pid_) break;
            if (std::chrono::steady_clock::now() >= until) {
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, nullptr, 0);
                exited_ = true;
                return -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        exited_ = true;
        if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
        return WEXITSTATUS(status);
    }

  private:
    pid_t pid_ = -1;
    bool exited_ = false;
    fs::path out_, err_;
};

}  // namespace game_process
