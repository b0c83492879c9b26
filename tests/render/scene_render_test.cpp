// The game's own scenes drawn offscreen, checked by what regions of the picture hold: every
// scene of the build list draws from its first frame; the garage shows its price and the
// vehicle in the middle; a campaign level shows the road ahead of the car and the driving
// HUD; the arcade plays in portrait with its road and score; a sliding campaign car leaves
// dark marks on the road; the crashed arcade car is seen tumbled onto its roof.
#include <cstdlib>
#include <sstream>

#include "arcade/LanePlayer.h"
#include "frontend/Garage.h"
#include "frontend/LevelSelectionM2.h"
#include "platform/core/device.h"
#include "platform/input/input.h"
#include "platform/packages/chase_camera.h"
#include "platform/packages/vehicle_physics.h"
#include "platform/render/camera.h"
#include "platform/render/mesh_holder.h"
#include "platform/render/particle_emitter.h"
#include "platform/render/trail.h"
#include "platform/store/prefs_store.h"
#include "render_fixture.h"
#include "vehicle/TyreEffects.h"

using namespace engine;
using namespace rendertest;

namespace {

class SceneRender : public ::testing::Test {
  protected:
    void SetUp() override { REQUIRE_OFFSCREEN(); }

    // The game set up in `scene`, as the app starts it.
    app::GameSession& open(const std::string& scene) {
        session = std::make_unique<app::GameSession>(setupFor(scene), errors);
        EXPECT_EQ(session->status(), 0) << errors.str();
        return *session;
    }
    Engine& game() { return session->engine(); }

    std::ostringstream errors;
    std::unique_ptr<app::GameSession> session;
};

constexpr Rgba8 kGold{255, 208, 64};  // the front end's price and coin colour
constexpr Rgba8 kWhite{255, 255, 255};

// Share of the region's pixels that differ clearly between two pictures of the same size.
float changedShare(const PixelImage& a, const PixelImage& b, RegionFrac r) {
    int changed = 0, all = 0;
    for (int y = int(r.y0 * a.height()); y < int(r.y1 * a.height()); ++y)
        for (int x = int(r.x0 * a.width()); x < int(r.x1 * a.width()); ++x, ++all) {
            const Rgba8 p = a.at(x, y), q = b.at(x, y);
            changed += std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) > 60;
        }
    return all ? float(changed) / all : 0.f;
}

TEST_F(SceneRender, EveryBuildListSceneDrawsFromItsFirstFrame) {
    struct Case {
        const char* scene;
        bool portrait;  // the arcade's scenes are entered turned
    };
    const Case cases[] = {
        {"Boot", false},        {"Garage", false},    {"MainMenu", false},
        {"SampleScene", false}, {"Loading 1", false}, {"CS_StartMenu", true},
        {"CS_Road", true},      {"Mainmanu", false},  {"VehicleSelection", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene);
        open(c.scene);
        if (c.portrait) game().service<Device>().setOrientation(ScreenOrientation::Portrait);
        for (int f = 1; f <= 3; ++f) {
            const PixelImage img = frame(game());
            ASSERT_EQ(img.height() > img.width(), c.portrait);
            std::string why;
            EXPECT_TRUE(looksDrawn(img, why)) << "frame " << f << ": " << why;
            if (f == 1) keep(img, std::string("first-") + c.scene);
        }
        session.reset();
    }
}

TEST_F(SceneRender, GarageShowsThePriceAndTheVehicleInTheMiddle) {
    open("Garage");
    const PixelImage first = frames(game(), 4);
    keep(first, "garage");
    const RegionFrac price = regionOf(game(), "Canvas/Price");
    EXPECT_GT(share(first, price, kGold), 0.01f) << "no price text in its place";
    // The first vehicle's red body fills the middle of the stand.
    const RegionFrac middle{0.4f, 0.45f, 0.6f, 0.6f};
    const RegionStats red = first.stats(middle);
    EXPECT_GT(red.mean[0], red.mean[1] + 60) << describe(red);
    EXPECT_GT(red.mean[0], red.mean[2] + 60) << describe(red);

    // Paging on shows the next vehicle (blue, darker while not owned) in the same place.
    Input& input = game().service<Input>();
    const RegionFrac next = regionOf(game(), "Canvas/BtnRight");
    const Vec2 at((next.x0 + next.x1) / 2 * kLongSide, (1 - (next.y0 + next.y1) / 2) * kShortSide);
    input.pointerDown(at);
    frame(game());
    input.pointerUp();
    const PixelImage paged = frames(game(), 4);
    keep(paged, "garage-next");
    const RegionStats blue = paged.stats(middle);
    EXPECT_GT(blue.mean[2], blue.mean[0] + 20) << describe(blue);
    // Its price replaces "Owned" in the same place.
    EXPECT_GT(share(paged, price, kGold), 0.01f);
    EXPECT_GT(changedShare(first, paged, price), 0.01f) << "the price text did not change";
}

