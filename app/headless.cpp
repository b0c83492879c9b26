#include "app/headless.h"

#include <cmath>
#include <memory>
#include <nlohmann/json.hpp>
#include <ostream>

#include "app/scenario.h"
#include "app/script.h"
#include "app/types.h"
#include "platform/core/device.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/packages/ad_service.h"
#include "platform/scene/build_list.h"
#include "platform/scene/scene_loader.h"
#include "platform/store/prefs_store.h"

namespace app {

int runHeadless(const HeadlessOptions& options, std::ostream& out, std::ostream& err) {
    using nlohmann::json;
    registerAllTypes();
    std::string error;
    auto entries = engine::readBuildListEntries(options.buildList, error);
    if (!entries) {
        err << error << "\n";
        return kExitBadScene;
    }
    if (entries->empty()) {
        err << options.buildList.string() << ": the build list is empty\n";
        return kExitBadScene;
    }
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

    AdService::reset();
    engine::seedRandom(options.seed);
    if (options.saveFile)
        engine::PrefsStore::use(std::make_shared<engine::FileStore>(*options.saveFile));
    else
        engine::PrefsStore::use(std::make_shared<engine::MemoryStore>());

    int code = kExitOk;
    {
        engine::Engine game;
        game.service<engine::Device>().setOpenerEnabled(false);
        std::string failure;
        std::vector<engine::BuildEntry> list;
        for (const auto& e : *entries) {
            auto source = engine::sceneFileSource(e.file);
            list.push_back({e.name, [source, &failure](engine::Engine& en, std::string& why) {
                                const bool ok = source(en, why);
                                if (!ok) failure = why;
                                return ok;
                            }});
        }
        game.setBuildList(std::move(list));

        size_t reported = 0;
        auto line = [&](json fields) {
            json head = {{"frame", game.time().frameCount},
                         {"time", std::round(game.time().time * 1e6) / 1e6}};
            std::string text = dumpJson(head);
            text.pop_back();
            for (auto it = fields.begin(); it != fields.end(); ++it)
                text += "," + dumpJson(json(it.key())) + ":" + dumpJson(it.value());
            out << text << "}\n";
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
            }
            if (code == kExitOk) line({{"event", "end"}, {"scene", game.sceneName()}});
        }
    }
    engine::PrefsStore::use(nullptr);
    return code;
}

}  // namespace app
