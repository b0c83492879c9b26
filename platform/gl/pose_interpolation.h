// PoseInterpolation: where to draw bodies whose interpolation flag is set.
//
// The simulation moves bodies in fixed steps, so a body drawn at its simulated pose stutters
// when frames and steps do not line up. For a body set to interpolate, the renderer draws it
// between its pose before the last step and its pose after it, by how far the frame's time
// has run past that step (so the picture lags one step and moves smoothly); a body set to
// extrapolate is drawn ahead along its velocity. Children of the body follow it. Simulation
// and pose reads are never touched: this is presentation only.
//
// The renderer hands the bodies it sees to track() every frame; the previous pose is taken
// in the engine's before-step hook. A body that has not been through a step yet, or that
// jumped (a pose set by code), is drawn where it is.
#pragma once

#include <unordered_map>

#include "platform/core/engine.h"
#include "platform/core/handle.h"
#include "platform/core/types.h"
#include "platform/physics/rigid_body.h"

namespace engine {

class PoseInterpolation : public System {
  public:
    explicit PoseInterpolation(Engine& engine) : engine_(engine) {}

    void track(RigidBody& body);
    // The matrix that takes the body's simulated world pose to the pose to draw (identity when
    // it is drawn where it is). Scale is left alone.
    Mat4 correction(const RigidBody& body) const;

    void beforePhysicsStep(Engine& engine) override;
    void sceneChanged(Engine&) override { tracked_.clear(); }
    void componentRemoved(Component& component) override { tracked_.erase(&component); }

    // Farther than this between two steps counts as a jump, drawn without blending.
    static constexpr float kJumpDistance = 5.f;

  private:
    struct Tracked {
        Ref<RigidBody> body;
        Vec3 previousPosition{0, 0, 0};
        Quat previousRotation = kIdentity;
        uint64_t step = 0;  // physics step count when the previous pose was taken
        bool hasPrevious = false;
    };
    Engine& engine_;
    std::unordered_map<const Component*, Tracked> tracked_;
};

}  // namespace engine
