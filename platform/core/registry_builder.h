// Building type descriptors, and reading/writing field values as JSON.
//
//   registerType<Splash>(registry, "Splash")
//       .op("DelayScene", &Splash::DelayScene)
//       .op("Delay", &Splash::Delay);          // a member returning Routine is a routine
//   .state("isPaused", &C::isPaused)               // run-time state the runner can print
//
// Field values are read with FieldCodec<T>; the engine's modules specialise it for their
// asset types (clips, meshes, materials, curves). Records (plain structs in lists) describe
// their members with a static template function:
//   struct ItemDrop { Ref<SceneObject> item; int weight = 1;
//       template <class R> static void describe(R& r) {
//           r.field("item", &ItemDrop::item); r.field("weight", &ItemDrop::weight); } };
// Include this header only where types are registered or fields are read: it pulls in JSON.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/registry.h"
#include "platform/core/scene_object.h"
#include "platform/core/types.h"

namespace engine {

using json = nlohmann::json;

// Errors and deferred work while reading field values (a scene file, a copy, a runner step).
class LoadContext {
public:
    std::string file;        // the scene file, or "<runtime>"
    std::string objectPath;  // the object being read
    std::string field;       // the field being read
    // Resolves a scene path to an object (inactive ones included); set by whoever reads.
    std::function<SceneObject*(std::string_view)> resolve;
    // Reference fix-ups run once every object of the scene exists.
    std::vector<std::function<void()>> deferred;
    std::vector<std::string> errors;
    // What the document read so far asks for, against the whole-scene budgets
    // (platform/core/scene_budget.h).
    std::uint64_t meshVertices = 0;
    std::uint64_t particles = 0;
    // Shared meshes and models already counted in meshVertices (each is held once however
    // many objects use it).
    std::set<const void*> countedMeshes;
    // Named assets that a file defines (materials, animation clips, audio clip lengths) join
    // the process-wide libraries only while this is set. A checking pass reads with it
    // cleared, so a file that is then refused adds nothing to them; what such a pass defined
    // is found by name through definedAs() for the rest of the pass.
    bool registerAssets = true;

    template <class T>
    std::shared_ptr<T> definedAs(std::string_view kind, std::string_view name) const {
        auto it = defined_.find(std::string(kind) + ":" + std::string(name));
        return it == defined_.end() ? nullptr : std::static_pointer_cast<T>(it->second);
    }
    void define(std::string_view kind, std::string_view name, std::shared_ptr<void> asset) {
        defined_[std::string(kind) + ":" + std::string(name)] = std::move(asset);
    }

