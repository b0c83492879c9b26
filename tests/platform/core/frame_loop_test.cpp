// The one frame loop: a host's events, pauses and frame times, and why a loop ends.
#include "platform/core/frame_loop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/device.h"
#include "platform/core/engine.h"

using namespace engine;

namespace {

// A host that plays back a list of passes and records what it was asked.
struct ScriptedHost : FrameHost {
    // Handed out in order, one for each call of begin; next is the index of the one to give.
    std::vector<Pass> passes;
    size_t next = 0;
    std::vector<std::string> calls;
    Pass begin(Engine&) override {
        calls.push_back("begin");
        return next < passes.size() ? passes[next++] : Pass{};
    }
    void present(Engine& e) override {
        // The frame count is read at the moment of the call, so the record also shows that a frame
        // is counted before it is presented.
        calls.push_back("present " + std::to_string(e.time().frameCount));
    }
};

// The second pass is paused: it costs a begin but has no frame and no present. The fourth reports
// the host closed. That makes four begins, two frames and 0.25 + 0.5 = 0.75 s of real time.
TEST(FrameLoop, HostPassesDriveTheFramesAndPausesSkipThem) {
    Engine e;
    ScriptedHost host;
    host.passes = {{true, false, 0.25}, {true, true, 0}, {true, false, 0.5}, {false, false, 0}};
    FrameLoop loop(e, &host);
    // Zero leaves the frame times to the host's passes.
    loop.fixedDt = 0;
    loop.run();
    EXPECT_EQ(loop.stopped(), FrameLoop::Stop::Closed);
    EXPECT_EQ(loop.frames(), 2u);
    EXPECT_DOUBLE_EQ(e.time().realTime, 0.75);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"begin", "present 1", "begin", "begin",
                                                    "present 2", "begin"}));
    EXPECT_FALSE(loop.step());  // an ended loop stays ended
    // Still six calls, so the extra step did not even ask the host.
    EXPECT_EQ(host.calls.size(), 6u);
}

TEST(FrameLoop, EndsForEachReason) {
    struct Case {
        const char* name;
        FrameLoop::Stop stop;
        uint64_t frames;
    };
    const Case cases[] = {
        {"frames", FrameLoop::Stop::Frames, 3},
        {"time", FrameLoop::Stop::Time, 4},  // 1 s of 0.25 s frames
        {"quit", FrameLoop::Stop::Quit, 2},
        {"keepGoing", FrameLoop::Stop::Finished, 5},
        {"afterFrame", FrameLoop::Stop::Aborted, 6},
    };
    // Each case arms one way of ending and leaves the others at their defaults, so the reason
    // reported can come from that one alone.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine e;
        FrameLoop loop(e);
        loop.fixedDt = 0.25;
        const std::string name = c.name;
        if (name == "frames") loop.maxFrames = 3;
        if (name == "time") loop.maxRealSeconds = 1;
        if (name == "keepGoing")
            loop.keepGoing = [](Engine& en) { return en.time().frameCount < 5; };
        // This is set in all cases but returns false only at frame 6 of its own. A quit asked for
        // here during frame 2 still leaves that frame counted.
        loop.afterFrame = [&](Engine& en) {
            if (name == "quit" && en.time().frameCount == 2) en.service<Device>().quit();
            return !(name == "afterFrame" && en.time().frameCount == 6);
        };
        loop.run();
        EXPECT_EQ(loop.stopped(), c.stop);
        EXPECT_EQ(loop.frames(), c.frames);
    }
}

}  // namespace
