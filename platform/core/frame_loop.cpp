/*
 * Runs the game one pass at a time, with run repeating step until a stop reason is set. Each check
 * inside step reports through stop, and running tells the later stages whether to go on.
 */
#include "platform/core/frame_loop.h"

#include <chrono>
#include <thread>

#include "platform/core/device.h"
#include "platform/core/engine.h"

namespace engine {

void FrameLoop::stop(Stop why) {
    // The first reason is kept; later calls change nothing, so callers need not check whether the
    // loop has already ended.
    if (stop_ == Stop::Running) stop_ = why;
}

bool FrameLoop::step() {
    if (!running()) return false;
    if (keepGoing && !keepGoing(engine_)) {
        stop(Stop::Finished);
        return false;
    }
    // The small slack lets a time total that rounding left just under the limit count as reached.
    if (maxRealSeconds > 0 && engine_.time().realTime >= maxRealSeconds - 1e-9) {
        stop(Stop::Time);
        return false;
    }
    if (beforeFrame) beforeFrame(engine_);
    double dt = fixedDt;
    if (host_) {
        const FrameHost::Pass pass = host_->begin(engine_);
        if (!pass.open) stop(Stop::Closed);
        if (!running()) return false;  // closed, or stopped by beforeFrame
        // Returns true so the caller keeps stepping; no frame is counted, though keepGoing, the
        // time limit and beforeFrame have already run.
        if (pass.paused) return true;
        if (fixedDt <= 0) dt = pass.dt;
    }
    Device& device = engine_.service<Device>();
    if (device.quitRequested()) stop(Stop::Quit);
    if (!running()) return false;

    engine_.frame(dt);
    ++frames_;
    if (host_) host_->present(engine_);
    if (afterFrame && !afterFrame(engine_))
        stop(Stop::Aborted);
    else if (device.quitRequested())
        stop(Stop::Quit);
    else if (interrupted && interrupted())
        stop(Stop::Interrupted);
    else if (maxFrames > 0 && frames_ >= maxFrames)
        stop(Stop::Frames);
    return running();
}

void FrameLoop::run() {
    while (step()) {
        const double idle = host_ ? host_->idleSeconds() : 0;
        if (idle > 0) std::this_thread::sleep_for(std::chrono::duration<double>(idle));
    }
}

}  // namespace engine
