// Stopping on a signal: SIGTERM, SIGINT (Ctrl+C) and SIGHUP (the terminal went away) end the
// game as the window's close button does, never in the middle of a frame.
//
// installStopSignals() replaces the default handlers (which end the process at once) by one
// that only records the signal. Every frame loop polls stopSignal() once per pass: the frame
// that was running finishes, the loop ends, the session closes (the store is flushed) and the
// game exits 0. A second signal while the first is still being honoured ends the process at
// once with the default action, so a game stuck in a frame can still be stopped.
#pragma once

namespace app {

// Installs the handlers (once per process; later calls do nothing).
void installStopSignals();
// The signal number that asked the game to stop, 0 while none came.
int stopSignal();
// True once a signal asked the game to stop; the first call that sees it logs one info line
// naming the signal.
bool stopRequested();
// "SIGTERM", "SIGINT", "SIGHUP" (or "signal N").
const char* stopSignalName(int signal);

}  // namespace app
