// The test-drive scene ("FreeDrive") as the game loads it: its wiring, and the drive itself on
// the real scene: the engine starts on the first throttle and the gear text climbs, a
// handbrake slide is scored and banked into the stored best, a wall hit dents the body and
// jolts the camera, traffic keeps to its routes for a minute without piling up, and the pause
// panel resumes, restarts and leaves. Also: the menus lead to the scene, the campaign's drift
// HUD has real scoring behind it, and every game component type is used by some scene.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "arcade/arcade_types.h"
#include "campaign_run.h"
#include "flow/FreeDrive.h"
#include "flow/Gamemanager.h"
#include "flow/flow_types.h"
#include "frontend/frontend_types.h"
#include "platform/anim/anim_types.h"
#include "platform/audio/audio_types.h"
#include "platform/core/format.h"
#include "platform/core/mathf.h"
#include "platform/core/random.h"
#include "platform/core/registry.h"
#include "platform/input/input.h"
#include "platform/input/input_types.h"
#include "platform/packages/packages_types.h"
#include "platform/packages/traffic_car.h"
#include "platform/packages/traffic_route.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_types.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/mesh_holder.h"
#include "platform/render/render_types.h"
#include "platform/store/prefs_store.h"
#include "platform/ui/text_label.h"
#include "platform/ui/ui_rect.h"
#include "platform/ui/ui_types.h"
#include "scene_contracts.h"
#include "support/fresh_session.h"
#include "vehicle/CameraController.h"
#include "vehicle/CarControl.h"
#include "vehicle/CarController.h"
#include "vehicle/Deform.h"
#include "vehicle/DriftManager.h"
#include "vehicle/EngineAudio.h"
#include "vehicle/Mybutton.h"
#include "vehicle/vehicle_types.h"

using engine::SceneObject;
using engine::Vec3;
using scenetest::at;
using scenetest::kDt;

namespace {

// Puts each entry on its own line and gives an empty string for an empty list, so a comparison
// with "" prints all the problems at once when it fails.
std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines) out += l + "\n";
    return out;
}

// The parse throws on a file that cannot be read or is not valid JSON, so the test fails there and
// does not go on with an empty document.
nlohmann::json readJson(const std::filesystem::path& p) {
    std::ifstream in(p);
    return nlohmann::json::parse(in);
}

// Loads the real scene anew for each test and runs one frame before the test body. The pointers
// are borrowed from the scene that SetUp loaded: a test that loads a scene again must look its
// objects up afresh instead of using them.
class FreeDriveScene : public ::testing::Test {
  protected:
    void SetUp() override {
        scenetest::registerGameTypes();
        // Seeded before the load, so that random draws from the session made while the scene loads
        // or runs repeat from one run to the next.
        testsupport::session().seedRandom(5);
        auto stub = [](engine::Engine&, std::string&) { return true; };
        // The menu entry only reports success. That is enough for the test that leaves the drive,
        // which looks at nothing but the scene's name afterwards.
        e.setBuildList({{"Mainmanu", stub}, scenecheck::fileEntry("FreeDrive", "free_drive.json")});
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs with the
        // pointers below still null.
        ASSERT_TRUE(e.loadSceneNow("FreeDrive"));
        car = &at(e, "PlayerCar");
        controller = car->getComponent<CarController>();
        drift = car->getComponent<DriftManager>();
        session = car->getComponent<FreeDrive>();
        ASSERT_TRUE(controller && drift && session);
        e.frame(kDt);
    }
    // Also runs when an assertion ends a test early, so a test that stops while paused still puts
    // the time scale back.
    void TearDown() override { e.setTimeScale(1); }

    engine::Input& input() { return e.service<engine::Input>(); }
    std::string text(const std::string& path) {
        return at(e, path).getComponent<engine::TextLabel>()->text;
    }
    bool runUntil(const std::function<bool()>& done, double limit) {
        return scenetest::runUntil(e, done, limit);
    }
    // Counts frames and not the scene's clock, so it also ends while the game is paused, when
    // runUntil would wait for ever. The cast drops a part frame: 0.6 s is 38.4 frames and runs 38,
    // 0.1 s runs 6.
    void seconds(double s) {
        for (int i = 0; i < static_cast<int>(s / kDt); ++i) e.frame(kDt);
    }
    // Keeps the order of the children under "Traffic", one entry for each child. The pointers are
    // good only as long as the loaded scene is.
    std::vector<TrafficRoute*> traffic() {
        std::vector<TrafficRoute*> out;
        for (const auto& c : at(e, "Traffic").children())
            out.push_back(c->getComponent<TrafficRoute>());
        return out;
    }

