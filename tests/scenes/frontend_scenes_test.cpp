// The front-end scenes as the game loads them: boot, garage, main menu with its two level
// screens, "Loading 1", the vehicle screen and "Mainmanu". Each file loads cleanly with all
// its wiring in place, the screens get the lists their components need, the buttons do what
// their labels say, and the road from the boot screen to the first level runs with its adverts.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "app/scenario.h"
#include "app/types.h"
#include "frontend/Garage.h"
#include "frontend/LevelSelection.h"
#include "frontend/LevelSelectionM2.h"
#include "frontend/MainMenu.h"
#include "frontend/VehicleSelectionN.h"
#include "platform/audio/audio_source.h"
#include "platform/core/device.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/packages/ad_service.h"
#include "platform/packages/vehicle_physics.h"
#include "platform/render/renderer.h"
#include "platform/scene/scene_loader.h"
#include "platform/store/prefs_store.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/text_label.h"
#include "platform/ui/ui_rect.h"
#include "scene_contracts.h"
#include "support/fresh_session.h"

using engine::PrefsStore;

namespace {

// A power of two is exact in binary, so adding it frame after frame builds up no rounding error.
// Times such as 2.5 s (160 frames) can then be compared for equality.
constexpr double kDt = 1.0 / 64;

// The defaulted equality compares times exactly, with no tolerance. That works for expected times
// that are whole numbers of frames, as in the timelines below.
struct Event {
    double t;
    std::string what;
    friend bool operator==(const Event&, const Event&) = default;
};
// Lets a failed timeline comparison print readable entries instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const Event& ev) {
    return os << "{" << ev.t << ", " << ev.what << "}";
}
using Timeline = std::vector<Event>;

// What the campaign scene would find when it loads.
struct Arrival {
    // Filled from Garage::_index, LevelSelection::LevelNo and the stored "SelectMode", in that
    // order.
    int vehicle;
    int level;
    int mode;
    friend bool operator==(const Arrival&, const Arrival&) = default;
};
std::ostream& operator<<(std::ostream& os, const Arrival& a) {
    return os << "{vehicle " << a.vehicle << ", level " << a.level << ", mode " << a.mode << "}";
}

struct SceneFile {
    const char* name;
    const char* file;
};
// Both the fixture's build list and the file-by-file load test walk this table, so a scene added
// here is covered by both.
const SceneFile kScenes[] = {
    {"Boot", "boot.json"},         {"Garage", "garage.json"},
    {"MainMenu", "mainmenu.json"}, {"Loading 1", "loading_1.json"},
    {"Mainmanu", "mainmanu.json"}, {"VehicleSelection", "vehicle_selection.json"},
};

// Each test gets a new engine, log capture and arrival list, because gtest builds a new fixture
// per test. The chosen vehicle and level and the saved preferences are static, so they don't
// belong to this engine and outlive a scene switch.
class FrontendScenes : public ::testing::Test {
  protected:
    void SetUp() override {
        // Has to come before any load, as scene files name their components by type.
        app::registerAllTypes(testsupport::session().types());
        // Link presses are still listed by openedUrls() with the opener off, which the menu test
        // relies on.
        e.service<engine::Device>().setOpenerEnabled(false);
        std::vector<engine::BuildEntry> list;
        for (const SceneFile& s : kScenes) list.push_back(scenecheck::fileEntry(s.name, s.file));
        // Builds no objects. It reads the statics and the stored mode at the moment of the switch,
        // so a choice made too late would show up as a wrong Arrival.
        list.push_back({"SampleScene", [this](engine::Engine&, std::string&) {
                            arrivals.push_back({Garage::_index, LevelSelection::LevelNo,
                                                PrefsStore::GetInt("SelectMode")});
                            return true;
                        }});
        // An empty scene is enough for tests that only need to get there. The title overlay test
        // installs a build list with the real file instead.
        list.push_back({"CS_StartMenu", [](engine::Engine&, std::string&) { return true; }});
        e.setBuildList(std::move(list));
    }

    // Returns one frame after the load, so a time read afterwards lies later than the scene's own
    // load entry.
    void start(const std::string& scene) {
        ASSERT_TRUE(e.loadSceneNow(scene)) << scene;
        e.frame(kDt);  // start-ups
    }
    void run(double seconds) { e.runFor(seconds, kDt); }
    // Stops after the first frame that leaves the named scene current, and runs no frame if it
    // already is. Running out of time is not reported, so callers check sceneName() themselves. A
    // limit of 7 s allows 448 frames.
    void runUntilScene(const std::string& name, double maxSeconds) {
        for (double t = 0; t < maxSeconds && e.sceneName() != name; t += kDt) e.frame(kDt);
    }
    double now() const { return e.time().time; }

