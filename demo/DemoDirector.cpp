/*
 * Plays through the game by pressing its own buttons, one scene at a time, and reports what
 * happened as events. After each engine frame, frameEnd() notices a new scene by the load count,
 * sceneArrived() gives it a role and may move the stage on, and the one method for that role takes
 * its next step. What belongs to a single scene sits in visit_ and is wiped on arrival; stage_ and
 * vehicle_ carry the plan across scenes. Steps go into events_ through record() and reach the
 * listener in emit(). Nothing happens until start() is called.
 */
#include "demo/DemoDirector.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "arcade/LaneGameController.h"
#include "arcade/LaneLoadLevel.h"
#include "arcade/LaneSkipIntro.h"
#include "common/progress_keys.h"
#include "demo/DemoDriver.h"
#include "flow/FreeDrive.h"
#include "flow/Gamemanager.h"
#include "frontend/Garage.h"
#include "frontend/LevelSelection.h"
#include "frontend/LevelSelectionM2.h"
#include "frontend/MainMenu.h"
#include "platform/anim/animation_player.h"
#include "platform/core/device.h"
#include "platform/core/log.h"
#include "platform/input/input.h"
#include "platform/packages/vehicle_controller.h"
#include "platform/store/prefs_store.h"
#include "platform/ui/button.h"
#include "platform/ui/event_system.h"
#include "platform/ui/ui_rect.h"

using engine::Button;
using engine::PrefsStore;
using engine::SceneObject;
using engine::Vec2;

// ---- events -------------------------------------------------------------------------------

const DemoEvent::Field* DemoEvent::field(std::string_view name) const {
    // The first field of that name wins. The pointer leads into this event's own vector, so a
    // later with() can invalidate it.
    for (const Field& f : fields)
        if (f.name == name) return &f;
    return nullptr;
}

// A text field of that name counts as missing: the fallback comes back and the text is not parsed.
double DemoEvent::number(std::string_view name, double fallback) const {
    const Field* f = field(name);
    return f && !f->isText ? f->number : fallback;
}

std::string DemoEvent::text(std::string_view name) const {
    const Field* f = field(name);
    return f && f->isText ? f->text : std::string();
}

// Appends without looking for an existing field, so a second value under the same name is stored
// but field() keeps finding the first.
DemoEvent& DemoEvent::with(std::string name, double value) {
    fields.push_back({std::move(name), {}, value, false});
    return *this;
}

DemoEvent& DemoEvent::with(std::string name, std::string value) {
    fields.push_back({std::move(name), std::move(value), 0, true});
    return *this;
}

// ---- finding what to tap ------------------------------------------------------------------

