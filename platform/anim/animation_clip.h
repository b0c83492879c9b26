// Animation clips: timed events and property tracks, shared by the players that play them.
//
// Events call an operation by name on the player's object (like a message) when playback
// passes their time. Tracks move things: each names a target path relative to the player's
// object ("" is the object itself, "Cam/Lens" a child path, inactive children included) and a
// property:
//   "position.x|y|z"   local position        "rotation.x|y|z"  local Euler angles (degrees)
//   "scale.x|y|z"      local scale           "active"          shown while the value >= 0.5
//   "Type.field"       a real field of a component ("Image.fillAmount"), or one part of a
//   "Type.field.x|y|z|w"  vector or colour field ("UiRect.anchoredPosition.y", "TextLabel.color.w")
//   "Type.enabled"     the component's enabled flag (>= 0.5)
// Clips live in the session's library so scenes can name them.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/anim/curve.h"
#include "platform/core/arg.h"

namespace engine {

struct AnimationEvent {
    float time = 0;
    std::string function;
    Arg parameter;
};

struct AnimationTrack {
    std::string path;
    std::string property;
    Curve curve;
};

class AnimationClip {
  public:
    std::string name;
    float length = 1;  // seconds
    bool loop = false;
    std::vector<AnimationEvent> events;  // kept sorted by time by addEvent
    std::vector<AnimationTrack> tracks;

    void addEvent(AnimationEvent e);
    void addEvent(float time, std::string function, Arg parameter = {}) {
        addEvent(AnimationEvent{time, std::move(function), std::move(parameter)});
    }
    void addTrack(std::string path, std::string property, Curve curve) {
        tracks.push_back({std::move(path), std::move(property), std::move(curve)});
    }
    void sortEvents();
};

using AnimationClipPtr = std::shared_ptr<AnimationClip>;

class AnimationLibrary {
  public:
    // The current session's library (a part of engine::Session).
    static AnimationLibrary& current();
    void add(AnimationClipPtr clip);  // replaces one of the same name
    AnimationClipPtr find(std::string_view name) const;
    void clear() { clips_.clear(); }

  private:
    std::map<std::string, AnimationClipPtr, std::less<>> clips_;
};

}  // namespace engine
