#include "app/headless.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <vector>

#include "app/game_session.h"
#include "app/scenario.h"
#include "app/script.h"
#include "app/stop_signals.h"
#include "app/types.h"
#include "demo/DemoDirector.h"
#include "platform/core/device.h"
#include "platform/core/engine.h"
#include "platform/core/frame_loop.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/packages/ad_service.h"
#include "platform/scene/build_list.h"
#include "platform/scene/scene_loader.h"
#include "platform/store/prefs_store.h"

namespace app {

namespace {

using nlohmann::json;

// {"frame": F, "time": T, ...fields in their order}
std::string jsonLine(uint64_t frame, double time, const json& fields) {
    // Rounds to a millionth of a second, which hides the digits left by adding up frame times:
    // 0.01666666 prints as 0.016667.
    std::string text = dumpJson({{"frame", frame}, {"time", std::round(time * 1e6) / 1e6}});
    // Drops the closing brace so the fields can follow frame and time in one object. They come in
    // the json object's own order, which for nlohmann's default type is alphabetical by key.
    text.pop_back();
    // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on "," + a temporary.
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        text += ',';
        text += dumpJson(json(it.key()));
        text += ':';
        text += dumpJson(it.value());
    }
    return text + "}";
}

// The set-up both headless modes share: no window, web addresses only recorded.
GameSetup headlessSetup(const std::filesystem::path& buildList,
                        const std::optional<std::filesystem::path>& saveFile, uint64_t seed) {
    GameSetup setup;
    setup.buildList = buildList;
    setup.saveFile = saveFile;
    setup.seed = seed;
    setup.openLinks = false;
    return setup;
}

// Runs the frames both headless modes run: a fixed frame time, at most `seconds` of real time
// (no frame at all for 0 or less), while `keepGoing` holds (when given); a stop signal or a
// scene that fails to load ends it. `afterFrame` runs after every frame.
engine::FrameLoop::Stop playFrames(GameSession& session, double dt, double seconds,
                                   const std::function<void()>& afterFrame,
                                   std::function<bool(engine::Engine&)> keepGoing = {}) {
    engine::FrameLoop loop(session.engine());
    loop.fixedDt = dt;
    loop.maxRealSeconds = seconds;
    loop.keepGoing = std::move(keepGoing);
    loop.afterFrame = [&](engine::Engine&) {
        afterFrame();
        return session.sceneFailure().empty();
    };
    loop.interrupted = stopRequested;
    if (seconds <= 0) loop.stop(engine::FrameLoop::Stop::Time);  // no frame at all
    loop.run();
    return loop.stopped();
}

// The line a run that ended for a quit or a stop signal prints (none for the other ends).
std::optional<json> stopEvent(engine::FrameLoop::Stop stop) {
    if (stop == engine::FrameLoop::Stop::Quit) return json{{"event", "quit"}};
    if (stop == engine::FrameLoop::Stop::Interrupted)
        return json{{"event", "stopped"}, {"signal", stopSignalName(stopSignal())}};
    return std::nullopt;
}

}  // namespace

std::string demoEventLine(const DemoEvent& ev) {
    // Starts from a line with no fields and appends by hand, which keeps the order in which the
    // director listed them; a json object would sort them.
    std::string text = jsonLine(ev.frame, ev.time, json::object());
    text.pop_back();
    text += ",\"event\":" + dumpJson(json(ev.kind));
    for (const auto& f : ev.fields) {
        // A whole number becomes an integer, so 1500.0 prints as 1500 while 2.5 stays as it is.
        // Below 1e15 a double holds whole numbers exactly and the conversion fits; larger and
        // non-finite values are left as doubles.
        json value = f.isText ? json(f.text) : json(f.number);
        if (!f.isText && f.number == std::floor(f.number) && std::fabs(f.number) < 1e15)
            value = static_cast<int64_t>(f.number);
        text += ',';  // piece by piece, as in jsonLine
        text += dumpJson(json(f.name));
        text += ':';
        text += dumpJson(value);
    }
    return text + "}";
}