    engine::Engine e;
    SceneObject* car = nullptr;
    CarController* controller = nullptr;
    DriftManager* drift = nullptr;
    FreeDrive* session = nullptr;
};

TEST_F(FreeDriveScene, EverythingTheDriveReadsIsWired) {
    EXPECT_EQ(joined(scenecheck::wiring(e)), "");
    EXPECT_EQ(joined(scenecheck::emptyListEntries(e)), "");
    std::vector<std::string> unset;
    // The ASSERT leaves only this lambda: a missing component is reported as a failure and the
    // remaining components are still checked.
    auto add = [&](const engine::Component* c, std::initializer_list<std::string_view> fields) {
        ASSERT_NE(c, nullptr);
        for (auto& u : scenecheck::unsetFields(*c, fields)) unset.push_back(u);
    };
    add(controller, {"gasPedal", "brakePedal", "leftButton", "rightButton", "rpmText", "gearText",
                     "rpmNeedle", "smokeTemplate", "tireTrail", "brakeMaterial", "gearRatios"});
    add(car->getComponent<EngineAudio>(),
        {"idleSound", "runningSound", "reverseSound", "startingSound"});
    add(drift, {"playerRB", "totalScoreText", "currentScoreText", "factorText", "driftAngleText",
                "driftingObject"});
    add(session, {"drift", "bestText", "hud", "pausePanel", "followCamera", "shake"});
    add(at(e, "Main Camera").getComponent<CameraController>(), {"player"});
    EXPECT_EQ(joined(unset), "");
    for (const auto* w : {&controller->colliders.FRWheel, &controller->colliders.FLWheel,
                          &controller->colliders.RRWheel, &controller->colliders.RLWheel})
        EXPECT_TRUE(*w) << "a wheel of the car is not set";
    for (const auto* pedal : {&controller->gasPedal, &controller->brakePedal,
                              &controller->leftButton, &controller->rightButton})
        EXPECT_NE((*pedal)->object().getComponent<Mybutton>(), nullptr);

    // The player and every traffic car: a dentable body. The player's is also its collision
    // mesh; a traffic car collides through boxes fitted to its body: together as long and as
    // wide as the body, and none reaching past it.
    std::vector<SceneObject*> bodies{car};
    for (const auto& c : at(e, "Traffic").children()) bodies.push_back(c.get());
    // The player's car and eight traffic cars.
    EXPECT_EQ(bodies.size(), 9u);
    for (SceneObject* b : bodies) {
        SCOPED_TRACE(b->path());
        auto* deform = b->getComponent<Deform>();
        ASSERT_NE(deform, nullptr);
        EXPECT_GT(deform->startingVerticies.size(), 100u);
        EXPECT_EQ(static_cast<bool>(deform->coll), b == car);
        if (b == car) continue;
        EXPECT_EQ(b->getComponent<engine::MeshCollider>(), nullptr);
        // The bounds start inside out, so the first vertex replaces both corners. The body's
        // vertices and the boxes' centres and sizes are compared as they stand, without a
        // transform, so both must be given in the car's own space.
        Vec3 bodyLo(1e9f), bodyHi(-1e9f);
        for (const Vec3& v : deform->startingVerticies) {
            bodyLo = glm::min(bodyLo, v);
            bodyHi = glm::max(bodyHi, v);
        }
        Vec3 lo(1e9f), hi(-1e9f);
        int boxes = 0;
        // A car has two boxes or more, so the whole component list is walked to collect them.
        // Their joint extent is what the checks below compare with the body; a gap between two
        // boxes would not show in it.
        for (const auto& comp : b->components())
            if (const auto* box = dynamic_cast<const engine::BoxCollider*>(comp.get())) {
                ++boxes;
                lo = glm::min(lo, box->center - box->size * 0.5f);
                hi = glm::max(hi, box->center + box->size * 0.5f);
            }
        EXPECT_GE(boxes, 2);
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_GE(lo[axis], bodyLo[axis] - 1e-3f) << "a box reaches past the body";
            EXPECT_LE(hi[axis], bodyHi[axis] + 1e-3f) << "a box reaches past the body";
        }
        EXPECT_GT(hi.z - lo.z, (bodyHi.z - bodyLo.z) * 0.9f);
        // The width is held to 80% of the body's where the length is held to 90%. For a body 2 m
        // wide over its mirrors, the boxes must span more than 1.6 m.
        EXPECT_GT(hi.x - lo.x, (bodyHi.x - bodyLo.x) * 0.8f);  // mirrors stand out
        EXPECT_NE(b->getComponent<TrafficCar>(), nullptr);
        EXPECT_NE(b->getComponent<CarControl>(), nullptr);
        auto* route = b->getComponent<TrafficRoute>();
        ASSERT_NE(route, nullptr);
        ASSERT_TRUE(route->route);
        EXPECT_GT(route->route->childCount(), 20u);
        EXPECT_LT(route->distanceFromRoute(), 1.5f) << "placed off its route";
    }
    // The labels read as a fresh session's.
    EXPECT_EQ(text("Canvas/Hud/Scores/Total"), "Total: 000");
    EXPECT_EQ(text("Canvas/Hud/Scores/Best"), "Best: 000");
    EXPECT_EQ(text("Canvas/Hud/Dash/Gear"), "N");
    EXPECT_FALSE(at(e, "Canvas/Hud/Scores/DriftPanel").activeSelf());
    EXPECT_FALSE(at(e, "Canvas/Pause").activeSelf());
}

