// The campaign's maps have edges: in every level a car driven flat out at the edge of the
// ground, straight on or at a slant, stays on the ground inside it; and in the checkpoint
// levels a car that leaves the road at top speed where a barrier lines it is held by it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "campaign_run.h"
#include "platform/core/log.h"
#include "platform/input/input.h"
#include "platform/packages/road_recovery.h"
#include "platform/packages/vehicle_controller.h"
#include "platform/physics/rigid_body.h"

using engine::SceneObject;
using engine::Vec3;
using scenetest::at;

namespace {

constexpr double kDt = 1.0 / 32;

// The campaign scene, started, with its log kept quiet.
class WorldEdges : public ::testing::Test {
  protected:
    void SetUp() override {
        scenetest::registerGameTypes();
        e.setBuildList(scenetest::buildList());
        ASSERT_TRUE(e.loadSceneNow("SampleScene"));
        e.frame(kDt);
    }
    engine::log::Capture quiet;
    engine::Engine e;
};

TEST_F(WorldEdges, EveryLevelHoldsACarDrivenFlatOutAtItsEdge) {
    std::vector<SceneObject*> levels;
    for (const char* group : {"Levels", "LevelsM2"})
        for (const auto& c : at(e, group).children()) levels.push_back(c.get());
    ASSERT_EQ(levels.size(), 8u);
    for (SceneObject* l : levels) l->setActive(false);
    SceneObject& car = at(e, "Vehicle0");
    car.setActive(true);
    auto& input = e.service<engine::Input>();

    for (SceneObject* level : levels) {
        level->setActive(true);
        const SceneObject& ground = at(e, level->path() + "/Ground");
        const Vec3 c = ground.position(), half = ground.localScale() * 0.5f;
        // Towards each side: 40 m in from it, facing it straight on and 35 degrees aslant.
        struct Run {
            Vec3 from;
            float yaw;
        };
        std::vector<Run> runs;
        for (float slant : {0.f, 35.f}) {
            runs.push_back({{c.x, 0.6f, c.z + half.z - 40}, 0 + slant});
            runs.push_back({{c.x + half.x - 40, 0.6f, c.z}, 90 + slant});
            runs.push_back({{c.x, 0.6f, c.z - half.z + 40}, 180 + slant});
            runs.push_back({{c.x - half.x + 40, 0.6f, c.z}, 270 + slant});
        }
        for (const Run& r : runs) {
            SCOPED_TRACE(level->name() + " heading " + std::to_string(r.yaw));
            car.getComponent<VehicleController>()->setEnabled(true);
            car.setPositionAndRotation(r.from, engine::Quat(glm::radians(Vec3(0, r.yaw, 0))));
            car.getComponent<engine::RigidBody>()->setVelocity({0, 0, 0});
            car.getComponent<engine::RigidBody>()->setAngularVelocity({0, 0, 0});
            input.setAxisOverride("Vertical", 1);
            const int before = car.getComponent<RoadRecovery>()->recoveries();
            float out = -1e9f, lowest = 1e9f;
            for (double t = 0; t < 7; t += kDt) {
                e.frame(kDt);
                const Vec3 p = car.position();
                out = std::max({out, std::abs(p.x - c.x) - half.x, std::abs(p.z - c.z) - half.z});
                lowest = std::min(lowest, p.y);
            }
            input.clearAxisOverride("Vertical");
            EXPECT_LT(out, 0.f) << "the car got past the edge by " << out << " m";
            EXPECT_GT(lowest, -1.f) << "the car went below the ground";
            // Pinned against a house by the start spot it may be brought back; never for a fall.
            const auto* rr = car.getComponent<RoadRecovery>();
            if (rr->recoveries() != before) {
                EXPECT_NE(rr->reason(), RoadRecovery::Reason::Fell);
            }
        }
        level->setActive(false);
    }
}

TEST_F(WorldEdges, CheckpointRoadBarriersHoldACarLeavingTheRoadAtTopSpeed) {
    for (const char* group : {"Levels", "LevelsM2"})
        for (const auto& c : at(e, group).children()) c->setActive(false);
    SceneObject& car = at(e, "Vehicle0");
    car.setActive(true);
    auto* vc = car.getComponent<VehicleController>();
    auto* body = car.getComponent<engine::RigidBody>();
    const float top = vc->topSpeed / 3.6f;
    auto& input = e.service<engine::Input>();

    for (const auto& level : at(e, "LevelsM2").children()) {
        level->setActive(true);
        // The finish stays out of it: a car sliding on along the barrier by the last gate would
        // reach it, and the finish glide would carry the car off for the rest of the test.
        at(e, level->path() + "/Finish").setActive(false);
        const auto& barriers = at(e, level->path() + "/RouteBarriers").children();
        ASSERT_GE(barriers.size(), 6u) << level->name();
        for (const auto& b : barriers) {
            // The side the road is on: a left-hand barrier has the road to its right.
            const Vec3 right = b->rotation() * Vec3(1, 0, 0);
            const Vec3 out = b->name().back() == 'L' ? -right : right;
            const Vec3 along = b->rotation() * Vec3(0, 0, 1);
            const float halfThick = b->localScale().x / 2, halfLength = b->localScale().z / 2;
            // From the road's centre line, straight at it and aslant (either way along the road).
            for (float slant : {0.f, 30.f, -30.f}) {
                SCOPED_TRACE(b->path() + " slant " + std::to_string(slant));
                const Vec3 dir = glm::normalize(out * std::cos(glm::radians(slant)) +
                                                along * std::sin(glm::radians(slant)));
                const Vec3 from = b->position() - out * 7.25f + Vec3(0, 0.6f - b->position().y, 0);
                vc->setEnabled(true);
                car.setPositionAndRotation(from,
                                           engine::Quat(Vec3(0, std::atan2(dir.x, dir.z), 0)));
                body->setAngularVelocity({0, 0, 0});
                e.frame(kDt);
                body->setVelocity(dir * top);
                input.setAxisOverride("Vertical", 1);
                float past = -1e9f;
                for (double t = 0; t < 1.5; t += kDt) {
                    e.frame(kDt);
                    // Beside the barrier only: aslant, the car may slide on past its end.
                    const Vec3 d = car.position() - b->position();
                    if (std::abs(glm::dot(d, along)) < halfLength)
                        past = std::max(past, glm::dot(d, out) - halfThick);
                }
                input.clearAxisOverride("Vertical");
                EXPECT_LT(past, 0.f) << "the car got past the barrier by " << past << " m";
            }
        }
        // Through the arches: the barriers run on to the arch's posts, and a car driven
        // straight out under an arch (one already collected: the arch is gone) stays on the
        // road side of the barriers' line.
        for (const auto& gate : at(e, level->path() + "/CheckPoints").children()) {
            const Vec3 side = gate->rotation() * Vec3(1, 0, 0);
            for (float s : {1.f, -1.f}) {
                SCOPED_TRACE(gate->path() + (s > 0 ? " right" : " left"));
                const Vec3 out = side * s;
                gate->setActive(false);
                vc->setEnabled(true);
                car.setPositionAndRotation(gate->position() + Vec3(0, 0.6f, 0),
                                           engine::Quat(Vec3(0, std::atan2(out.x, out.z), 0)));
                body->setAngularVelocity({0, 0, 0});
                e.frame(kDt);
                body->setVelocity(out * top);
                input.setAxisOverride("Vertical", 1);
                float reach = -1e9f;
                for (double t = 0; t < 1.5; t += kDt) {
                    e.frame(kDt);
                    reach = std::max(reach, glm::dot(car.position() - gate->position(), out));
                }
                input.clearAxisOverride("Vertical");
                // The barriers' outer face stands 7.5 m from the road's centre line.
                EXPECT_LT(reach, 7.5f) << "the car left the road under the arch";
                gate->setActive(true);
            }
        }
        level->setActive(false);
    }
}

}  // namespace
