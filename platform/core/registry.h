// The type registry: one descriptor per component class, naming its scene-visible fields
// and the operations that can be called by name.
//
// The same descriptor serves the scene loader (create by type name, read fields), copies of
// templates (clone, then point internal references at the copy), messages by name, wired
// buttons and animation events, delayed calls, and the scenario runner (print and set
// fields, call operations). The session owns the registry (Session::types); each folder
// registers its types into it with one explicit function;
// descriptors are built with TypeBuilder (registry_builder.h).
#pragma once

#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/core/arg.h"
#include "platform/core/recycler.h"
#include "platform/core/routine.h"

namespace engine {

class Component;
class SceneObject;
class Engine;
class LoadContext;

// Where copied references point: template object/component -> its copy.
struct RefRemap {
    template <class K, class V>
    using Map = std::unordered_map<K, V, std::hash<K>, std::equal_to<K>,
                                   recycle::Allocator<std::pair<const K, V>>>;
    Map<const SceneObject*, SceneObject*> objects;  // entries come recycled: copies are often
    Map<const Component*, Component*> components;
};

struct FieldInfo {
    std::string name;
    std::function<void(Component&, const nlohmann::json&, LoadContext&)> read;
    std::function<nlohmann::json(const Component&)> write;
    std::function<void(Component&, const RefRemap&)> remap;  // empty if it holds no refs
    // Real fields and the parts of vectors and colours (animated every frame): sets the whole
    // field (part -1) or one part (0..3) to the value, as writing it through read() would; false
    // when the field has no such part. Empty for other fields.
    std::function<bool(Component&, int part, float value)> setReal;
};

// Run-time state that is not a scene field (flags, counters, private values): readable by
// the scenario runner and shown apart from the fields, never read from or written to a file.
struct StateInfo {
    std::string name;
    std::function<nlohmann::json(const Component&)> read;
};

struct OperationInfo {
    std::string name;
    ArgKind param = ArgKind::None;  // None: takes no argument
    bool routine = false;           // starts a timed routine on the component
    std::function<void(Component&, const Arg&)> call;
    std::function<Routine(Component&, const Arg&)> makeRoutine;
};

struct StringHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

struct TypeInfo {
    std::string name;
    std::type_index type = typeid(void);
    std::function<std::unique_ptr<Component>()> create;
    std::function<std::unique_ptr<Component>(const Component&)> clone;
    std::vector<FieldInfo> fields;
    std::vector<StateInfo> state;
    std::unordered_map<std::string, OperationInfo, StringHash, std::equal_to<>> operations;
    // Component::k*Hook bits of the step hooks the class may override (all when unknown).
    unsigned stepHooks = ~0u;

    const FieldInfo* field(std::string_view n) const;
    const StateInfo* stateEntry(std::string_view n) const;
    const OperationInfo* operation(std::string_view n) const;
};

class TypeRegistry {
  public:
    TypeInfo& add(TypeInfo info);
    const TypeInfo* find(std::string_view name) const;
    const TypeInfo* find(std::type_index type) const;
    std::vector<const TypeInfo*> all() const;

  private:
    std::vector<std::unique_ptr<TypeInfo>> types_;
    std::unordered_map<std::string, TypeInfo*, StringHash, std::equal_to<>> byName_;
    std::unordered_map<std::type_index, TypeInfo*> byType_;
};

// A wired call: a button's click, an animation event, a UI event. The target component is
// the first one of type `component` on `target` (any component with the operation when
// `component` is empty).
struct Binding {
    Ref<SceneObject> target;
    std::string component;
    std::string operation;
    Arg argument;
};

}  // namespace engine