    // Throws instead of returning null, so a mistyped or renamed path ends the test with the path
    // and scene in the message.
    engine::SceneObject& at(const std::string& path) {
        engine::SceneObject* o = e.findPath(path);
        if (!o) throw std::runtime_error("no object " + path + " in " + e.sceneName());
        return *o;
    }
    template <class T>
    T& comp(const std::string& path) {
        T* c = at(path).getComponent<T>();
        if (!c) throw std::runtime_error("no such component on " + path);
        return *c;
    }
    // Presses a button as a tap would; false when it cannot be pressed.
    bool click(const std::string& path) {
        // A missing object still throws inside at(). False therefore means the object exists but
        // has no Button, or its Button refused the press, and a wrong path can't pass as a locked
        // button.
        auto* b = at(path).getComponent<engine::Button>();
        return b && b->click();
    }
    std::string text(const std::string& path) { return comp<engine::TextLabel>(path).text; }
    // Takes the ancestors into account: an active object under an inactive screen counts as not
    // shown.
    bool shown(const std::string& path) { return at(path).activeInHierarchy(); }

    // Adverts and scene switches at or after `origin`, timed from it.
    Timeline timeline(double origin) const {
        // Merges two separate records, the advert requests and the engine's load history. Where
        // the origin is read decides whether a scene's own load appears: read before the load it
        // is the entry at 0, read after start() it is left out.
        Timeline out;
        for (const AdRequest& r : AdService::requests())
            if (r.time >= origin)
                out.push_back({r.time - origin, "ad " + std::string(r.operation)});
        for (const auto& l : e.loadHistory())
            if (l.time >= origin) out.push_back({l.time - origin, "load " + l.name});
        // Stability keeps request order among adverts of the same time, such as the three at 2.5 s
        // after boot, and puts an advert before a load with an equal time.
        std::stable_sort(out.begin(), out.end(),
                         [](const Event& a, const Event& b) { return a.t < b.t; });
        return out;
    }
    // Covers everything captured since the fixture was built or since the last logs.clear().
    std::vector<std::string> errors() const {
        std::vector<std::string> out;
        for (const auto& l : logs.lines())
            if (l.level == engine::log::Level::Error) out.push_back(l.text);
        return out;
    }

    engine::Engine e;
    // Not tied to the engine above: the file loading test reads the errors of its own engines
    // through it.
    engine::log::Capture logs;
    std::vector<Arrival> arrivals;
};

using Strings = std::vector<std::string>;

TEST_F(FrontendScenes, EveryFileLoadsWithItsWiringInPlaceAndStartsCleanly) {
    for (const SceneFile& s : kScenes) {
        SCOPED_TRACE(s.name);
        // A separate engine per file, so nothing left by one scene can satisfy or upset the checks
        // of the next.
        engine::Engine fresh;
        fresh.service<engine::Device>().setOpenerEnabled(false);
        // The loader returns its error text, and an empty string means success.
        ASSERT_EQ(scenecheck::load(fresh, s.file, s.name), "");
        // Wiring is checked before any frame runs, so it is the state from the file that is
        // judged, not what start-up code made of it.
        EXPECT_EQ(scenecheck::wiring(fresh), Strings{});
        EXPECT_EQ(scenecheck::emptyListEntries(fresh), Strings{});
        EXPECT_EQ(scenecheck::tagged(fresh, "MainCamera").size(), 1u);
        // Drops the lines of the load and of earlier scenes, leaving only what the first four
        // frames log.
        logs.clear();
        fresh.runFrames(4, kDt);
        EXPECT_EQ(errors(), Strings{});
    }
}

