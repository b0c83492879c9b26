// TyreEffects: tyre smoke and skid marks for a car that another controller drives (the
// campaign's vehicles, driven by the vehicle package).
//
// Contract:
// - At start it hangs one copy of `smokeTemplate` (a ParticleEmitter) and one of
//   `skidTemplate` (a Trail) under each wheel of `wheels`; either template may be left empty.
// - Every frame, a wheel that slides plays its smoke and lays its mark; any other wheel stops
//   both (live smoke and laid marks fade on their own). A wheel slides when it is on the
//   ground and its sideways slip is past its sideways grip peak (a drift, a handbrake turn),
//   or its forward slip is past its forward grip peak while braking (a locked wheel); both
//   peaks are the wheel's own friction curves' extremum slips times `peakShare`. A driven
//   wheel spinning under power does not count: the vehicle package's tyres spin up at every
//   hard launch, and a mark for that would follow the car down every road.
//   The copies are moved onto the wheel's ground contact first, so a mark lies on the road
//   whatever the suspension and the body's roll do.
// - It only reads the wheels: the car drives exactly as it would without it.
#pragma once

#include <vector>

#include "platform/core/component.h"
#include "platform/core/handle.h"

namespace engine {
class ParticleEmitter;
class PhysicsWheel;
class SceneObject;
class Trail;
}  // namespace engine

// Whether the wheel slides by the rule above.
bool tyreSlides(const engine::PhysicsWheel& wheel, float peakShare = 1);

class TyreEffects : public engine::Component {
  public:
    std::vector<engine::Ref<engine::PhysicsWheel>> wheels;
    engine::Ref<engine::SceneObject> smokeTemplate;
    engine::Ref<engine::SceneObject> skidTemplate;
    float peakShare = 1;

    void onStart() override;
    void onFrame() override;

    // The copies made at start, one per wheel in `wheels` order (empty refs for a missing
    // template).
    const std::vector<engine::Ref<engine::ParticleEmitter>>& smokes() const { return smokes_; }
    const std::vector<engine::Ref<engine::Trail>>& skids() const { return skids_; }

  private:
    std::vector<engine::Ref<engine::ParticleEmitter>> smokes_;
    std::vector<engine::Ref<engine::Trail>> skids_;
};
