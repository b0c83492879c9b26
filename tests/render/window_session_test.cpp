// A scripted session of the whole game in the real window loop, under a display (a private
// Xvfb when none is set). The script plays as a person at the desk would, through window
// events only: mouse clicks on the buttons it sees, the arrow keys to drive a checkpoint
// level, Left Ctrl to skip the arcade intro and Return to turn at the arcade's corners. It
// goes from the boot screen to the garage, through the first checkpoint level to its
// finish, back to the garage, into the arcade, through a run to its game over, and back to
// the garage, while the sound mixes into a loopback device.
#include <EGL/egl.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/window_mode.h"
#include "arcade/LaneGameController.h"
#include "arcade/LanePlayer.h"
#include "flow/Gamemanager.h"
#include "platform/core/device.h"
#include "platform/core/engine.h"
#include "platform/core/mathf.h"
#include "platform/input/input.h"
#include "platform/packages/vehicle_controller.h"
#include "platform/sound/sound_output.h"
#include "platform/store/prefs_store.h"
#include "platform/ui/ui_rect.h"
#include "platform/window/window.h"
#include "render_fixture.h"
#include "tests/support/private_display.h"

using namespace engine;

// The D-Bus, X and GL client libraries behind a real window keep a few allocations until the
// process ends (SDL's D-Bus link, Xlib's caches): they are not ours to free. Leaks with any of
// them on the stack are not reported; everything else this program allocates still is.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n"
           "leak:libX11.so\n"
           "leak:libSDL2\n"
           "leak:libGLX_mesa.so\n"
           "leak:libEGL_mesa.so\n"
           "leak:swrast_dri.so\n";
}

namespace {

// Starts Xvfb on a free display number when no display is set, and stops it at the end.
class PrivateDisplay : public ::testing::Environment {
  public:
    void SetUp() override {
        // Sound never reaches a real device here: the session mixes into a loopback one.
        setenv("ALSOFT_DRIVERS", "null", 0);
        display_.start("1280x1024x24");
    }
    void TearDown() override { display_.stop(); }

  private:
    testsupport::PrivateDisplay display_;
};

const auto* kDisplay = ::testing::AddGlobalTestEnvironment(new PrivateDisplay);

constexpr double kDt = 1.0 / 32;  // coarse frames keep the long session quick

float headingOf(Vec2 d) {
    return std::atan2(d.x, d.y) * math::kRad2Deg;
}
Vec2 flat(Vec3 v) {
    return {v.x, v.z};
}

// The player at the desk: looks at the scene each pass of the window loop and acts through
// window events.
class Player {
  public:
    struct Visit {
        std::string scene;
        bool portrait = false;  // the picture was portrait while there
        float loudest = 0;      // peak of the sound mixed while there
    };

    std::vector<Visit> visits;
    std::string stuck;  // where the script gave up
    int arcadeTurns = 0;
    int levelKey = 0;  // the finished-level key once the level's panel shows
    bool pausedByEscape = false, resumedByEscape = false;
    bool gameOver = false;
    SoundOutput* sound = nullptr;

    void pass(Engine& e, WindowEvents& ev) {
        e_ = &e;
        ev_ = &ev;
        const double now = e.time().realTime;
        if (visits.empty() || e.loadHistory().size() != seenLoads_) arrive(e.sceneName(), now);
        Visit& here = visits.back();
        here.portrait = here.portrait || ev.pictureSize().y > ev.pictureSize().x;
        if (sound) {
            for (float s : sound->mix(static_cast<int>(std::lround(sound->sampleRate() * kDt))))
                here.loudest = std::max(here.loudest, std::fabs(s));
        }
        if (release_) {  // a click is down for one frame, then up
            ev.mouseButton(*release_, false);
            release_.reset();
            return;
        }
        if (now - since_ > 90) {
            stuck = here.scene + " at step " + std::to_string(step_);
            ev.close();
            return;
        }
        const std::string& scene = here.scene;
        if (scene == "Garage")
            garage();
        else if (scene == "MainMenu")
            mainMenu();
        else if (scene == "SampleScene")
            campaign();
        else if (scene == "CS_StartMenu")
            arcadeMenu();
        else if (scene == "CS_Road")
            arcadeRoad();
    }