TEST_F(FreeDriveScene, EngineStartsGearsClimbAndADriftIsBankedAsTheBest) {
    // A low best is stored first, so the test shows that a banked drift replaces an existing
    // record and does not merely fill an empty one.
    engine::PrefsStore::SetInt("FreeDriveBest", 5);
    input().setAxisOverride("Vertical", 1);
    e.frame(kDt);
    EXPECT_EQ(controller->isEngineRunning, 1) << "the first throttle starts the engine";
    e.frame(kDt);
    EXPECT_EQ(text("Canvas/Hud/Dash/Gear"), "1");
    ASSERT_TRUE(runUntil([&] { return text("Canvas/Hud/Dash/Gear") == "2"; }, 10));
    // The value goes from 1 on the first throttle to 2 by the time second gear is reached, so
    // starting and running are told apart and code must not treat it as a plain yes or no.
    EXPECT_EQ(controller->isEngineRunning, 2);

    // Hard left on the handbrake: the rear steps out and the slide is scored.
    input().setAxisOverride("Horizontal", -1);
    input().press(engine::Key::Space);
    ASSERT_TRUE(runUntil([&] { return drift->isDrifting; }, 3)) << "angle " << drift->driftAngle;
    seconds(0.6);
    input().release(engine::Key::Space);
    input().setAxisOverride("Horizontal", 0);
    input().setAxisOverride("Vertical", 0);
    // The total stays at zero until a slide is banked, which is why the handbrake, steering and
    // throttle are let go first: the slide has to end before its score can count.
    ASSERT_TRUE(runUntil([&] { return drift->totalScore > 0; }, 6)) << "the drift is never banked";
    const int total = engine::math::roundToInt(drift->totalScore);
    EXPECT_GT(total, 5) << "the stored best is beaten";
    // Six frames for the session to store the new best and for the labels to show it.
    seconds(0.1);
    EXPECT_EQ(engine::PrefsStore::GetInt("FreeDriveBest"), total);
    EXPECT_EQ(session->best(), total);
    // The pattern pads to three digits and groups by thousands: 0 reads 000, 85 reads 085 and 1234
    // reads 1,234.
    EXPECT_EQ(text("Canvas/Hud/Scores/Best"),
              "Best: " + engine::formatNumber(total, "###,###,000"));
    EXPECT_EQ(text("Canvas/Hud/Scores/Total"),
              "Total: " + engine::formatNumber(total, "###,###,000"));
}

