/*
 * Answers a trigger entry with messages, an animation, a sound and possibly removal, all in
 * touch(), which ignores objects without the target tag.
 */
#include "arcade/LaneBlock.h"

#include "arcade/LaneHelpers.h"
#include "platform/anim/animation_player.h"
#include "platform/core/engine.h"
#include "platform/core/scene_error.h"
#include "platform/physics/collider.h"

namespace LaneRun {

void LaneBlock::onStart() {
    // Decided once from the starting budget, so a block that starts at 0 takes unlimited touches.
    isRemovable = removeAfterTouches > 0;
}

void LaneBlock::onTriggerEnter(engine::Collider& other) {
    touch(other.object());
}

void LaneBlock::touch(engine::SceneObject& other) {
    if (other.tag() != touchTargetTag) return;

    for (const Types::TouchFunction& fn : touchFunctions) {
        if (fn.targetTag.empty() || fn.functionName.empty()) continue;
        engine::SceneObject* target = engine().findWithTag(fn.targetTag);
        // A missing target throws before the animation, the countdown and the sound, so such a
        // touch uses up no budget.
        if (!target)
            throw engine::SceneError("touch function '" + fn.functionName +
                                     "': no active object tagged '" + fn.targetTag + "'");
        engine().sendMessage(*target, fn.functionName, engine::Arg(fn.functionParameter));
    }

    if (hitAnimation)
        if (auto* anim = getComponent<engine::AnimationPlayer>()) {
            anim->stop();
            anim->play(hitAnimation->name);
        }

    if (isRemovable) {
        removeAfterTouches -= 1;
        // With a budget of 2, the first touch leaves 1 and the second reaches 0.
        if (removeAfterTouches <= 0) {
            if (deathEffect)
                engine().instantiate(*deathEffect, object().position(), engine::kIdentity);
            engine().destroy(object());
        }
    }

    detail::playOnTagged(engine(), soundSourceTag, soundHit);
}

}  // namespace LaneRun