namespace {

// An object under an inactive parent does not count, since a player could not see it to press it.
bool pressable(const SceneObject& o) {
    if (!o.activeInHierarchy()) return false;
    const auto* b = o.getComponent<Button>();
    return b && b->canPress();
}

// Without an argument, a call with any argument matches. Only the names are compared, not which
// object the call is aimed at.
bool wires(const Button& b, std::string_view component, std::string_view operation,
           std::optional<int> argument = {}) {
    for (const auto* list : {&b.onClick, &b.onPointerDown})
        for (const engine::Binding& w : *list)
            if (w.component == component && w.operation == operation &&
                (!argument || w.argument.asInt() == *argument))
                return true;
    return false;
}

// The first pressable button (in scene order, within `under` when given) that `match` accepts.
template <class Match>
SceneObject* findButton(const engine::Engine& e, Match&& match,
                        const SceneObject* under = nullptr) {
    // The walk visits the remaining objects after a match too; testing `found` first keeps the
    // earliest one. `match` may take the Button by reference because pressable() has already
    // proved there is one.
    SceneObject* found = nullptr;
    e.forEachObject([&](SceneObject& o) {
        if (found || !pressable(o) || (under && !o.isChildOf(*under))) return;
        if (match(o, *o.getComponent<Button>())) found = &o;
    });
    return found;
}

// Null when no pressable button is wired so. The scene methods then try again in a later frame,
// and mainMenu() also reads it as the end of its level list.
SceneObject* wiredButton(const engine::Engine& e, std::string_view component,
                         std::string_view operation, std::optional<int> argument = {},
                         const SceneObject* under = nullptr) {
    return findButton(
        e, [&](SceneObject&, const Button& b) { return wires(b, component, operation, argument); },
        under);
}

// True when one of the button's calls plays a clip that shows `screen`: the way the menus
// open their panels.
bool opens(const Button& b, const SceneObject& screen) {
    for (const engine::Binding& w : b.onClick) {
        if (w.component != "AnimationPlayer" || w.operation != "Play" || !w.target) continue;
        const auto* player = w.target->getComponent<engine::AnimationPlayer>();
        if (!player) continue;
        std::vector<engine::AnimationClipPtr> clips = player->clips;
        // The player's single clip may be null or also be in the list; a null is skipped below and
        // a duplicate is merely looked at twice.
        clips.push_back(player->clip);
        for (const auto& clip : clips) {
            if (!clip || clip->name != w.argument.asText()) continue;
            for (const engine::AnimationTrack& t : clip->tracks) {
                // An empty track path means the player's own object; otherwise the path is looked
                // up below it.
                const SceneObject* shown = t.path.empty() ? w.target.get() : w.target->find(t.path);
                // The curve is read at the clip's end, so a clip that shows the screen and hides
                // it again does not count as opening it.
                if (shown == &screen && t.property == "active" &&
                    t.curve.evaluate(clip->length) > 0.5f)
                    return true;
            }
        }
    }
    return false;
}

// The scene button (the arcade loader's) that loads `scene`.
SceneObject* sceneButton(const engine::Engine& e, std::string_view scene) {
    // The loader must sit on the button's own object, because the scene name is read from there
    // and not from the call's argument.
    return findButton(e, [&](SceneObject& o, const Button& button) {
        const auto* load = o.getComponent<LaneRun::LaneLoadLevel>();
        return load && load->levelName == scene && wires(button, "LaneLoadLevel", "LoadLevel");
    });
}

template <class T>
SceneObject* objectWith(const engine::Engine& e) {  // inactive objects included
    SceneObject* found = nullptr;
    e.forEachObject([&](SceneObject& o) {
        if (!found && o.getComponent<T>()) found = &o;
    });
    return found;
}

bool owned(int vehicle) {
    return PrefsStore::GetInt(keys::composed(keys::VehiclePrefix, vehicle)) == 1;
}

int coins() {
    return PrefsStore::GetInt(keys::TotalCash);
}

bool portrait(engine::ScreenOrientation o) {
    return o == engine::ScreenOrientation::Portrait ||
           o == engine::ScreenOrientation::PortraitUpsideDown;
}

}  // namespace

// ---- life -----------------------------------------------------------------------------------

DemoDirector::DemoDirector(engine::Engine& engine) : engine_(engine) {}

// Puts back only the global flag; unlike stop(), it makes no call on the engine.
DemoDirector::~DemoDirector() {
    if (running_) DemoDriver::demoMode = demoModeWas_;
}

void DemoDirector::start(const Plan& plan) {
    // Stopping first restores demoMode, so the value saved below is the one from before the demo
    // and not the `true` set by the run being replaced.
    if (running_) stop();
    plan_ = plan;
    running_ = true;
    finished_ = stuck_ = false;
    stage_ = Stage::Story;
    vehicle_ = plan.vehicle;
    lastLevelMode_ = 0;
    // Loads up to now count as seen; a scene already in place is handled by the direct call to
    // sceneArrived() below.
    seenLoads_ = engine_.sceneLoads();
    releasePending_ = false;
    // Far enough in the past that paced() does not wait for an earlier tap; the wait after a
    // scene's arrival still applies.
    lastTap_ = -1e9;
    events_.clear();
    emitted_ = 0;
    demoModeWas_ = DemoDriver::demoMode;
    DemoDriver::demoMode = true;
    // Must come before sceneArrived(), which takes the old role as the scene being left: a role
    // kept from an earlier run could end a stage at once.
    visit_ = Visit{};
    if (engine_.sceneLoads() > 0) sceneArrived();  // else the first load is seen after its frame
    emit();
}