// The rev counter's face is drawn for the car's own needle: each figure k (thousands) sits
// where the car turns the needle at k x 1000 revs, the red zone starts at the red line, and the
// needle's hand turns about the dial's middle.
TEST_F(FreeDriveScene, TheRevCounterFaceMatchesTheCarsNeedle) {
    SceneObject& dial = at(e, "Canvas/Hud/Dash/Dial");
    const engine::Vec2 middle = dial.getComponent<engine::UiRect>()->screenRect().center();
    // The needle's angle as the test expects it: linear from the minimum to the maximum rotation,
    // with full scale at 1.1 times the red line. With a red line of 8000, 4400 revs give t = 0.5,
    // halfway round, and anything above 8800 stays at the end. A change to the car's own needle
    // formula must be matched here and on the drawn face.
    auto needleAt = [&](float rpm) {
        const float t = std::clamp(rpm / (controller->redLine * 1.1f), 0.f, 1.f);
        return controller->minNeedleRotation +
               (controller->maxNeedleRotation - controller->minNeedleRotation) * t;
    };
    int figures = 0;
    // The figures are found by name, counting up from 0, and the first missing one ends the loop.
    // A gap in the numbering would therefore hide the figures after it, which the count below the
    // loop catches.
    for (int k = 0;; ++k) {
        SceneObject* n = e.findPath("Canvas/Hud/Dash/Dial/Number" + std::to_string(k));
        if (!n) break;
        ++figures;
        EXPECT_EQ(n->getComponent<engine::TextLabel>()->text, std::to_string(k));
        const engine::Vec2 d = n->getComponent<engine::UiRect>()->screenRect().center() - middle;
        // With y upwards, a figure straight above the middle gives 0 degrees and one straight to
        // its left gives 90, the same sense as a positive z rotation.
        const float angle = glm::degrees(std::atan2(-d.x, d.y));  // anticlockwise from up
        // The remainder brings the difference into -180 to 180, so angles a full turn apart agree:
        // -160 from the arc tangent against a needle at 200 differ by -360, which becomes 0.
        EXPECT_NEAR(std::remainder(angle - needleAt(k * 1000.f), 360.f), 0, 1.5) << "figure " << k;
    }
    // The face must reach the red line: for 8000 revs it needs at least nine figures, 0 to 8. This
    // also fails if no figure was found and the loop checked nothing.
    EXPECT_GE(figures, static_cast<int>(controller->redLine / 1000) + 1);
    EXPECT_NEAR(std::remainder(at(e, "Canvas/Hud/Dash/Dial/RedZone").localEulerAngles().z -
                                   needleAt(controller->redLine),
                               360.f),
                0, 0.01);
    SceneObject* needle = controller->rpmNeedle.get();
    ASSERT_NE(needle, nullptr);
    EXPECT_LT(glm::length(needle->getComponent<engine::UiRect>()->screenRect().center() - middle),
              1)
        << "the needle turns about the dial's middle";
}

// The gear box reads the gearbox's own label, and "R" in its place while the car backs up; the
// label itself keeps what the gearbox writes.
TEST_F(FreeDriveScene, TheGearBoxShowsTheGearAndRWhileBackingUp) {
    auto* gear = at(e, "Canvas/Hud/Dash/Gear").getComponent<engine::TextLabel>();
    SceneObject& reverse = at(e, "Canvas/Hud/Dash/Reverse");
    // What a player would read in the box. The reverse sign is looked at first, so it hides a gear
    // label left on behind it; the test checks that label's enabled state separately. With neither
    // shown the result is empty, which matches none of the expected readings.
    auto showing = [&] {
        return reverse.activeSelf() ? std::string("R") : gear->enabled() ? gear->text : "";
    };
    EXPECT_EQ(showing(), "N");
    input().setAxisOverride("Vertical", 1);
    seconds(2);
    EXPECT_EQ(showing(), "1");
    // Backing input while still rolling forwards brakes: still a forward gear.
    input().setAxisOverride("Vertical", -1);
    e.frame(kDt);
    EXPECT_EQ(showing(), "1");
    // The car has to brake to a stop before it can back up, so the R is waited for and not
    // expected at once.
    ASSERT_TRUE(runUntil([&] { return showing() == "R"; }, 6)) << "no R while backing up";
    EXPECT_FALSE(gear->enabled());
    // Only the kind of text is fixed here, N or a single digit, because the gearbox goes on
    // writing to the hidden label and must not find an "R" put there by the display.
    EXPECT_TRUE(gear->text == "N" || (gear->text.size() == 1 && std::isdigit(gear->text[0])))
        << "the gear label keeps the gearbox's text, not " << gear->text;
    seconds(1.5);
    EXPECT_EQ(showing(), "R");
    // Throttle again: the car pulls away forwards and the gear comes back.
    input().setAxisOverride("Vertical", 1);
    ASSERT_TRUE(runUntil([&] { return showing() == "1" || showing() == "2"; }, 6));
    EXPECT_TRUE(gear->enabled());
}

