// Animation clips in the shipped scenes that hide their own object: the hiding must never
// come before the clip's last event, at any frame rate. An "active" track is sampled each
// frame and reads as shown at 0.5 and above, so a ramp down before the end switches the
// object off (and with it the player and its events) at frames that land inside the ramp; a
// level whose intro hands over in its last event then never begins (seen at 60 frames a
// second in the fourth story level).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/anim/curve.h"
#include "platform/anim/curve_codec.h"
#include "scene_contracts.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Every clip object ({"name", "length", "events", "tracks"}) in a scene document.
void forEachClip(const json& j, const std::function<void(const json&)>& fn) {
    if (j.is_object()) {
        if (j.contains("tracks") && j.contains("length") && j.contains("name")) fn(j);
        for (const auto& [k, v] : j.items()) forEachClip(v, fn);
    } else if (j.is_array()) {
        for (const auto& v : j) forEachClip(v, fn);
    }
}

TEST(ClipContracts, AClipHidesItsOwnObjectOnlyAfterItsLastEvent) {
    int checked = 0;
    for (const auto& entry : fs::directory_iterator(scenecheck::scenesDir())) {
        if (entry.path().extension() != ".json") continue;
        std::ifstream in(entry.path());
        const json doc = json::parse(in, nullptr, false);
        if (doc.is_discarded() || !doc.is_object()) continue;
        forEachClip(doc, [&](const json& clip) {
            float lastEvent = -1;
            for (const json& e : clip.value("events", json::array()))
                lastEvent = std::max(lastEvent, e.value("time", 0.f));
            if (lastEvent < 0) return;
            for (const json& t : clip["tracks"]) {
                if (t.value("path", "x") != "" || t.value("property", "") != "active") continue;
                engine::Curve curve;
                engine::LoadContext ctx;
                engine::readField(t["curve"], curve, ctx);
                ASSERT_TRUE(ctx.ok()) << clip["name"];
                ++checked;
                // Shown at every moment a frame could land on before the last event.
                for (int i = 0; i < 200000; ++i) {
                    const float at = lastEvent * static_cast<float>(i) / 200000.f;
                    ASSERT_GE(curve.evaluate(at), 0.5f)
                        << entry.path().filename().string() << ": clip " << clip["name"]
                        << " hides its object at " << at << " s, before its event at " << lastEvent
                        << " s";
                }
            }
        });
    }
    EXPECT_GE(checked, 1);
}

}  // namespace