// The checker itself: a scene with a wrong wire of each kind names every one of them.
TEST_F(FrontendScenes, WiringCheckNamesEveryBrokenWire) {
    // Each fault differs: an operation that doesn't exist, one lacking its argument, a component
    // absent from the target, an unknown clip, an event nobody receives, a track to a missing
    // child, and a track to a missing component. The empty track path means the player's own
    // object, which has no Image.
    const char* text = R"({"format": 1, "objects": [
      {"name": "Garage", "components": [{"type": "Garage"}]},
      {"name": "Canvas", "components": [
        {"type": "Button", "fields": {"onClick": [
          {"target": "Garage", "component": "Garage", "operation": "Byu"},
          {"target": "Garage", "component": "Garage", "operation": "MOdess"},
          {"target": "Garage", "component": "AudioSource", "operation": "Play"},
          {"target": "Canvas", "component": "AnimationPlayer", "operation": "Play", "argument": "Opne"}]}},
        {"type": "AnimationPlayer", "fields": {"playAutomatically": false, "clips": [
          {"name": "CheckerClip", "length": 1, "events": [{"time": 1, "function": "DelayScene"}],
           "tracks": [{"path": "Panel", "property": "active", "curve": [[0, 1]]},
                      {"path": "", "property": "Image.fillAmount", "curve": [[0, 1]]}]}]}}]}]})";
    std::string error;
    auto doc = engine::parseSceneText(text, "broken.json", error);
    ASSERT_TRUE(doc) << error;
    // Broken wires don't make the load fail, which is why a separate check has to report them.
    ASSERT_TRUE(engine::loadScene(e, *doc, error)) << error;
    // The lists are compared in order: button wires first, then the clip's event, then its tracks,
    // as they stand in the text.
    EXPECT_EQ(
        scenecheck::wiring(e),
        (Strings{
            "'Canvas' Button.onClick: no Garage with 'Byu' on 'Garage'",
            "'Canvas' Button.onClick: 'MOdess' on 'Garage' Garage needs an argument it can take",
            "'Canvas' Button.onClick: no AudioSource with 'Play' on 'Garage'",
            "'Canvas' Button.onClick: no clip 'Opne' on 'Canvas' AnimationPlayer",
            "'Canvas' AnimationPlayer clip 'CheckerClip': event 'DelayScene' has no receiver on "
            "its object",
            "'Canvas' AnimationPlayer clip 'CheckerClip': track names no object 'Panel'",
            "'Canvas' AnimationPlayer clip 'CheckerClip': track '' names no property "
            "'Image.fillAmount'"}));
}

// Garage and vehicle screen: one entry per vehicle in every per-vehicle list, each vehicle
// its own renderer (the not-owned look goes there), and every reference set.
TEST_F(FrontendScenes, VehicleScreensHoldAFullEntryForEveryVehicle) {
    start("Garage");
    auto& g = comp<Garage>("Garage");
    // Returns the names of the fields left unset, so a failure says which ones they are.
    EXPECT_EQ(scenecheck::unsetFields(
                  g, {"Panel", "Vehicle", "buyButton", "selectButton", "BtnLeft", "BtnRight",
                      "lockimage", "poss", "bgm", "clicksound", "loading00", "totalCoins", "price",
                      "Speedfill", "handlingfill", "Gripfill", "Brakefill"}),
              Strings{});
    // The vehicle list sets the length the other lists must match, so that one index is valid in
    // all of them. The minimum here is loose, but the button test wraps left from vehicle 0 to 5,
    // so a seventh vehicle means changing that test too.
    const size_t n = g.Vehicle.size();
    EXPECT_GE(n, 6u);
    EXPECT_GE(g.Panel.size(), 2u);
    for (size_t len : {g.VehiclePrice.size(), g.speed.size(), g.handling.size(), g.grip.size(),
                       g.brake.size(), g.vehicleMaterials.size()})
        EXPECT_EQ(len, n);
    for (size_t i = 0; i < n; ++i) {
        EXPECT_EQ(g.Vehicle[i]->name(),
                  "Vehicle" + std::to_string(i));  // the campaign's order and names
        EXPECT_NE(g.Vehicle[i]->getComponent<engine::Renderer>(), nullptr) << i;
    }
    EXPECT_GT(g.Bar_speed, 0);
    EXPECT_NE(g.clicksound->getComponent<engine::AudioSource>(), nullptr);

    start("VehicleSelection");
    auto& v = comp<VehicleSelectionN>("VehicleSelection");
    EXPECT_EQ(scenecheck::unsetFields(
                  v, {"Panel", "Vehicle", "buyButton", "selectButton", "Left_B", "Right_B", "price",
                      "Speedfill", "handlingfill", "Gripfill", "Brakefill"}),
              Strings{});
    // Compared with the garage's count, so a vehicle added to one screen only is noticed.
    EXPECT_EQ(v.Vehicle.size(), n);
    EXPECT_GE(v.Panel.size(), 2u);
    for (size_t len :
         {v.VehiclePrice.size(), v.speed.size(), v.handling.size(), v.grip.size(), v.brake.size()})
        EXPECT_EQ(len, n);
}

