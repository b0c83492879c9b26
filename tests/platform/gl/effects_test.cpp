// Presentation of moving things: particles, trails and interpolated bodies.
#include "platform/gl/pose_interpolation.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/particle_emitter.h"
#include "platform/render/trail.h"
#include "scene_fixture.h"

using namespace engine;
using namespace gltest;

namespace {

// A camera high above the origin looking straight down, over black.
SceneObject& topCamera(Engine& e) {
    SceneObject& cam = e.createObject("Camera");
    cam.setPosition({0, 10, 0});
    cam.lookAt({0, 0, 0}, {0, 0, 1});
    cam.addComponent<Camera>().backgroundColor = Color::black();
    return cam;
}

TEST(Effects, ParticlesAndTrailsAreDrawnWhereTheyAre) {
    REQUIRE_OFFSCREEN();
    Engine e;
    ParticleEmitter* smoke = nullptr;
    SceneObject* car = nullptr;
    e.buildScene("Fx", [&](Engine& en) {
        topCamera(en);
        SceneObject& emitter = en.createObject("Smoke");
        emitter.setPosition({-3, 0, 0});
        smoke = &emitter.addComponent<ParticleEmitter>();
        smoke->playOnStart = false;
        smoke->startSpeed = 0;
        smoke->startSize = 1.5f;
        smoke->lifetime = 100;
        smoke->startColor = Color(1, 1, 1, 1);
        car = &en.createObject("Car");
        car->setPosition({2, 0, -3});
        Trail& t = car->addComponent<Trail>();
        t.width = 0.6f;
        t.color = Color(1, 0.5f, 0, 1);
    });
    e.frame(1.0 / 64);
    smoke->emit(10);
    for (int i = 0; i < 30; ++i) {
        car->setPosition({2, 0, -3 + i * 0.2f});
        e.frame(1.0 / 64);
    }
    PixelImage img = frame(e);
    std::string err;
    img.writePng(std::string(GS_BINARY_DIR) + "/test-output/gl/effects.png", err);
    // Looking down with +z up the picture, +x is to the right: smoke at x=-3 shows on the left.
    const RegionStats puff = img.stats({0.3f, 0.4f, 0.4f, 0.6f});
    EXPECT_GT(puff.luminanceMax, 150) << describe(puff);
    const RegionStats mark = img.stats({0.58f, 0.45f, 0.61f, 0.55f});
    EXPECT_GT(mark.mean[0], 40) << describe(mark);  // the orange skid mark
    EXPECT_EQ(img.stats({0.45f, 0.0f, 0.55f, 0.15f}).luminanceMax, 0);
}

TEST(Effects, InterpolatedBodiesAreDrawnBetweenTheirLastTwoSteps) {
    Engine e;
    RigidBody* body = nullptr;
    SceneObject* ball = nullptr;
    e.buildScene("Fall", [&](Engine& en) {
        ball = &en.createObject("Ball");
        ball->setPosition({0, 100, 0});
        ball->addComponent<SphereCollider>();
        body = &ball->addComponent<RigidBody>();
        body->interpolation = Interpolation::Interpolate;
        body->angularDrag = 0;
    });
    PoseInterpolation& poses = e.service<PoseInterpolation>();
    // Frames of 0.03 s against steps of 0.02 s: most frames end between two steps.
    int between = 0;
    for (int i = 0; i < 20; ++i) {
        const float before = ball->position().y;
        poses.track(*body);
        e.frame(0.03);
        const Mat4 c = poses.correction(*body);
        const float drawn = (c * Vec4(ball->position(), 1)).y;
        const float now = ball->position().y;
        // Falling: the drawn height lies between the latest pose and the one a step earlier.
        EXPECT_GE(drawn, now - 1e-4f) << i;
        EXPECT_LE(drawn, std::max(before, now) + 0.05f) << i;
        if (drawn > now + 1e-4f) ++between;
    }
    EXPECT_GT(between, 5);

    // A pose set by code is a jump: drawn where it is.
    e.frame(0.03);
    ball->setPosition({50, 0, 0});
    e.frame(0.03);
    const Mat4 c = poses.correction(*body);
    EXPECT_NEAR((c * Vec4(ball->position(), 1)).x, ball->position().x, 1e-3f);

    // Not interpolating: always where it is.
    body->interpolation = Interpolation::None;
    e.frame(0.03);
    EXPECT_EQ(poses.correction(*body), Mat4(1.f));
}

}  // namespace
