// Small pieces shared by the arcade components: the one-shot sound on a tagged source, the
// text label of an object, and setting a world yaw while keeping the other two angles.
// Missing scene parts raise engine::SceneError, so the current step ends with a line that
// names the component and what was missing.
#pragma once

#include <string>
#include <string_view>

#include "platform/audio/audio_clip.h"
#include "platform/core/scene_error.h"
#include "platform/core/scene_object.h"

namespace engine {
class AudioSource;
class Engine;
class TextLabel;
}  // namespace engine

namespace LaneRun::detail {

// The audio source of the first active object tagged `tag`.
engine::AudioSource& taggedSource(engine::Engine& engine, std::string_view tag);
// Plays `clip` once on the tagged source; nothing when the tag is empty or the clip unset.
void playOnTagged(engine::Engine& engine, std::string_view tag, const engine::AudioClipPtr& clip);
// The text label on `object` itself.
engine::TextLabel& labelOf(engine::SceneObject& object);
// The text label at a child path of `object` ("Base/Text").
engine::TextLabel& labelAt(engine::SceneObject& object, std::string_view path);
// The first component of type T on `object`.
template <class T>
T& componentOf(engine::SceneObject& object, std::string_view what) {
    if (T* t = object.getComponent<T>()) return *t;
    throw engine::SceneError("object '" + object.path() + "' has no " + std::string(what));
}
// World yaw set to `yaw`, the world x and z angles kept.
void setWorldYaw(engine::SceneObject& object, float yaw);

}  // namespace LaneRun::detail