// Each level screen: the first level's button open and outside the list; list element i is
// the locked button of level i + 1 (image, button, lock marker as child 1) and chooses index i + 1.
TEST_F(FrontendScenes, LevelScreensListTheLockedButtonsOfTheLaterLevels) {
    start("MainMenu");
    // The two level screens are unrelated component types with the same kind of fields. Pointing
    // at those fields lets one loop check both.
    struct Screen {
        const char* path;
        const char* component;
        size_t levels;
        const std::vector<engine::Ref<engine::SceneObject>>* list;
        const engine::Ref<engine::SceneObject>* loading;
    };
    auto& m1 = comp<LevelSelection>("Canvas/StoryLevels");
    auto& m2 = comp<LevelSelectionM2>("Canvas/CheckpointLevels");
    for (const Screen& s :
         {Screen{"Canvas/StoryLevels", "LevelSelection", 5, &m1.LevelButton, &m1.Loading},
          Screen{"Canvas/CheckpointLevels", "LevelSelectionM2", 3, &m2.LevelButton, &m2.Loading}}) {
        SCOPED_TRACE(s.path);
        const std::string levels = std::string(s.path) + "/Levels/Level";
        // The open first level is not in the list, so five levels give four entries.
        ASSERT_EQ(s.list->size(), s.levels - 1);
        ASSERT_TRUE(*s.loading);
        // Looks at the object's own flag. The level screen around it starts hidden, so
        // activeInHierarchy() would be false whatever this flag said.
        EXPECT_FALSE((*s.loading)->activeSelf());
        for (size_t n = 1; n <= s.levels; ++n) {
            SCOPED_TRACE(n);
            engine::SceneObject& b = at(levels + std::to_string(n));
            const bool first = n == 1;
            if (!first) {
                // Level 2 is element 0 and level 5 is element 3. Level 1 would give index -1,
                // hence the guard.
                EXPECT_EQ(s.list->at(n - 2).get(), &b);
            }
            // Must hold before child(1) is read below.
            ASSERT_GE(b.childCount(), 2u);
            EXPECT_EQ(b.getComponent<engine::Image>()->enabled(), first);
            EXPECT_EQ(b.getComponent<engine::Button>()->interactable, first);
            EXPECT_EQ(b.child(1)->activeSelf(), !first);
            const auto& wire = b.getComponent<engine::Button>()->onClick;
            ASSERT_EQ(wire.size(), 1u);
            EXPECT_EQ(wire[0].component, s.component);
            EXPECT_EQ(wire[0].operation, "selectlevel");
            // The button passes a level index counted from zero: Level3 sends 2.
            EXPECT_EQ(wire[0].argument.i, static_cast<int>(n - 1));
        }
    }
    auto& menu = comp<MainMenu>("MainMenu");
    // One label for each of the five coin displays that the playthrough reads.
    ASSERT_EQ(menu.totalCoins.size(), 5u);
    for (const std::string& url :
         {menu.developerPageUrl, menu.privacyPolicyUrl, menu.gamePageUrl, menu.otherGameUrl}) {
        EXPECT_TRUE(engine::Device::isOpenableUrl(url)) << url;
        EXPECT_TRUE(url.starts_with("https://")) << url;
    }
}

// Every garage button, pressed in turn on one visit, and what it must change.
// An overlay opened over a menu leaves no ghost of the menu's title: the title is hidden, or
// the overlay is drawn after it, fully opaque, over all of it.
TEST_F(FrontendScenes, AnOverlayLeavesNoGhostOfTheTitleUnderIt) {
    // Replaces the fixture's list, whose arcade menu has no objects to look at.
    e.setBuildList({scenecheck::fileEntry("MainMenu", "mainmenu.json"),
                    scenecheck::fileEntry("CS_StartMenu", "cs_startmenu.json")});
    // Answers true at once for a hidden title. Otherwise the overlay has to be visible, opaque,
    // later in drawing order and large enough, and failing any one of these gives false.
    const auto covered = [&](const std::string& titlePath, const std::string& overlayPath) {
        const engine::SceneObject& title = at(titlePath);
        if (!title.activeInHierarchy()) return true;
        const engine::SceneObject& overlay = at(overlayPath);
        const auto* image = overlay.getComponent<engine::Image>();
        if (!overlay.activeInHierarchy() || !image || !image->enabled() || image->color.a < 1.f)
            return false;
        // Drawn later: the overlay is a later sibling of the title's branch.
        const engine::SceneObject* branch = &title;
        while (branch && branch->parent() != overlay.parent()) branch = branch->parent();
        if (!branch) return false;
        int branchAt = -1, overlayAt = -1, i = 0;
        for (const auto& c : overlay.parent()->children()) {
            if (c.get() == branch) branchAt = i;
            if (c.get() == &overlay) overlayAt = i;
            ++i;
        }
        if (overlayAt < branchAt) return false;
        const engine::Rect t = title.getComponent<engine::UiRect>()->screenRect();
        const engine::Rect o = overlay.getComponent<engine::UiRect>()->screenRect();
        // Both rectangles are upright, so holding two opposite corners means holding the whole
        // title.
        return o.contains(t.min) && o.contains(t.max);
    };
    struct Case {
        const char* scene;
        const char* button;
        const char* title;
        const char* overlay;
    };
    for (const Case& c :
         {Case{"MainMenu", "Canvas/Story", "Canvas/Title", "Canvas/StoryLevels"},
          Case{"MainMenu", "Canvas/Checkpoints", "Canvas/Title", "Canvas/CheckpointLevels"},
          Case{"CS_StartMenu", "Canvas/Menu/ShopButton", "Canvas/Menu/Title", "Canvas/Shop"}}) {
        SCOPED_TRACE(c.overlay);
        start(c.scene);
        run(4);
        // A title already hidden here would make covered() true without a look at the overlay, and
        // the case would prove nothing.
        ASSERT_TRUE(shown(c.title));
        ASSERT_TRUE(click(c.button));
        // Once the overlay has slid or popped into place (0.3 s), and on.
        for (double t = 0; t < 1.0; t += kDt) {
            e.frame(kDt);
            // Frames keep running during the opening, only the check is skipped. The first one
            // checked has t = 20/64 = 0.3125, and from there every frame must pass, so even a
            // single frame of ghosting fails.
            if (t < 0.3) continue;
            ASSERT_TRUE(covered(c.title, c.overlay)) << "at " << t << " s";
        }
        // covered() also accepts a hidden title, so it has to be confirmed separately that the
        // overlay opened.
        EXPECT_TRUE(shown(c.overlay));
    }
}