// Harmless when called twice. A press still held is let go here, because frameEnd() does nothing
// once running_ is false.
void DemoDirector::stop() {
    if (!running_) return;
    running_ = false;
    if (releasePending_) engine_.service<engine::Input>().pointerUp();
    releasePending_ = false;
    DemoDriver::demoMode = demoModeWas_;
}

// The event is recorded before stopping and still gets delivered, since the emit() closing
// frameEnd() and start() does not depend on running_.
void DemoDirector::finish() {
    record("done");
    finished_ = true;
    stop();
}

// The reference points into events_, so add the fields before the next record(), which may move
// the vector. Delivery waits for emit() so that the listener gets the event with its fields filled
// in.
DemoEvent& DemoDirector::record(std::string kind) {
    DemoEvent ev;
    ev.frame = engine_.time().frameCount;
    ev.time = engine_.time().time;
    ev.realTime = engine_.time().realTime;
    ev.kind = std::move(kind);
    events_.push_back(std::move(ev));
    return events_.back();
}

// emitted_ moves on even without a listener, so one attached later does not receive the events
// already passed.
void DemoDirector::emit() {
    for (; emitted_ < events_.size(); ++emitted_)
        if (onEvent) onEvent(events_[emitted_]);
}

// ---- the frame ------------------------------------------------------------------------------

void DemoDirector::frameEnd(engine::Engine&) {
    if (!running_) return;
    auto& input = engine_.service<engine::Input>();
    // A tap goes down at the end of one frame and up at the end of the next, so the game runs a
    // frame with the pointer held.
    if (releasePending_) {
        input.pointerUp();
        releasePending_ = false;
    }
    if (plan_.followOrientation) {
        // Sorting the sides first makes this repeatable each frame: 1280 x 720 becomes 720 x 1280
        // in portrait and stays 1280 x 720 in landscape.
        const Vec2 s = input.screenSize;
        const float shortSide = std::min(s.x, s.y), longSide = std::max(s.x, s.y);
        input.screenSize = portrait(engine_.service<engine::Device>().orientation())
                               ? Vec2(shortSide, longSide)
                               : Vec2(longSide, shortSide);
    }
    // Comparing load counts rather than names also catches a reload of the same scene. This comes
    // before the switch so that the step below runs with the new scene's role, and it may end the
    // demo, hence the second test of running_.
    if (engine_.sceneLoads() != seenLoads_) {
        seenLoads_ = engine_.sceneLoads();
        sceneArrived();
    }
    if (running_) {
        switch (visit_.role) {
            case Role::Garage:
                garage();
                break;
            case Role::Menu:
                mainMenu();
                break;
            case Role::Campaign:
                campaign();
                break;
            case Role::ArcadeMenu:
                arcadeMenu();
                break;
            case Role::Road:
                arcadeRoad();
                break;
            case Role::Drive:
                testDrive();
                break;
            case Role::Wait:
                break;
        }
    }
    // Comes after the scene's step, so a level finish seen in this very frame lifts the limit
    // before it is tested.
    if (running_) checkLimit();
    emit();
}

