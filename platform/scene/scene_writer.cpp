/*
 * Turns live scene objects into JSON by asking the type registry how to write each field, then
 * nesting the results as component, object and scene. One path gives the scene-file layout and
 * recurses through the children. The other gives a descriptive form that reuses the same component
 * step but condenses mesh data, adds run-time state and lists children by name only. Components
 * awaiting removal are left out of an object on both paths. Numbers are tidied as the last step of
 * each object, so sceneToJson needs no pass of its own.
 */
#include "platform/scene/scene_writer.h"

#include <charconv>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "platform/core/engine.h"
#include "platform/core/float_text.h"
#include "platform/core/mathf.h"
#include "platform/core/registry_builder.h"
#include "platform/scene/scene_loader.h"

namespace engine {

namespace {

// A component without type information gives an empty object, not null, so callers can iterate
// over the result either way.
json fieldsOf(const Component& c) {
    json fields = json::object();
    const TypeInfo* type = c.type();
    if (!type) return fields;
    for (const FieldInfo& f : type->fields) {
        // A field registered without a writer is left out of the output altogether.
        if (!f.write) continue;
        try {
            fields[f.name] = f.write(c);
        } catch (const std::exception& e) {
            // The failure text takes the field's place, so one throwing writer doesn't cost the
            // component's other fields.
            fields[f.name] = std::string("<cannot write: ") + e.what() + ">";
        }
    }
    return fields;
}

json componentToSceneJson(const Component& c) {
    json out = json::object();
    out["type"] = std::string(c.typeName());
    out["enabled"] = c.enabled();
    out["fields"] = fieldsOf(c);
    return out;
}

// The runner's view of a component: its scene fields (a mesh given as data summed up by its
// counts, not thousands of vertices), then its run-time state apart from them.
json describedComponent(const Component& c) {
    json out = componentToSceneJson(c);
    for (auto& [key, value] : out["fields"].items())
        if (value.is_object() && value.contains("positions") && value["positions"].is_array()) {
            // The index count is taken before the value is overwritten in place: 24 positions and
            // 36 indices become 24 vertices and 12 triangles, and a mesh without indices reports 0
            // triangles.
            const size_t indices = value.contains("indices") ? value["indices"].size() : 0;
            value = json{{"name", value.value("name", "")},
                         {"vertices", value["positions"].size()},
                         {"triangles", indices / 3}};
        }
    const TypeInfo* type = c.type();
    if (type && !type->state.empty()) {
        json state = json::object();
        for (const StateInfo& st : type->state) {
            try {
                state[st.name] = st.read(c);
            } catch (const std::exception& e) {
                state[st.name] = std::string("<cannot read: ") + e.what() + ">";
            }
        }
        out["state"] = std::move(state);
    }
    return out;
}

// All four conditions must hold; a root of this name that is active or carries components is
// written as an ordinary object.
bool isTemplateHolder(const SceneObject& o) {
    return !o.parent() && o.name() == kTemplatesRoot && !o.activeSelf() && o.components().empty();
}

}  // namespace

json objectToSceneJson(const SceneObject& o) {
    json out = json::object();
    out["name"] = o.name();
    out["tag"] = o.tag();
    out["active"] = o.activeSelf();
    out["position"] = writeField(o.localPosition());
    out["rotation"] = writeField(o.localRotation());
    out["scale"] = writeField(o.localScale());
    // The key is written for roots only, and only when true.
    if (!o.parent() && o.survivesLoads()) out["survivesLoads"] = true;
    json components = json::array();
    for (const auto& c : o.components())
        if (!c->removalPending()) components.push_back(componentToSceneJson(*c));
    out["components"] = std::move(components);
    if (o.childCount()) {
        json children = json::array();
        for (const auto& ch : o.children()) children.push_back(objectToSceneJson(*ch));
        out["children"] = std::move(children);
    }
    tidyNumbers(out);
    return out;
}

json sceneToJson(const Engine& engine) {
    json doc = json::object();
    doc["format"] = kSceneFormat;
    doc["name"] = engine.sceneName();
    json objects = json::array(), templates = json::array();
    for (const auto& root : engine.roots()) {
        if (root->removalPending()) continue;
        if (isTemplateHolder(*root)) {
            // The holder itself is dropped and only its children are written.
            for (const auto& t : root->children()) templates.push_back(objectToSceneJson(*t));
        } else {
            objects.push_back(objectToSceneJson(*root));
        }
    }
    doc["objects"] = std::move(objects);
    if (!templates.empty()) doc["templates"] = std::move(templates);
    return doc;
}

json describeComponent(const Component& c) {
    json out = describedComponent(c);
    tidyNumbers(out);
    return out;
}

json describeObject(const SceneObject& o) {
    json out = json::object();
    out["path"] = o.path();
    out["name"] = o.name();
    out["tag"] = o.tag();
    out["active"] = o.activeSelf();
    out["activeInHierarchy"] = o.activeInHierarchy();
    out["position"] = writeField(o.localPosition());
    out["rotation"] = writeField(o.localRotation());
    out["scale"] = writeField(o.localScale());
    out["worldPosition"] = writeField(o.position());
    out["worldRotation"] = writeField(o.rotation());
    json components = json::array();
    // Removed components stay in the object's list; asked-for removals count as gone.
    for (const auto& c : o.components())
        if (!c->removalPending()) components.push_back(describedComponent(*c));
    out["components"] = std::move(components);
    if (o.removalPending()) out["removalPending"] = true;
    json children = json::array();
    for (const auto& ch : o.children()) children.push_back(ch->name());
    out["children"] = std::move(children);
    tidyNumbers(out);
    return out;
}

// Example: 0.1f widened to double is 0.10000000149011612; its shortest float text is "0.1", which
// is read back as the double 0.1. That double no longer equals its own float, so a second pass, as
// nested objects get, leaves it alone.
void tidyNumbers(json& value) {
    if (value.is_number_float()) {
        const double d = value.get<double>();
        const float f = static_cast<float>(d);
        // NaN fails the comparison with itself, and infinity, which passes it, is stopped by the
        // finite check.
        if (static_cast<double>(f) != d || !std::isfinite(f)) return;
        char buf[32];
        // One byte of the buffer is held back for the terminator that strtod needs.
        char* end = shortestFloat(buf, buf + sizeof buf - 1, f);
        if (!end) return;
        *end = '\0';
        value = std::strtod(buf, nullptr);
    } else if (value.is_array() || value.is_object()) {
        for (auto& v : value) tidyNumbers(v);
    }
}

}  // namespace engine
