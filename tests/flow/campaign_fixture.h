// A small campaign scene built in code: six vehicles, five mode-1 and three mode-2 levels,
// the panels, texts, music, chase-camera rig and cutscene objects the controller names.
// Every object has a unique name and hangs under the root "World", so tests reach it by
// path ("World/Car5", "World/Car5/Fast"). Objects start as a scene would have them: levels,
// vehicles, panels and most intro objects hidden, vehicle controllers disabled.
//
// The build list is Garage (0), SampleScene (1, this fixture), Loading 1 (2); the fixture
// is built by a real load, so Restart and next reload it by build index.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "flow/Gamemanager.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/store/prefs_store.h"

namespace flowtest {

// One line of a timed sequence: seconds after the origin, and what happened.
struct Event {
    double t;
    std::string what;
    friend bool operator==(const Event&, const Event&) = default;
};
std::ostream& operator<<(std::ostream& os, const Event& ev);
using Timeline = std::vector<Event>;

constexpr double kDt = 1.0 / 64;  // binary-exact frame time
constexpr int kSceneIndex = 1;

// Registers the engine's and the game's types with the test's session; again for each case of
// a table, it also puts the store, the adverts, the driving settings and the selections back as
// a new session has them.
void startCase();

class CampaignTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Stores the mode and selections, then loads "SampleScene" (start-ups run in the
    // first frame; call frame() or run()).
    void load(int selectMode, int level, int vehicle = 0);
    void frame() { e.frame(kDt); }
    // Runs past the level's start-up and its banner request, so timelines recorded next
    // hold only what the test sets off.
    void settle() { e.runFor(1.5, kDt); }
    void run(double seconds) { e.runFor(seconds, kDt); }

    engine::SceneObject& obj(const std::string& name) const;  // "Car5/Fast" under World
    bool shown(const std::string& name) const { return obj(name).activeSelf(); }
    Gamemanager& gm() const;
    float musicVolume() const;
    std::string text(const std::string& name) const;  // a TextLabel's text
    // Scene load names after the first load of the fixture.
    std::vector<std::string> loadsAfterStart() const;
    double sceneStart() const { return sceneStart_; }

    // Records, frame by frame, what changes in the watched objects ("Fade0 on"), store keys
    // ("TotalCash=1500") and texts ("CoinsText='1000$'"), plus advert requests ("ad
    // ShowBannerTopLeft"), log lines ("error: ...") and scene loads ("load Garage"), each at
    // its time relative to `origin`. run(seconds) then returns everything since watch().
    void watch(std::vector<std::string> objects, std::vector<std::string> storeKeys = {},
               std::vector<std::string> texts = {});
    Timeline record(double seconds);

    engine::Engine e;
    std::unique_ptr<engine::log::Capture> logs;
    int builds = 0;

  private:
    void sample(Timeline& out);
    double sceneStart_ = 0;
    double origin_ = 0;
    std::vector<std::string> watchedObjects_, watchedKeys_, watchedTexts_;
    std::vector<std::string> lastValues_;
    size_t adsSeen_ = 0, logsSeen_ = 0, loadsSeen_ = 0;
};

}  // namespace flowtest
