/*
 * Turns named true or false parameters into clips played by the AnimationPlayer on the same
 * object. setBool stores a changed value and, while the component is active and enabled, has
 * applyBindings go through the bindings at once; a change made while hidden is only stored and
 * takes effect when onShow applies them.
 */
#include "platform/anim/animator.h"

#include <algorithm>

#include "platform/anim/animation_player.h"
#include "platform/core/log.h"
#include "platform/core/scene_object.h"

namespace engine {

bool Animator::hasParameter(std::string_view name) const {
    return std::any_of(parameters.begin(), parameters.end(),
                       [&](const AnimatorParameter& p) { return p.name == name; });
}

void Animator::addParameter(std::string name, bool value) {
    for (AnimatorParameter& p : parameters)
        if (p.name == name) {
            p.value = value;
            return;
        }
    parameters.push_back({std::move(name), value});
}

void Animator::setBool(std::string_view name, bool value) {
    auto it = std::find_if(parameters.begin(), parameters.end(),
                           [&](const AnimatorParameter& p) { return p.name == name; });
    if (it == parameters.end()) {
        log::warning("animator on '" + object().path() + "' has no parameter '" +
                     std::string(name) + "'");
        return;
    }
    // Setting the same value again does nothing, so a clip that has already finished is not
    // started once more.
    if (it->value == value) return;
    it->value = value;
    if (isActiveAndEnabled()) applyBindings();
}

bool Animator::getBool(std::string_view name) const {
    for (const AnimatorParameter& p : parameters)
        if (p.name == name) return p.value;
    log::warning("animator on '" + object().path() + "' has no parameter '" + std::string(name) +
                 "'");
    return false;
}

void Animator::applyBindings() {
    AnimationPlayer* player = object().getComponent<AnimationPlayer>();
    if (!player) return;
    for (const AnimatorBinding& b : bindings) {
        auto it = std::find_if(parameters.begin(), parameters.end(),
                               [&](const AnimatorParameter& p) { return p.name == b.parameter; });
        if (it == parameters.end()) continue;
        const std::string& clipName = it->value ? b.whenTrue : b.whenFalse;
        if (clipName.empty()) {
            // With no clip for false, turning the parameter off just stops the clip it had turned
            // on.
            if (!it->value && player->isPlaying(b.whenTrue)) player->stop(b.whenTrue);
            continue;
        }
        // play() stops the other states, so of several bindings naming a clip the last one that
        // starts remains.
        player->play(clipName);
    }
}

// The entry clip goes first so that a binding can replace it before it has advanced.
void Animator::onShow() {
    if (!entryClip.empty())
        if (AnimationPlayer* player = object().getComponent<AnimationPlayer>())
            player->play(entryClip);
    applyBindings();
}

void Animator::onHide() {}

}  // namespace engine