    void fail(std::string_view what);
    bool ok() const { return errors.empty(); }
    // Runs the deferred fix-ups (each may add errors).
    void finish();
    std::string where() const;

private:
    std::map<std::string, std::shared_ptr<void>, std::less<>> defined_;
};

template <class T, class Enable = void>
struct FieldCodec;

template <class T>
concept CodecReadable = requires(const json& j, T& v, LoadContext& c) { FieldCodec<T>::read(j, v, c); };

template <class T>
void readField(const json& j, T& v, LoadContext& c) {
    FieldCodec<T>::read(j, v, c);
}
template <class T>
json writeField(const T& v) {
    return FieldCodec<T>::write(v);
}
template <class T>
void remapField(T& v, const RefRemap& m) {
    if constexpr (requires { FieldCodec<T>::remap(v, m); }) FieldCodec<T>::remap(v, m);
}
template <class T>
constexpr bool fieldHasRefs() {
    return requires(T& v, const RefRemap& m) { FieldCodec<T>::remap(v, m); };
}

const char* jsonTypeName(const json& j);

// --- Scalars -------------------------------------------------------------------------------
template <>
struct FieldCodec<int> {
    static void read(const json& j, int& v, LoadContext& c);
    static json write(const int& v) { return v; }
};
template <>
struct FieldCodec<float> {
    static void read(const json& j, float& v, LoadContext& c);
    static json write(const float& v) { return v; }
};
template <>
struct FieldCodec<double> {
    static void read(const json& j, double& v, LoadContext& c);
    static json write(const double& v) { return v; }
};
template <>
struct FieldCodec<bool> {
    static void read(const json& j, bool& v, LoadContext& c);
    static json write(const bool& v) { return v; }
};
template <>
struct FieldCodec<std::string> {
    static void read(const json& j, std::string& v, LoadContext& c);
    static json write(const std::string& v) { return v; }
};
template <class E>
struct FieldCodec<E, std::enable_if_t<std::is_enum_v<E>>> {
    static void read(const json& j, E& v, LoadContext& c) {
        int i = static_cast<int>(v);
        FieldCodec<int>::read(j, i, c);
        v = static_cast<E>(i);
    }
    static json write(const E& v) { return static_cast<int>(v); }
};

// --- Vectors, rotations, colours -----------------------------------------------------------
template <>
struct FieldCodec<Vec2> {
    static void read(const json& j, Vec2& v, LoadContext& c);
    static json write(const Vec2& v) { return json::array({v.x, v.y}); }
};
template <>
struct FieldCodec<Vec3> {
    static void read(const json& j, Vec3& v, LoadContext& c);
    static json write(const Vec3& v) { return json::array({v.x, v.y, v.z}); }
};
template <>
struct FieldCodec<Vec4> {
    static void read(const json& j, Vec4& v, LoadContext& c);
    static json write(const Vec4& v) { return json::array({v.x, v.y, v.z, v.w}); }
};
// A rotation is written as Euler angles in degrees [x, y, z]; [x, y, z, w] reads as a quaternion.
template <>
struct FieldCodec<Quat> {
    static void read(const json& j, Quat& v, LoadContext& c);
    static json write(const Quat& v);
};
// A colour is [r, g, b] or [r, g, b, a] in 0..1, or "#rrggbb" / "#rrggbbaa".
template <>
struct FieldCodec<Color> {
    static void read(const json& j, Color& v, LoadContext& c);
    static json write(const Color& v) { return json::array({v.r, v.g, v.b, v.a}); }
};

// --- References ----------------------------------------------------------------------------
// A reference is the target's scene path ("Level1/StartPoint") or null. A reference to a
// component names the object; the first component of the field's type on it is used.
void readObjectPath(const json& j, LoadContext& c, std::function<void(SceneObject*)> bind);

template <>
struct FieldCodec<Ref<SceneObject>> {
    static void read(const json& j, Ref<SceneObject>& v, LoadContext& c) {
        readObjectPath(j, c, [&v](SceneObject* o) { v = o ? o->ref() : Ref<SceneObject>(); });
    }
    static json write(const Ref<SceneObject>& v) {
        return v ? json(v->path()) : json(nullptr);
    }
    static void remap(Ref<SceneObject>& v, const RefRemap& m) {
        if (auto it = m.objects.find(v.get()); it != m.objects.end()) v = it->second->ref();
    }
};

template <class T>
struct FieldCodec<Ref<T>, std::enable_if_t<std::is_base_of_v<Component, T>>> {
    static void read(const json& j, Ref<T>& v, LoadContext& c) {
        std::string field = c.field, object = c.objectPath;
        readObjectPath(j, c, [&v, &c, field, object](SceneObject* o) {
            v.reset();
            if (!o) return;
            if (T* t = o->getComponent<T>()) {
                v = t->template ref<T>();
            } else {
                c.objectPath = object;
                c.field = field;
                c.fail("object '" + o->path() + "' has no component of the field's type");
            }
        });
    }
    static json write(const Ref<T>& v) {
        return v ? json(v->object().path()) : json(nullptr);
    }
    static void remap(Ref<T>& v, const RefRemap& m) {
        if (auto it = m.components.find(v.get()); it != m.components.end())
            v = static_cast<T*>(it->second)->template ref<T>();
    }
};

// --- Lists ---------------------------------------------------------------------------------
template <class T>
struct FieldCodec<std::vector<T>> {
    static void read(const json& j, std::vector<T>& v, LoadContext& c) {
        if (!j.is_array()) return c.fail(std::string("expected a list, got ") + jsonTypeName(j));
        v.clear();
        v.resize(j.size());
        for (size_t i = 0; i < j.size(); ++i) readField(j[i], v[i], c);
    }
    static json write(const std::vector<T>& v) {
        json out = json::array();
        for (const T& e : v) out.push_back(writeField(e));
        return out;
    }
    static void remap(std::vector<T>& v, const RefRemap& m)
        requires(fieldHasRefs<T>())
    {
        for (T& e : v) remapField(e, m);
    }
};

// --- Records -------------------------------------------------------------------------------
template <class T>
class RecordFields {
public:
    struct Entry {
        std::string name;
        std::function<void(const json&, T&, LoadContext&)> read;
        std::function<json(const T&)> write;
        std::function<void(T&, const RefRemap&)> remap;
    };
    template <class F>
    RecordFields& field(std::string name, F T::*member) {
        Entry e;
        e.name = std::move(name);
        e.read = [member](const json& j, T& r, LoadContext& c) { readField(j, r.*member, c); };
        e.write = [member](const T& r) { return writeField(r.*member); };
        if constexpr (fieldHasRefs<F>())
            e.remap = [member](T& r, const RefRemap& m) { remapField(r.*member, m); };
        entries.push_back(std::move(e));
        return *this;
    }
    std::vector<Entry> entries;
};

template <class T>
concept DescribedRecord = requires(RecordFields<T>& r) { T::describe(r); };

template <DescribedRecord T>
const RecordFields<T>& recordFields() {
    static const RecordFields<T> fields = [] {
        RecordFields<T> r;
        T::describe(r);
        return r;
    }();
    return fields;
}

template <DescribedRecord T>
struct FieldCodec<T> {
    static void read(const json& j, T& v, LoadContext& c) {
        if (!j.is_object()) return c.fail(std::string("expected an object, got ") + jsonTypeName(j));
        const std::string outer = c.field;
        for (auto it = j.begin(); it != j.end(); ++it) {
            c.field = outer + "." + it.key();
            const auto* e = find(it.key());
            if (!e) {
                c.fail("unknown field");
                continue;
            }
            e->read(it.value(), v, c);
        }
        c.field = outer;
    }
    static json write(const T& v) {
        json out = json::object();
        for (const auto& e : recordFields<T>().entries) out[e.name] = e.write(v);
        return out;
    }
    static void remap(T& v, const RefRemap& m) {
        for (const auto& e : recordFields<T>().entries)
            if (e.remap) e.remap(v, m);
    }
    static const typename RecordFields<T>::Entry* find(const std::string& name) {
        for (const auto& e : recordFields<T>().entries)
            if (e.name == name) return &e;
        return nullptr;
    }
};

// Arguments of bindings: a number, a flag, a text, or {"object": "path"}.
template <>
struct FieldCodec<Arg> {
    static void read(const json& j, Arg& v, LoadContext& c);
    static json write(const Arg& v);
    static void remap(Arg& v, const RefRemap& m) { FieldCodec<Ref<SceneObject>>::remap(v.obj, m); }
};
template <>
struct FieldCodec<Binding> {
    static void read(const json& j, Binding& v, LoadContext& c);
    static json write(const Binding& v);
    static void remap(Binding& v, const RefRemap& m) {
        FieldCodec<Ref<SceneObject>>::remap(v.target, m);
        FieldCodec<Arg>::remap(v.argument, m);
    }
};

// --- Type builder --------------------------------------------------------------------------
namespace detail {
template <class A>
constexpr ArgKind argKindOf() {
    using D = std::remove_cvref_t<A>;
    if constexpr (std::is_same_v<D, bool>) return ArgKind::Bool;
    else if constexpr (std::is_integral_v<D> || std::is_enum_v<D>) return ArgKind::Int;
    else if constexpr (std::is_floating_point_v<D>) return ArgKind::Float;
    else if constexpr (std::is_same_v<D, std::string> || std::is_same_v<D, std::string_view>)
        return ArgKind::Text;
    else return ArgKind::Object;
}
template <class A>
decltype(auto) argAs(const Arg& a) {
    using D = std::remove_cvref_t<A>;
    if constexpr (std::is_same_v<D, bool>) return a.asBool();
    else if constexpr (std::is_enum_v<D>) return static_cast<D>(a.asInt());
    else if constexpr (std::is_integral_v<D>) return static_cast<D>(a.asInt());
    else if constexpr (std::is_floating_point_v<D>) return static_cast<D>(a.asFloat());
    else if constexpr (std::is_same_v<D, std::string>) return a.asText();
    else if constexpr (std::is_same_v<D, std::string_view>) return std::string_view(a.s);
    else if constexpr (std::is_same_v<D, SceneObject*>) return a.obj.get();
    else if constexpr (std::is_same_v<D, Ref<SceneObject>>) return a.obj;
    else static_assert(sizeof(D) == 0, "unsupported operation parameter type");
}

// For fields with a range: a number, or each part of a vector, in [lo, hi] (NaN never is).
template <class F>
bool within(const F& v, const F& lo, const F& hi) {
    if constexpr (std::is_arithmetic_v<F>) {
        return v >= lo && v <= hi;
    } else {
        for (int i = 0; i < F::length(); ++i)
            if (!(v[i] >= lo[i] && v[i] <= hi[i])) return false;
        return true;
    }
}
inline std::string numberText(double d) {
    char text[32];
    std::snprintf(text, sizeof text, "%.10g", d);
    return text;
}
template <class F>
std::string rangeText(const F& lo, const F& hi) {
    if constexpr (std::is_arithmetic_v<F>)
        return "a value from " + numberText(static_cast<double>(lo)) + " to " +
               numberText(static_cast<double>(hi));
    else
        return "values from " + numberText(lo[0]) + " to " + numberText(hi[0]);
}
}  // namespace detail

// The step hooks T may override. A hook that still reads as a member of Component was left
// as the empty default; one that cannot be named here (declared non-public) counts as
// overridden.
template <class T>
concept KeepsFrameHook = std::is_same_v<decltype(&T::onFrame), decltype(&Component::onFrame)>;
template <class T>
concept KeepsLateHook = std::is_same_v<decltype(&T::onLateFrame), decltype(&Component::onLateFrame)>;
template <class T>
concept KeepsPhysicsHook =
    std::is_same_v<decltype(&T::onPhysicsStep), decltype(&Component::onPhysicsStep)>;
template <class T>
concept KeepsAnimateHook = std::is_same_v<decltype(&T::onAnimate), decltype(&Component::onAnimate)>;

template <class T>
constexpr unsigned stepHooksOf() {
    return (KeepsFrameHook<T> ? 0u : Component::kFrameHook) |
           (KeepsLateHook<T> ? 0u : Component::kLateHook) |
           (KeepsPhysicsHook<T> ? 0u : Component::kPhysicsHook) |
           (KeepsAnimateHook<T> ? 0u : Component::kAnimateHook);
}

template <class T>
class TypeBuilder {
public:
    TypeBuilder(TypeRegistry& registry, std::string name) : registry_(registry) {
        TypeInfo info;
        info.name = std::move(name);
        info.type = typeid(T);
        info.stepHooks = stepHooksOf<T>();
        info.create = [] { return std::unique_ptr<Component>(new T()); };
        info.clone = [](const Component& c) -> std::unique_ptr<Component> {
            if constexpr (std::is_copy_constructible_v<T>)
                return std::unique_ptr<Component>(new T(static_cast<const T&>(c)));
            else
                return std::unique_ptr<Component>(new T());
        };
        info_ = &registry.add(std::move(info));
    }

