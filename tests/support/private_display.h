// PrivateDisplay: an Xvfb server of the program's own, for window tests and benchmarks on a
// machine with no display.
//
// start() does nothing when a display is already set or Xvfb is not installed; otherwise it
// starts Xvfb on the first free display number in [first, last) (each program takes its own
// range, so programs run side by side do not race for a number), waits for its socket and sets
// DISPLAY. The server goes with the program however it ends (parent-death signal), and stop()
// (or the destructor) ends it at once.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

namespace testsupport {

class PrivateDisplay {
  public:
    PrivateDisplay() = default;
    PrivateDisplay(const PrivateDisplay&) = delete;
    PrivateDisplay& operator=(const PrivateDisplay&) = delete;
    ~PrivateDisplay() { stop(); }

    // `screen` as Xvfb takes it: "1280x1024x24".
    void start(int first, int last, const char* screen) {
        if (std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY")) return;
        const char* xvfb = "/usr/bin/Xvfb";
        if (!std::filesystem::exists(xvfb)) return;
        for (int n = first; n < last; ++n) {
            const std::string number = std::to_string(n);
            const std::filesystem::path sock =
                std::filesystem::path("/tmp/.X11-unix") / ("X" + number);
            const std::filesystem::path lock =
                std::filesystem::path("/tmp") / (".X" + number + "-lock");
            if (std::filesystem::exists(sock) || std::filesystem::exists(lock)) continue;
            const std::string display = ":" + number;
            pid_ = fork();
            if (pid_ < 0) return;
            if (pid_ == 0) {
                prctl(PR_SET_PDEATHSIG, SIGTERM);
                const int null = open("/dev/null", O_WRONLY);
                dup2(null, STDOUT_FILENO);
                dup2(null, STDERR_FILENO);
                execl(xvfb, "Xvfb", display.c_str(), "-screen", "0", screen, "-nolisten", "tcp",
                      static_cast<char*>(nullptr));
                _exit(127);
            }
            for (int i = 0; i < 100 && !std::filesystem::exists(sock); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            setenv("DISPLAY", display.c_str(), 1);
            return;
        }
    }

    void stop() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
    }

  private:
    pid_t pid_ = -1;
};

}  // namespace testsupport