void DemoDirector::sceneArrived() {
    // Kept before the reset, because the stage changes below depend on which kind of scene was
    // left.
    const Role left = visit_.role;
    visit_ = Visit{};
    // Two clocks: real time serves the pacing and the limit of ordinary scenes, game time the
    // limit of a campaign level.
    visit_.since = engine_.time().realTime;
    visit_.sinceGame = engine_.time().time;
    scene_ = engine_.sceneName();
    // The first match decides, so the order matters for a scene that holds more than one of these
    // components.
    if (engine_.findComponent<Garage>())
        visit_.role = Role::Garage;
    else if (engine_.findComponent<MainMenu>())
        visit_.role = Role::Menu;
    else if (engine_.findComponent<Gamemanager>())
        visit_.role = Role::Campaign;
    else if (engine_.findComponent<LaneRun::LaneGameController>())
        visit_.role = Role::Road;
    else if (engine_.findComponent<LaneRun::LaneSkipIntro>())
        visit_.role = Role::ArcadeMenu;
    else if (engine_.findComponent<FreeDrive>())
        visit_.role = Role::Drive;
    record("scene").with("scene", scene_);
    if (visit_.role == Role::Drive) stage_ = Stage::Drive;  // however the drive was reached

    // Leaving the test drive ends its stage, and the demo.
    if (left == Role::Drive && stage_ == Stage::Drive) {
        // Covers a drive left before testDrive() reached its own release of the lap driver.
        lapper_.release(engine_);
        stage_ = Stage::Finished;
        return finish();
    }

    // Leaving the campaign ends the stage of the mode just played.
    if (left == Role::Campaign && visit_.role != Role::Campaign && lastLevelMode_ > 0) {
        // visit_ is already reset, so the mode comes from lastLevelMode_. Going from one campaign
        // scene to the next keeps the stage; leaving after a mode 1 level ends Story, after a mode
        // 2 level Checkpoints. If the current stage is another one, nothing moves.
        const Stage ended = lastLevelMode_ == 2 ? Stage::Checkpoints : Stage::Story;
        if (stage_ == ended) {
            if (plan_.lastStage == ended) return finish();
            stage_ = ended == Stage::Story ? Stage::Checkpoints : Stage::Arcade;
        }
    }
    // arcadeRoad() sets Leaving when the arcade is the plan's last stage; reaching the garage then
    // completes the demo.
    if (visit_.role == Role::Garage && stage_ == Stage::Leaving) {
        stage_ = Stage::Finished;
        return finish();
    }
    if (visit_.role == Role::Campaign) {
        const bool mode2 = PrefsStore::GetInt(keys::SelectMode) == 1;
        visit_.mode = mode2 ? 2 : 1;
        visit_.level = mode2 ? LevelSelectionM2::LevelNo : LevelSelection::LevelNo;
        // The baseline for the reward: starting at 1500 coins and finishing with 1800 is reported
        // as 300.
        visit_.coinsAtStart = coins();
        lastLevelMode_ = visit_.mode;
        record("level-start")
            .with("mode", visit_.mode)
            .with("level", visit_.level)
            .with("vehicle", Garage::_index)
            .with("coins", visit_.coinsAtStart);
        if (!engine_.findComponent<DemoDriver>())
            engine::log::warning(
                "demo: the campaign scene has no DemoDriver; nothing will play the level");
    }
}

// Allows a tap once the last press is released and both the last tap and the scene's arrival lie
// at least `pace` back. With a pace of 0.5, a tap at 10.0 allows the next at 10.5.
bool DemoDirector::paced() const {
    const double now = engine_.time().realTime;
    return !releasePending_ && now - lastTap_ >= plan_.pace && now - visit_.since >= plan_.pace;
}

// Leaves the pointer down; the next frameEnd() or stop() lifts it. The constant true lets tap()
// pass it on as its own result.
bool DemoDirector::tapAt(Vec2 point) {
    engine_.service<engine::Input>().pointerDown(point);
    releasePending_ = true;
    lastTap_ = engine_.time().realTime;
    return true;
}

