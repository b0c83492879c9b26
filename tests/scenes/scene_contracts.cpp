/*
 * Turns a loaded scene into lists of problem lines. load() fills an engine, and the checks then
 * walk its live objects without changing them. wiring() has each component's fields written back
 * to JSON, searches that for bindings and resolves them against the same engine, then gives
 * animation players and animators a pass of their own. The helpers append to one shared vector and
 * carry on after a fault, so a single run gathers faults from the whole scene.
 */
#include "scene_contracts.h"

#include <nlohmann/json.hpp>

#include "app/types.h"
#include "platform/anim/animation_player.h"
#include "platform/anim/animator.h"
#include "platform/core/registry.h"
#include "platform/scene/scene_loader.h"
#include "support/fresh_session.h"

using nlohmann::json;

namespace scenecheck {

namespace {

std::string where(const engine::Component& c) {
    return "'" + c.object().path() + "' " + std::string(c.typeName());
}

// The kind a wired call's argument has in the file's form.
engine::Arg argumentOf(const json& binding) {
    auto it = binding.find("argument");
    if (it == binding.end() || it->is_null()) return {};
    if (it->is_boolean()) return engine::Arg(it->get<bool>());
    // Must come before is_number(), which is also true for integers; the other way round, 3 would
    // arrive as the double 3.0.
    if (it->is_number_integer()) return engine::Arg(it->get<int>());
    if (it->is_number()) return engine::Arg(it->get<double>());
    if (it->is_string()) return engine::Arg(it->get<std::string>());
    engine::Arg a;
    a.kind = engine::ArgKind::Object;
    return a;
}

// An operation without a parameter accepts whatever argument is wired to it; one with a parameter
// needs a non-empty argument that converts to its kind.
bool takes(const engine::OperationInfo& op, const engine::Arg& arg) {
    return op.param == engine::ArgKind::None || (!arg.empty() && arg.convertibleTo(op.param));
}

// Resolves one binding in steps: target path, then component, then operation, then argument. A
// failure to find the target ends the check, since the later steps depend on it. `b` must be a
// JSON object, which findBindings ensures.
void checkBinding(const engine::Engine& e, const engine::Component& owner, const std::string& field,
                  const json& b, std::vector<std::string>& out) {
    const std::string at = where(owner) + "." + field + ": ";
    const std::string op = b.value("operation", "");
    const auto target = b.find("target");
    if (target == b.end() || !target->is_string()) {
        out.push_back(at + "'" + op + "' has no target");
        return;
    }
    engine::SceneObject* obj = e.findPath(target->get<std::string>());
    if (!obj) {
        out.push_back(at + "no object '" + target->get<std::string>() + "'");
        return;
    }
    const std::string type = b.value("component", "");
    const engine::Arg arg = argumentOf(b);
    for (const auto& c : obj->components()) {
        // An empty component name matches every component, so the first one on the object that has
        // the operation is the one judged.
        if (!type.empty() && c->typeName() != type) continue;
        const engine::OperationInfo* info = c->type() ? c->type()->operation(op) : nullptr;
        if (!info) continue;
        if (!takes(*info, arg))
            out.push_back(at + "'" + op + "' on " + where(*c) + " needs an argument it can take");
        // Only a non-empty text argument is compared with the player's clips; a "Play" without one
        // passes here.
        if (const auto* player = dynamic_cast<const engine::AnimationPlayer*>(c.get());
            player && op == "Play" && arg.kind == engine::ArgKind::Text && !arg.s.empty()) {
            bool known = false;
            for (const auto& s : player->states()) known = known || s.name == arg.s;
            if (!known) out.push_back(at + "no clip '" + arg.s + "' on " + where(*c));
        }
        // The first match settles the binding; the line after the loop is reached only when no
        // component matched.
        return;
    }
    out.push_back(at + "no " + (type.empty() ? "component" : type) + " with '" + op + "' on '" +
                  obj->path() + "'");
}

// Bindings can sit anywhere in a field's value (lists of them, records holding them).
void findBindings(const engine::Engine& e, const engine::Component& owner, const std::string& field,
                  const json& v, std::vector<std::string>& out) {
    // Having both keys is what marks a record as a binding. A null target still counts, and
    // checkBinding reports it; a record without the "target" key is searched like any other. A
    // binding's own contents are not searched further.
    if (v.is_object() && v.contains("operation") && v.contains("target")) {
        checkBinding(e, owner, field, v, out);
    } else if (v.is_object() || v.is_array()) {
        for (const auto& item : v) findBindings(e, owner, field, item, out);
    }
}

// Transform properties are accepted by prefix alone, and "active" is the only name allowed without
// a dot. Others read as component, field and optional sub-parts: "Image.color.r" looks up
// component "Image", cuts "color.r" to "color" and asks the type for that field.
bool propertyExists(const engine::SceneObject& target, std::string_view prop) {
    for (std::string_view plain : {"position.", "rotation.", "scale."})
        if (prop.starts_with(plain)) return true;
    if (prop == "active") return true;
    const size_t dot = prop.find('.');
    if (dot == std::string_view::npos) return false;
    const engine::Component* c = target.getComponent(prop.substr(0, dot));
    if (!c || !c->type()) return false;
    std::string_view field = prop.substr(dot + 1);
    field = field.substr(0, field.find('.'));
    // "enabled" is accepted on every typed component, whether or not it is among the type's
    // fields.
    return field == "enabled" || c->type()->field(field);
}

void checkPlayer(const engine::AnimationPlayer& player, std::vector<std::string>& out) {
    const engine::SceneObject& obj = player.object();
    for (const engine::AnimationState& s : player.states()) {
        if (!s.clip) continue;
        const std::string at = where(player) + " clip '" + s.name + "': ";
        for (const engine::AnimationEvent& ev : s.clip->events) {
            bool received = false;
            // Unlike checkBinding, this does not stop at the first match: each component that has
            // the operation must be able to take the event's parameter.
            for (const auto& c : obj.components()) {
                const engine::OperationInfo* op =
                    c->type() ? c->type()->operation(ev.function) : nullptr;
                if (!op) continue;
                received = true;
                if (!takes(*op, ev.parameter))
                    out.push_back(at + "event '" + ev.function + "' lacks an argument for " +
                                  where(*c));
            }
            if (!received)
                out.push_back(at + "event '" + ev.function + "' has no receiver on its object");
        }
        for (const engine::AnimationTrack& t : s.clip->tracks) {
            // An empty track path means the player's own object; other paths are looked up from
            // that object.
            const engine::SceneObject* target = t.path.empty() ? &obj : obj.find(t.path);
            if (!target)
                out.push_back(at + "track names no object '" + t.path + "'");
            else if (!propertyExists(*target, t.property))
                out.push_back(at + "track '" + t.path + "' names no property '" + t.property + "'");
        }
    }
}

void checkAnimator(const engine::Animator& animator, std::vector<std::string>& out) {
    const auto* player = animator.object().getComponent<engine::AnimationPlayer>();
    auto has = [&](const std::string& name) {
        // Blank names pass, and are tested before the player, so an animator that names no clips
        // needs no AnimationPlayer beside it. Without a player, each non-blank name is a problem.
        if (name.empty()) return true;
        if (!player) return false;
        for (const auto& s : player->states())
            if (s.name == name) return true;
        return false;
    };
    std::vector<std::string> names{animator.entryClip};
    for (const auto& b : animator.bindings) {
        names.push_back(b.whenTrue);
        names.push_back(b.whenFalse);
    }
    for (const auto& n : names)
        if (!has(n))
            out.push_back(where(animator) + ": no clip '" + n +
                          "' on the object's AnimationPlayer");
}

}  // namespace

std::filesystem::path scenesDir() {
    return std::filesystem::path(GS_SOURCE_DIR) / "scenes";
}

std::string load(engine::Engine& e, const std::string& file, const std::string& name) {
    app::registerAllTypes(testsupport::session().types());
    std::string error;
    // An empty string means success to the caller, so a failure that left no message needs a text
    // of its own.
    if (!engine::loadSceneFile(e, scenesDir() / file, error, -1, name))
        return error.empty() ? "load failed" : error;
    return {};
}

engine::BuildEntry fileEntry(const std::string& name, const std::string& file) {
    return {name, engine::sceneFileSource(scenesDir() / file)};
}

std::vector<std::string> wiring(const engine::Engine& e) {
    std::vector<std::string> out;
    e.forEachObject([&](engine::SceneObject& o) {
        for (const auto& c : o.components()) {
            // A component without type information is skipped whole, including the player and
            // animator checks below.
            if (!c->type()) continue;
            for (const engine::FieldInfo& f : c->type()->fields)
                if (f.write) findBindings(e, *c, f.name, f.write(*c), out);
            if (const auto* player = dynamic_cast<const engine::AnimationPlayer*>(c.get()))
                checkPlayer(*player, out);
            if (const auto* animator = dynamic_cast<const engine::Animator*>(c.get()))
                checkAnimator(*animator, out);
        }
    });
    return out;
}

// Looks only at the top level of each list field; lists nested inside records are not opened.
// Indexes count from zero, so a list holding a reference and then a null is reported as "[1] is
// empty".
std::vector<std::string> emptyListEntries(const engine::Engine& e) {
    std::vector<std::string> out;
    e.forEachObject([&](engine::SceneObject& o) {
        for (const auto& c : o.components()) {
            if (!c->type()) continue;
            for (const engine::FieldInfo& f : c->type()->fields) {
                if (!f.write) continue;
                const json v = f.write(*c);
                if (!v.is_array()) continue;
                for (size_t i = 0; i < v.size(); ++i)
                    if (v[i].is_null())
                        out.push_back(where(*c) + "." + f.name + "[" + std::to_string(i) +
                                      "] is empty");
            }
        }
    });
    return out;
}

std::vector<std::string> unsetFields(const engine::Component& c,
                                     std::initializer_list<std::string_view> fields) {
    std::vector<std::string> out;
    for (std::string_view name : fields) {
        const engine::FieldInfo* f = c.type() ? c.type()->field(name) : nullptr;
        // An unknown name is itself a problem, so a renamed field makes the caller's check fail
        // instead of passing unnoticed.
        if (!f) {
            out.push_back(where(c) + " has no field '" + std::string(name) + "'");
            continue;
        }
        const json v = f->write(c);
        // Zero and false count as set; only null, an empty list and empty text do not.
        if (v.is_null() || ((v.is_array() || v.is_string()) && v.empty()))
            out.push_back(where(c) + "." + std::string(name) + " is not set");
    }
    return out;
}

// The pointers are borrowed from the engine and come in its visiting order.
std::vector<engine::SceneObject*> tagged(const engine::Engine& e, std::string_view tag) {
    std::vector<engine::SceneObject*> out;
    e.forEachObject([&](engine::SceneObject& o) {
        if (o.compareTag(tag)) out.push_back(&o);
    });
    return out;
}

}  // namespace scenecheck
