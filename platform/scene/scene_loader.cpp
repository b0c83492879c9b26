/*
 * Turns scene text into engine objects in stages: the text is compacted, measured and parsed into
 * a document, a first walk over it builds throwaway objects to find errors, and a second walk with
 * the same reader makes the real ones. Errors collect in one load context during a walk and come
 * out as one joined text. Loads by file path go through a process-wide map that keeps parsed
 * documents and whether they passed, so a repeat load can go straight to the second walk. That
 * walk must follow a passed check, since it reads the document's root without testing for null.
 */
#include "platform/scene/scene_loader.h"

#include <cmath>
#include <cstring>
#include <mutex>
#include <nlohmann/json.hpp>
#include <unordered_map>

#include "platform/core/file_read.h"
#include "platform/core/scene_budget.h"
#include "platform/core/log.h"
#include "platform/core/registry_builder.h"
#include "platform/render/model.h"
#include "platform/render/model_asset.h"
#include "platform/render/particle_emitter.h"

namespace engine {

namespace {

// Copies a JSON text without the whitespace between tokens, and measures its deepest bracket
// nesting. The parser is several times faster on compact text (scene files are indented), and
// while it copes with deep input itself, field codecs and printers recurse over values, so
// deep text is refused before parsing. Returns -1 when the text ends inside a string.
int compactJson(std::string_view text, std::string& out) {
    // The output never outgrows the input, because a separating space is written only where at
    // least one whitespace character was dropped. One resize up front is therefore enough and w
    // needs no bounds checks. "[ 1, 2 ]" becomes "[1,2]" and gives 1.
    out.resize(text.size());
    char* w = out.data();
    int depth = 0, deepest = 0;
    bool gap = false;  // whitespace was skipped since the last character copied
    // Two words ("1 2", "tru e") must stay apart, or a bad text could turn into a good one.
    auto isWordChar = [](char c) {
        return c != '{' && c != '}' && c != '[' && c != ']' && c != ',' && c != ':' && c != '"';
    };
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p < end) {
        const char ch = *p;
        if (ch == ' ' || ch == '\n' || ch == '\r' || ch == '\t') {
            gap = true;
            ++p;
            continue;
        }
        // The test against the start of the buffer comes first because w[-1] would otherwise read
        // before it. Strings need no space between them: two neighbours without a comma are just
        // as invalid to the parser when they touch.
        if (gap && w != out.data() && isWordChar(w[-1]) && isWordChar(ch)) *w++ = ' ';
        gap = false;
        if (ch == '"') {
            // Copy the whole string, escapes included.
            const char* q = p + 1;
            // A backslash takes the next character with it, so an escaped quote does not end the
            // string. Brackets and spaces inside the string are passed over here, so they neither
            // count as nesting nor get dropped. If the text ends before the closing quote, q
            // reaches end and the test below returns -1.
            while (q < end && *q != '"') {
                if (*q == '\\' && ++q == end) break;
                ++q;
            }
            if (q >= end) return -1;
            const size_t n = static_cast<size_t>(q + 1 - p);
            std::memcpy(w, p, n);
            w += n;
            p = q + 1;
            continue;
        }
        // Bracket kinds are not matched and stray closers may take depth below zero; only the peak
        // matters here, since the parser rejects unbalanced text later. "[[],[]]" gives 2, not 3.
        if (ch == '[' || ch == '{')
            deepest = std::max(deepest, ++depth);
        else if (ch == ']' || ch == '}')
            --depth;
        *w++ = ch;
        ++p;
    }
    out.resize(static_cast<size_t>(w - out.data()));
    return deepest;
}

// Bounds how much of a file's own text ends up in a message. The dots come on top of max, so a cut
// text is max + 3 bytes long.
std::string shortened(std::string_view s, size_t max = 200) {
    if (s.size() <= max) return std::string(s);
    return std::string(s.substr(0, max)) + "...";
}

// Twelve errors give ten lines and then "(and 2 more errors)"; an empty list gives an empty
// string.
std::string joinErrors(const std::vector<std::string>& errors) {
    constexpr size_t kShown = 10;
    std::string out;
    for (size_t i = 0; i < errors.size() && i < kShown; ++i) {
        if (i) out += '\n';
        out += errors[i];
    }
    if (errors.size() > kShown)
        out += "\n(and " + std::to_string(errors.size() - kShown) + " more errors)";
    return out;
}

bool finite(const Vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
bool finite(const Quat& q) {
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

// Walks a document once. The checking pass builds stand-alone "shadow" objects that the
// engine never sees (so references to components can be checked against real component
// types); the building pass makes the engine's objects. Both read every value the same way.
class SceneReader {
  public:
    // The resolve callback captures this, so a reader must stay where it was constructed. The
    // engine and the document are held by reference and must outlive it, while the limits are
    // copied. Use one reader for one run(): counts, paths and errors are not reset.
    SceneReader(Engine& engine, const SceneDocument& doc, const SceneLimits& limits, bool build)
        : engine_(engine), doc_(doc), limits_(limits), build_(build) {
        ctx_.file = doc.file;
        ctx_.resolve = [this](std::string_view path) { return resolve(path); };
        // Only the building pass, which runs once the check accepted the file, registers
        // the file's materials and clips in the shared libraries.
        ctx_.registerAssets = build;
    }

    bool run() {
        // Dereferenced untested, so the root must be set; check() makes sure of that before it
        // creates a reader.
        const json& root = *doc_.root;
        if (!root.is_object()) {
            ctx_.fail(std::string("a scene file holds an object, got ") + jsonTypeName(root));
            return false;
        }
        for (auto it = root.begin(); it != root.end(); ++it) {
            const std::string& key = it.key();
            if (key != "format" && key != "name" && key != "objects" && key != "templates")
                failAt("", key, "unknown key (expected format, name, objects, templates)");
        }
        // The number must be an integer in the parsed document: 1 is accepted, while 1.0 and "1"
        // are refused.
        auto format = root.find("format");
        if (format == root.end())
            failAt("", "format", "missing (this build reads format 1)");
        else if (!format->is_number_integer())
            failAt("", "format", "expected a whole number");
        else if (format->get<long long>() != kSceneFormat)
            failAt("", "format",
                   "format " + shortened(format->dump()) + " is not one this build reads (1)");
        if (auto name = root.find("name"); name != root.end() && !name->is_string())
            failAt("", "name", std::string("expected text, got ") + jsonTypeName(*name));
        // Header errors end the run before any object exists, so there is nothing to undo. Past
        // this point an error skips at most the entry it is in, and the walk goes on to collect
        // more; only the object limit stops it, through aborted_.
        if (!ctx_.ok()) return false;

        auto objects = root.find("objects");
        if (objects == root.end())
            failAt("", "objects", "missing");
        else if (!objects->is_array())
            failAt("", "objects", std::string("expected a list, got ") + jsonTypeName(*objects));
        else
            for (size_t i = 0; i < objects->size() && !aborted_; ++i)
                readObject((*objects)[i], nullptr, "", i, 1, false);

        if (auto templates = root.find("templates"); templates != root.end() && !aborted_) {
            if (!templates->is_array()) {
                failAt("", "templates",
                       std::string("expected a list, got ") + jsonTypeName(*templates));
            } else if (!templates->empty()) {
                // The holder is made only when at least one template is listed, and objectCount_
                // does not include it. It takes depth 1, so its entries start at depth 2 and reach
                // maxDepth one level sooner than the scene's own roots do.
                SceneObject* holder = makeObject(kTemplatesRoot, nullptr, kTemplatesRoot);
                holder->setActive(false);
                addPath(kTemplatesRoot, holder);
                for (size_t i = 0; i < templates->size() && !aborted_; ++i)
                    readObject((*templates)[i], holder, kTemplatesRoot, i, 2, true);
            }
        }

        // References resolve once every object exists.
        ctx_.objectPath.clear();
        // Cleared so that an error raised while finishing does not carry the location of the last
        // entry read.
        ctx_.field.clear();
        guarded("", "", [&] { ctx_.finish(); });
        // The checking pass has nothing to undo, as its shadows go away with the reader.
        if (!ctx_.ok() && build_) undo();
        return ctx_.ok();
    }

    std::string errorText() const { return joinErrors(ctx_.errors); }
    // True when a reference resolved to an object kept from the previous scene: the verdict
    // then holds for this load only.
    bool reachedSurvivors() const { return reachedSurvivors_; }

  private:
    // Leaves the new location in the context. Code that goes on to call ctx_.fail() or a codec for
    // another place must set the path and field again, as readComponent() does before its field
    // loop.
    void failAt(const std::string& objectPath, const std::string& field, const std::string& what) {
        ctx_.objectPath = shortened(objectPath);
        ctx_.field = field;
        ctx_.fail(what);
    }

    // Field codecs come from every module; one that throws must not escape the loader.
    template <class Fn>
    void guarded(const std::string& objectPath, const std::string& field, Fn&& fn) {
        try {
            fn();
        } catch (const std::exception& e) {
            failAt(objectPath, field, std::string("cannot read the value: ") + e.what());
        }
    }

    // The parent is ignored for shadows, so the checking pass has no hierarchy and knows the
    // structure only through byPath_. Holding shadows by unique_ptr keeps their addresses fixed
    // while the vector grows, which the raw pointers in byPath_ depend on. In the building pass
    // the roots are recorded for undo().
    SceneObject* makeObject(const std::string& name, SceneObject* parent, const std::string& path) {
        if (build_) {
            SceneObject& o = engine_.createObject(name, parent);
            if (!parent) createdRoots_.push_back(o.ref());
            return &o;
        }
        // A shadow is named by its full path, so messages about it read like the real object's.
        shadows_.push_back(std::make_unique<SceneObject>(engine_, path));
        return shadows_.back().get();
    }

    // emplace() leaves an existing entry alone: when two siblings share a name, both objects are
    // made but the path resolves to the first one read.
    void addPath(const std::string& path, SceneObject* o) { byPath_.emplace(path, o); }

    SceneObject* resolve(std::string_view path) {
        // The file's own objects come first, so they win over a survivor with the same path.
        if (auto it = byPath_.find(path); it != byPath_.end()) return it->second;
        // Objects kept from the previous scene. Anything else of the old scene is about to go.
        if (SceneObject* o = engine_.findPath(path); o && o->root()->survivesLoads()) {
            reachedSurvivors_ = true;
            return o;
        }
        return nullptr;
    }

    // The keys of an object entry, found in one walk over it.
    struct ObjectKeys {
        // These point into the document and stay null when a key is absent. Collecting them first
        // lets the steps below run in a fixed order, whatever the order of keys in the file.
        const json *name = nullptr, *tag = nullptr, *active = nullptr, *position = nullptr,
                   *rotation = nullptr, *scale = nullptr, *survives = nullptr,
                   *components = nullptr, *children = nullptr;
    };

    // A failure before the object is made skips the entry with its whole subtree. Later failures
    // are recorded and reading goes on, so one pass can report several errors for the same object.
    void readObject(const json& j, SceneObject* parent, const std::string& parentPath, size_t index,
                    int depth, bool isTemplate) {
        // Names an entry by its position while its name is not yet known to be usable: entry 2
        // under "Canvas" is "Canvas/[2]", and a root entry is "[2]".
        auto indexPath = [&] {
            return (parentPath.empty() ? "" : parentPath + "/") + "[" + std::to_string(index) + "]";
        };
        if (!j.is_object())
            return failAt(indexPath(), "",
                          std::string("expected an object, got ") + jsonTypeName(j));

        ObjectKeys keys;
        bool unknown = false;
        for (auto it = j.begin(); it != j.end(); ++it) {
            const std::string& k = it.key();
            const json* v = &it.value();
            if (k == "name")
                keys.name = v;
            else if (k == "components")
                keys.components = v;
            else if (k == "children")
                keys.children = v;
            else if (k == "position")
                keys.position = v;
            else if (k == "rotation")
                keys.rotation = v;
            else if (k == "scale")
                keys.scale = v;
            else if (k == "tag")
                keys.tag = v;
            else if (k == "active")
                keys.active = v;
            else if (k == "survivesLoads")
                keys.survives = v;
            else
                unknown = true;
        }

        if (!keys.name) return failAt(indexPath(), "name", "missing");
        if (!keys.name->is_string())
            return failAt(indexPath(), "name",
                          std::string("expected text, got ") + jsonTypeName(*keys.name));
        const std::string& name = keys.name->get_ref<const std::string&>();
        if (name.empty()) return failAt(indexPath(), "name", "must not be empty");
        // The slash joins names into paths, so a name holding one could not be told apart from a
        // parent and its child.
        if (name.find('/') != std::string::npos)
            return failAt(indexPath(), "name", "must not contain '/'");
        std::string path = parentPath.empty() ? name : parentPath + "/" + name;
        if (!parent && name == kTemplatesRoot)
            return failAt(path, "name",
                          "the root name 'Templates' is reserved for the scene's templates");
        // The second walk is needed because the message wants the object's path, and the name may
        // come after the unknown key. It runs only when the first walk met such a key, and it does
        // not keep the object from being read.
        if (unknown)
            for (auto it = j.begin(); it != j.end(); ++it) {
                const std::string& k = it.key();
                if (k != "name" && k != "tag" && k != "active" && k != "position" &&
                    k != "rotation" && k != "scale" && k != "survivesLoads" && k != "components" &&
                    k != "children")
                    failAt(path, shortened(k),
                           "unknown key (expected name, tag, active, position, rotation, scale, "
                           "survivesLoads, components, children)");
            }

        // Counted before the object is made, so the one over the limit is never created. With
        // maxObjects at 3, the fourth entry sets aborted_, which ends the loops over objects,
        // templates and children and leaves one message instead of one for each remaining entry.
        if (++objectCount_ > limits_.maxObjects) {
            aborted_ = true;
            return failAt(path, "", "more than " + std::to_string(limits_.maxObjects) + " objects");
        }

        SceneObject* o = makeObject(name, parent, path);
        addPath(path, o);
        // The tag, flag and transform reads below set only the field and rely on this path.
        ctx_.objectPath = shortened(path);

        if (keys.tag) {
            std::string tag;
            ctx_.field = "tag";
            readField(*keys.tag, tag, ctx_);
            // Set even if the read failed: the recorded error already fails the whole pass, and
            // the object goes with it.
            o->setTag(std::move(tag));
        }
        if (keys.active) {
            bool active = true;
            ctx_.field = "active";
            readField(*keys.active, active, ctx_);
            o->setActive(active);
        }
        if (keys.survives) {
            bool survives = false;
            ctx_.field = "survivesLoads";
            readField(*keys.survives, survives, ctx_);
            // A value of false is accepted anywhere; only true is limited to roots. The engine is
            // told in the building pass alone, since it does not know the shadows.
            if (survives && (parent || isTemplate))
                ctx_.fail("only a root object can survive loads");
            else if (survives && build_)
                engine_.keepAcrossLoads(*o);
        }
        // Each transform part is read into a copy, so the object keeps its old value unless the
        // new one passes.
        if (keys.position) {
            Vec3 v = o->localPosition();
            if (readChecked(*keys.position, v, "position")) o->setLocalPosition(v);
        }
        if (keys.rotation) {
            Quat q = o->localRotation();
            if (readChecked(*keys.rotation, q, "rotation")) o->setLocalRotation(q);
        }
        if (keys.scale) {
            Vec3 v = o->localScale();
            if (readChecked(*keys.scale, v, "scale")) o->setLocalScale(v);
        }

        if (const json* list = keys.components) {
            if (!list->is_array()) {
                failAt(path, "components",
                       std::string("expected a list, got ") + jsonTypeName(*list));
            } else {
                for (size_t i = 0; i < list->size(); ++i) readComponent((*list)[i], *o, path, i);
            }
        }
        // The depth test comes before the recursion and so bounds the stack. With maxDepth at 64,
        // an object at depth 64 may carry an empty list of children but not an entry in it.
        if (const json* list = keys.children) {
            if (!list->is_array()) {
                failAt(path, "children",
                       std::string("expected a list, got ") + jsonTypeName(*list));
            } else if (!list->empty() && depth + 1 > limits_.maxDepth) {
                failAt(path, "children",
                       "objects nest deeper than " + std::to_string(limits_.maxDepth) + " levels");
            } else {
                for (size_t i = 0; i < list->size() && !aborted_; ++i)
                    readObject((*list)[i], o, path, i, depth + 1, isTemplate);
            }
        }
    }

    // A transform part; false (with an error) unless it reads and is finite.
    template <class T>
    bool readChecked(const json& j, T& v, const char* field) {
        ctx_.field = field;
        // A codec's failure shows as a grown error list. Comparing with the count from before
        // keeps earlier errors on the same object from condemning a good value.
        const size_t before = ctx_.errors.size();
        readField(j, v, ctx_);
        if (ctx_.errors.size() != before) return false;
        if constexpr (std::is_same_v<T, Quat>) {
            if (finite(v)) return true;
        } else if (finite(v)) {
            return true;
        }
        ctx_.fail(std::string("not a finite ") + field);
        return false;
    }

    void readComponent(const json& j, SceneObject& o, const std::string& path, size_t index) {
        // Locates the entry in messages, as in "components[2].type".
        auto at = [index] { return "components[" + std::to_string(index) + "]"; };
        if (!j.is_object())
            return failAt(path, at(), std::string("expected an object, got ") + jsonTypeName(j));
        const json *typeJson = nullptr, *enabledJson = nullptr, *fieldsJson = nullptr;
        for (auto it = j.begin(); it != j.end(); ++it) {
            const std::string& k = it.key();
            if (k == "type")
                typeJson = &it.value();
            else if (k == "fields")
                fieldsJson = &it.value();
            else if (k == "enabled")
                enabledJson = &it.value();
            else
                failAt(path, at() + "." + shortened(k),
                       "unknown key (expected type, enabled, fields)");
        }

        if (!typeJson) return failAt(path, at() + ".type", "missing");
        if (!typeJson->is_string())
            return failAt(path, at() + ".type",
                          std::string("expected text, got ") + jsonTypeName(*typeJson));
        const std::string& typeName = typeJson->get_ref<const std::string&>();
        const TypeInfo* type = TypeRegistry::global().find(typeName);
        // A type registered without a create function is reported like an unknown one.
        if (!type || !type->create)
            return failAt(path, at() + ".type",
                          "unknown component type '" + shortened(typeName) + "'");

        std::unique_ptr<Component> made;
        // If create() throws, guarded() records the error and made stays null, which ends this
        // component here.
        guarded(path, at() + ".type", [&] { made = type->create(); });
        if (!made) return;
        const std::string shown = shortened(path);
        if (enabledJson) {
            bool enabled = true;
            ctx_.objectPath = shown;
            ctx_.field = at() + ".enabled";
            readField(*enabledJson, enabled, ctx_);
            made->setEnabled(enabled);  // not attached yet: only the flag changes
        }
        // Ownership passes to the object, so only c may be used from here on. The fields are read
        // after this step, when the component already belongs to its object.
        Component& c = o.addComponent(std::move(made));

        if (!fieldsJson) return;
        if (!fieldsJson->is_object())
            return failAt(path, at() + ".fields",
                          std::string("expected an object, got ") + jsonTypeName(*fieldsJson));
        ctx_.objectPath = shown;
        for (auto it = fieldsJson->begin(); it != fieldsJson->end(); ++it) {
            // Reuses the string's room: no allocation per field once it has grown.
            ctx_.field.assign(typeName).append(".").append(
                it.key().size() > 120 ? shortened(it.key()) : it.key());
            const FieldInfo* field = type->field(it.key());
            // A registered field without a read function counts as unknown. The loop goes on, so
            // the remaining fields are still read and their errors reported.
            if (!field || !field->read) {
                ctx_.fail("unknown field of " + typeName);
                continue;
            }
            // Caught in place because the context already holds this field's location, which
            // guarded() would want passed in for each field.
            try {
                field->read(c, it.value(), ctx_);
            } catch (const std::exception& e) {
                ctx_.fail(std::string("cannot read the value: ") + e.what());
            }
            if (ctx_.objectPath != shown) ctx_.objectPath = shown;  // a codec may have moved it
        }
        // These must follow the field loop, which is what fills in the particle limit and the
        // model's asset.
        countParticles(c, typeName);
        countModel(c, typeName);
    }

    // What a Model brings (its nodes as objects, its meshes' vertices), against the scene's
    // budgets. A model that cannot be read is the creation step's error (the object stays
    // without it), unless the limits ask for every model to read (the scene check).
    void countModel(Component& c, const std::string& typeName) {
        auto* m = dynamic_cast<Model*>(&c);
        if (!m || m->asset.empty()) return;
        // The component and the library look-up below are given the same folder, the one that
        // holds the scene file.
        m->sceneDir = std::filesystem::path(doc_.file).parent_path();
        std::string error;
        const ModelPtr model = ModelLibrary::global().get(m->asset, error, m->sceneDir);
        ctx_.field = typeName + ".asset";
        if (!model) {
            if (limits_.modelsMustLoad) ctx_.fail(error);
            return;
        }
        // Nodes add up for each component, while vertices count once for each distinct model. Two
        // components sharing a model of 30 nodes and 5000 vertices add 60 objects but only 5000
        // vertices. The flag keeps this to one error for the file.
        modelObjects_ += model->nodes.size();
        if (objectCount_ + modelObjects_ > limits_.maxObjects && !modelObjectsFailed_) {
            modelObjectsFailed_ = true;
            ctx_.fail("more than " + std::to_string(limits_.maxObjects) +
                      " objects with the nodes of model '" + m->asset + "' (a scene budget)");
        }
        if (!ctx_.countedMeshes.insert(model.get()).second) return;  // its meshes are shared
        // Makes the error fire only on the step that crosses the budget. If the budget were 100
        // and the total 90, adding 30 would report at 120 and the next 30 would pass silently.
        const bool wasWithin = ctx_.meshVertices <= budget::kMeshVertices;
        ctx_.meshVertices += model->vertexCount;
        if (ctx_.meshVertices > budget::kMeshVertices && wasWithin)
            ctx_.fail("the scene's meshes would hold more than " +
                      std::to_string(budget::kMeshVertices) + " vertices with model '" + m->asset +
                      "' (" + std::to_string(model->vertexCount) + "; a scene budget)");
    }

    // The particles the file's emitters may keep alive together, against the scene's budget.
    void countParticles(const Component& c, const std::string& typeName) {
        const auto* emitter = dynamic_cast<const ParticleEmitter*>(&c);
        // Leaving out negative counts matters for the cast below, which would wrap them into huge
        // unsigned numbers.
        if (!emitter || emitter->maxParticles <= 0) return;
        const bool wasWithin = ctx_.particles <= budget::kParticles;
        ctx_.particles += static_cast<std::uint64_t>(emitter->maxParticles);
        if (ctx_.particles <= budget::kParticles || !wasWithin) return;  // one error is enough
        ctx_.field = typeName + ".maxParticles";
        ctx_.fail("the scene's particle emitters together would keep more than " +
                  std::to_string(budget::kParticles) + " particles (a scene budget)");
    }

    // The building pass failed after the check passed (a codec that depends on state): hide
    // and remove what was made so the scene does not half-load.
    void undo() {
        // A Ref whose object is already gone gives null and is skipped. Only roots are listed;
        // what was made below them is expected to go with them.
        for (auto& r : createdRoots_)
            if (SceneObject* o = r.get()) {
                o->setActive(false);
                engine_.destroy(*o);
            }
    }

    Engine& engine_;
    const SceneDocument& doc_;
    const SceneLimits limits_;
    std::size_t modelObjects_ = 0;  // the nodes the file's models add
    bool modelObjectsFailed_ = false;
    const bool build_;
    LoadContext ctx_;
    // Owns the checking pass's objects; stays empty while building.
    std::vector<std::unique_ptr<SceneObject>> shadows_;
    std::vector<Ref<SceneObject>> createdRoots_;
    // Values point into shadows_ while checking and at the engine's objects while building. The
    // transparent hash and comparison let resolve() search by string_view without making a string.
    std::unordered_map<std::string, SceneObject*, StringHash, std::equal_to<>> byPath_;
    // Counts the file's own entries, without the templates holder or the models' nodes.
    size_t objectCount_ = 0;
    bool aborted_ = false;
    bool reachedSurvivors_ = false;
};

}  // namespace

std::optional<SceneDocument> parseSceneText(std::string_view text, std::string file,
                                            std::string& error, const SceneLimits& limits) {
    // Tested before compactJson(), whose output buffer is as large as the text.
    if (text.size() > limits.maxFileBytes) {
        error = file + ": larger than " + std::to_string(limits.maxFileBytes) + " bytes";
        return std::nullopt;
    }
    std::string compact;
    const int nesting = compactJson(text, compact);
    // An unterminated string gives -1, which passes this test and is turned into an error by the
    // throw below.
    if (nesting > limits.maxJsonDepth) {
        error =
            file + ": values nest deeper than " + std::to_string(limits.maxJsonDepth) + " levels";
        return std::nullopt;
    }
    auto root = std::make_shared<json>();
    try {
        // Thrown only to reach the handler below, which words the message for both kinds of
        // failure.
        if (nesting < 0) throw std::runtime_error("unterminated text");
        *root = json::parse(compact.begin(), compact.end());
    } catch (const std::exception&) {
        // Parse the text as written, so the message gives the real line and column.
        std::string what = "unterminated text";
        // The library's messages start with a tag such as "[json.exception.parse_error.101] ";
        // cutting after the first "] " leaves the part that begins with "parse error at line". If
        // this parse does not throw, the text set above stands.
        try {
            json discarded = json::parse(text.begin(), text.end());
        } catch (const json::exception& e) {
            what = e.what();
            if (auto close = what.find("] ");
                what.rfind("[json.exception", 0) == 0 && close != std::string::npos)
                what = what.substr(close + 2);
        }
        error = file + ": not valid JSON: " + what;
        return std::nullopt;
    }
    SceneDocument doc;
    doc.file = std::move(file);
    // A root that is not an object still makes a document here; SceneReader::run() refuses it
    // later.
    if (root->is_object())
        if (auto n = root->find("name"); n != root->end() && n->is_string())
            doc.name = n->get<std::string>();
    // An absent, empty or non-text name falls back to the stem. The cut at the first dot applies
    // only without a "name" key, so a declared "Level 1.5" stays whole. Requiring dot > 0 keeps
    // ".test.json" from ending up with no name at all.
    if (doc.name.empty()) doc.name = std::filesystem::path(doc.file).stem().string();
    // "garage.scene.json" is named "garage", not "garage.scene".
    if (auto dot = doc.name.find('.');
        dot != std::string::npos && dot > 0 && !root->contains("name"))
        doc.name = doc.name.substr(0, dot);
    // Moved last because the name rules above still read it. From here on the value is reached
    // through a pointer to const, so copies of the document can share it.
    doc.root = std::move(root);
    return doc;
}

std::optional<SceneDocument> readSceneFile(const std::filesystem::path& file, std::string& error,
                                           const SceneLimits& limits) {
    // Besides opening the messages, this label becomes the document's file, whose parent folder
    // countModel() uses to look up models.
    const std::string label = file.string();
    std::string text;
    // The reader gets the byte limit too, so an oversized file comes back as file_too_large and
    // never reaches the parser.
    if (const std::error_code ec = readRegularFile(file, text, limits.maxFileBytes)) {
        if (ec == std::errc::is_a_directory)
            error = label + ": is a folder, not a scene file";
        else if (ec == std::errc::file_too_large)
            error = label + ": larger than " + std::to_string(limits.maxFileBytes) + " bytes";
        else if (isNotRegularFile(ec))
            error = label + ": " + ec.message() + ", not a scene file";
        else if (ec == std::errc::no_such_file_or_directory || ec == std::errc::permission_denied)
            error = label + ": cannot be read (missing or not permitted)";
        else
            error = label + ": read failed: " + ec.message();
        return std::nullopt;
    }
    return parseSceneText(text, label, error, limits);
}

namespace {
bool check(Engine& engine, const SceneDocument& doc, std::string& error, const SceneLimits& limits,
           bool& reachedSurvivors) {
    // Reset first, so the caller gets a defined value even when the document is empty. The error
    // text is written only on failure.
    reachedSurvivors = false;
    if (!doc.root) {
        error = doc.file + ": empty document";
        return false;
    }
    SceneReader reader(engine, doc, limits, false);
    const bool ok = reader.run();
    reachedSurvivors = reader.reachedSurvivors();
    if (!ok) error = reader.errorText();
    return ok;
}
}  // namespace

bool validateScene(Engine& engine, const SceneDocument& doc, std::string& error,
                   const SceneLimits& limits) {
    // The flag is dropped because this function keeps no verdict for later loads.
    bool reachedSurvivors = false;
    return check(engine, doc, error, limits, reachedSurvivors);
}


namespace {

// The kept form of one scene file.
struct KeptScene {
    // An entry is used only while time, size and limits all match. The limits belong to the match
    // because a document that passes under one set may fail under another.
    std::filesystem::file_time_type modified;
    uintmax_t size = 0;
    SceneLimits limits;
    std::shared_ptr<const SceneDocument> doc;
    bool checked = false;  // passed validateScene() once
};

// The mutex guards the map and is held for look-ups and updates, not while a file is read or
// checked.
struct KeptScenes {
    std::mutex mutex;
    std::unordered_map<std::string, KeptScene> byFile;
};

KeptScenes& keptScenes() {
    static KeptScenes kept;
    return kept;
}

// The file's document, from the kept form while the file is unchanged; `checked` tells
// whether it already passed its check.
std::shared_ptr<const SceneDocument> keptSceneFile(const std::filesystem::path& file,
                                                   std::string& error, const SceneLimits& limits,
                                                   bool& checked) {
    checked = false;
    std::error_code ec;
    // Taken before the file is read. If the file changes in between, the entry carries the old
    // stamp, so the next load sees a mismatch and reads it again.
    const auto modified = std::filesystem::last_write_time(file, ec);
    const uintmax_t size = ec ? 0 : std::filesystem::file_size(file, ec);
    // A file whose time or size cannot be had is still read, so readSceneFile() can word the
    // error, but it is not kept.
    const bool keepable = !ec;
    const std::string key = file.string();
    KeptScenes& kept = keptScenes();
    if (keepable) {
        std::lock_guard lock(kept.mutex);
        if (auto it = kept.byFile.find(key); it != kept.byFile.end()) {
            const KeptScene& k = it->second;
            if (k.modified == modified && k.size == size && k.limits == limits) {
                checked = k.checked;
                return k.doc;
            }
        }
    }
    // Runs without the lock, so two threads may parse the same file at once. Each goes on with its
    // own document, and the later store replaces the earlier one.
    auto doc = readSceneFile(file, error, limits);
    if (!doc) return nullptr;
    auto shared = std::make_shared<const SceneDocument>(std::move(*doc));
    if (keepable) {
        std::lock_guard lock(kept.mutex);
        // There is one entry per path, so a load with different limits replaces it, and loads
        // alternating between two sets of limits parse each time.
        kept.byFile[key] = KeptScene{modified, size, limits, shared, false};
    }
    return shared;
}

void markChecked(const std::filesystem::path& file, const std::shared_ptr<const SceneDocument>& doc) {
    KeptScenes& kept = keptScenes();
    std::lock_guard lock(kept.mutex);
    // The entry may have been replaced or forgotten while the check ran. Comparing pointers ties
    // the verdict to the very document that was checked.
    if (auto it = kept.byFile.find(file.string()); it != kept.byFile.end() && it->second.doc == doc)
        it->second.checked = true;
}

// Checks a document unless its kept form already passed. A check that leaned on objects kept
// from the previous scene is not kept: the next load may have other survivors.
bool checkOnce(Engine& engine, const std::filesystem::path& file,
               const std::shared_ptr<const SceneDocument>& doc, bool checked, std::string& error,
               const SceneLimits& limits) {
    if (checked) return true;
    bool reachedSurvivors = false;
    // A document that fails stays in the map unchecked, so the next load skips the parsing but
    // runs the check again and reports the errors anew.
    if (!check(engine, *doc, error, limits, reachedSurvivors)) return false;
    if (!reachedSurvivors) markChecked(file, doc);
    return true;
}

bool buildChecked(Engine& engine, const SceneDocument& doc, std::string& error,
                  const SceneLimits& limits) {
    // Expects a document that passed check(). On failure run() has already removed what it made,
    // so only the error text is left to pass on.
    SceneReader build(engine, doc, limits, true);
    if (build.run()) return true;
    error = build.errorText();
    return false;
}

}  // namespace

bool buildSceneObjects(Engine& engine, const SceneDocument& doc, std::string& error,
                       const SceneLimits& limits) {
    // Both passes get the same limits; with tighter ones the second could fail on something the
    // first let through.
    if (!validateScene(engine, doc, error, limits)) return false;
    return buildChecked(engine, doc, error, limits);
}

size_t keptSceneFileCount() {
    KeptScenes& kept = keptScenes();
    std::lock_guard lock(kept.mutex);
    return kept.byFile.size();
}

void forgetKeptSceneFiles() {
    KeptScenes& kept = keptScenes();
    std::lock_guard lock(kept.mutex);
    // A load still running holds its own shared pointer, so its document lives until that load
    // ends.
    kept.byFile.clear();
}

bool loadScene(Engine& engine, const SceneDocument& doc, std::string& error, int buildIndex,
               std::string sceneName) {
    // Check before the current scene is cleared, so a bad file changes nothing.
    if (!validateScene(engine, doc, error)) return false;
    // Carries the result out of the callback by reference, which relies on buildScene() running it
    // before it returns.
    bool ok = true;
    engine.buildScene(
        sceneName.empty() ? doc.name : std::move(sceneName),
        [&](Engine& e) { ok = buildChecked(e, doc, error, SceneLimits{}); }, buildIndex);
    return ok;
}

bool loadSceneFile(Engine& engine, const std::filesystem::path& file, std::string& error,
                   int buildIndex, std::string sceneName) {
    bool checked = false;
    // Uses the default limits, so an entry left by sceneFileSource() serves here only if its
    // limits were the defaults too.
    auto doc = keptSceneFile(file, error, SceneLimits{}, checked);
    if (!doc) return false;
    // Checked before the current scene is cleared, so a bad file changes nothing.
    if (!checkOnce(engine, file, doc, checked, error, SceneLimits{})) return false;
    bool ok = true;
    engine.buildScene(
        sceneName.empty() ? doc->name : std::move(sceneName),
        [&](Engine& e) { ok = buildChecked(e, *doc, error, SceneLimits{}); }, buildIndex);
    return ok;
}

SceneSource sceneFileSource(std::filesystem::path file, SceneLimits limits) {
    // File and limits are captured by value because the source may run long after this call. It
    // adds to a scene already being built, so it does not call buildScene() itself. Each run goes
    // through keptSceneFile(), which compares the file's time and size again, so an edited file is
    // picked up by the next load.
    return [file = std::move(file), limits](Engine& engine, std::string& error) {
        bool checked = false;
        auto doc = keptSceneFile(file, error, limits, checked);
        if (!doc) return false;
        if (!checkOnce(engine, file, doc, checked, error, limits)) return false;
        return buildChecked(engine, *doc, error, limits);
    };
}

}  // namespace engine