    // Inherits the fields and operations of an already registered base class.
    template <class B>
    TypeBuilder& base() {
        static_assert(std::is_base_of_v<B, T>);
        if (const TypeInfo* b = registry_.find(typeid(B))) {
            for (const FieldInfo& f : b->fields) info_->fields.push_back(f);
            for (const StateInfo& st : b->state) info_->state.push_back(st);
            for (const auto& [n, op] : b->operations) info_->operations.emplace(n, op);
        }
        return *this;
    }

    template <class F>
    TypeBuilder& field(std::string name, F T::*member) {
        FieldInfo f;
        f.name = std::move(name);
        f.read = [member](Component& c, const json& j, LoadContext& ctx) {
            readField(j, static_cast<T&>(c).*member, ctx);
        };
        f.write = [member](const Component& c) {
            return writeField(static_cast<const T&>(c).*member);
        };
        if constexpr (fieldHasRefs<F>())
            f.remap = [member](Component& c, const RefRemap& m) {
                remapField(static_cast<T&>(c).*member, m);
            };
        if constexpr (std::is_same_v<F, float>) {
            f.setReal = [member](Component& c, int part, float v) {
                if (part >= 0) return false;
                static_cast<T&>(c).*member = v;
                return true;
            };
        } else if constexpr (std::is_same_v<F, Vec2> || std::is_same_v<F, Vec3> ||
                             std::is_same_v<F, Vec4> || std::is_same_v<F, Color>) {
            f.setReal = [member](Component& c, int part, float v) {
                F& field = static_cast<T&>(c).*member;
                constexpr int parts = std::is_same_v<F, Color> ? 4 : static_cast<int>(sizeof(F) / sizeof(float));
                if (part < 0 || part >= parts) return false;
                if constexpr (std::is_same_v<F, Color>) {
                    float* p[4] = {&field.r, &field.g, &field.b, &field.a};
                    *p[part] = v;
                } else {
                    field[part] = v;
                }
                return true;
            };
        }
        info_->fields.push_back(std::move(f));
        return *this;
    }