TEST_F(FreeDriveScene, AWallHitDentsTheBody) {
    auto* deform = car->getComponent<Deform>();
    // A copy, because the dents are written into meshVerticies itself; a reference would compare
    // the dented body with itself.
    const std::vector<Vec3> before = deform->meshVerticies;
    const uint64_t meshVersion = car->getComponent<engine::MeshHolder>()->mesh->version();
    // Straight at the plaza's east wall.
    input().setAxisOverride("Vertical", 1);
    // Waits for a counted hard hit and not just for contact, since a light touch need not dent the
    // body.
    ASSERT_TRUE(runUntil([&] { return session->hardHits() > 0; }, 15)) << "the car never hit hard";
    float moved = 0;
    for (size_t i = 0; i < before.size(); ++i)
        moved = std::max(moved, glm::distance(before[i], deform->meshVerticies[i]));
    EXPECT_GT(moved, 0.05f) << "no vertex of the body moved";
    // The bound lets a vertex move by maxDeform times the multiplier on each of the three axes, so
    // the longest move is the diagonal, sqrt(3) times that. A limit of 0.5 with a multiplier of 1
    // allows about 0.87. The small extra covers rounding.
    EXPECT_LE(moved, deform->maxDeform * std::sqrt(3.f) * deform->damageMultiplier + 1e-4f);
    // The version must rise with the dents: vertices changed without it would leave no sign that
    // the mesh is different.
    EXPECT_GT(car->getComponent<engine::MeshHolder>()->mesh->version(), meshVersion);
    EXPECT_EQ(deform->coll->currentMesh(), car->getComponent<engine::MeshHolder>()->mesh.get())
        << "the collision mesh is the dented mesh";
}

TEST_F(FreeDriveScene, RammingATrafficCarDentsBoth) {
    // The player's car put in a traffic car's lane on a straight, 20 m ahead of it, facing it.
    seconds(0.1);
    // Picks the traffic car with the longest way to go to its next route point, as the one most
    // surely on a straight. Nothing is picked if no distance is above zero, and the assertion
    // after the loop stops the test before the null pointer is used.
    SceneObject* pick = nullptr;
    Vec3 end{0};
    float room = 0;
    for (TrafficRoute* r : traffic()) {
        const SceneObject& points = *r->route;
        // The route is a closed loop: on the last segment the next point is the first one again.
        // With 24 points, segment 23 leads to (23 + 1) % 24 = 0.
        const Vec3 next =
            points.child((static_cast<size_t>(r->segment()) + 1) % points.childCount())->position();
        if (glm::distance(next, r->object().position()) > room)
            room = glm::distance(next, r->object().position()), end = next, pick = &r->object();
    }
    // More than the 20 m gap set up below, so that the player's car still stands before the bend.
    ASSERT_GT(room, 25.f) << "no traffic car on a straight";
    SceneObject& other = *pick;
    // Flattened before it is normalized, so that a height difference between car and route point
    // neither shortens the 20 m nor tilts the player's car.
    Vec3 dir = end - other.position();
    dir.y = 0;
    dir = glm::normalize(dir);
    const Vec3 spot = other.position() + dir * 20.f;
    car->setPosition({spot.x, 0.6f, spot.z});
    car->setRotation(engine::math::lookRotation(-dir));
    e.frame(kDt);
    auto* mine = car->getComponent<Deform>();
    auto* theirs = other.getComponent<Deform>();
    // Copied after the move and one settling frame, so that only what happens from here on counts
    // as a dent.
    const auto myStart = mine->meshVerticies, theirStart = theirs->meshVerticies;
    input().setAxisOverride("Vertical", 1);
    auto moved = [](const std::vector<Vec3>& a, const std::vector<Vec3>& b) {
        float most = 0;
        for (size_t k = 0; k < a.size(); ++k) most = std::max(most, glm::distance(a[k], b[k]));
        return most;
    };
    // Waits on the traffic car alone. The player's body is then checked at that same moment, so
    // both must be dented by the same crash and not by a later one.
    ASSERT_TRUE(runUntil([&] { return moved(theirStart, theirs->meshVerticies) > 0.05f; }, 10))
        << "the traffic car is never dented";
    EXPECT_GT(moved(myStart, mine->meshVerticies), 0.05f) << "the player's car is not dented";
    EXPECT_GT(session->hardHits(), 0);
}

