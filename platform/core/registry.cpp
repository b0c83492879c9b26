/*
 * Stores type descriptors for lookup by name or C++ type, and turns JSON values into fields while
 * collecting errors. A reader that meets a wrong value reports it through LoadContext::fail(),
 * which adds the current file, object and field, and reading goes on. Object references take two
 * steps: readObjectPath() queues a closure, and LoadContext::finish() later resolves the path and
 * binds the target. The context and the values being filled must therefore stay in place until
 * finish() has run.
 */
#include "platform/core/registry.h"

#include <cmath>

#include "platform/core/log.h"
#include "platform/core/mathf.h"
#include "platform/core/registry_builder.h"

namespace engine {

// --- Registry ------------------------------------------------------------------------------

TypeInfo& TypeRegistry::add(TypeInfo info) {
    // Registering a name again replaces the earlier descriptor (register functions may run
    // more than once, e.g. in tests).
    if (auto it = byName_.find(info.name); it != byName_.end()) {
        // The descriptor is overwritten in place, so pointers handed out earlier stay valid and
        // see the new content. Its old type key has to be erased first, while old->type still
        // holds it.
        TypeInfo* old = it->second;
        byType_.erase(old->type);
        *old = std::move(info);
        byType_[old->type] = old;
        return *old;
    }
    // Each descriptor has its own heap allocation, so growth of types_ does not move it and the
    // raw pointers in both maps stay good.
    types_.push_back(std::make_unique<TypeInfo>(std::move(info)));
    TypeInfo* t = types_.back().get();
    byName_[t->name] = t;
    byType_[t->type] = t;
    return *t;
}

const TypeInfo* TypeRegistry::find(std::string_view name) const {
    auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : it->second;
}

const TypeInfo* TypeRegistry::find(std::type_index type) const {
    auto it = byType_.find(type);
    return it == byType_.end() ? nullptr : it->second;
}

// The order is that of first registration; a replaced descriptor keeps its place.
std::vector<const TypeInfo*> TypeRegistry::all() const {
    std::vector<const TypeInfo*> out;
    for (auto& t : types_) out.push_back(t.get());
    return out;
}

const FieldInfo* TypeInfo::field(std::string_view n) const {
    // The first match wins if a name occurs twice. The returned pointer goes stale once `fields`
    // grows.
    for (const FieldInfo& f : fields)
        if (f.name == n) return &f;
    return nullptr;
}

const StateInfo* TypeInfo::stateEntry(std::string_view n) const {
    for (const StateInfo& st : state)
        if (st.name == n) return &st;
    return nullptr;
}

const OperationInfo* TypeInfo::operation(std::string_view n) const {
    auto it = operations.find(n);
    return it == operations.end() ? nullptr : &it->second;
}

// --- Load context --------------------------------------------------------------------------

std::string LoadContext::where() const {
    // Builds text such as "a.json: object 'Door': field 'speed'", leaving out the parts that are
    // empty.
    std::string w = file.empty() ? "<runtime>" : file;
    if (!objectPath.empty()) w += ": object '" + objectPath + "'";
    if (!field.empty()) w += ": field '" + field + "'";
    return w;
}

void LoadContext::fail(std::string_view what) {
    // Bound the list so a hostile file cannot make us collect errors without end.
    if (errors.size() < 100) errors.push_back(where() + ": " + std::string(what));
}

void LoadContext::finish() {
    // The list is moved out before it is walked, so a fix-up that queues another one cannot
    // invalidate this loop. The new entry lands in `deferred` and waits for a further finish().
    auto work = std::move(deferred);
    deferred.clear();
    for (auto& fn : work) fn();
}

const char* jsonTypeName(const json& j) {
    switch (j.type()) {
        case json::value_t::null:
            return "null";
        case json::value_t::object:
            return "an object";
        case json::value_t::array:
            return "a list";
        case json::value_t::string:
            return "text";
        case json::value_t::boolean:
            return "a flag";
        case json::value_t::number_integer:
        case json::value_t::number_unsigned:
            return "a whole number";
        case json::value_t::number_float:
            return "a real number";
        default:
            return "an unknown value";
    }
}

// --- Scalars -------------------------------------------------------------------------------

void FieldCodec<int>::read(const json& j, int& v, LoadContext& c) {
    if (j.is_number_integer() || j.is_number_unsigned()) {
        // Unsigned values are capped at 2^40 before the cast: 2^63 would otherwise turn negative,
        // while 2^40 still fits a long long and is still refused by the range check below.
        long long x = j.is_number_unsigned() ? static_cast<long long>(std::min<unsigned long long>(
                                                   j.get<unsigned long long>(), 1ull << 40))
                                             : j.get<long long>();
        if (x < INT32_MIN || x > INT32_MAX) return c.fail("whole number out of range");
        v = static_cast<int>(x);
    } else if (j.is_number_float() && std::nearbyint(j.get<double>()) == j.get<double>() &&
               std::fabs(j.get<double>()) < 2147483648.0) {
        // Reals without a fraction are accepted, so 3.0 reads as 3 while 3.5 is reported. The size
        // limit in the condition keeps this cast defined. On any error v keeps its former value.
        v = static_cast<int>(j.get<double>());
    } else {
        c.fail(std::string("expected a whole number, got ") + jsonTypeName(j));
    }
}

void FieldCodec<float>::read(const json& j, float& v, LoadContext& c) {
    if (!j.is_number()) return c.fail(std::string("expected a number, got ") + jsonTypeName(j));
    v = j.get<float>();
}

void FieldCodec<double>::read(const json& j, double& v, LoadContext& c) {
    if (!j.is_number()) return c.fail(std::string("expected a number, got ") + jsonTypeName(j));
    v = j.get<double>();
}

void FieldCodec<bool>::read(const json& j, bool& v, LoadContext& c) {
    if (j.is_boolean())
        v = j.get<bool>();
    else if (j.is_number_integer() && (j.get<long long>() == 0 || j.get<long long>() == 1))
        v = j.get<long long>() == 1;
    else
        c.fail(std::string("expected true or false, got ") + jsonTypeName(j));
}

void FieldCodec<std::string>::read(const json& j, std::string& v, LoadContext& c) {
    if (!j.is_string()) return c.fail(std::string("expected text, got ") + jsonTypeName(j));
    v = j.get<std::string>();
}

// --- Vectors -------------------------------------------------------------------------------

namespace {
// Accepts n to nMax numbers, so `out` needs room for nMax. A bad element stops the loop with
// earlier ones already stored, which is why callers read into a local array and assign only on
// success.
bool readFloats(const json& j, float* out, size_t n, size_t nMax, LoadContext& c,
                size_t* got = nullptr) {
    if (!j.is_array() || j.size() < n || j.size() > nMax) {
        c.fail("expected a list of " + std::to_string(n) +
               (nMax != n ? " to " + std::to_string(nMax) : std::string()) + " numbers");
        return false;
    }
    for (size_t i = 0; i < j.size(); ++i) {
        if (!j[i].is_number()) {
            c.fail("expected numbers in the list");
            return false;
        }
        out[i] = j[i].get<float>();
    }
    if (got) *got = j.size();
    return true;
}
}  // namespace

void FieldCodec<Vec2>::read(const json& j, Vec2& v, LoadContext& c) {
    float f[2];
    if (readFloats(j, f, 2, 2, c)) v = {f[0], f[1]};
}
void FieldCodec<Vec3>::read(const json& j, Vec3& v, LoadContext& c) {
    float f[3];
    if (readFloats(j, f, 3, 3, c)) v = {f[0], f[1], f[2]};
}
void FieldCodec<Vec4>::read(const json& j, Vec4& v, LoadContext& c) {
    float f[4];
    if (readFloats(j, f, 4, 4, c)) v = {f[0], f[1], f[2], f[3]};
}
void FieldCodec<Quat>::read(const json& j, Quat& v, LoadContext& c) {
    float f[4];
    // The element count picks the meaning: three numbers are Euler angles, four are a quaternion
    // listed as x, y, z, w. The Quat constructor takes w first, hence f[3] in front, and the
    // result is normalised because the file may hold any length.
    size_t n = 0;
    if (!readFloats(j, f, 3, 4, c, &n)) return;
    if (n == 3)
        v = math::quatFromEuler({f[0], f[1], f[2]});
    else
        v = glm::normalize(Quat(f[3], f[0], f[1], f[2]));
}
json FieldCodec<Quat>::write(const Quat& v) {
    // Three numbers are written, so reading them back takes the Euler branch.
    Vec3 e = math::eulerFromQuat(v);
    return json::array({e.x, e.y, e.z});
}

void FieldCodec<Color>::read(const json& j, Color& v, LoadContext& c) {
    if (j.is_string()) {
        const std::string s = j.get<std::string>();
        auto hex = [](char ch) -> int {
            if (ch >= '0' && ch <= '9') return ch - '0';
            if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
            if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
            return -1;
        };
        if ((s.size() == 7 || s.size() == 9) && s[0] == '#') {
            // Alpha starts at 255, so the short form is opaque.
            int b[4] = {0, 0, 0, 255};
            // Each step reads two digits after the '#': in "#ff8000", i = 0, 2 and 4 give 255, 128
            // and 0 for b[0], b[1] and b[2]. Nine characters add i = 6, which fills alpha.
            for (size_t i = 0; i + 1 < s.size(); i += 2) {
                int hi = hex(s[i + 1]), lo = hex(s[i + 2]);
                if (hi < 0 || lo < 0) return c.fail("bad colour text");
                b[i / 2] = hi * 16 + lo;
            }
            v = Color::fromBytes(b[0], b[1], b[2], b[3]);
            return;
        }
        return c.fail("bad colour text (expected #rrggbb or #rrggbbaa)");
    }
    // A list of three leaves alpha at 1.
    float f[4] = {0, 0, 0, 1};
    if (readFloats(j, f, 3, 4, c)) v = {f[0], f[1], f[2], f[3]};
}

// --- References ----------------------------------------------------------------------------

void readObjectPath(const json& j, LoadContext& c, std::function<void(SceneObject*)> bind) {
    // Null needs no lookup, so it is bound at once instead of being queued.
    if (j.is_null()) {
        bind(nullptr);
        return;
    }
    if (!j.is_string())
        return c.fail(std::string("expected a scene path or null, got ") + jsonTypeName(j));
    std::string path = j.get<std::string>();
    // Copies of the current position, because the context will have moved on to other objects by
    // the time the closure runs.
    std::string object = c.objectPath, field = c.field;
    auto resolveNow = [&c, path, object, field, bind = std::move(bind)]() {
        // A context without a resolver counts as not found. In that case bind is not called, so
        // the reference keeps the value it had.
        SceneObject* target = c.resolve ? c.resolve(path) : nullptr;
        if (!target) {
            std::string o = c.objectPath, f = c.field;
            c.objectPath = object;
            c.field = field;
            c.fail("no object at path '" + path + "'");
            c.objectPath = o;
            c.field = f;
            return;
        }
        // The saved position is put back around bind too, since bind may itself report an error,
        // as the component reference codec does when the object lacks that component.
        std::string o = c.objectPath, f = c.field;
        c.objectPath = object;
        c.field = field;
        bind(target);
        c.objectPath = o;
        c.field = f;
    };
    // Waits for finish() because the target may be defined later in the file. Whatever bind
    // captured by reference must live, unmoved, until then.
    c.deferred.push_back(std::move(resolveNow));
}

// --- Arguments and bindings ----------------------------------------------------------------

void FieldCodec<Arg>::read(const json& j, Arg& v, LoadContext& c) {
    if (j.is_null())
        v = Arg();
    else if (j.is_boolean())
        v = Arg(j.get<bool>());
    else if (j.is_number_integer()) {
        // Integers are tested before general numbers, so 2 becomes an Int argument and 2.0 a
        // Float. An out-of-range integer is reported and leaves the argument at 0.
        int i = 0;
        FieldCodec<int>::read(j, i, c);
        v = Arg(i);
    } else if (j.is_number())
        v = Arg(j.get<float>());
    else if (j.is_string())
        v = Arg(j.get<std::string>());
    else if (j.is_object() && j.contains("object")) {
        // The kind is set to Object now, with an empty reference; the queued closure fills in only
        // v.obj. An object without an "object" key falls through to the error below.
        v = Arg(Ref<SceneObject>());
        readObjectPath(j["object"], c,
                       [&v](SceneObject* o) { v.obj = o ? o->ref() : Ref<SceneObject>(); });
    } else
        c.fail(std::string("expected an argument value, got ") + jsonTypeName(j));
}

json FieldCodec<Arg>::write(const Arg& v) {
    switch (v.kind) {
        case ArgKind::None:
            return nullptr;
        case ArgKind::Int:
            return v.i;
        case ArgKind::Float:
            return v.f;
        case ArgKind::Bool:
            return v.b;
        case ArgKind::Text:
            return v.s;
        case ArgKind::Object:
            // The path is wrapped in an object so that reading it back gives a reference and not a
            // Text argument.
            return json{{"object", v.obj ? json(v.obj->path()) : json(nullptr)}};
    }
    return nullptr;
}

void FieldCodec<Binding>::read(const json& j, Binding& v, LoadContext& c) {
    if (!j.is_object())
        return c.fail(std::string("expected a binding object, got ") + jsonTypeName(j));
    const std::string outer = c.field;
    for (auto it = j.begin(); it != j.end(); ++it) {
        // Extends the field name for errors inside the binding, for example "onClick.argument". It
        // starts from `outer` each time, so the keys do not pile up.
        c.field = outer + "." + it.key();
        if (it.key() == "target")
            FieldCodec<Ref<SceneObject>>::read(it.value(), v.target, c);
        else if (it.key() == "component")
            FieldCodec<std::string>::read(it.value(), v.component, c);
        else if (it.key() == "operation")
            FieldCodec<std::string>::read(it.value(), v.operation, c);
        else if (it.key() == "argument")
            FieldCodec<Arg>::read(it.value(), v.argument, c);
        else
            c.fail("unknown field (expected target, component, operation, argument)");
    }
    // Restored before the check below, so a missing operation is reported against the binding
    // itself, and the caller gets its field name back.
    c.field = outer;
    if (!j.contains("operation")) c.fail("a binding needs an operation");
}

json FieldCodec<Binding>::write(const Binding& v) {
    // Target and operation are written even when empty, the target then as null; component and
    // argument appear only when set.
    json out = {{"target", v.target ? json(v.target->path()) : json(nullptr)},
                {"operation", v.operation}};
    if (!v.component.empty()) out["component"] = v.component;
    if (!v.argument.empty()) out["argument"] = FieldCodec<Arg>::write(v.argument);
    return out;
}

}  // namespace engine