  private:
    void arrive(const std::string& scene, double now) {
        seenLoads_ = e_->loadHistory().size();
        visits.push_back({scene});
        since_ = now;
        step_ = 0;
        wait(0.6);  // let the scene settle, as a person takes it in
        setKeys({});
    }

    double sceneTime() const { return e_->time().realTime - since_; }
    void wait(double seconds) { readyAt_ = sceneTime() + seconds; }
    bool ready() const { return sceneTime() >= readyAt_; }

    SceneObject* shown(const std::string& path) const {
        SceneObject* o = e_->findPath(path);
        return o && o->activeInHierarchy() ? o : nullptr;
    }

    // Presses and releases the left button on an element's centre; false while it is not
    // shown.
    bool click(const std::string& path) {
        SceneObject* o = shown(path);
        UiRect* r = o ? o->getComponent<UiRect>() : nullptr;
        if (!r) return false;
        const Vec2 p = r->screenRect().center();
        ev_->mouseMove(p);
        ev_->mouseButton(p, true);
        release_ = p;
        return true;
    }

    void clickThen(const std::string& path, double pause) {
        if (ready() && click(path)) {
            ++step_;
            wait(pause);
        }
    }

    // Holds exactly these keys down.
    void setKeys(std::vector<Key> keys) {
        for (Key k : held_)
            if (std::find(keys.begin(), keys.end(), k) == keys.end()) ev_->key(k, false);
        for (Key k : keys)
            if (std::find(held_.begin(), held_.end(), k) == held_.end()) ev_->key(k, true);
        held_ = std::move(keys);
    }

    void garage() {
        const int visit = countVisits("Garage");
        if (visit == 1) {  // the checkpoint mode, then its levels
            if (step_ == 0)
                clickThen("Canvas/Options/Mode2", 0.3);
            else if (step_ == 1)
                clickThen("Canvas/Options/Levels", 1);
        } else if (visit == 2) {
            if (step_ == 0) clickThen("Canvas/Options/Arcade", 1);
        } else if (ready()) {
            ev_->close();  // back from the arcade: the session is over
        }
    }

    void mainMenu() {
        if (step_ == 0)
            clickThen("Canvas/Checkpoints", 0.6);
        else if (step_ == 1)
            clickThen("Canvas/CheckpointLevels/Levels/Level1", 1);
    }

    // Drives the shown level's route with the arrow keys, then leaves through the finish
    // panel's way home.
    void campaign() {
        if (shown("Canvas/LevelComplete")) {
            setKeys({});
            if (step_ < 10) {
                levelKey = PrefsStore::GetInt("LevelM20");
                step_ = 10;
                wait(1);
            } else if (step_ == 10) {
                clickThen("Canvas/LevelComplete/Home", 1);
            }
            return;
        }
        auto* gm = e_->findComponent<Gamemanager>();
        SceneObject* car = nullptr;
        for (const auto& v : gm ? gm->player : std::vector<Ref<SceneObject>>{})
            if (v && v->activeInHierarchy() && v->getComponent<VehicleController>()->enabled())
                car = v.get();
        SceneObject* route = e_->findPath("LevelsM2/M2Level0/Route");
        if (!car || !route || !shown("Canvas/Hud")) {
            setKeys({});
            return;
        }
        // A few seconds into the drive, Escape pauses the level and Escape again resumes it.
        if (!resumedByEscape && sceneTime() > 12) {
            if (escapeDown_) {
                ev_->key(Key::Escape, false);
                escapeDown_ = false;
                return;
            }
            const bool paused = shown("Canvas/Pause") != nullptr;
            if (!pausedByEscape && !paused) {
                setKeys({});
                if (escapeAsked_) {
                    pausedByEscape = false;  // asked, and nothing came up
                    resumedByEscape = true;  // give up
                    return;
                }
            } else if (!pausedByEscape && paused) {
                pausedByEscape = true;
                escapeAsked_ = false;
            } else if (pausedByEscape && !paused) {
                resumedByEscape = true;
                return;
            }
            if (!escapeAsked_ && ready()) {
                ev_->key(Key::Escape, true);
                escapeDown_ = true;
                escapeAsked_ = true;
                wait(0.5);
            } else if (escapeAsked_ && ready()) {
                escapeAsked_ = false;  // the next pass looks again
            }
            return;
        }
        // The point a few metres on along the route from the nearest one ahead.
        const Vec2 pos = flat(car->position());
        while (next_ + 1 < route->childCount() &&
               glm::length(flat(route->child(next_)->position()) - pos) < 9)
            ++next_;
        const Vec2 target = flat(route->child(next_)->position());
        const float off =
            math::deltaAngle(headingOf(flat(car->forward())), headingOf(target - pos));
        const float wanted = std::clamp(off / 25.f, -1.f, 1.f);
        const float axis = e_->service<Input>().getAxis("Horizontal");
        std::vector<Key> keys;
        if (wanted > axis + 0.1f || (wanted > 0.1f && wanted > axis - 0.1f))
            keys.push_back(Key::RightArrow);
        else if (wanted < axis - 0.1f && wanted < -0.1f)
            keys.push_back(Key::LeftArrow);
        const float kmh = car->getComponent<VehicleController>()->speed();
        const float limit = std::fabs(off) > 20 ? 30.f : 50.f;
        if (kmh < limit - 3)
            keys.push_back(Key::UpArrow);
        else if (kmh > limit + 8)
            keys.push_back(Key::DownArrow);
        setKeys(keys);
    }