// The garage shows the car that will be driven: owned, it wears SELECTED; a locked one does not.
TEST_F(FrontendScenes, TheGarageMarksTheOwnedCarItShowsSelected) {
    start("Garage");
    run(0.5);
    ASSERT_EQ(Garage::_index, 0);
    EXPECT_TRUE(shown("Canvas/Selected")) << "the first car is owned from the start";
    ASSERT_TRUE(click("Canvas/BtnRight"));
    run(0.5);
    // Shows that the press really moved on, so the missing mark belongs to vehicle 1 and not to a
    // garage still on vehicle 0.
    ASSERT_EQ(Garage::_index, 1);
    EXPECT_FALSE(shown("Canvas/Selected"));
}

TEST_F(FrontendScenes, GarageButtonsDoWhatTheirLabelsSay) {
    // Less than the 1000 that vehicle 1 costs, so the buy press below must be refused.
    PrefsStore::SetInt("TotalCash", 300);
    start("Garage");
    auto& device = e.service<engine::Device>();
    auto volume = [&] { return comp<engine::AudioSource>("ClickSound").volume(); };
    // The check is a function because it has to look at the state after its own button was
    // pressed, not when the table is built.
    struct Case {
        const char* button;
        std::function<bool()> holds;
        const char* what;
    };
    // The order matters, as each row starts from what the previous one left. Mode 2 and the wheel
    // come first so that the zeros stored by mode 1 and touch are real changes. The arrows go from
    // 0 to 5, back to 0 and on to 1, which puts the unowned vehicle 1 before the buy button.
    const Case cases[] = {
        {"Canvas/Options/Mode2", [] { return PrefsStore::GetInt("SelectMode") == 1; },
         "mode 2 stored"},
        {"Canvas/Options/Mode1", [] { return PrefsStore::GetInt("SelectMode") == 0; },
         "mode 1 stored"},
        {"Canvas/Options/SteeringWheel",
         [] {
             // The stored choice and the physics controller number differ for the wheel: 1 is
             // saved, 2 is set.
             return PrefsStore::GetInt("MyControl") == 1 && VehiclePhysics::mobileController() == 2;
         },
         "wheel"},
        {"Canvas/Options/TouchButtons",
         [] {
             // The default of 7 keeps a missing key from passing as a stored 0.
             return PrefsStore::GetInt("MyControl", 7) == 0 &&
                    VehiclePhysics::mobileController() == 0;
         },
         "touch"},
        {"Canvas/AudioSwitches/MusicOff", [&] { return !shown("Music"); }, "music hidden"},
        {"Canvas/AudioSwitches/MusicOn", [&] { return shown("Music"); }, "music shown"},
        {"Canvas/AudioSwitches/SoundOff", [&] { return volume() == 0; }, "clicks silent"},
        {"Canvas/AudioSwitches/SoundOn", [&] { return volume() == 1; }, "clicks audible"},
        {"Canvas/BtnLeft",
         [&] {
             return Garage::_index == 5 && shown("Showroom/Turntable/Vehicle5") &&
                    text("Canvas/Price") == "9000";
         },
         "wraps to the last vehicle"},
        {"Canvas/BtnRight",
         [&] {
             return Garage::_index == 0 && shown("Showroom/Turntable/Vehicle0") &&
                    text("Canvas/Price") == "Owned";
         },
         "wraps to the first vehicle"},
        {"Canvas/BtnRight",
         [&] { return shown("Canvas/BuyButton") && !shown("Canvas/SelectButton"); }, "buy offered"},
        {"Canvas/BuyButton",
         [&] {
             // The refusal must also leave the vehicle unowned, not just show the message.
             return shown("Canvas/Feedback/NotEnoughCoins") && PrefsStore::GetInt("Vehicle1") == 0;
         },
         "too poor"},
        {"Canvas/Feedback/NotEnoughCoins/Ok", [] { return true; }, "closing"},
        {"Canvas/Quit", [&] { return device.quitRequested(); }, "quit asked"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.button) + ": " + c.what);
        EXPECT_TRUE(click(c.button));
        run(0.25);
        EXPECT_TRUE(c.holds());
    }
    // The Ok row itself checks nothing. Its result is read here, after the quit row's wait as
    // well, which gives the popup 0.5 s to close.
    EXPECT_FALSE(shown("Canvas/Feedback/NotEnoughCoins"));
    EXPECT_EQ(errors(), Strings{});

    // The three ways out.
    struct Exit {
        const char* button;
        const char* scene;
        double after;
    };
    for (const Exit& x : {Exit{"Canvas/Options/Levels", "MainMenu", 0},
                          Exit{"Canvas/SelectButton", "SampleScene", 0},
                          Exit{"Canvas/Options/Arcade", "CS_StartMenu", 6}}) {
        SCOPED_TRACE(x.button);
        // The garage is loaded again for every exit, because the previous one left it.
        start("Garage");
        const double pressed = now();
        ASSERT_TRUE(click(x.button));
        // One second more than the longest delay, so a late switch ends in a failed check and not
        // in an endless loop.
        runUntilScene(x.scene, 7);
        ASSERT_EQ(e.sceneName(), x.scene);
        EXPECT_DOUBLE_EQ(e.loadHistory().back().time - pressed, x.after);
    }
    // Reads what the arcade exit left behind, so that row has to stay last.
    EXPECT_EQ(device.orientation(),
              engine::ScreenOrientation::Portrait);  // the arcade is played upright
}