// Hands made-up collisions straight to the session and runs no frame in between, so neither the
// physics nor the follow camera can move the view: the whole distance measured is the jolt.
TEST_F(FreeDriveScene, HardHitsJoltTheFollowCameraAndSoftOnesDoNot) {
    SceneObject& cam = at(e, "Main Camera");
    struct Row {
        float impulse, jolt;  // the camera's move, in shakeDistance
    };
    // The jolt is the impulse divided by hardHit, in units of shakeDistance. Below the threshold
    // it is nothing (0.9 gives 0), twice the threshold gives 2, and it is capped at 3, so ten
    // times gives 3 and not 10.
    for (const Row& r : {Row{session->hardHit * 0.9f, 0}, Row{session->hardHit * 2, 2},
                         Row{session->hardHit * 10, 3}}) {
        SCOPED_TRACE(r.impulse);
        // Read afresh for each row, because the jolt before it has already moved the camera and
        // nothing puts it back in between.
        const Vec3 before = cam.position();
        engine::Collision c;
        c.impulse = {0, 0, r.impulse};
        session->onCollisionStart(c);
        EXPECT_NEAR(glm::distance(before, cam.position()), r.jolt * session->shakeDistance, 1e-4f);
    }
    // The second and third rows count; the one under the threshold must not.
    EXPECT_EQ(session->hardHits(), 2);
}

// Samples the traffic once a second for a minute, keeping the worst values and judging them at the
// end. A shorter lapse between two samples goes unseen.
TEST_F(FreeDriveScene, TrafficKeepsToItsRoutesForAMinuteWithoutPilingUp) {
    const auto cars = traffic();
    ASSERT_EQ(cars.size(), 8u);
    std::vector<Vec3> last;
    // Distance covered, summed over the straight lines between samples, so a car going round its
    // loop is not mistaken for one that stayed near its start. Bends are cut a little short. The
    // 300 m asked for come to 5 m/s on average.
    std::vector<float> travelled(cars.size(), 0);
    for (auto* c : cars) last.push_back(c->object().position());
    float worstOff = 0, closest = 1e9f;
    for (int second = 0; second < 60; ++second) {
        seconds(1);
        for (size_t i = 0; i < cars.size(); ++i) {
            const Vec3 p = cars[i]->object().position();
            travelled[i] += glm::distance(p, last[i]);
            last[i] = p;
            worstOff = std::max(worstOff, cars[i]->distanceFromRoute());
            EXPECT_GT(cars[i]->object().up().y, 0.8f) << cars[i]->object().path() << " turned over";
            // Takes each pair once, 28 pairs for eight cars. No frame runs inside these loops, so
            // all the positions belong to the same moment.
            for (size_t j = i + 1; j < cars.size(); ++j)
                closest = std::min(closest, glm::distance(p, cars[j]->object().position()));
        }
    }
    EXPECT_LT(worstOff, 2.5f) << "a car left its lane";
    EXPECT_GT(closest, 5.f) << "two cars ran into each other";
    for (size_t i = 0; i < cars.size(); ++i)
        EXPECT_GT(travelled[i], 300.f)
            << cars[i]->object().path() << " got stuck";  // about 20 km/h or more
}