    void arcadeMenu() {
        const bool back = countVisits("CS_StartMenu") > 1;
        if (step_ == 0 && ready()) {  // skip the intro's fly-in
            setKeys({Key::LeftCtrl});
            ++step_;
            wait(0.2);
        } else if (step_ == 1 && ready()) {
            setKeys({});
            ++step_;
            wait(0.8);
        } else if (step_ == 2) {
            clickThen(back ? "Canvas/Menu/GarageButton" : "Canvas/Menu/TapToStart", 1);
        }
    }

    // Turns at the first three corners with Return, then lets the car run off the road; once
    // the run is over, back to the arcade menu.
    void arcadeRoad() {
        auto* game = e_->findComponent<LaneRun::LaneGameController>();
        if (!game) return;
        if (game->isGameOver) {
            setKeys({});
            if (!gameOver) {
                gameOver = true;
                wait(1.5);
            }
            if (step_ == 0) clickThen("Canvas/GameOver/Base/Menu", 1);
            return;
        }
        if (!held_.empty()) {
            setKeys({});
            return;
        }
        SceneObject* car = game->activeCar();
        if (!car || arcadeTurns >= 3) return;
        const auto* player = car->getComponent<LaneRun::LanePlayer>();
        const float rad = player->turnDirection * math::kDeg2Rad;
        const Vec3 fwd(std::sin(rad), 0, std::cos(rad));
        const Vec3 side(fwd.z, 0, -fwd.x);
        // The nearest corner piece (the one with a far kerb) straight ahead on the heading.
        SceneObject* corner = nullptr;
        float along = 0;
        for (const auto& r : e_->roots()) {
            if (r->removalPending() || !r->activeInHierarchy() || !r->find("KerbFar")) continue;
            const Vec3 d = r->position() - car->position();
            const float a = glm::dot(d, fwd);
            if (std::fabs(glm::dot(d, side)) > 0.5f || a < -0.5f) continue;
            if (!corner || a < along) corner = r.get(), along = a;
        }
        if (!corner || corner == lastCorner_) return;
        if (along > player->speed * static_cast<float>(kDt) * e_->timeScale() / 2) return;
        setKeys({Key::Return});
        lastCorner_ = corner;
        ++arcadeTurns;
    }

    int countVisits(const std::string& scene) const {
        int n = 0;
        for (const Visit& v : visits) n += v.scene == scene;
        return n;
    }

