/*
 * Sets up an engine with stub scenes for each front-end test and turns its records into plain
 * values that tests can compare. SetUp takes the type registry from the test session and fills the
 * build list, whose entries look up their scene builder only when the scene loads. The readers
 * copy adverts, loads, stored numbers and error lines out without changing them.
 */
#include "frontend_fixture.h"

#include <algorithm>

#include "frontend/Garage.h"
#include "frontend/LevelSelection.h"
#include "frontend/LevelSelectionM2.h"
#include "frontend/VehicleSelectionN.h"
#include "frontend/frontend_types.h"
#include "platform/anim/anim_types.h"
#include "platform/audio/audio_types.h"
#include "platform/core/device.h"
#include "platform/core/registry.h"
#include "platform/packages/ad_service.h"
#include "platform/packages/packages_types.h"
#include "platform/packages/vehicle_physics.h"
#include "platform/render/render_types.h"
#include "platform/store/prefs_store.h"
#include "platform/ui/text_label.h"
#include "platform/ui/ui_types.h"
#include "support/fresh_session.h"

using namespace engine;

namespace fronttest {

void FrontendTest::SetUp() {
    auto& reg = testsupport::session().types();
    registerAnimTypes(reg);
    registerAudioTypes(reg);
    registerRenderTypes(reg);
    registerUiTypes(reg);
    registerPackageTypes(reg);
    registerFrontendTypes(reg);
    e.service<Device>().setOpenerEnabled(false);
    std::vector<BuildEntry> list;
    for (const char* name : {"Garage", "MainMenu", "SampleScene", "CS_StartMenu", "Mainmanu"})
        list.push_back({name, [this, n = std::string(name)](Engine& en, std::string&) {
                            if (auto it = builders_.find(n); it != builders_.end()) it->second(en);
                            return true;
                        }});
    e.setBuildList(std::move(list));
    logs = std::make_unique<log::Capture>();
}

void FrontendTest::TearDown() {
    logs.reset();
}

void FrontendTest::sceneBuilder(const std::string& name, std::function<void(Engine&)> build) {
    builders_[name] = std::move(build);
}

Timeline FrontendTest::timeline(double origin) const {
    Timeline out;
    for (const AdRequest& r : AdService::requests())
        if (r.time >= origin) out.push_back({r.time - origin, "ad " + std::string(r.operation)});
    for (const auto& l : e.loadHistory())
        if (l.time >= origin) out.push_back({l.time - origin, "load " + l.name});
    // Adverts and loads were appended one after the other, so they need merging by time. The
    // stable sort keeps the call order of adverts at the same time and puts them before a load of
    // that time.
    std::stable_sort(out.begin(), out.end(),
                     [](const Event& a, const Event& b) { return a.t < b.t; });
    return out;
}

std::vector<std::string> FrontendTest::loads() const {
    std::vector<std::string> out;
    for (const auto& l : e.loadHistory()) out.push_back(l.name);
    return out;
}

std::map<std::string, int> FrontendTest::store() const {
    std::map<std::string, int> out;
    // A key whose value is 0 still gets an entry, so a stray write shows up in a comparison.
    for (const std::string& k : PrefsStore::backend().keys()) out[k] = PrefsStore::GetInt(k);
    return out;
}

std::vector<std::string> FrontendTest::errors() const {
    std::vector<std::string> out;
    for (const auto& l : logs->lines())
        if (l.level == log::Level::Error) out.push_back(l.text);
    return out;
}

SceneObject& make(Engine& e, const std::string& name, SceneObject* parent, bool active) {
    SceneObject& o = e.createObject(name, parent);
    // The state is set before the caller adds components, so one added to a hidden object does not
    // start out shown.
    o.setActive(active);
    return o;
}

std::string text(const SceneObject& o) {
    auto* label = o.getComponent<TextLabel>();
    // A missing label gives a text that fails the comparison instead of a null dereference.
    return label ? label->text : "<no label>";
}

}  // namespace fronttest