TEST_F(SceneRender, GarageCarModelStandsOnItsFourWheels) {
    open("Garage");
    const PixelImage img = frames(game(), 4);
    SceneObject& car = *game().find("Vehicle0");
    // Every wheel is in the picture; the two on the camera's side show a dark tyre round a
    // light rim, where the wheel's middle lands.
    int shown = 0;
    for (const char* w : {"WheelFL", "WheelFR", "WheelRL", "WheelRR"}) {
        SCOPED_TRACE(w);
        SceneObject* wheel = car.find(w);
        ASSERT_TRUE(wheel && wheel->getComponent<MeshHolder>() &&
                    wheel->getComponent<MeshHolder>()->mesh);
        Vec2 at;
        ASSERT_TRUE(projected(game(), img, wheel->position(), at));
        const Vec3 toCamera = Camera::active(game())->object().position() - wheel->position();
        if (glm::dot(wheel->position() - car.position(), toCamera) < 0) continue;  // the far side
        ++shown;
        const RegionFrac r = around(img, at, 0.035f);
        const float tyre = shareWhere(img, r, [](Rgba8 p) {
            return std::max({p.r, p.g, p.b}) < 50;
        });
        const float rim = shareWhere(img, r, [](Rgba8 p) {
            return std::min({p.r, p.g, p.b}) > 120;
        });
        EXPECT_GT(tyre, 0.1f) << "tyre share " << tyre;
        EXPECT_GT(rim, 0.02f) << "rim share " << rim;
    }
    EXPECT_EQ(shown, 2);
}

TEST_F(SceneRender, CampaignLevelShowsTheRoadAheadAndTheDrivingHud) {
    open("SampleScene");
    // The second checkpoint level: it starts on the road with the HUD up, no intro.
    PrefsStore::SetInt("SelectMode", 1);
    PrefsStore::SetInt("ModeChange", 1);
    LevelSelectionM2::LevelNo = 1;
    game().service<Input>().setAxisOverride("Vertical", 1);
    const PixelImage img = frames(game(), 96);
    keep(img, "campaign");

    // Lane markings on the road: white dashes and edge lines below the horizon.
    const float lines = shareWhere(img, {0.05f, 0.7f, 0.95f, 0.95f}, [](Rgba8 p) {
        return std::min({p.r, p.g, p.b}) > 190 &&
               std::max({p.r, p.g, p.b}) - std::min({p.r, p.g, p.b}) < 30;
    });
    EXPECT_GT(lines, 0.005f) << "marking share " << lines;
    // The soft shadow: the road just under the car's tail is darker than the road beside it.
    SceneObject* car = nullptr;
    for (const char* v : {"Vehicle0", "Vehicle1", "Vehicle2", "Vehicle3", "Vehicle4", "Vehicle5"})
        if (SceneObject* o = game().find(v)) car = o;
    ASSERT_TRUE(car);
    Vec2 under, aside;
    ASSERT_TRUE(projected(game(), img, car->transformPoint({0, -0.5f, -2.4f}), under));
    ASSERT_TRUE(projected(game(), img, car->transformPoint({3.2f, -0.5f, -2.4f}), aside));
    const RegionStats shade = img.stats(around(img, under, 0.012f));
    const RegionStats road2 = img.stats(around(img, aside, 0.012f));
    EXPECT_LT(shade.mean[1] + 12, road2.mean[1]) << describe(shade) << " vs " << describe(road2);

    // The chase camera looks down the road past the car.
    const float road = asphaltShare(img, {0.3f, 0.55f, 0.7f, 0.75f});
    EXPECT_GT(road, 0.3f) << "road share " << road;
    const float grass = grassShare(img, {0.0f, 0.5f, 0.1f, 0.9f});
    EXPECT_GT(grass, 0.3f) << "grass share " << grass;
    // The HUD: the level timer and the coins along the top, the pedals along the bottom.
    EXPECT_GT(share(img, regionOf(game(), "Canvas/Hud/Timer"), kWhite, 60), 0.01f);
    EXPECT_GT(share(img, regionOf(game(), "Canvas/Hud/Coins"), Rgba8{255, 204, 51}, 60), 0.01f);
    const RegionStats gas = img.stats(regionOf(game(), "Canvas/Hud/RaceControls/Gas"));
    const RegionStats beside = img.stats({0.6f, 0.8f, 0.65f, 0.88f});
    EXPECT_GT(gas.mean[0] + gas.mean[2], beside.mean[0] + beside.mean[2] + 40) << describe(gas);
}

