// Checked reach into scene-filled objects for the campaign's components: children by index,
// components a scene object must carry, showing and hiding by field. Each helper ends the
// current step with a SceneError naming the field (and the object) when the scene lacks
// what it should hold.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/core/handle.h"
#include "platform/core/scene_error.h"
#include "platform/core/scene_object.h"

namespace flow {

using ObjectList = std::vector<engine::Ref<engine::SceneObject>>;

inline engine::SceneObject& childAt(engine::SceneObject& parent, size_t index,
                                    std::string_view field) {
    engine::SceneObject* c = parent.child(index);
    if (!c)
        throw engine::SceneError("field '" + std::string(field) + "': object '" + parent.path() +
                                 "' has no child " + std::to_string(index));
    return *c;
}

template <class T>
T& componentOf(engine::SceneObject& object, std::string_view field, std::string_view typeName) {
    T* t = object.getComponent<T>();
    if (!t)
        throw engine::SceneError("field '" + std::string(field) + "': object '" + object.path() +
                                 "' has no " + std::string(typeName));
    return *t;
}

inline void setShown(const engine::Ref<engine::SceneObject>& ref, std::string_view field,
                     bool shown) {
    engine::need(ref, field).setActive(shown);
}

// The set object or component at `index` of a scene-filled list of references.
template <class T>
T& entry(const std::vector<engine::Ref<T>>& list, long long index, std::string_view field) {
    return engine::need(list, index, field);
}

inline void setShown(const ObjectList& list, long long index, std::string_view field, bool shown) {
    entry(list, index, field).setActive(shown);
}

// Gives `object` the world position and rotation of `point`.
inline void placeAt(engine::SceneObject& object, const engine::SceneObject& point) {
    object.setPositionAndRotation(point.position(), point.rotation());
}

}  // namespace flow
