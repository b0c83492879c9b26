// The headless programs of the browser build (run under node) have no window and no
// offscreen renderer: the page is its own program (platform/web).
#include <ostream>

#include "app/scenario.h"
#include "app/window_mode.h"

namespace app {

bool windowAvailable() {
    return false;
}

int runGameWindow(const VisualOptions&, std::ostream&, std::ostream& err) {
    err << "gearshift: this build has no window (the browser build plays in its page)\n";
    return kExitExpectation;
}

int runScreenshots(const VisualOptions&, std::ostream&, std::ostream& err) {
    err << "gearshift: this build has no offscreen renderer\n";
    return kExitExpectation;
}

}  // namespace app