TEST_F(SceneRender, TheChosenSteeringLayoutIsTheOneDrawn) {
    // The steering buttons carry dark arrow glyphs; the steering wheel's rim arcs over the
    // world above where the buttons sit. The same frame of the same level is drawn once with
    // each layout chosen.
    auto middle = [](RegionFrac r, float k) {
        const float cx = (r.x0 + r.x1) / 2, cy = (r.y0 + r.y1) / 2, hw = (r.x1 - r.x0) * k,
                    hh = (r.y1 - r.y0) * k;
        return RegionFrac{cx - hw, cy - hh, cx + hw, cy + hh};
    };
    PixelImage pictures[2];
    float glyphs[2] = {0, 0};
    RegionFrac upperWheel;
    for (const bool wheel : {false, true}) {
        open("SampleScene");
        PrefsStore::SetInt("SelectMode", 1);
        LevelSelectionM2::LevelNo = 1;
        VehiclePhysics::SetMobileController(wheel ? 2 : 0);
        pictures[wheel] = frames(game(), 24);
        keep(pictures[wheel], wheel ? "campaign-wheel" : "campaign-buttons");
        glyphs[wheel] =
            share(pictures[wheel], middle(regionOf(game(), "Canvas/Hud/RaceControls/Left"), 0.25f),
                  Rgba8{26, 34, 48}, 40);
        const RegionFrac w = regionOf(game(), "Canvas/Hud/RaceControls/SteeringWheel");
        upperWheel = {w.x0, w.y0, w.x1, w.y0 + (w.y1 - w.y0) * 0.45f};
    }
    EXPECT_GT(glyphs[0], 0.04f) << "the steering buttons are not drawn";
    EXPECT_LT(glyphs[1], 0.02f) << "the steering buttons are drawn under the wheel";
    EXPECT_GT(changedShare(pictures[0], pictures[1], upperWheel), 0.1f) << "no wheel drawn";
    EXPECT_LT(changedShare(pictures[0], pictures[1], {0.25f, 0.38f, 0.38f, 0.48f}), 0.02f)
        << "the two frames differ away from the controls";
}

TEST_F(SceneRender, ArcadeRoadPlaysInPortrait) {
    open("CS_Road");
    game().service<Device>().setOrientation(
        ScreenOrientation::Portrait);  // as the garage leaves it
    const PixelImage img = frames(game(), 16);
    keep(img, "arcade");
    ASSERT_EQ(img.width(), kShortSide);
    ASSERT_EQ(img.height(), kLongSide);
    // The road runs through the middle past the car, with grass on both sides of it.
    const float road = asphaltShare(img, {0.2f, 0.35f, 0.8f, 0.9f});
    EXPECT_GT(road, 0.25f) << "road share " << road;
    const float grass = grassShare(img, {0.0f, 0.0f, 1.0f, 1.0f});
    EXPECT_GT(grass, 0.2f) << "grass share " << grass;
    // The score, and the pause button beside it, across the top.
    const RegionFrac score = regionOf(game(), "Canvas/Game/Score");
    EXPECT_LT(score.y1, 0.2f);
    EXPECT_GT(share(img, score, kWhite, 60), 0.01f);
}

float luminance(const RegionStats& s) {
    return 0.3f * s.mean[0] + 0.59f * s.mean[1] + 0.11f * s.mean[2];
}