int runHeadless(const HeadlessOptions& options, std::ostream& out, std::ostream& err) {
    GameSetup setup = headlessSetup(options.buildList, options.saveFile, options.seed);
    setup.sceneName = options.sceneName;
    setup.session = options.session;
    GameSession session(setup, err);
    if (session.status() != kExitOk) return session.status();
    engine::Engine& game = session.engine();

    uint64_t reported = 0;
    auto line = [&](json fields) {
        out << jsonLine(game.time().frameCount, game.time().time, fields) << "\n";
    };
    auto report = [&] {
        const auto& history = game.loadHistory();
        const uint64_t dropped = game.droppedLoadRecords();
        if (reported < dropped) reported = dropped;
        for (; reported < dropped + history.size(); ++reported)
            line({{"event", "scene"}, {"scene", history[reported - dropped].name}});
    };
    report();

    const engine::FrameLoop::Stop stop = playFrames(session, options.dt, options.seconds, report);
    if (stop == engine::FrameLoop::Stop::Aborted) {
        err << session.sceneFailure() << "\n";
        return kExitBadScene;
    }
    if (const auto event = stopEvent(stop)) line(*event);
    line({{"event", "end"}, {"scene", game.sceneName()}});
    return kExitOk;
}

int runDemo(const DemoOptions& options, std::ostream& out, std::ostream& err) {
    GameSetup setup = headlessSetup(options.buildList, options.saveFile, options.seed);
    setup.coins = options.coins;
    GameSession session(setup, err);
    if (session.status() != kExitOk) return session.status();
    engine::Engine& game = session.engine();
    auto& director = game.service<DemoDirector>();

    // Per frame, in time order: the director's lines and the adverts; a scene switch comes
    // before what the new scene asked for at the same time.
    struct Line {
        double time;
        int order;
        std::string text;
    };
    std::vector<Line> lines;
    director.onEvent = [&](const DemoEvent& ev) {
        lines.push_back({ev.time, ev.kind == "scene" ? 0 : 2, demoEventLine(ev)});
    };
    size_t advertsSeen = 0;
    auto flush = [&] {
        const auto& ads = AdService::requests();
        const size_t dropped = AdService::droppedRequests();  // the record keeps the latest
        for (advertsSeen = std::max(advertsSeen, dropped); advertsSeen < dropped + ads.size();
             ++advertsSeen) {
            const AdRequest& r = ads[advertsSeen - dropped];
            if (options.adverts)
                lines.push_back(
                    {r.time, 1,
                     jsonLine(r.frame, r.time, {{"event", "advert"}, {"operation", r.operation}})});
        }
        std::stable_sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) {
            return a.time != b.time ? a.time < b.time : a.order < b.order;
        });
        for (const Line& l : lines) out << l.text << "\n";
        lines.clear();
    };

    DemoDirector::Plan plan;
    plan.followOrientation = true;  // no window turns the screen here
    director.start(plan);
    flush();

    const engine::FrameLoop::Stop stop = playFrames(
        session, options.dt, std::min(options.seconds.value_or(kDemoSecondsCap), kDemoSecondsCap),
        flush, [&](engine::Engine&) { return director.running(); });

    int code = kExitOk;
    if (stop == engine::FrameLoop::Stop::Aborted) {
        err << session.sceneFailure() << "\n";
        code = kExitBadScene;
    } else if (const auto event = stopEvent(stop)) {
        out << jsonLine(game.time().frameCount, game.time().time, *event) << "\n";
    }
    if (director.stuck()) code = kExitExpectation;
    if (code != kExitBadScene)
        out << jsonLine(
                   game.time().frameCount, game.time().time,
                   {{"event", "end"}, {"scene", game.sceneName()}, {"played", director.finished()}})
            << "\n";
    director.stop();
    return code;
}

}  // namespace app