// True only when the press was really made, so callers set flags such as visit_.leaving from it
// and a refused tap is tried again. `o` must carry a Button, which findButton() guarantees.
bool DemoDirector::tap(SceneObject& o) {
    auto& events = engine::EventSystem::of(engine_);
    if (const auto* rect = o.getComponent<engine::UiRect>()) {
        const Vec2 centre = rect->screenRect().center();
        // The element hit at the centre must be the button itself; anything else there, even a
        // child of it, counts as covering it.
        if (events.elementAt(centre) == &o) {
            visit_.covered = {};
            line_.assign("demo: tap ");
            o.appendPath(line_);
            engine::log::info(line_);
            return tapAt(centre);
        }
    }
    const double now = engine_.time().realTime;
    // The wait starts anew whenever a different button is found covered. With coveredFor at 2, a
    // button first covered at 5.0 is refused until 7.0 and then clicked directly.
    if (visit_.covered.get() != &o) {
        visit_.covered = o.ref();
        visit_.coveredSince = now;
        return false;
    }
    if (now - visit_.coveredSince < plan_.coveredFor) return false;
    engine::log::warning("demo: '" + o.path() +
                         "' is covered or has no rect; clicking it directly");
    visit_.covered = {};
    // A direct click does not go through tapAt(), so the time is noted here to keep the pacing.
    lastTap_ = now;
    return events.click(*o.getComponent<Button>());
}

void DemoDirector::checkLimit() {
    const auto& t = engine_.time();
    if (visit_.role == Role::Campaign) {
        // Once the finish is seen, a campaign scene has no limit any more.
        if (t.time - visit_.sinceGame <= plan_.levelLimit || visit_.finishSeen) return;
    } else if (t.realTime - visit_.since <= plan_.sceneLimit) {
        return;
    }
    DemoEvent& ev = record("stuck");
    // The seconds are game time, even where the real-time limit was the one exceeded, rounded to
    // two decimals: 12.346 becomes 12.35.
    ev.with("scene", scene_).with("seconds", std::round((t.time - visit_.sinceGame) * 100) / 100);
    if (visit_.role == Role::Campaign) {
        ev.with("mode", visit_.mode).with("level", visit_.level);
        if (const auto* driver = engine_.findComponent<DemoDriver>())
            ev.with("driver", std::string(driver->activity()));
        if (const auto* gm = engine_.findComponent<Gamemanager>()) {
            for (const auto& ref : gm->player) {
                const SceneObject* v = ref.get();
                const auto* vc = v ? v->getComponent<VehicleController>() : nullptr;
                // Reports the first vehicle that is active and has an enabled controller, then
                // stops looking.
                if (!v || !v->activeInHierarchy() || !vc || !vc->enabled()) continue;
                const auto p = v->position();
                ev.with("vehicle", v->name())
                    .with("x", std::round(p.x * 10) / 10)
                    .with("z", std::round(p.z * 10) / 10);
                ev.with("speed", std::round(vc->speed() * 10) / 10);
                break;
            }
        }
    }
    engine::log::error("demo: stuck in '" + scene_ + "'");
    stuck_ = true;
    // Calls stop() and not finish(): finished_ stays false and no "done" is recorded, which tells
    // this end from a completed demo.
    stop();
}

// ---- the scenes -----------------------------------------------------------------------------

