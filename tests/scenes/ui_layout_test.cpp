// The interface's layout over every scene of the build list, in landscape and in portrait:
// no two elements a pointer can press overlap, every label's text fits its box (and a
// button's caption its button), nothing is drawn off screen, and no shown advert slot covers
// anything a pointer can press. Each scene is checked as it opens and with each of its
// hidden panels shown in turn (with the advert banners that panel asks for).
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>

#include "app/types.h"
#include "frontend/Garage.h"
#include "frontend/LevelSelection.h"
#include "frontend/LevelSelectionM2.h"
#include "platform/core/device.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/gl/font.h"
#include "platform/gl/icon_font.h"
#include "platform/input/device_motion.h"
#include "platform/input/input.h"
#include "platform/input/vibration.h"
#include "platform/packages/ad_service.h"
#include "platform/packages/ad_slots.h"
#include "platform/packages/mobile_controls.h"
#include "platform/packages/vehicle_physics.h"
#include "platform/store/prefs_store.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/image.h"
#include "platform/ui/pointer_handler.h"
#include "platform/ui/pointer_trigger.h"
#include "platform/ui/text_label.h"
#include "platform/ui/ui_rect.h"
#include "scene_contracts.h"
#include "support/fresh_session.h"

using namespace engine;

namespace {

constexpr double kDt = 1.0 / 32;

struct Entry {
    std::string name, file;
};

std::vector<Entry> buildList() {
    std::ifstream in(scenecheck::scenesDir() / "build_list.json");
    std::vector<Entry> out;
    for (const auto& j : nlohmann::json::parse(in)) out.push_back({j.at("name"), j.at("file")});
    return out;
}

bool pressable(const SceneObject& o) {
    if (!o.activeInHierarchy() || !o.getComponent<UiRect>()) return false;
    for (const auto& c : o.components()) {
        if (!c->enabled()) continue;
        if (auto* b = dynamic_cast<const Button*>(c.get()); b && b->interactable) return true;
        if (dynamic_cast<const PointerTrigger*>(c.get()) ||
            dynamic_cast<const PointerHandler*>(c.get()))
            return true;
    }
    return false;
}

float overlapArea(const Rect& a, const Rect& b) {
    const float w = std::min(a.max.x, b.max.x) - std::max(a.min.x, b.min.x);
    const float h = std::min(a.max.y, b.max.y) - std::max(a.min.y, b.min.y);
    return w > 0.5f && h > 0.5f ? w * h : 0.f;
}

std::string describe(const Rect& r) {
    std::ostringstream s;
    s << "[" << r.min.x << "," << r.min.y << " .. " << r.max.x << "," << r.max.y << "]";
    return s.str();
}

class LayoutCheck {
  public:
    explicit LayoutCheck(Engine& e) : e_(e) {}

    // Every problem of the interface as it stands, one line each.
    std::vector<std::string> problems() {
        std::vector<std::string> out;
        const Vec2 screen = e_.service<Input>().screenSize;
        const Rect whole{{0, 0}, screen};
        EventSystem& events = EventSystem::of(e_);
        std::vector<const SceneObject*> reachable;
        std::vector<const SceneObject*> shown;
        e_.forEachObject([&](SceneObject& o) {
            if (!o.activeInHierarchy() || !o.getComponent<UiRect>() || !canvasOf(o)) return;
            shown.push_back(&o);
            if (pressable(o) &&
                events.elementAt(o.getComponent<UiRect>()->screenRect().center()) == &o)
                reachable.push_back(&o);
        });
        // A surface that takes presses over (nearly) the whole screen lies under everything.
        auto surface = [&](const Rect& r) {
            return r.size().x * r.size().y >= 0.85f * screen.x * screen.y;
        };
        for (size_t i = 0; i < reachable.size(); ++i)
            for (size_t j = i + 1; j < reachable.size(); ++j) {
                const Rect a = rectOf(*reachable[i]), b = rectOf(*reachable[j]);
                if (surface(a) || surface(b)) continue;
                if (overlapArea(a, b) > 0)
                    out.push_back(reachable[i]->path() + " overlaps " + reachable[j]->path());
            }
        for (const SceneObject* o : shown) {
            const Rect r = rectOf(*o);
            const Image* img = o->getComponent<Image>();
            const TextLabel* label = o->getComponent<TextLabel>();
            const bool visible =
                (img && img->enabled() && img->color.a > 0.01f) ||
                (label && label->enabled() && !label->text.empty() && label->color.a > 0.01f);
            const bool spans = r.size().x >= screen.x - 1 || r.size().y >= screen.y - 1;
            if (visible && !spans && !inside(r, whole, 1.5f))
                out.push_back(o->path() + " is off screen: " + describe(r));
            if (label && label->enabled() && !label->text.empty()) checkLabel(*o, *label, r, out);
        }
        for (const std::string& place : AdService::shownBanners()) {
            const Rect slot = adSlotRect(place, screen.x, screen.y);
            for (const SceneObject* o : reachable)
                if (!surface(rectOf(*o)) && overlapArea(slot, rectOf(*o)) > 0)
                    out.push_back("the " + place + " advert slot covers " + o->path());
        }
        return out;
    }

