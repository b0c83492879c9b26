/*
 * The handler only stores the signal number in a flag; ordinary code reads that flag, so logging
 * and closing never run inside the handler. The flag is set by the first signal and not cleared,
 * which is how a second signal is recognised.
 */
#include "app/stop_signals.h"

#include <signal.h>

#include <cstdio>
#include <string>

#include "platform/core/log.h"

namespace app {

namespace {

volatile sig_atomic_t gStop = 0;
bool gInstalled = false;
constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

extern "C" void onStopSignal(int sig) {
    if (gStop != 0) {
        // Asked twice: the first request is not being honoured; end now, as the default does.
        ::signal(sig, SIG_DFL);
        ::raise(sig);
        // A signal is blocked while its own handler runs, so the raised one is delivered with the
        // default action on this return.
        return;
    }
    gStop = sig;
}

}  // namespace

void installStopSignals() {
    if (gInstalled) return;
    gInstalled = true;
    struct sigaction sa {};
    sa.sa_handler = onStopSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;  // a write or read the signal lands in goes on
    for (int s : kSignals) ::sigaction(s, &sa, nullptr);
}

int stopSignal() {
    return gStop;
}

bool stopRequested() {
    static bool logged = false;
    const int sig = gStop;
    if (sig == 0) return false;
    if (!logged) {
        logged = true;
        engine::log::info(std::string(stopSignalName(sig)) +
                          ": the game closes after this frame, as from its window");
    }
    return true;
}

const char* stopSignalName(int signal) {
    switch (signal) {
        case SIGTERM:
            return "SIGTERM";
        case SIGINT:
            return "SIGINT";
        case SIGHUP:
            return "SIGHUP";
        default: {
            // One shared buffer: the next unlisted number overwrites the text returned here.
            static char text[24];
            std::snprintf(text, sizeof text, "signal %d", signal);
            return text;
        }
    }
}

}  // namespace app