    // A number (or pair of numbers) that must lie in [lo, hi]: a per-object budget. Anything
    // else is a load error naming the object and field.
    template <class F>
    TypeBuilder& field(std::string name, F T::*member, F lo, F hi) {
        field(name, member);
        info_->fields.back().read = [member, lo, hi](Component& c, const json& j, LoadContext& ctx) {
            F v = static_cast<T&>(c).*member;
            const size_t before = ctx.errors.size();
            readField(j, v, ctx);
            if (ctx.errors.size() != before) return;
            if (!detail::within(v, lo, hi)) {
                ctx.fail("expected " + detail::rangeText(lo, hi) + " (a scene budget)");
                return;
            }
            static_cast<T&>(c).*member = v;
        };
        return *this;
    }

    // Read-only run-time state: a member, or a function of the component (a getter).
    template <class F>
    TypeBuilder& state(std::string name, F T::*member) {
        info_->state.push_back({std::move(name), [member](const Component& c) {
                                    return writeField(static_cast<const T&>(c).*member);
                                }});
        return *this;
    }
    template <class Fn>
        requires std::is_invocable_v<Fn, const T&>
    TypeBuilder& state(std::string name, Fn read) {
        info_->state.push_back({std::move(name), [read](const Component& c) {
                                    return writeField(read(static_cast<const T&>(c)));
                                }});
        return *this;
    }