TEST_F(FreeDriveScene, PausePanelResumesRestartsAndLeaves) {
    e.setTimeScale(1);
    // Escape pauses and, on the pause panel, resumes.
    for (bool paused : {true, false}) {
        input().press(engine::Key::Escape);
        e.frame(kDt);
        // The release gets a frame of its own, so that the second round is a new press of the key
        // and not the first one still held.
        input().release(engine::Key::Escape);
        e.frame(kDt);
        EXPECT_EQ(session->paused(), paused);
    }
    EXPECT_EQ(e.timeScale(), 1);
    session->Pause();
    EXPECT_EQ(e.timeScale(), 0);
    EXPECT_TRUE(at(e, "Canvas/Pause").activeInHierarchy());
    EXPECT_FALSE(at(e, "Canvas/Hud").activeInHierarchy());
    const Vec3 held = car->position();
    // These are 32 frames at time scale 0: the engine keeps running them while the car must stay
    // where it is.
    seconds(0.5);
    EXPECT_LT(glm::distance(held, car->position()), 1e-3f) << "the world moves while paused";
    session->Resume();
    EXPECT_EQ(e.timeScale(), 1);
    EXPECT_FALSE(at(e, "Canvas/Pause").activeInHierarchy());
    EXPECT_TRUE(at(e, "Canvas/Hud").activeInHierarchy());

    session->Pause();
    // Called while still paused, so the checks that follow also show that the restarted scene does
    // not begin frozen. The frame after it is what brings the new scene in.
    session->Restart();
    e.frame(kDt);
    EXPECT_EQ(e.sceneName(), "FreeDrive");
    EXPECT_EQ(e.timeScale(), 1);
    ASSERT_NE(e.findPath("PlayerCar"), nullptr);
    // The restart replaced the scene's objects, so the session is fetched from the new car; the
    // fixture's own pointers belong to the old one.
    e.findPath("PlayerCar")->getComponent<FreeDrive>()->Leave();
    e.frame(kDt);
    EXPECT_EQ(e.sceneName(), "Mainmanu");
}

// Names of the component types the game's own folders register (not the engine's).
std::set<std::string> gameTypeNames() {
    // Both registries get the engine's types and only the second gets the game's, so the names
    // found in one and not in the other are the game's. The types in platform/packages go into
    // both and thus do not count as the game's.
    engine::TypeRegistry engineOnly, withGame;
    for (engine::TypeRegistry* r : {&engineOnly, &withGame}) {
        engine::registerInputTypes(*r);
        engine::registerRenderTypes(*r);
        engine::registerUiTypes(*r);
        engine::registerAudioTypes(*r);
        engine::registerAnimTypes(*r);
        engine::registerPhysicsTypes(*r);
        registerPackageTypes(*r);
    }
    // A new game folder with a register function of its own has to be added here, or the check for
    // unused types passes over its components.
    registerFlowTypes(withGame);
    registerFrontendTypes(withGame);
    registerVehicleTypes(withGame);
    registerArcadeTypes(withGame);
    std::set<std::string> out;
    for (const engine::TypeInfo* t : withGame.all())
        if (!engineOnly.find(t->name)) out.insert(t->name);
    return out;
}

// Walks the whole tree, children included, and collects into a set, so repeats cost nothing. A
// component without a type adds an empty name, which does no harm because only registered names
// are looked up.
void typesIn(const nlohmann::json& objects, std::set<std::string>& out) {
    for (const auto& o : objects) {
        for (const auto& c : o.value("components", nlohmann::json::array()))
            out.insert(c.value("type", ""));
        typesIn(o.value("children", nlohmann::json::array()), out);
    }
}

// Works on the scene files as data, without an engine. A component type counts as used if it
// stands on an object or in a template of a scene that the build list names; a scene file outside
// the list does not count.
TEST(BuildListScenes, UseEveryGameComponentTypeAndReachTheTestDrive) {
    const auto dir = scenecheck::scenesDir();
    std::set<std::string> used;
    std::map<std::string, nlohmann::json> scenes;
    for (const auto& entry : readJson(dir / "build_list.json")) {
        const nlohmann::json scene = readJson(dir / entry.at("file").get<std::string>());
        typesIn(scene.value("objects", nlohmann::json::array()), used);
        typesIn(scene.value("templates", nlohmann::json::array()), used);
        scenes[entry.at("name").get<std::string>()] = scene;
    }
    const std::set<std::string> game = gameTypeNames();
    // Guards the check below, which would pass without testing anything if the game's types were
    // not registered.
    EXPECT_GT(game.size(), 40u);
    std::string unused;
    for (const auto& name : game)
        if (!used.count(name)) unused += name + " ";
    EXPECT_EQ(unused, "") << "component types no scene of the build list uses";

    // TEST DRIVE in the menu that the vehicle selection leads to, and in the garage.
    for (const char* menu : {"Mainmanu", "Garage"}) {
        SCOPED_TRACE(menu);
        // Checked first because indexing the map with a missing name would add an empty scene and
        // blame the button instead.
        ASSERT_TRUE(scenes.count(menu));
        bool found = false;
        // A std::function, because the search calls itself for the children and a plain lambda has
        // no name for itself inside its own body.
        std::function<void(const nlohmann::json&)> look = [&](const nlohmann::json& objects) {
            for (const auto& o : objects) {
                for (const auto& c : o.value("components", nlohmann::json::array()))
                    if (c.value("type", "") == "LaneLoadLevel" &&
                        c["fields"].value("levelName", "") == "FreeDrive")
                        found = true;
                look(o.value("children", nlohmann::json::array()));
            }
        };
        look(scenes[menu]["objects"]);
        EXPECT_TRUE(found) << "no button loads the test drive";
    }
}

