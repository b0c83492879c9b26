/*
 * Keeps a clip's events in time order, whether inserted singly or sorted in bulk, and files clips
 * by name in the library of the current session.
 */
#include "platform/anim/animation_clip.h"

#include <algorithm>

#include "platform/core/session.h"

namespace engine {

void AnimationClip::addEvent(AnimationEvent e) {
    // upper_bound lands behind events of equal time, so events added for the same moment stay in
    // the order they were added.
    auto it = std::upper_bound(events.begin(), events.end(), e.time,
                               [](float t, const AnimationEvent& x) { return t < x.time; });
    events.insert(it, std::move(e));
}

void AnimationClip::sortEvents() {
    std::stable_sort(
        events.begin(), events.end(),
        [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
}

AnimationLibrary& AnimationLibrary::current() {
    return Session::current().part<AnimationLibrary>();
}

void AnimationLibrary::add(AnimationClipPtr clip) {
    if (!clip) return;
    clips_[clip->name] = std::move(clip);
}

AnimationClipPtr AnimationLibrary::find(std::string_view name) const {
    auto it = clips_.find(name);
    return it == clips_.end() ? nullptr : it->second;
}

}  // namespace engine
