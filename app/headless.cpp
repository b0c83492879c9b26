#include "app/headless.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <nlohmann/json.hpp>
#include <ostream>
#include <vector>

#include "app/scenario.h"
#include "app/script.h"
#include "app/stop_signals.h"
#include "app/types.h"
#include "demo/DemoDirector.h"
#include "platform/core/device.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/packages/ad_service.h"
#include "platform/scene/build_list.h"
#include "platform/scene/scene_loader.h"
#include "platform/store/prefs_store.h"

namespace app {

namespace {

using nlohmann::json;

// The build list's entries as the engine's, each remembering why its file failed to load.
std::vector<engine::BuildEntry> engineList(const std::vector<engine::BuildListEntry>& entries,
                                           std::string& failure) {
    std::vector<engine::BuildEntry> list;
    for (const auto& e : entries) {
        auto source = engine::sceneFileSource(e.file);
        list.push_back({e.name, [source, &failure](engine::Engine& en, std::string& why) {
                            const bool ok = source(en, why);
                            if (!ok) failure = why;
                            return ok;
                        }});
    }
    return list;
}

// {"frame": F, "time": T, ...fields in their order}
std::string jsonLine(uint64_t frame, double time, const json& fields) {
    std::string text = dumpJson({{"frame", frame}, {"time", std::round(time * 1e6) / 1e6}});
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

std::string eventLine(const DemoEvent& ev) {
    std::string text = jsonLine(ev.frame, ev.time, json::object());
    text.pop_back();
    text += ",\"event\":" + dumpJson(json(ev.kind));
    for (const auto& f : ev.fields) {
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

// Registers the game's types and reads a build list that must name at least one scene; the
// error goes to `err` otherwise.
std::optional<std::vector<engine::BuildListEntry>> openBuildList(const std::filesystem::path& list,
                                                                 std::ostream& err) {
    registerAllTypes();
    std::string error;
    auto entries = engine::readBuildListEntries(list, error);
    if (!entries) {
        err << error << "\n";
        return std::nullopt;
    }
    if (entries->empty()) {
        err << list.string() << ": the build list is empty\n";
        return std::nullopt;
    }
    return entries;
}

// A fresh start of the process-wide state a run uses: adverts, random source, store.
void resetRun(uint64_t seed, const std::optional<std::filesystem::path>& saveFile) {
    AdService::reset();
    engine::seedRandom(seed);
    if (saveFile)
        engine::PrefsStore::use(engine::openSaveStore(*saveFile));
    else
        engine::PrefsStore::use(std::make_shared<engine::MemoryStore>());
}

}  // namespace

int runHeadless(const HeadlessOptions& options, std::ostream& out, std::ostream& err) {
    std::string error;
    auto entries = openBuildList(options.buildList, err);
    if (!entries) return kExitBadScene;
    size_t first = 0;
    if (options.sceneName) {
        first = entries->size();
        for (size_t i = 0; i < entries->size(); ++i)
            if ((*entries)[i].name == *options.sceneName) first = i;
        if (first == entries->size()) {
            err << "scene '" << *options.sceneName << "' is not in " << options.buildList.string()
                << "\n";
            return kExitBadScript;
        }
    }

    resetRun(options.seed, options.saveFile);

    int code = kExitOk;
    {
        engine::Engine game;
        game.service<engine::Device>().setOpenerEnabled(false);
        std::string failure;
        game.setBuildList(engineList(*entries, failure));

        size_t reported = 0;
        auto line = [&](json fields) {
            out << jsonLine(game.time().frameCount, game.time().time, fields) << "\n";
        };
        auto report = [&] {
            const auto& history = game.loadHistory();
            for (; reported < history.size(); ++reported)
                line({{"event", "scene"}, {"scene", history[reported].name}});
        };

        const auto& entry = (*entries)[first];
        if (!engine::loadSceneFile(game, entry.file, error, static_cast<int>(first), entry.name)) {
            err << error << "\n";
            code = kExitBadScene;
        } else {
            report();
            const double end = options.seconds - 1e-9;
            while (game.time().realTime < end) {
                game.frame(options.dt);
                report();
                if (!failure.empty()) {
                    err << failure << "\n";
                    code = kExitBadScene;
                    break;
                }
                if (game.service<engine::Device>().quitRequested()) {
                    line({{"event", "quit"}});
                    break;
                }
                if (stopRequested()) {
                    line({{"event", "stopped"}, {"signal", stopSignalName(stopSignal())}});
                    break;
                }
            }
            if (code == kExitOk) line({{"event", "end"}, {"scene", game.sceneName()}});
        }
    }
    engine::PrefsStore::use(nullptr);
    return code;
}

int runDemo(const DemoOptions& options, std::ostream& out, std::ostream& err) {
    std::string error;
    auto entries = openBuildList(options.buildList, err);
    if (!entries) return kExitBadScene;

    resetRun(options.seed, options.saveFile);
    if (options.coins) engine::PrefsStore::SetInt("TotalCash", *options.coins);

    int code = kExitOk;
    {
        engine::Engine game;
        game.service<engine::Device>().setOpenerEnabled(false);
        std::string failure;
        game.setBuildList(engineList(*entries, failure));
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
            lines.push_back({ev.time, ev.kind == "scene" ? 0 : 2, eventLine(ev)});
        };
        size_t advertsSeen = 0;
        auto flush = [&] {
            const auto& ads = AdService::requests();
            const size_t dropped = AdService::droppedRequests();  // the record keeps the latest
            for (advertsSeen = std::max(advertsSeen, dropped); advertsSeen < dropped + ads.size();
                 ++advertsSeen) {
                const AdRequest& r = ads[advertsSeen - dropped];
                if (options.adverts)
                    lines.push_back({r.time, 1,
                                     jsonLine(r.frame, r.time,
                                              {{"event", "advert"}, {"operation", r.operation}})});
            }
            std::stable_sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) {
                return a.time != b.time ? a.time < b.time : a.order < b.order;
            });
            for (const Line& l : lines) out << l.text << "\n";
            lines.clear();
        };

        const auto& first = entries->front();
        if (!engine::loadSceneFile(game, first.file, error, 0, first.name)) {
            err << error << "\n";
            code = kExitBadScene;
        } else {
            DemoDirector::Plan plan;
            plan.followOrientation = true;  // no window turns the screen here
            director.start(plan);
            flush();
            const double end =
                std::min(options.seconds.value_or(kDemoSecondsCap), kDemoSecondsCap) - 1e-9;
            while (director.running()) {
                if (game.time().realTime >= end) break;
                game.frame(options.dt);
                flush();
                if (!failure.empty()) {
                    err << failure << "\n";
                    code = kExitBadScene;
                    break;
                }
                if (game.service<engine::Device>().quitRequested()) {
                    out << jsonLine(game.time().frameCount, game.time().time, {{"event", "quit"}})
                        << "\n";
                    break;
                }
                if (stopRequested()) {
                    out << jsonLine(game.time().frameCount, game.time().time,
                                    {{"event", "stopped"}, {"signal", stopSignalName(stopSignal())}})
                        << "\n";
                    break;
                }
            }
            if (director.stuck()) code = kExitExpectation;
            if (code != kExitBadScene)
                out << jsonLine(game.time().frameCount, game.time().time,
                                {{"event", "end"},
                                 {"scene", game.sceneName()},
                                 {"played", director.finished()}})
                    << "\n";
            director.stop();
        }
    }
    engine::PrefsStore::use(nullptr);
    return code;
}

}  // namespace app