  private:
    static Rect rectOf(const SceneObject& o) { return o.getComponent<UiRect>()->screenRect(); }
    static bool inside(const Rect& r, const Rect& box, float tolerance) {
        return r.min.x >= box.min.x - tolerance && r.min.y >= box.min.y - tolerance &&
               r.max.x <= box.max.x + tolerance && r.max.y <= box.max.y + tolerance;
    }
    static const Canvas* canvasOf(const SceneObject& o) {
        for (const SceneObject* p = &o; p; p = p->parent())
            if (const Canvas* c = p->getComponent<Canvas>(); c && c->enabled()) return c;
        return nullptr;
    }

    void checkLabel(const SceneObject& o, const TextLabel& label, const Rect& r,
                    std::vector<std::string>& out) {
        const Canvas* canvas = canvasOf(o);
        const FontAtlas* atlas =
            fonts_.atlas(label.font, label.fontSize * canvas->effectiveScale());
        if (!atlas) return;
        const std::string text = isIconFont(label.font) ? iconText(label.text) : label.text;
        const TextLayout t = atlas->layout(text, r.size().x, r.size().y, label.alignment);
        if (t.quads.empty()) return;
        Rect ink{{1e9f, 1e9f}, {-1e9f, -1e9f}};
        for (const GlyphQuad& q : t.quads) {
            ink.min = glm::min(ink.min, r.min + Vec2(q.x0, q.y0));
            ink.max = glm::max(ink.max, r.min + Vec2(q.x1, q.y1));
        }
        if (!inside(ink, r, 2.f) || t.height > r.size().y + 2)
            out.push_back(o.path() + ": \"" + label.text + "\" does not fit its box " +
                          describe(r) + ", ink " + describe(ink));
        // A caption stays inside the button (or panel) it sits on.
        const SceneObject* parent = o.parent();
        if (parent && parent->getComponent<UiRect>() && parent->getComponent<Button>() &&
            !inside(ink, parent->getComponent<UiRect>()->screenRect(), 2.f))
            out.push_back(o.path() + ": \"" + label.text + "\" sticks out of its button");
    }

    Engine& e_;
    FontLibrary fonts_;
};

struct Size {
    float w, h;
    const char* name;
};
// The reference shapes and the phones' own: 4:3, 16:9, 19.5:9 and 20:9, each held both ways.
constexpr Size kSizes[] = {{1280, 720, "landscape"},        {720, 1280, "portrait"},
                           {960, 720, "landscape 4:3"},     {720, 960, "portrait 3:4"},
                           {1560, 720, "landscape 19.5:9"}, {720, 1560, "portrait 9:19.5"},
                           {1600, 720, "landscape 20:9"},   {720, 1600, "portrait 9:20"}};

class UiLayout : public ::testing::Test {
  protected:
    // An engine in a session of its own (the engine goes first).
    struct Opened {
        std::unique_ptr<Session> session;
        std::unique_ptr<Engine> engine;
        Engine* operator->() const { return engine.get(); }
        Engine& operator*() const { return *engine; }
    };

    // A fresh session and engine on the real build list, in the given picture size, with a
    // store that has coins and the first level finished (so the screens show their balance
    // and marks).
    Opened open(const Entry& scene, Size size, const std::string& store = "", int leftHanded = 0,
                int controlSize = 100) {
        Opened opened{std::make_unique<Session>(), nullptr};
        app::registerAllTypes(opened.session->types());
        auto mem = std::make_shared<MemoryStore>();
        PrefsStore::use(mem);
        PrefsStore::SetInt("LeftHanded", leftHanded);
        PrefsStore::SetInt("ControlSize", controlSize);
        PrefsStore::SetInt("TotalCash", 1500);
        PrefsStore::SetInt("Money", 300);
        PrefsStore::SetInt("Level0", 1);
        if (store == "checkpoints") PrefsStore::SetInt("SelectMode", 1);
        opened.engine = std::make_unique<Engine>(*opened.session);
        Engine* e = opened.engine.get();
        e->service<Device>().setOpenerEnabled(false);
        std::vector<BuildEntry> list;
        for (const Entry& s : entries_) list.push_back(scenecheck::fileEntry(s.name, s.file));
        e->setBuildList(std::move(list));
        e->service<Input>().screenSize = {size.w, size.h};
        // A phone's sensor and motor: the settings panel shows every row.
        e->service<DeviceMotion>().setAvailable(true);
        e->service<Vibration>().simulate(true);
        EXPECT_TRUE(e->loadSceneNow(scene.name)) << scene.name;
        return opened;
    }

    // Runs up to `seconds`, stopping early if the scene hands over to another.
    static void run(Engine& e, const std::string& scene, double seconds) {
        for (double t = 0; t < seconds && e.sceneName() == scene; t += kDt) e.frame(kDt);
    }

    void expectClean(Engine& e, const std::string& where) {
        LayoutCheck check(e);
        const std::vector<std::string> p = check.problems();
        for (const std::string& line : p) ADD_FAILURE() << where << ": " << line;
    }

