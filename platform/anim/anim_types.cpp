/*
 * Ties the names used in scenes to the members of the two animation components. An operation's
 * name need not match its method: "Play" runs playNamed and "Stop" runs stopAll. The codec header
 * is needed for the clip fields, whose values go through its FieldCodec.
 */
#include "platform/anim/anim_types.h"

#include "platform/anim/anim_codecs.h"
#include "platform/anim/animation_player.h"
#include "platform/anim/animator.h"

namespace engine {

void registerAnimTypes(TypeRegistry& registry) {
    registerType<AnimationPlayer>(registry, "AnimationPlayer")
        .field("clip", &AnimationPlayer::clip)
        .field("clips", &AnimationPlayer::clips)
        .field("playAutomatically", &AnimationPlayer::playAutomatically)
        .op("Play", &AnimationPlayer::playNamed)
        .op("PlayDefault", &AnimationPlayer::playDefault)
        .op("Stop", &AnimationPlayer::stopAll)
        .op("Sample", &AnimationPlayer::sample);

    registerType<Animator>(registry, "Animator")
        .field("parameters", &Animator::parameters)
        .field("bindings", &Animator::bindings)
        .field("entryClip", &Animator::entryClip)
        .field("speed", &Animator::speed);
}

}  // namespace engine