    Engine* e_ = nullptr;
    WindowEvents* ev_ = nullptr;
    size_t seenLoads_ = 0;
    double since_ = 0, readyAt_ = 0;
    int step_ = 0;
    std::optional<Vec2> release_;
    std::vector<Key> held_;
    size_t next_ = 0;
    const SceneObject* lastCorner_ = nullptr;
    bool escapeDown_ = false, escapeAsked_ = false;
};

TEST(WindowSession, TheDemoStopsAfterItsDemoSeconds) {
    if (!displayAvailable()) GTEST_SKIP() << "no display and no Xvfb";
    if (EGLDisplay d = eglGetCurrentDisplay(); d != EGL_NO_DISPLAY)
        eglMakeCurrent(d, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    app::VisualOptions o;
    o.setup = rendertest::setupFor("Boot");
    o.demo = true;
    o.demoSeconds = 1.5;
    o.width = 320;
    o.height = 180;
    o.frameCap = 0;
    o.sound = false;
    o.fixedDt = kDt;
    // The private display server may send a focus loss of its own, which would hold the
    // frames; the safety net counts frames, so the session would wait for ever.
    o.pauseOnFocusLoss = false;
    o.maxFrames = 2000;  // where the demo would still be in the boot screen
    WindowReport report;
    o.report = &report;
    std::ostringstream out, err;
    ASSERT_EQ(app::runGameWindow(o, out, err), 0) << err.str();
    EXPECT_GE(report.frames, 48u);
    EXPECT_LE(report.frames, 49u) << "1.5 s of play at 1/32 s a frame";
}

TEST(WindowSession, FromTheBootScreenThroughACheckpointLevelAndAnArcadeRun) {
    if (!displayAvailable()) GTEST_SKIP() << "no display and no Xvfb";
    // The offscreen pictures of the other tests leave their EGL context current on this
    // thread, and the window's GLX context cannot be made current over it.
    if (EGLDisplay d = eglGetCurrentDisplay(); d != EGL_NO_DISPLAY)
        eglMakeCurrent(d, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    Player player;
    app::VisualOptions o;
    o.setup = rendertest::setupFor("Boot");
    o.width = 480;
    o.height = 270;
    o.frameCap = 0;
    o.fixedDt = kDt;
    // The private display server may send a focus loss of its own, which would hold the
    // frames; the safety net counts frames, so the session would wait for ever.
    o.pauseOnFocusLoss = false;
    o.maxFrames = 6000;  // a safety net: the session ends on its own well before
    bool loopback = false;
    o.prepared = [&](Engine& e) {
        player.sound = &e.service<SoundOutput>();
        loopback = player.sound->open(SoundDevice::Loopback);
        if (!loopback) player.sound = nullptr;
    };
    o.beforeFrame = [&](Engine& e, WindowEvents& ev, uint64_t) { player.pass(e, ev); };
    WindowReport report;
    o.report = &report;
    std::ostringstream out, err;
    ASSERT_EQ(app::runGameWindow(o, out, err), 0) << err.str();

    EXPECT_EQ(player.stuck, "");
    std::vector<std::string> scenes;
    for (const auto& v : player.visits) scenes.push_back(v.scene);
    const std::vector<std::string> expected = {
        "Boot",   "Garage",       "MainMenu", "SampleScene",  "Loading 1",
        "Garage", "CS_StartMenu", "CS_Road",  "CS_StartMenu", "Garage"};
    EXPECT_EQ(scenes, expected);
    EXPECT_EQ(player.levelKey, 1);
    EXPECT_TRUE(player.pausedByEscape) << "Escape did not pause the level";
    EXPECT_TRUE(player.resumedByEscape);
    EXPECT_EQ(player.arcadeTurns, 3);
    EXPECT_TRUE(player.gameOver);
    EXPECT_GT(report.frames, 100u);
    EXPECT_GT(report.secondsToFirstFrame, 0);

    std::map<std::string, Player::Visit> last;
    for (const auto& v : player.visits) last[v.scene] = v;
    // The window turns for the arcade and back for the garage.
    EXPECT_TRUE(last["CS_Road"].portrait);
    EXPECT_TRUE(last["CS_StartMenu"].portrait);
    EXPECT_FALSE(last["Garage"].portrait);
    EXPECT_FALSE(last["SampleScene"].portrait);
    // Music and engines are heard where they play, and stop with the scene that played them.
    ASSERT_TRUE(loopback) << "no loopback sound device";
    for (const char* s : {"Boot", "Garage", "MainMenu", "SampleScene", "CS_Road"})
        EXPECT_GT(last[s].loudest, 0.01f) << s;
    // The mix never clips: music, engine, effects and clicks together stay within full scale.
    for (const auto& v : player.visits) EXPECT_LE(v.loudest, 1.0f) << v.scene;
    // (The output limiter's short look-ahead carries the last milliseconds of the level over.)
    EXPECT_LT(last["Loading 1"].loudest, 0.05f);
    (void)kDisplay;
}

}  // namespace