    // The hidden interface objects that hold something to press: the panels and overlays.
    static std::vector<SceneObject*> hiddenPanels(Engine& e) {
        std::vector<SceneObject*> out;
        e.forEachObject([&](SceneObject& o) {
            if (o.activeSelf() || !o.getComponent<UiRect>()) return;
            SceneObject* p = o.parent();
            while (p && !p->getComponent<Canvas>()) p = p->parent();
            if (!p || !p->activeInHierarchy()) return;  // under no shown canvas
            for (const SceneObject* q = o.parent(); q != p; q = q->parent())
                if (!q->activeSelf()) return;  // reached through its own hidden parent
            if (!o.getComponentsInChildren<Button>(true).empty()) out.push_back(&o);
        });
        return out;
    }

    std::vector<Entry> entries_ = buildList();
    log::Capture quiet_;
};

TEST_F(UiLayout, EveryScreenAndPanelInBothAspects) {
    for (const Entry& scene : entries_)
        for (const Size size : kSizes) {
            const std::string where = scene.name + " (" + size.name + ")";
            SCOPED_TRACE(where);
            auto e = open(scene, size);
            run(*e, scene.name, 4.0);  // menus slide in, banners come up
            if (e->sceneName() != scene.name) continue;
            expectClean(*e, where);
            for (SceneObject* panel : hiddenPanels(*e)) {
                Ref<SceneObject> keep = panel->ref();
                const std::string path = panel->path();
                panel->setActive(true);
                run(*e, scene.name, 1.7);  // a panel's banners come 1.5 s after it shows
                if (e->sceneName() != scene.name) break;
                expectClean(*e, where + " with " + path);
                if (SceneObject* p = keep.get()) p->setActive(false);
                AdService::HideAllBanners();
                e->frame(kDt);
            }
        }
}

// Panels that come up with the banners of another object, as the game's flow has them.
TEST_F(UiLayout, PanelsKeepTheirButtonsOutOfTheBannersTheyComeWith) {
    struct Case {
        const char* scene;
        const char* store;
        std::vector<const char*> show;  // in order, 1.7 s apart
    };
    const Case cases[] = {
        {"SampleScene", "", {"Canvas/Fade0", "Canvas/LevelComplete"}},
        {"SampleScene", "checkpoints", {"Canvas/Fade1", "Canvas/LevelComplete"}},
        {"SampleScene", "checkpoints", {"Canvas/Pause"}},
    };
    for (const Case& c : cases)
        for (const Size size : kSizes) {
            const Entry scene{c.scene, ""};
            const std::string where = std::string(c.scene) + " " + c.store + " (" + size.name + ")";
            SCOPED_TRACE(where);
            auto e = open(*std::find_if(entries_.begin(), entries_.end(),
                                        [&](const Entry& s) { return s.name == c.scene; }),
                          size, c.store);
            run(*e, c.scene, 9.0);  // past the first level's intro
            for (const char* path : c.show) {
                SceneObject* o = e->findPath(path);
                ASSERT_NE(o, nullptr) << path;
                o->setActive(true);
                run(*e, c.scene, 1.7);
            }
            EXPECT_FALSE(AdService::shownBanners().empty());
            expectClean(*e, where);
        }
}

// The driving overlays for the left hand and the right, at the smallest and largest control
// size, on a phone's screen held either way: every driving control on screen, clear of the
// other controls and of the banners. (The rest of each screen is the test above's.)
TEST_F(UiLayout, DrivingOverlaysForEitherHandAndEverySize) {
    struct Case {
        const char* scene;
        const char* store;
        double seconds;  // until the driving overlay is up
    };
    const Case cases[] = {{"SampleScene", "checkpoints", 9.0}, {"FreeDrive", "", 2.0}};
    const Size phones[] = {{1560, 720, "landscape 19.5:9"}, {720, 1560, "portrait 9:19.5"}};
    for (const Case& c : cases)
        for (int left : {0, 1})
            for (int controlSize : {75, 150})
                for (const Size size : phones) {
                    const std::string where = std::string(c.scene) +
                                              (left ? " left-handed " : " right-handed ") +
                                              std::to_string(controlSize) + "% (" + size.name + ")";
                    SCOPED_TRACE(where);
                    auto e = open(*std::find_if(entries_.begin(), entries_.end(),
                                                [&](const Entry& s) { return s.name == c.scene; }),
                                  size, c.store, left, controlSize);
                    run(*e, c.scene, c.seconds);
                    std::vector<std::string> controls;
                    e->forEachObject([&](SceneObject& o) {
                        if (o.activeInHierarchy() && o.getComponent<MobileControlPlacement>())
                            controls.push_back(o.path());
                    });
                    EXPECT_GE(controls.size(), 4u) << "the driving controls are up";
                    LayoutCheck check(*e);
                    for (const std::string& line : check.problems())
                        for (const std::string& path : controls)
                            if (line.find(path + " ") != std::string::npos ||
                                line.find(path + ":") != std::string::npos ||
                                line.ends_with(path)) {
                                ADD_FAILURE() << where << ": " << line;
                                break;
                            }
                }
}

}  // namespace