// From an empty save plus coins: boot, garage, buy and keep vehicle 1, mode 1, main menu,
// the first story level; the campaign scene then finds that vehicle, level and mode.
TEST_F(FrontendScenes, PlaythroughFromBootToTheFirstLevel) {
    // Enough for vehicle 1 at 1000, with 500 left to be seen on every coin label.
    PrefsStore::SetInt("TotalCash", 1500);  // the coins this run is given
    start("Boot");
    // Read after the start-up frame, so the delays count from there and Boot's own load is not in
    // the timeline.
    const double boot = now();
    runUntilScene("Garage", 6);
    ASSERT_EQ(e.sceneName(), "Garage");
    // The whole list must match, so an extra advert fails as surely as a missing one. The garage's
    // banner is stamped one step after the load yet is already recorded here, because the switch
    // and the new scene's start-up happen within the same frame() call.
    EXPECT_EQ(timeline(boot), (Timeline{{2, "ad ShowInterstitial"},
                                        {2.5, "ad ShowAdaptiveBannerTop"},
                                        {2.5, "ad ShowRectangleBannerBottomLeft"},
                                        {2.5, "ad HideAllBanners"},
                                        {5.5, "load Garage"},
                                        {5.5 + kDt, "ad ShowAdaptiveBannerTop"}}));
    EXPECT_EQ(text("Canvas/Coins/Amount"), "1500");
    EXPECT_EQ(text("Canvas/Price"), "Owned");

    ASSERT_TRUE(click("Canvas/BtnRight"));
    // No frame runs from the arrow press until after the popup's Ok, so price, lock, coins and
    // buttons must change within the click itself.
    EXPECT_EQ(text("Canvas/Price"), "1000");
    EXPECT_TRUE(shown("Canvas/Lock"));
    ASSERT_TRUE(click("Canvas/BuyButton"));
    EXPECT_EQ(PrefsStore::GetInt("TotalCash"), 500);
    EXPECT_EQ(PrefsStore::GetInt("Vehicle1"), 1);
    EXPECT_TRUE(shown("Canvas/Feedback/Purchased"));
    EXPECT_EQ(text("Canvas/Price"), "Owned");
    EXPECT_EQ(text("Canvas/Coins/Amount"), "500");
    EXPECT_TRUE(shown("Canvas/SelectButton"));
    EXPECT_FALSE(shown("Canvas/Lock"));
    ASSERT_TRUE(click("Canvas/Feedback/Purchased/Ok"));
    // Unlike the purchase, the closing of the popup is given frames to finish.
    run(0.25);
    EXPECT_FALSE(shown("Canvas/Feedback/Purchased"));
    ASSERT_TRUE(click("Canvas/Options/Mode1"));
    ASSERT_TRUE(click("Canvas/Options/Levels"));

    // The press only asks for the switch, which takes place in the next frame.
    e.frame(kDt);
    ASSERT_EQ(e.sceneName(), "MainMenu");
    e.frame(kDt);
    // Four of these labels sit on level or loading screens not opened yet. text() reads a label
    // whether it is shown or not, so they must be filled in before their screen opens.
    for (const char* coins :
         {"Canvas/Coins", "Canvas/StoryLevels/Coins", "Canvas/StoryLevels/Loading/Coins",
          "Canvas/CheckpointLevels/Coins", "Canvas/CheckpointLevels/Loading/Coins"})
        EXPECT_EQ(text(std::string(coins) + "/Amount"), "500") << coins;
    EXPECT_FALSE(shown("Canvas/StoryLevels"));
    ASSERT_TRUE(click("Canvas/Story"));
    run(0.5);
    ASSERT_TRUE(shown("Canvas/StoryLevels"));
    EXPECT_FALSE(click("Canvas/StoryLevels/Levels/Level2"));  // nothing finished yet

    // Taken just before the press, so the banners hidden by the click itself stand at 0.
    const double chosen = now();
    ASSERT_TRUE(click("Canvas/StoryLevels/Levels/Level1"));
    EXPECT_TRUE(shown("Canvas/StoryLevels/Loading"));
    runUntilScene("SampleScene", 7);
    EXPECT_EQ(timeline(chosen), (Timeline{{0, "ad HideAllBanners"},
                                          {1, "ad ShowInterstitial"},
                                          {1.5, "ad ShowRectangleBannerBottomLeft"},
                                          {1.5, "ad ShowAdaptiveBannerTop"},
                                          {5.5, "ad HideAllBanners"},
                                          {6, "load SampleScene"}}));
    // One arrival only: the bought vehicle 1, level index 0 for the button Level1, and 0 as the
    // stored value of mode 1.
    EXPECT_EQ(arrivals, (std::vector<Arrival>{{1, 0, 0}}));
    EXPECT_EQ(VehiclePhysics::behavior(),
              VehiclePhysics::BehaviorSimple);  // no behaviour chosen: left as it was
    EXPECT_EQ(errors(), Strings{});
}

