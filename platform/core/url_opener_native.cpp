#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "platform/core/log.h"
#include "platform/core/url_opener.h"

extern char** environ;

namespace engine {

// Hands the address to the opener as its only argument. No shell is involved, so nothing in
// the address is interpreted. The child is reaped on a detached thread so the game never
// waits for the browser and leaves no zombie behind.
bool openWithOpener(const std::string& program, const std::string& url) {
    std::string prog = program;
    std::string arg = url;
    char* argv[] = {prog.data(), arg.data(), nullptr};
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, prog.c_str(), nullptr, nullptr, argv, environ);
    if (rc != 0) {
        log::error("could not start '" + program + "' to open an address: " + std::strerror(rc));
        return false;
    }
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

}  // namespace engine
