#include "platform/core/device.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "platform/core/log.h"

extern char** environ;

namespace engine {

const char* orientationName(ScreenOrientation o) {
    switch (o) {
        case ScreenOrientation::Portrait: return "Portrait";
        case ScreenOrientation::LandscapeLeft: return "LandscapeLeft";
        case ScreenOrientation::LandscapeRight: return "LandscapeRight";
        case ScreenOrientation::PortraitUpsideDown: return "PortraitUpsideDown";
        case ScreenOrientation::AutoRotation: return "AutoRotation";
    }
    return "?";
}

bool Device::isOpenableUrl(std::string_view url) {
    std::string_view rest;
    if (url.substr(0, 7) == "http://") rest = url.substr(7);
    else if (url.substr(0, 8) == "https://") rest = url.substr(8);
    else return false;
    // A host must follow the scheme; "-" first would read as an option to the opener.
    if (rest.empty() || rest.front() == '/' || rest.front() == '-') return false;
    for (unsigned char ch : url)
        if (ch <= 0x20 || ch == 0x7f) return false;  // spaces and control characters
    return true;
}

namespace {

// Hands the address to the opener as its only argument. No shell is involved, so nothing in
// the address is interpreted. The child is reaped on a detached thread so the game never
// waits for the browser and leaves no zombie behind.
bool launchOpener(const std::string& program, const std::string& url) {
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

}  // namespace

bool Device::openURL(std::string_view url) {
    if (!isOpenableUrl(url)) {
        std::string shown;
        for (unsigned char ch : url.substr(0, 200)) shown += (ch < 0x20 || ch == 0x7f) ? '?' : static_cast<char>(ch);
        log::error("refusing to open address '" + shown + "': only http and https addresses are opened");
        return false;
    }
    opened_.emplace_back(url);
    if (!openerEnabled_) return true;
    launchOpener(opener_, std::string(url));
    return true;
}

}  // namespace engine
