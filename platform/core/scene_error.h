// Checked access to scene-filled fields.
//
// Scenes are trusted to fill the lists and references each component needs; when one is
// missing, the current step ends with an error line that names the object and the field,
// and the game goes on. need() throws SceneError; the engine catches it around every hook,
// operation and routine step and writes the line ("frame step of Garage on 'Garage' failed:
// field 'vehicles' has no entry 6 (it has 6)").
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/handle.h"

namespace engine {

struct SceneError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

[[noreturn]] inline void missingEntry(std::string_view field, long long index, size_t size) {
    throw SceneError("field '" + std::string(field) + "' has no entry " + std::to_string(index) +
                     " (it has " + std::to_string(size) + ")");
}
[[noreturn]] inline void missingReference(std::string_view field) {
    throw SceneError("field '" + std::string(field) + "' is not set");
}

// The list entry, or the step ends.
template <class T>
T& need(std::vector<T>& list, long long index, std::string_view field) {
    if (index < 0 || static_cast<size_t>(index) >= list.size())
        missingEntry(field, index, list.size());
    return list[static_cast<size_t>(index)];
}
template <class T>
const T& need(const std::vector<T>& list, long long index, std::string_view field) {
    if (index < 0 || static_cast<size_t>(index) >= list.size())
        missingEntry(field, index, list.size());
    return list[static_cast<size_t>(index)];
}
// The referenced object or component, or the step ends.
template <class T>
T& need(const Ref<T>& ref, std::string_view field) {
    T* t = ref.get();
    if (!t) missingReference(field);
    return *t;
}
// A list of references: the entry must exist and be set.
template <class T>
T& need(const std::vector<Ref<T>>& list, long long index, std::string_view field);
template <class T>
T& need(std::vector<Ref<T>>& list, long long index, std::string_view field) {
    return need(static_cast<const std::vector<Ref<T>>&>(list), index, field);
}
template <class T>
T& need(const std::vector<Ref<T>>& list, long long index, std::string_view field) {
    if (index < 0 || static_cast<size_t>(index) >= list.size())
        missingEntry(field, index, list.size());
    T* t = list[static_cast<size_t>(index)].get();
    if (!t) missingReference(std::string(field) + "[" + std::to_string(index) + "]");
    return *t;
}

}  // namespace engine