TEST_F(SceneRender, ASlidingCampaignCarLeavesDarkMarksOnTheRoad) {
    open("SampleScene");
    PrefsStore::SetInt("SelectMode", 1);
    PrefsStore::SetInt("ModeChange", 1);
    LevelSelectionM2::LevelNo = 1;
    Input& input = game().service<Input>();
    input.setAxisOverride("Vertical", 1);
    frames(game(), 200);
    TyreEffects* effects = nullptr;
    for (const char* v : {"Vehicle0", "Vehicle1", "Vehicle2", "Vehicle3", "Vehicle4", "Vehicle5"})
        if (SceneObject* o = game().find(v); o && o->activeInHierarchy())
            effects = o->getComponent<TyreEffects>();
    ASSERT_TRUE(effects);
    ASSERT_EQ(effects->skids().size(), 4u);
    auto laidPoints = [&] {
        std::vector<Vec3> laid;
        for (const auto& skid : effects->skids())
            for (const TrailPoint& p : skid->points()) laid.push_back(p.position);
        return laid;
    };
    // Full throttle from a standstill spins the driven wheels but marks nothing.
    EXPECT_TRUE(laidPoints().empty());

    // A handbrake turn: the rear wheels lock and the car slides; then it rolls on.
    input.setAxisOverride("Horizontal", 1);
    input.press(Key::Space);
    frames(game(), 40);
    input.release(Key::Space);
    input.setAxisOverride("Horizontal", 0);
    input.setAxisOverride("Vertical", 0);
    frames(game(), 60);
    const std::vector<Vec3> laid = laidPoints();
    ASSERT_GE(laid.size(), 8u) << "no marks laid by the slide";

    // Looked at from above, clear of the car: the marked spots are darker than the same spots
    // drawn again without the marks.
    Vec3 middle(0);
    for (const Vec3& p : laid) middle += p / float(laid.size());
    game().find("ChaseCamera")->getComponent<ChaseCamera>()->setEnabled(false);
    SceneObject& eye = Camera::active(game())->object();
    eye.setPosition(middle + Vec3(0, 14, -6));
    eye.lookAt(middle);
    const PixelImage marked = frame(game());
    keep(marked, "campaign-skid-marks");
    for (Trail* t : effects->object().getComponentsInChildren<Trail>()) t->setEnabled(false);
    const PixelImage clean = frame(game());
    keep(clean, "campaign-skid-marks-hidden");
    const Vec3 car = effects->object().position();
    int seen = 0, darker = 0;
    for (const Vec3& p : laid) {
        Vec2 a, b;
        if (glm::length(p - car) < 3 || !projected(game(), marked, p, a) ||
            !projected(game(), clean, p, b))
            continue;
        if (a.y > 0.75f) continue;  // under the pedals and the speedometer
        ++seen;
        darker += luminance(marked.stats(around(marked, a, 0.004f))) + 12 <
                  luminance(clean.stats(around(clean, b, 0.004f)));
    }
    ASSERT_GE(seen, 4);
    EXPECT_GE(darker * 3, seen * 2) << darker << " of " << seen << " marked spots are darker";
}

TEST_F(SceneRender, TheCrashedArcadeCarTumblesOntoItsRoof) {
    open("CS_Road");
    game().service<Device>().setOrientation(ScreenOrientation::Portrait);
    frames(game(), 16);
    SceneObject* car = game().find("Car0");
    ASSERT_TRUE(car);
    const Ref<SceneObject> body = car->find("Chassis/Body")->ref();
    const Vec3 diedAt = car->position();
    car->getComponent<LaneRun::LanePlayer>()->Die(0);
    // The tumble is over before the game-over panel comes up, 2 s after the crash.
    const PixelImage img = frames(game(), 100);
    keep(img, "arcade-crash");
    EXPECT_EQ(game().find("Car0"), nullptr) << "the car itself is gone, as before";
    ASSERT_TRUE(body) << "the body stays in the world as the wreck";
    EXPECT_LT(body->up().y, -0.8f) << "the body is not upside down";
    EXPECT_LT(glm::length(body->position() - diedAt), 3.f)
        << "the wreck lies where the car crashed";
    // The blue body is still seen where the wreck lies.
    Vec2 at;
    ASSERT_TRUE(projected(game(), img, body->position(), at));
    const float paint = shareWhere(img, around(img, at, 0.02f),
                                   [](Rgba8 p) { return p.b > p.r + 60 && p.b > p.g + 20; });
    EXPECT_GT(paint, 0.15f) << "paint share " << paint;
}

}  // namespace