void DemoDirector::garage() {
    const Garage* g = garage_.get(engine_);
    if (!g) return;
    // Tested before the pacing, so the purchase is reported as soon as it is saved. The price is
    // what the coins dropped by: 1500 before and 300 after gives 1200.
    if (visit_.buying >= 0 && owned(visit_.buying)) {
        record("purchase")
            .with("vehicle", visit_.buying)
            .with("price", visit_.coinsBeforeBuying - coins())
            .with("coins", coins());
        visit_.buying = -1;
    }
    if (!paced()) return;

    // A purchase message waits for its OK.
    for (const auto& panel : g->Panel)
        if (panel && panel->activeInHierarchy()) {
            // Any pressable button within the panel will do. Without one the method still returns,
            // so nothing behind an open panel is pressed.
            if (SceneObject* ok = findButton(
                    engine_, [](SceneObject&, const Button&) { return true; }, panel.get()))
                tap(*ok);
            return;
        }
    // The way out has been pressed; a second press while the scene is still here is avoided.
    if (visit_.leaving) return;
    if (stage_ == Stage::Arcade) {
        if (SceneObject* b = wiredButton(engine_, "Garage", "NewMode")) visit_.leaving = tap(*b);
        return;
    }
    if (stage_ == Stage::Drive) {
        if (SceneObject* b = sceneButton(engine_, "FreeDrive")) visit_.leaving = tap(*b);
        return;
    }

    const int count = static_cast<int>(g->Vehicle.size());
    // An index outside the garage's list asks for an automatic choice, made once and then kept in
    // vehicle_ across scenes.
    if (vehicle_ < 0 || vehicle_ >= count) {
        // The dearest vehicle the coins buy, or one already owned.
        vehicle_ = 0;
        // Starting at -1 lets a free vehicle qualify, and on equal prices the lower index stays.
        // With prices 0, 1000 and 2000 and 1500 coins the choice is 1, or 2 if that one is already
        // owned.
        int best = -1;
        for (int i = 0; i < count && i < static_cast<int>(g->VehiclePrice.size()); ++i) {
            const int price = g->VehiclePrice[static_cast<size_t>(i)];
            if ((owned(i) || price <= coins()) && price > best) best = price, vehicle_ = i;
        }
    }
    // One press per call, with the return holding back buying and mode choice until the garage
    // shows the wanted vehicle.
    if (Garage::_index != vehicle_) {
        if (SceneObject* b = wiredButton(engine_, "Garage", "Right")) tap(*b);
        return;
    }
    if (!owned(vehicle_)) {
        const int price = vehicle_ < static_cast<int>(g->VehiclePrice.size())
                              ? g->VehiclePrice[static_cast<size_t>(vehicle_)]
                              : 0;
        if (price > coins()) {
            engine::log::warning("demo: vehicle " + std::to_string(vehicle_) +
                                 " costs more than the coins; "
                                 "playing with vehicle 0");
            vehicle_ = 0;
            return;
        }
        if (SceneObject* b = wiredButton(engine_, "Garage", "Buy")) {
            // Read before the tap so that the price can be worked out from the difference, however
            // the press is delivered.
            visit_.coinsBeforeBuying = coins();
            if (tap(*b)) visit_.buying = vehicle_;
        }
        return;
    }
    const int mode = stage_ == Stage::Checkpoints ? 1 : 0;  // the garage counts the modes from 0
    // The mode is pressed once per visit and only then is Back tried; a refused tap leaves the
    // flag unset and comes round again.
    if (!visit_.modePressed) {
        if (SceneObject* b = wiredButton(engine_, "Garage", "MOdess", mode); b && tap(*b)) {
            visit_.modePressed = true;
            record("mode").with("mode", mode + 1);
        }
        return;
    }
    if (SceneObject* b = wiredButton(engine_, "Garage", "Back")) visit_.leaving = tap(*b);
}

