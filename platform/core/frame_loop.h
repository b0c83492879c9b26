// FrameLoop: one pass of the game per step(), the same in every mode.
//
// The desktop calls step() in a loop (run()); the browser calls it once per display frame
// from its animation-frame callback, so nothing ever blocks inside a frame. A FrameHost is
// what shows the game (a window, a page): it reads its events before the frame, may hold the
// game paused, measures the real time the frame covers, and presents the picture after it.
// Without a host (headless, offscreen) every frame advances by fixedDt.
//
// A step, in order: the keep-going check and the time limit; beforeFrame; the host's events
// (closed ends the loop, paused skips the frame); a quit request ends the loop; one engine
// frame; the host presents it; afterFrame (false ends the loop); then a quit request, an
// interruption (a stop signal) or the frame limit ends it. Once ended, step() returns false and
// does nothing.
#pragma once

#include <cstdint>
#include <functional>

namespace engine {

class Engine;

class FrameHost {
  public:
    virtual ~FrameHost() = default;
    struct Pass {
        bool open = true;     // false: the host was closed
        bool paused = false;  // true: no frame this pass (hidden page, lost focus)
        double dt = 0;        // the real time this frame covers
    };
    virtual Pass begin(Engine& engine) = 0;
    virtual void present(Engine& engine) = 0;
    // How long the desktop loop waits before the next pass (a frame cap); 0: none.
    virtual double idleSeconds() const { return 0; }
};

class FrameLoop {
  public:
    // Why the loop ended: the host closed, the game quit, the frame or time limit, keepGoing
    // said no (Finished), afterFrame said no (Aborted), interrupted said yes (Interrupted), or
    // stop() was called with a reason.
    enum class Stop { Running, Closed, Quit, Interrupted, Frames, Time, Finished, Aborted };

    explicit FrameLoop(Engine& engine, FrameHost* host = nullptr) : engine_(engine), host_(host) {}

    double fixedDt = 1.0 / 64;               // without a host always; with one only when above 0
    uint64_t maxFrames = 0;                  // > 0: end after this many frames
    double maxRealSeconds = 0;               // > 0: end once the game's real time reaches this
    std::function<bool(Engine&)> keepGoing;  // checked first; false ends the loop
    std::function<void(Engine&)> beforeFrame;
    std::function<bool(Engine&)> afterFrame;  // false ends the loop
    std::function<bool()> interrupted;        // true ends the loop (checked after each frame)

    bool step();
    // Steps until the loop ends, waiting the host's idle time between passes.
    void run();
    // Ends the loop from outside (a host's close, a mode that is done).
    void stop(Stop why);

    Stop stopped() const { return stop_; }
    bool running() const { return stop_ == Stop::Running; }
    uint64_t frames() const { return frames_; }
    Engine& engine() { return engine_; }

  private:
    Engine& engine_;
    FrameHost* host_;
    Stop stop_ = Stop::Running;
    uint64_t frames_ = 0;
};

}  // namespace engine
