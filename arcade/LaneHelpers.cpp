/*
 * Lookups that either give back a usable reference or throw engine::SceneError naming the tag or
 * object path, so callers need no null check. labelAt finds the child first and then goes through
 * labelOf, so a child without a label is reported under its own path.
 */
#include "arcade/LaneHelpers.h"

#include "platform/audio/audio_source.h"
#include "platform/core/engine.h"
#include "platform/core/scene_error.h"
#include "platform/ui/text_label.h"

namespace LaneRun::detail {

engine::AudioSource& taggedSource(engine::Engine& engine, std::string_view tag) {
    engine::SceneObject* o = engine.findWithTag(tag);
    if (!o) throw engine::SceneError("no active object tagged '" + std::string(tag) + "'");
    auto* source = o->getComponent<engine::AudioSource>();
    if (!source) throw engine::SceneError("object '" + o->path() + "' has no audio source");
    return *source;
}

void playOnTagged(engine::Engine& engine, std::string_view tag, const engine::AudioClipPtr& clip) {
    // Tested before the lookup, so with no clip set a missing tagged object raises no error.
    if (tag.empty() || !clip) return;
    taggedSource(engine, tag).playOneShot(clip);
}

engine::TextLabel& labelOf(engine::SceneObject& object) {
    auto* label = object.getComponent<engine::TextLabel>();
    if (!label) throw engine::SceneError("object '" + object.path() + "' has no text label");
    return *label;
}

engine::TextLabel& labelAt(engine::SceneObject& object, std::string_view path) {
    engine::SceneObject* child = object.find(path);
    if (!child)
        throw engine::SceneError("object '" + object.path() + "' has no child '" +
                                 std::string(path) + "'");
    return labelOf(*child);
}

void setWorldYaw(engine::SceneObject& object, float yaw) {
    // Reads all three world angles and writes them back together, so x and z go through unchanged.
    engine::Vec3 e = object.eulerAngles();
    e.y = yaw;
    object.setEulerAngles(e);
}

}  // namespace LaneRun::detail