void DemoDirector::mainMenu() {
    if (!paced() || visit_.leaving) return;
    if (stage_ != Stage::Story && stage_ != Stage::Checkpoints) {
        // Nothing to play from here: back to the garage by its scene button.
        if (SceneObject* b = sceneButton(engine_, "Garage")) visit_.leaving = tap(*b);
        return;
    }
    const bool story = stage_ == Stage::Story;
    SceneObject* screen =
        story ? objectWith<LevelSelection>(engine_) : objectWith<LevelSelectionM2>(engine_);
    // The search includes inactive objects, which is how a level screen that is still closed is
    // found.
    if (!screen) return;
    // Opening the screen and picking a level are separate steps: this call presses the opener, and
    // a later one goes on once the screen is active.
    if (!screen->activeInHierarchy()) {
        if (SceneObject* b = findButton(engine_, [&](SceneObject&, const Button& button) {
                return opens(button, *screen);
            }))
            tap(*b);
        return;
    }
    // The first level not finished yet whose button is open; every level finished: the first.
    const char* component = story ? "LevelSelection" : "LevelSelectionM2";
    const std::string_view prefix = story ? keys::LevelPrefix : keys::LevelM2Prefix;
    // Level 0 is the fallback, used when the loop below ends without an unfinished level.
    SceneObject* pick = wiredButton(engine_, component, "selectlevel", 0, screen);
    // Stops at the first level without a pressable button. With 0 and 1 finished, level 2 is
    // picked if its button can be pressed; if not, the pick stays at 0.
    for (int level = 0;; ++level) {
        SceneObject* b = wiredButton(engine_, component, "selectlevel", level, screen);
        if (!b) break;
        if (PrefsStore::GetInt(keys::composed(prefix, level)) != 1) {
            pick = b;
            break;
        }
    }
    if (pick) visit_.leaving = tap(*pick);
}

void DemoDirector::campaign() {
    const Gamemanager* gm = gamemanager_.get(engine_);
    if (!gm || visit_.finishSeen) return;
    // Only watches, since DemoDriver does the driving. The level counts as finished when the first
    // panel or any of the move buttons is active.
    bool wayOn = !gm->panels.empty() && gm->panels[0] && gm->panels[0]->activeInHierarchy();
    for (const auto& b : gm->move_btn) wayOn = wayOn || (b && b->activeInHierarchy());
    if (!wayOn) return;
    // Makes this a single report per visit and also lifts the level's time limit in checkLimit().
    visit_.finishSeen = true;
    // Mode 2, level 3 gives "LevelM23"; the event carries the key with its stored value, so a
    // listener can check that the finish was saved.
    const std::string key =
        keys::composed(visit_.mode == 2 ? keys::LevelM2Prefix : keys::LevelPrefix, visit_.level);
    record("level-finish")
        .with("mode", visit_.mode)
        .with("level", visit_.level)
        .with("reward", coins() - visit_.coinsAtStart)
        .with("coins", coins())
        .with("key", key)
        .with("saved", PrefsStore::GetInt(key));
}

void DemoDirector::arcadeMenu() {
    if (!paced() || visit_.leaving) return;
    const auto* intro = arcadeIntro_.get(engine_);
    if (intro && intro->introAnimation && intro->introAnimation->isPlaying()) {
        // A touch where nothing is skips the intro.
        const Vec2 centre = engine_.service<engine::Input>().screenSize * 0.5f;
        // With an element under the centre no tap is made, as it would press that element; the
        // intro is then waited out.
        if (!engine::EventSystem::of(engine_).elementAt(centre)) tapAt(centre);
        return;
    }
    if (intro && intro->menuAnimation && intro->menuAnimation->isPlaying())
        return;  // the menu slides in
    const bool leaving = stage_ != Stage::Arcade;
    // The start is the scene button that loads a scene; the way back also turns the screen.
    SceneObject* b = findButton(engine_, [&](SceneObject& o, const Button& button) {
        const auto* load = o.getComponent<LaneRun::LaneLoadLevel>();
        if (!load || load->levelName.empty() || !wires(button, "LaneLoadLevel", "LoadLevel"))
            return false;
        // Both buttons load a scene, so the extra ScreenChange00 call tells them apart: it must be
        // present when leaving and absent when starting a run.
        return wires(button, "LaneLoadLevel", "ScreenChange00") == leaving;
    });
    if (b) visit_.leaving = tap(*b);
}