// A finished level opens the next level's button on its own screen, and that button chooses
// the next level; the one after stays locked.
TEST_F(FrontendScenes, FinishedLevelOpensTheNextButton) {
    // The last two fields are the level choices expected on both screens after the press. The
    // screen not used must keep 0, which shows that the two don't share their choice.
    struct Case {
        const char* key;
        const char* open;
        const char* screen;
        int m1Level;
        int m2Level;
    };
    for (const Case& c : {Case{"Level0", "Story", "Canvas/StoryLevels", 1, 0},
                          Case{"LevelM20", "Checkpoints", "Canvas/CheckpointLevels", 0, 1}}) {
        SCOPED_TRACE(c.key);
        PrefsStore::use(std::make_shared<engine::MemoryStore>());  // each case from an empty store
        // These statics survive both the new store and the scene load. Without the reset, the
        // second case would still find the story choice of 1 from the first, where it expects 0.
        LevelSelection::LevelNo = LevelSelectionM2::LevelNo = 0;
        // Has to follow the store change above, or it would write into the store being replaced.
        PrefsStore::SetInt(c.key, 1);
        start("MainMenu");
        ASSERT_TRUE(click(std::string("Canvas/") + c.open));
        run(0.5);
        const std::string levels = std::string(c.screen) + "/Levels/";
        EXPECT_TRUE(comp<engine::Image>(levels + "Level2").enabled());
        EXPECT_FALSE(shown(levels + "Level2/Lock"));
        EXPECT_TRUE(shown(levels + "Level3/Lock"));
        EXPECT_FALSE(click(levels + "Level3"));
        ASSERT_TRUE(click(levels + "Level2"));
        // Read straight after the click: the choice is made by the press and not at the end of the
        // loading wait.
        EXPECT_EQ(LevelSelection::LevelNo, c.m1Level);
        EXPECT_EQ(LevelSelectionM2::LevelNo, c.m2Level);
    }
}

