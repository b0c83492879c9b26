/*
 * Each frame turns the car towards turnDirection, moves it along its new forward axis and then
 * turns the two front entries of wheels. SetTurn only stores the target that the next frames work
 * towards, and PlayerSpeed arrives by a timed call from onStart. isVictorious and a time scale of
 * 0 both halt the frame step, while dead_ makes Die run once.
 */
#include "arcade/LanePlayer.h"

#include <cmath>

#include "arcade/LaneHelpers.h"
#include "platform/anim/animation_player.h"
#include "platform/audio/audio_source.h"
#include "platform/core/engine.h"
#include "platform/core/mathf.h"
#include "platform/core/random.h"
#include "platform/core/scene_error.h"

namespace LaneRun {

using engine::SceneObject;

void LanePlayer::onStart() {
    thisTransform = object().ref();
    if (SceneObject* gc = engine().findWithTag("GameController")) gameController = gc->ref();
    if (SceneObject* s = engine().findWithTag(soundSourceTag)) soundSource = s->ref();
    invoke("PlayerSpeed", 3);
}

void LanePlayer::onFrame() {
    if (engine().timeScale() <= 0 || isVictorious) return;
    SceneObject& car = object();
    const float dt = deltaTime();
    // The share of the remaining turn made this frame, at most 1. With turnSpeed 100, a step of
    // 0.005 s gives 0.5, and one of 0.01 s or longer completes the turn at once.
    const float t = engine::math::clamp01(dt * turnSpeed);

    const float yaw = car.eulerAngles().y;
    const float d = engine::math::deltaAngle(yaw, turnDirection);
    // Easing by a share below 1 only approaches the target, so the last 5 degrees are set exactly.
    // From 0 to 90 with t = 0.5 the yaw goes 45, 67.5, 78.75, 84.4, 87.2 and then 90.
    const float newYaw =
        std::fabs(d) > 5 ? engine::math::lerpAngle(yaw, turnDirection, t) : turnDirection;
    detail::setWorldYaw(car, newYaw);

    // Moves after the turn, so this frame's step already follows the new heading.
    car.translate(engine::Vec3(0, 0, speed * dt), engine::Space::Self);

    for (int i = 0; i < 2; ++i) {
        SceneObject& wheel = engine::need(wheels, i, "wheels");
        // The wheels ease by the same share but without the snap.
        detail::setWorldYaw(wheel,
                            engine::math::lerpAngle(wheel.eulerAngles().y, turnDirection, t));
    }
}

void LanePlayer::SetTurn(float direction) {
    turnDirection = direction;
    if (soundSource && !soundTurn.empty()) {
        const int k = engine::randomIndex(static_cast<int>(soundTurn.size()));
        detail::componentOf<engine::AudioSource>(*soundSource, "audio source")
            .playOneShot(soundTurn[static_cast<size_t>(k)]);
    }
}

void LanePlayer::PlayerSpeed() {
    speed = 4;
    engine::need(camss, 0, "camss").setActive(false);
    engine::need(camss, 1, "camss").setActive(true);
    // PlayerSpeed can also be called directly; this drops a timed call still waiting.
    cancelInvoke("PlayerSpeed");
}

void LanePlayer::Die(int /*deathType*/) {
    // Two killing blocks in one frame both call this before the removal takes effect.
    if (dead_) return;
    // Set before the message goes out, so a call to Die from its handling returns at once.
    dead_ = true;
    engine().sendMessage(engine::need(gameController, "gameController"), "GameOver",
                         engine::Arg(2));
    if (deathEffect) engine().instantiate(*deathEffect, object().position(), object().rotation());
    leaveWreck();
    engine().destroy(object());
}

void LanePlayer::leaveWreck() {
    if (!wreckEffect) return;
    SceneObject& wreck =
        engine().instantiate(*wreckEffect, object().position(), object().rotation());
    SceneObject* pivot = wreck.find("Tumble");
    if (!pivot) pivot = &wreck;
    // Skips parts that are gone, the car object itself and anything no longer below the car.
    for (const ObjectRef& part : wreckParts)
        if (SceneObject* p = part.get(); p && p != &object() && p->isChildOf(object()))
            p->setParent(pivot, true);
}

void LanePlayer::Victory() {
    isVictorious = true;
    if (animationVictory.empty()) return;
    if (auto* anim = getComponent<engine::AnimationPlayer>()) anim->play(animationVictory);
}

}  // namespace LaneRun
