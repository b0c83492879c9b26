// What the scenario runner's `print`, `expect` and `until` read, and how they compare.
#include <algorithm>

#include "app/scenario_runner.h"
#include "platform/anim/animation_player.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/audio_system.h"
#include "platform/core/device.h"
#include "platform/core/engine.h"
#include "platform/core/registry.h"
#include "platform/packages/ad_service.h"
#include "platform/packages/traffic_car.h"
#include "platform/render/light.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/mesh_holder.h"
#include "platform/render/particle_emitter.h"
#include "platform/render/render_codecs.h"
#include "platform/render/render_settings.h"
#include "platform/scene/scene_writer.h"
#include "platform/store/prefs_store.h"
#include "platform/ui/event_system.h"
#include "platform/ui/text_label.h"

namespace app::scenario {

using engine::Component;
using engine::Engine;
using engine::SceneObject;

namespace {

// The integer reading is tried first, then the float one. A key found by neither gives null, so a
// script can tell an absent key from a stored 0.
json storeValue(const engine::StoreBackend& store, const std::string& key) {
    if (auto i = store.getInt(key)) return *i;
    if (auto f = store.getFloat(key)) {
        json v = *f;
        engine::tidyNumbers(v);
        return v;
    }
    return nullptr;
}

const char* kindName(engine::DeviceKind k) {
    switch (k) {
        case engine::DeviceKind::Handheld: return "handheld";
        case engine::DeviceKind::Console: return "console";
        case engine::DeviceKind::Desktop: return "desktop";
    }
    // Reached only for a value outside the enumerators, which C++ allows an enum variable to hold.
    return "desktop";
}

json colorJson(const engine::Color& c) {
    json v = json::array({c.r, c.g, c.b, c.a});
    engine::tidyNumbers(v);
    return v;
}

}  // namespace

// Reads the kind, looks up which arguments it takes, and consumes just those. Whatever follows
// stays in the reader: `print` insists that nothing does, while parseExpectation takes it as the
// expected value. The label is rebuilt word by word, because it identifies the query in the
// output.
Query Runner::parseQuery(LineReader& r, bool forExpect) {
    Query q;
    q.kind = r.word("what to print or expect");
    // 0: nothing more; 1: an object path; 2: a path and Component.field; 3: a name;
    // 4: a path and Component.state; 5: a path and an optional index range; -1: store.
    static const std::map<std::string, int> kinds = {
        {"scene", 0},    {"scene-index", 0}, {"scene-file", 0}, {"time", 0},
        {"realtime", 0}, {"timescale", 0},   {"frame", 0},      {"adverts", 0},
        {"sounds", 0},   {"log", 0},         {"device", 0},     {"urls", 0},
        {"tree", 0},     {"selected", 0},    {"object", 1},     {"text", 1},
        {"active", 1},   {"exists", 1},      {"axis", 3},       {"button", 3},
        {"key", 3},      {"field", 2},       {"store", -1},     {"global", 3},
        {"globals", 0},  {"state", 4},       {"banners", 0},    {"render", 0},
        {"light", 1},    {"particles", 1},   {"audio", 1},      {"vertices", 5},
        {"animation", 1}, {"traffic", 1},
    };
    auto it = kinds.find(q.kind);
    if (it == kinds.end()) throw ScriptError("cannot print or expect '" + q.kind + "'");
    q.label = q.kind;
    if (it->second >= 1 && it->second != -1) {
        const std::string arg = r.word(it->second == 3 ? "name" : "object path");
        q.label += " " + quoteIfNeeded(arg);
        // Every shape here except 3 starts with an object path. onObject is what later makes
        // value() find the object and use objectValue instead of runValue.
        if (it->second != 3) {
            q.path = arg;
            q.onObject = true;
        } else if (q.kind == "key" && engine::keyFromName(arg) == engine::Key::None) {
            // Key and global names are checked while the script is read, so a misspelling is a
            // script error and not a query that quietly reads as nothing.
            throw ScriptError("unknown key '" + arg + "'");
        } else if (q.kind == "global" && !findGlobal(arg)) {
            throw ScriptError("unknown global '" + arg + "' (" + globalNames() + ")");
        } else {
            q.name = arg;
        }
    }
    if (it->second == 2 || it->second == 4) {
        // Fields and run-time state share this block but are looked up in different lists. When a
        // name is found only in the other list, the message points to the right word.
        const bool isField = it->second == 2;
        const auto [typeName, memberName] =
            splitMember(r.word(isField ? "field (Component.field)" : "state (Component.name)"));
        const std::string type = typeName, member = memberName;
        if (type.empty()) throw ScriptError("name it as Component.name");
        const engine::TypeInfo* t = requireType(type);
        if (isField && !t->field(member)) {
            if (t->stateEntry(member))
                throw ScriptError(type + "." + member + " is run-time state: use state");
            throw ScriptError(type + " has no field '" + member + "'");
        }
        if (!isField && !t->stateEntry(member))
            throw ScriptError(type + " has no run-time state '" + member + "'" +
                              (t->field(member) ? " (it is a field: use field)" : ""));
        // The object's path is already in q.path, so q.name is free to carry the member name here;
        // for shape 3 it carries the argument itself.
        q.component = type;
        q.name = member;
        q.label += " " + type + "." + member;
    }
    if (it->second == 5) {
        // Optional FROM and COUNT: whole numbers (an expected list starts with '[').
        for (long long* target : {&q.from, &q.count}) {
            if (r.atEnd() || r.nextStartsWith("[{\"")) break;
            // The word is tried on a copy of the reader and taken from the real one only once it
            // proves to be a whole number of at least 0. Anything else stays unread, so it can
            // still be the expected value.
            LineReader peek = r;
            const std::string w = peek.word("index");
            auto v = parseValue(w);
            if (!v || !v->is_number_integer() || v->get<long long>() < 0) break;
            r.word("index");
            *target = v->get<long long>();
            // The first number sets `from` and the second `count`: `vertices Body 10 5` asks for
            // positions 10 to 14. A number that is not given leaves its target at the default.
            q.label += " " + w;
        }
    }
    if (it->second == -1) {
        // "store KEY" or the whole store; in an expectation a '{' starts the value.
        const bool hasKey = forExpect ? !r.atEnd() && !r.nextStartsWith("{") : !r.atEnd();
        // `expect store Cash 5` reads Cash as the key, while `expect store {"Cash": 5}` has none
        // and compares the whole store. An empty q.name is how runValue recognises the second
        // case.
        if (hasKey) {
            q.name = r.word("store key");
            q.label += " " + quoteIfNeeded(q.name);
        }
    }
    return q;
}

Expectation Runner::parseExpectation(LineReader& r) {
    Expectation x;
    LineReader peek = r;
    // The word is peeked at first, so only a leading "no" is consumed and any other first word is
    // left for parseQuery.
    if (auto w = peek.maybeWord(); w && *w == "no") {
        r.word("no");
        x.negate = true;
    }
    x.q = parseQuery(r, true);
    std::string valueText = r.rest();
    // The options are taken off the end of the text, leaving the bare value. The tolerance is
    // tried both before and after "exactly", so the two may be written in either order. The second
    // attempt is skipped when the first succeeded.
    x.tolerance = takeTolerance(valueText);
    x.exact = takeLastWord(valueText, "exactly");
    if (!x.tolerance) x.tolerance = takeTolerance(valueText);
    // The result may be empty when no value was written. It is left to `expect` and `until` to
    // refuse that, each with its own message.
    x.expected = parseValue(valueText);
    x.label = (x.negate ? "no " : "") + x.q.label + (x.exact ? " exactly" : "");
    return x;
}


// --- Printing and expecting ------------------------------------------------------------

json Runner::value(const Query& q, json* details) {
    if (!q.onObject) return runValue(q, details);
    // A missing object reads as null (an `until` may wait for it).
    SceneObject* o = findObject(q.path);
    // Answered ahead of the general rule for missing objects, so `exists` gives false where the
    // other object kinds give null.
    if (q.kind == "exists") return o != nullptr;
    return o ? objectValue(q, *o) : json(nullptr);
}

// The kinds that look at the run, the engine or the input.
json Runner::runValue(const Query& q, json* details) {
    // The branches have to keep up with the table in parseQuery: a kind listed there without a
    // branch here falls through to the null at the end.
    Engine& e = *engine_;
    const std::string& k = q.kind;
    if (k == "scene") return e.sceneName();
    if (k == "scene-index") return e.sceneIndex();
    if (k == "scene-file") return engine::sceneToJson(e);
    if (k == "time") return tidyTime(e.time().time);
    if (k == "realtime") return tidyTime(e.time().realTime);
    if (k == "timescale") {
        json v = e.timeScale();
        engine::tidyNumbers(v);
        return v;
    }
    if (k == "frame") return e.time().frameCount;
    if (k == "store") {
        auto& store = engine::PrefsStore::backend();
        // The name is empty when the script gave no key, and then every key of the store goes into
        // one object.
        if (!q.name.empty()) return storeValue(store, q.name);
        json all = json::object();
        for (const std::string& key : store.keys()) all[key] = storeValue(store, key);
        return all;
    }
    if (k == "adverts") {
        // Both lists are filled in the same order: the bare operation names become the value, and
        // the full records go to the caller as details, if it asked for them.
        json names = json::array(), full = json::array();
        for (const AdRequest& r : AdService::requests()) {
            names.push_back(r.operation);
            full.push_back({{"operation", r.operation},
                            {"time", tidyTime(r.time)},
                            {"realTime", tidyTime(r.realTime)},
                            {"frame", r.frame}});
        }
        if (details) *details = std::move(full);
        return names;
    }
    if (k == "sounds") {
        json names = json::array(), full = json::array();
        for (const auto& ev : e.service<engine::AudioSystem>().events()) {
            // Only events that start a sound add a name, but every event is recorded in the
            // details. The two lists can therefore differ in length and must not be matched up by
            // index.
            if (ev.kind == engine::AudioEventKind::Play ||
                ev.kind == engine::AudioEventKind::OneShot)
                names.push_back(ev.clip);
            json one = {{"event", engine::audioEventKindName(ev.kind)},
                        {"clip", ev.clip},
                        {"object", ev.objectPath},
                        {"volume", ev.volume},
                        {"pitch", ev.pitch},
                        {"time", tidyTime(ev.time)},
                        {"realTime", tidyTime(ev.realTime)}};
            engine::tidyNumbers(one);
            full.push_back(std::move(one));
        }
        if (details) *details = std::move(full);
        return names;
    }
    if (k == "log") {
        json lines = json::array();
        for (const auto& l : logLines_)
            lines.push_back({{"level", engine::log::levelName(l.level)},
                             {"text", l.text},
                             {"time", tidyTime(l.time)}});
        return lines;
    }
    if (k == "device" || k == "urls") {
        auto& d = e.service<engine::Device>();
        json urls = d.openedUrls();
        if (k == "urls") return urls;
        return {{"orientation", engine::orientationName(d.orientation())},
                {"sleepTimeout", d.sleepTimeout()},
                {"quitRequested", d.quitRequested()},
                {"openedUrls", urls},
                {"platform", d.platformName()},
                {"kind", kindName(d.kind())}};
    }
    // Dereferenced without a test because parseQuery has already refused names that findGlobal
    // does not know.
    if (k == "global") return findGlobal(q.name)->get();
    if (k == "globals") {
        json all = json::object();
        for (const GlobalValue& g : globalValues()) all[g.name] = g.get();
        return all;
    }
    if (k == "banners") return AdService::shownBanners();
    if (k == "render") {
        auto& r = e.service<engine::RenderSettings>();
        // A scene without a skybox reports null for "sky" and still lists the other settings.
        json v = {{"sky", r.skybox ? engine::materialToJson(*r.skybox) : json(nullptr)},
                  {"ambient", colorJson(r.ambientLight)},
                  {"fog", r.fog},
                  {"fogColor", colorJson(r.fogColor)}};
        engine::tidyNumbers(v);
        return v;
    }
    if (k == "tree") {
        json list = json::array();
        e.forEachObject([&](SceneObject& o) {
            list.push_back({{"path", o.path()}, {"active", o.activeInHierarchy()}});
        });
        return list;
    }
    if (k == "selected") {
        SceneObject* s = engine::EventSystem::of(e).selected();
        // Nothing selected reads as null, so it can be printed or waited for like any other value.
        return s ? json(s->path()) : json(nullptr);
    }
    if (k == "axis") {
        json v = input().getAxis(q.name);
        engine::tidyNumbers(v);
        return v;
    }
    if (k == "button") return input().getButton(q.name);
    if (k == "key") return input().getKey(engine::keyFromName(q.name));

    return nullptr;
}

// The kinds that look at one object.
json Runner::objectValue(const Query& q, SceneObject& target) {
    const std::string& k = q.kind;
    SceneObject* o = &target;
    if (k == "active") return o->activeInHierarchy();
    if (k == "object") return engine::describeObject(*o);
    if (k == "text") {
        auto* label = o->getComponent<engine::TextLabel>();
        // An object without a label reads as null, which keeps it distinct from a label whose text
        // is empty.
        return label ? json(label->text) : json(nullptr);
    }
    if (k == "field" || k == "state") {
        Component* c = o->getComponent(q.component);
        // Parsing proved that the type has this member, not that this object carries the
        // component, so its absence gives null here.
        if (!c || !c->type()) return nullptr;
        json v;
        if (k == "field") {
            const engine::FieldInfo* f = c->type()->field(q.name);
            if (!f || !f->write) return nullptr;
            // `write` is the field's conversion to JSON: it reads the component and does not
            // change it. Fields without one read as null.
            v = f->write(*c);
        } else {
            const engine::StateInfo* st = c->type()->stateEntry(q.name);
            if (!st) return nullptr;
            v = st->read(*c);
        }
        engine::tidyNumbers(v);
        return v;
    }
    if (k == "light") {
        auto* l = o->getComponent<engine::Light>();
        if (!l) return nullptr;
        json v = {{"enabled", l->enabled()},
                  {"color", colorJson(l->color)},
                  {"intensity", l->intensity},
                  {"range", l->range}};
        engine::tidyNumbers(v);
        return v;
    }
    if (k == "particles") {
        auto* p = o->getComponent<engine::ParticleEmitter>();
        if (!p) return nullptr;
        return {{"playing", p->isPlaying()}, {"particles", p->aliveCount()}};
    }
    if (k == "audio") {
        auto* a = o->getComponent<engine::AudioSource>();
        if (!a) return nullptr;
        json v = {{"clip", a->clip ? json(a->clip->name) : json(nullptr)},
                  {"playing", a->isPlaying()},
                  {"time", a->time()},
                  {"volume", a->volume()},
                  {"pitch", a->pitch},
                  {"loop", a->loop},
                  {"mute", a->mute},
                  {"enabled", a->enabled()}};
        engine::tidyNumbers(v);
        return v;
    }
    if (k == "vertices") {
        // The positions the object's mesh has now, deformations included.
        auto* holder = o->getComponent<engine::MeshHolder>();
        // Both an absent holder and a holder without a mesh read as null, whereas a mesh with no
        // positions gives an empty list.
        if (!holder || !holder->mesh) return nullptr;
        const auto& positions = holder->mesh->positions;
        // The range is cut to what exists, so a start past the end gives an empty list and never
        // an invalid index. With 100 positions, from 98 and count 5, `left` is 2 and two positions
        // are listed. A negative count means everything from the start index on.
        const size_t from = std::min(static_cast<size_t>(q.from), positions.size());
        const size_t left = positions.size() - from;
        const size_t n = q.count < 0 ? left : std::min(static_cast<size_t>(q.count), left);
        json list = json::array();
        for (size_t i = from; i < from + n; ++i)
            list.push_back({positions[i].x, positions[i].y, positions[i].z});
        engine::tidyNumbers(list);
        return list;
    }
    if (k == "animation") {
        // The animation player: its default clip, whether it plays, and each clip's state.
        auto* player = o->getComponent<engine::AnimationPlayer>();
        if (!player) return nullptr;
        json states = json::array();
        for (const engine::AnimationState& st : player->states())
            states.push_back(
                {{"name", st.name}, {"playing", st.playing}, {"time", st.time}, {"speed", st.speed}});
        json v = {{"clip", player->clip ? json(player->clip->name) : json(nullptr)},
                  {"playing", player->isPlaying()},
                  {"states", std::move(states)}};
        engine::tidyNumbers(v);
        return v;
    }
    if (k == "traffic") {
        // The traffic car: the last Move as it was given, how many there were, and its speed.
        auto* car = o->getComponent<TrafficCar>();
        if (!car) return nullptr;
        const TrafficCar::Inputs& m = car->lastMove();
        json v = {{"accel", m.accel},       {"footbrake", m.footbrake}, {"handbrake", m.handbrake},
                  {"steering", m.steering}, {"moves", car->moveCount()},
                  {"speed", car->currentSpeed()}};
        engine::tidyNumbers(v);
        return v;
    }
    return nullptr;
}

// Evaluates the query once and leaves in `actual` the value that was read, so that a failure can
// show it. x.expected must be set; both `expect` and `until` make sure of that while the script is
// checked.
bool Runner::holds(const Expectation& x, json& actual) {
    const Query& q = x.q;
    const json& expected = *x.expected;
    json details;
    actual = value(q, &details);
    bool ok = false;
    if (q.kind == "log" && expected.is_string()) {
        // "expect log TEXT": some line contains the text (is the text, "exactly").
        const std::string needle = expected.get<std::string>();
        // A string is searched for in the log lines one by one, and a single hit is enough.
        // `actual` still holds the whole log, so a failure prints every line that was there.
        for (const auto& l : logLines_)
            if (x.exact ? l.text == needle : l.text.find(needle) != std::string::npos) ok = true;
    } else {
        // Adverts compare by name, or with their times when the expected entries are objects.
        if (q.kind == "adverts" && expected.is_array() && !expected.empty() &&
            expected.front().is_object())
            actual = std::move(details);
        // By now `actual` is the detailed advert list if the first expected entry is an object. A
        // list of names, or an empty list, is compared with the plain names.
        ok = matches(expected, actual, x.tolerance, x.exact);
    }
    // Negation is applied last, to the finished result. `expect no text Title "Hi"` therefore also
    // holds when Title does not exist, provided the null it reads as does not match "Hi".
    return x.negate ? !ok : ok;
}

// The fields every adverts line adds when the record dropped its oldest requests.
void Runner::noteDropped(const Query& q, json& line) {
    // The field is added only when something was dropped, so its presence tells the reader that
    // the advert list is incomplete.
    if (q.kind == "adverts" && AdService::droppedRequests() > 0)
        line["dropped"] = AdService::droppedRequests();
}

void Runner::print(const Query& q) {
    json details;
    json line = {{"print", q.label}, {"value", value(q, &details)}};
    // Only adverts and sounds fill the details, and they set an array even when nothing was
    // recorded. Their lines therefore always carry "details", if only as an empty list.
    if (!details.is_null()) line["details"] = std::move(details);
    noteDropped(q, line);
    emitObject(line, {"print", "value", "details", "dropped"});
}

void Runner::expect(const Expectation& x) {
    json actual;
    // A passing line leaves out the values; only fail() reports what was expected and what was
    // found.
    if (holds(x, actual)) {
        json line = {{"expect", x.label}, {"ok", true}};
        noteDropped(x.q, line);
        emitObject(line, {"expect", "ok", "dropped"});
        return;
    }
    fail("expect", x, actual, "");
}

void Runner::waitUntil(const Expectation& x, double maxSeconds) {
    // This runs with the step and not while the script is read, so `dt` steps earlier in the
    // script have already taken effect.
    checkFrames(maxSeconds, "max");
    // The limit and the reported wait are both measured on realTime, not on the game's `time`.
    const double start = engine_->time().realTime;
    const uint64_t startFrame = engine_->time().frameCount;
    json actual;
    // The condition is tested before a frame is run, so one that already holds passes with 0
    // frames and a wait of 0. It is also tested once more after the frame that reaches the limit,
    // before giving up.
    while (!holds(x, actual)) {
        // The small allowance absorbs rounding in the summed frame times: ten frames of 0.1 s add
        // up to slightly less than 1 in doubles, and without it a wait of 1 s would run an
        // eleventh frame.
        if (engine_->time().realTime - start >= maxSeconds - 1e-9) {
            fail("until", x, actual, " (waited " + secondsText(maxSeconds) + " s)");
            // Needed because fail() returns normally when keepGoing is set; without it the loop
            // would go on and report the same timeout again.
            return;
        }
        oneFrame();
    }
    emit({{"until", x.label},
          {"ok", true},
          {"frames", engine_->time().frameCount - startFrame},
          {"waited", tidyTime(engine_->time().realTime - start)}});
}

// Reports one failure twice, as a JSON line on the output and as a readable message on the error
// stream. `what` is both the name of the first JSON key and the command that failed, and `note` is
// added only to the readable message.
void Runner::fail(const char* what, const Expectation& x, const json& actual, const std::string& note) {
    json line = {{what, x.label}, {"ok", false}, {"expected", *x.expected}, {"actual", actual}};
    noteDropped(x.q, line);
    emitObject(line, {what, "ok", "expected", "actual", "dropped"});
    err_ << scriptName_ << ":" << currentLine_ << ": expectation failed: " << x.label
         << ": expected " << (x.negate ? "not " : "") << dumpJson(*x.expected) << ", got "
         << dumpJson(actual) << note << "\n";
    // Counted before the possible throw, so the failure is recorded whether the run stops here or
    // goes on.
    ++failedExpectations_;
    // Ends the run by unwinding out of the step. The message is empty because the full text has
    // already been written above.
    if (!options_.keepGoing) throw Failure{kExitExpectation, ""};
}

}  // namespace app::scenario