// "Loading 1" counts to 100 and then hands over to the garage, with no adverts of its own.
TEST_F(FrontendScenes, LoadingOneCountsUpAndLeadsToTheGarage) {
    // Read before the load, so the scene's own load is the first timeline entry, at 0.
    const double loaded = now();
    ASSERT_TRUE(e.loadSceneNow("Loading 1"));
    // The counter steps as often as 0.05 s waits allow at this frame rate: every 4 frames.
    run(kDt + 100 * 4 * kDt);
    // A wait of 0.05 s is 3.2 frames and so ends on the fourth. A hundred steps then take 6.25 s
    // instead of 5 s, and the garage follows at 6.5 s.
    EXPECT_EQ(text("Canvas/CountText"), "100");
    runUntilScene("Garage", 1);
    ASSERT_EQ(e.sceneName(), "Garage");
    EXPECT_EQ(timeline(loaded), (Timeline{{0, "load Loading 1"},
                                          {6.5, "load Garage"},
                                          {6.5 + kDt, "ad ShowAdaptiveBannerTop"}}));
    EXPECT_EQ(errors(), Strings{});
}

// The main menu's links, and the road through the vehicle screen to "Mainmanu" and back.
TEST_F(FrontendScenes, MenusOpenTheLinksAndReachTheVehicleScreenAndMainmanu) {
    // Exactly the price of vehicle 1, so this also checks that having just enough is enough.
    PrefsStore::SetInt("TotalCash", 1000);
    start("MainMenu");
    // Pressed in the same order as the addresses are listed below, since the two lists are
    // compared entry by entry.
    for (const char* link : {"MoreGames", "Privacy", "RateUs", "OtherGame"})
        EXPECT_TRUE(click(std::string("Canvas/Links/") + link));
    auto& menu = comp<MainMenu>("MainMenu");
    EXPECT_EQ(e.service<engine::Device>().openedUrls(),
              (Strings{menu.developerPageUrl, menu.privacyPolicyUrl, menu.gamePageUrl,
                       menu.otherGameUrl}));

    ASSERT_TRUE(click("Canvas/Vehicles"));
    runUntilScene("VehicleSelection", 1);
    ASSERT_EQ(e.sceneName(), "VehicleSelection");
    e.frame(kDt);
    EXPECT_EQ(text("Canvas/Price"), "0");  // vehicle 0 is owned
    // This screen doesn't wrap as the garage does: going back from the first vehicle shows a hint.
    // The single Next that follows must reach vehicle 1, which the purchase confirms.
    ASSERT_TRUE(click("Canvas/Prev"));
    EXPECT_TRUE(shown("Canvas/FirstHint"));
    ASSERT_TRUE(click("Canvas/Next"));
    ASSERT_TRUE(click("Canvas/BuyButton"));
    EXPECT_EQ(PrefsStore::GetInt("TotalCash"), 0);
    EXPECT_EQ(PrefsStore::GetInt("Vehicle1"), 1);
    EXPECT_TRUE(shown("Canvas/Purchased"));
    ASSERT_TRUE(click("Canvas/Purchased/Ok"));
    // Checked without running a frame, so this popup has to close at once, unlike the garage's.
    EXPECT_FALSE(shown("Canvas/Purchased"));
    ASSERT_TRUE(click("Canvas/SelectButton"));
    runUntilScene("Mainmanu", 1);
    ASSERT_EQ(e.sceneName(), "Mainmanu");
    e.frame(kDt);
    ASSERT_TRUE(click("Canvas/MainMenu"));
    runUntilScene("MainMenu", 1);
    EXPECT_EQ(e.sceneName(), "MainMenu");
    // Both choices are static and can still be read after their screens are gone.
    EXPECT_EQ(VehicleSelectionN::_index, 1);
    EXPECT_EQ(Garage::_index, 0);  // the vehicle screen's choice is its own
    EXPECT_EQ(errors(), Strings{});
}

// Runs the example from the documentation as it stands, so a change to scene paths or timing that
// breaks the documented steps fails here. The scenario's output is collected and shown only on
// failure.
TEST_F(FrontendScenes, DocumentedGarageToLevelScenarioRuns) {
    const std::filesystem::path dir = std::filesystem::path(GS_SOURCE_DIR) / "docs/examples";
    app::ScenarioOptions options;
    options.script = dir / "garage-to-level.script";
    options.buildList = dir / "garage-to-level.build.json";
    std::ostringstream out, err;
    EXPECT_EQ(app::runScenario(options, out, err), app::kExitOk) << out.str() << err.str();
}

}  // namespace
