// CarSounds: the noises a car makes besides its engine's loops, for a car any controller drives.
//
// Contract:
// - Tyre squeal: `squealSound` (a looping source) sounds while a wheel of `wheels` slides, as
//   loud as the worst wheel's slideAmount() times `squealVolume`, a touch higher in pitch the
//   harder it slides; it rises within a few hundredths of a second and dies away a little
//   slower, so a slide's flicker at its edge does not chatter. Silent with no wheel on the
//   ground.
// - Impacts: a collision that begins with an impulse past `minImpulse` plays a sound at its
//   first contact point (positioned, so a hit on the left is heard on the left): `lightImpact`
//   below a third of the way to `hardImpulse`, `heavyImpact` from there on, at a volume that
//   grows with the impulse (impactVolume()). A missing clip is skipped.
// - High revs: with an EngineAudio on the same object, `highRevSound` (a loop) fades in over
//   the top of its speed ratio while the engine runs, on top of its idle and running loops.
// It only reads the car: the car drives exactly as it would without it.
#pragma once

#include <vector>

#include "platform/audio/audio_clip.h"
#include "platform/core/component.h"
#include "platform/core/handle.h"

namespace engine {
class AudioSource;
class PhysicsWheel;
}  // namespace engine

class EngineAudio;

// How far past its grip the wheel slides: 0 while it holds (or is in the air), rising to 1
// where its slip is twice the peak (sideways, or forward while locked under braking), where
// the peaks are its friction curves' extremum slips times `peakShare`.
float slideAmount(const engine::PhysicsWheel& wheel, float peakShare = 1);

class CarSounds : public engine::Component {
  public:
    std::vector<engine::Ref<engine::PhysicsWheel>> wheels;
    engine::Ref<engine::AudioSource> squealSound;
    float squealVolume = 0.7f;
    float peakShare = 1;
    engine::AudioClipPtr lightImpact;
    engine::AudioClipPtr heavyImpact;
    float minImpulse = 400;    // N·s
    float hardImpulse = 6000;  // N·s: full volume from here
    engine::Ref<engine::AudioSource> highRevSound;
    float highRevVolume = 0.5f;

    // 0 for an impulse at or below minImpulse, else 0.25 rising to 1 at hardImpulse.
    float impactVolume(float impulse) const;
    // The squeal's volume now (what it is moving toward: squealVolume x the worst slide).
    float squealLevel() const { return squeal_; }

    void onStart() override;
    void onFrame() override;
    void onCollisionStart(const engine::Collision& collision) override;

  private:
    float squeal_ = 0;
    engine::Ref<EngineAudio> engineAudio_;
};