    TypeBuilder& op(std::string name, void (T::*fn)()) {
        OperationInfo o{name, ArgKind::None, false, nullptr, nullptr};
        o.call = [fn](Component& c, const Arg&) { (static_cast<T&>(c).*fn)(); };
        info_->operations[name] = std::move(o);
        return *this;
    }
    template <class A>
    TypeBuilder& op(std::string name, void (T::*fn)(A)) {
        OperationInfo o{name, detail::argKindOf<A>(), false, nullptr, nullptr};
        o.call = [fn](Component& c, const Arg& a) {
            (static_cast<T&>(c).*fn)(detail::argAs<A>(a));
        };
        info_->operations[name] = std::move(o);
        return *this;
    }
    TypeBuilder& op(std::string name, Routine (T::*fn)()) {
        OperationInfo o{name, ArgKind::None, true, nullptr, nullptr};
        o.makeRoutine = [fn](Component& c, const Arg&) { return (static_cast<T&>(c).*fn)(); };
        info_->operations[name] = std::move(o);
        return *this;
    }
    template <class A>
    TypeBuilder& op(std::string name, Routine (T::*fn)(A)) {
        OperationInfo o{name, detail::argKindOf<A>(), true, nullptr, nullptr};
        o.makeRoutine = [fn](Component& c, const Arg& a) {
            return (static_cast<T&>(c).*fn)(detail::argAs<A>(a));
        };
        info_->operations[name] = std::move(o);
        return *this;
    }

    TypeInfo& info() { return *info_; }

private:
    TypeRegistry& registry_;
    TypeInfo* info_;
};

template <class T>
TypeBuilder<T> registerType(TypeRegistry& registry, std::string name) {
    return TypeBuilder<T>(registry, std::move(name));
}

}  // namespace engine