void DemoDirector::arcadeRoad() {
    const auto* gc = arcadeGame_.get(engine_);
    if (!gc) return;
    const double now = engine_.time().realTime;
    if (!visit_.started) {
        const SceneObject* car = gc->activeCar();
        // The visit is not marked as started until there is an active car, because the event names
        // it.
        if (!car) return;
        visit_.started = true;
        tapper_.reset(plan_.arcadeTurns);
        record("arcade-start")
            .with("car", car->name())
            .with("money", PrefsStore::GetInt(keys::Money));
    }
    if (!gc->isGameOver) {
        // Not paced: a turn has to fall on the frame the tapper picks. It lifts the pointer
        // itself, so releasePending_ is not involved, and the last frame's length stands in for
        // the coming one.
        tapper_.beforeFrame(engine_, *gc, engine_.time().unscaledDeltaTime);
        return;
    }
    if (!visit_.gameOverSeen) {
        visit_.gameOverSeen = true;
        visit_.gameOverAt = now;
        record("game-over")
            .with("score", gc->score)
            .with("best", PrefsStore::GetInt(keys::highScoreKey(engine_.sceneName())))
            .with("money", PrefsStore::GetInt(keys::Money))
            .with("turns", tapper_.turns());
        // The stage moves on at game over and not at the exit, so the garage already knows where
        // to go next when it is reached.
        stage_ = plan_.lastStage == Stage::Arcade ? Stage::Leaving : Stage::Drive;
        return;
    }
    // Let the game-over panel come in before leaving by its menu button.
    if (!paced() || visit_.leaving || now - visit_.gameOverAt < 1.5) return;
    // Any argument is accepted, but the button must lie under the game-over canvas; a null canvas
    // would widen the search to the whole scene.
    SceneObject* b =
        wiredButton(engine_, "LaneLoadLevel", "LoadLevel", {}, gc->gameOverCanvas.get());
    if (b) visit_.leaving = tap(*b);
}

void DemoDirector::testDrive() {
    FreeDrive* session = freeDrive_.get(engine_);
    if (!session) return;
    if (!visit_.started) {
        if (!paced()) return;
        visit_.started = true;
        if (!lapper_.begin(engine_))
            engine::log::warning("demo: the test drive has no lap to drive; leaving it");
        record("drive-start").with("best", PrefsStore::GetInt(keys::FreeDriveBest));
    }
    if (!visit_.finishSeen) {
        // The lap driver gets one call per frame until it is done, without pacing; the pause and
        // exit taps come only after that.
        if (!lapper_.done()) {
            lapper_.beforeFrame(engine_);
            return;
        }
        // The lap driver lets go before the menu taps below begin.
        lapper_.release(engine_);
        visit_.finishSeen = true;
        // Flags rather than figures: the score and the gears reached depend on the last bit of
        // the physics, which differs between builds; the documented run must not.
        const int banked = static_cast<int>(std::round(lapper_.banked()));
        // bestSaved is 1 only if the stored best equals this drive's rounded total, so it is 0
        // when a different best remains stored.
        record("drive-end")
            .with("laps", lapper_.lapsDriven())
            .with("shiftedUp", lapper_.topGear() >= 2 ? 1 : 0)
            .with("shiftedDown", lapper_.shiftedDown() ? 1 : 0)
            .with("drifted", banked > 0 ? 1 : 0)
            .with("bestSaved",
                  banked > 0 && PrefsStore::GetInt(keys::FreeDriveBest) == banked ? 1 : 0);
    }
    // Out through the pause panel, as a player leaves.
    if (!paced() || visit_.leaving) return;
    // Leaving takes two paced presses: Pause first, then Leave in a later call once the session
    // reports it is paused.
    if (!session->paused()) {
        if (SceneObject* b = wiredButton(engine_, "FreeDrive", "Pause")) tap(*b);
        return;
    }
    if (SceneObject* b = wiredButton(engine_, "FreeDrive", "Leave")) visit_.leaving = tap(*b);
}