// The campaign's drift HUD: every vehicle scores drifts into labels inside drift_Canvas,
// hidden until the first intro ends on its own.
TEST(CampaignDriftHud, EveryVehicleScoresIntoTheDriftCanvas) {
    scenetest::registerGameTypes();
    engine::Engine e;
    e.setBuildList(scenetest::buildList());
    ASSERT_TRUE(e.loadSceneNow("SampleScene"));
    auto* gm = at(e, "GameManager").getComponent<Gamemanager>();
    ASSERT_NE(gm, nullptr);
    ASSERT_TRUE(gm->drift_Canvas);
    const SceneObject& hud = *gm->drift_Canvas;
    EXPECT_FALSE(hud.activeSelf());
    ASSERT_FALSE(gm->player.empty());
    // Goes through the whole list and not just the chosen vehicle, since a player may pick any of
    // them and each one carries its own references to the labels.
    for (const auto& v : gm->player) {
        SCOPED_TRACE(v->path());
        auto* d = v->getComponent<DriftManager>();
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->playerRB.get(), v->getComponent<engine::RigidBody>());
        for (const engine::TextLabel* l : {d->totalScoreText.get(), d->currentScoreText.get(),
                                           d->factorText.get(), d->driftAngleText.get()}) {
            ASSERT_NE(l, nullptr);
            EXPECT_TRUE(l->object().isChildOf(hud)) << l->object().path();
        }
        ASSERT_TRUE(d->driftingObject);
        EXPECT_TRUE(d->driftingObject->isChildOf(hud));
    }
}

// The drift HUD that the first intro's natural end shows counts a slide of the chosen vehicle.
TEST(CampaignDriftHud, TheHudShownAtTheIntrosNaturalEndScoresASlide) {
    scenetest::registerGameTypes();
    engine::Engine e;
    e.setBuildList(scenetest::buildList());
    ASSERT_TRUE(e.loadSceneNow("SampleScene"));
    auto* gm = at(e, "GameManager").getComponent<Gamemanager>();
    // No input is given and nothing is skipped, so the HUD can only come from the intro running
    // out; the test above saw it hidden at the load.
    ASSERT_TRUE(scenetest::runUntil(
        e, [&] { return gm->drift_Canvas->activeInHierarchy(); }, 120))
        << "the intro never ended on its own";
    SceneObject& vehicle = *gm->player.at(0);
    ASSERT_TRUE(vehicle.activeInHierarchy());
    auto* body = vehicle.getComponent<engine::RigidBody>();
    auto* drift = vehicle.getComponent<DriftManager>();
    const std::string total = "Canvas/DriftHud/Total";
    EXPECT_EQ(at(e, total).getComponent<engine::TextLabel>()->text, "Total: 000");
    // Sliding at 30 degrees off the heading at 12 m/s for a second and a half.
    for (int i = 0; i < 96; ++i) {
        // Worked out again each frame from the current heading, so the slide stays at 30 degrees
        // even when the vehicle turns under it.
        const Vec3 slide =
            engine::math::rotateVector(engine::math::axisAngle(30, {0, 1, 0}), vehicle.forward()) *
            12.f;
        // Only the horizontal speed is forced; the vertical part is kept, so that gravity and the
        // ground still act on the vehicle.
        body->setVelocity({slide.x, body->velocity().y, slide.z});
        e.frame(kDt);
    }
    EXPECT_TRUE(at(e, "Canvas/DriftHud/Drift").activeInHierarchy()) << "the drift panel is not up";
    // Standing still ends the slide, and only then is its score moved into the total.
    body->setVelocity({0, 0, 0});
    ASSERT_TRUE(scenetest::runUntil(
        e, [&] { return drift->totalScore > 0; }, 3));
    e.frame(kDt);  // the labels follow in the next frame
    EXPECT_EQ(at(e, total).getComponent<engine::TextLabel>()->text,
              "Total: " + engine::formatNumber(drift->totalScore, "###,###,000"));
}

}  // namespace
