#include "app/scenario.h"

#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <sstream>
#include <vector>

#include "app/game_session.h"
#include "app/script.h"
#include "app/stop_signals.h"
#include "app/types.h"
#include "frontend/Garage.h"
#include "frontend/LevelSelection.h"
#include "frontend/LevelSelectionM2.h"
#include "frontend/VehicleSelectionN.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/audio_system.h"
#include "platform/core/device.h"
#include "platform/core/engine.h"
#include "platform/core/file_read.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/session.h"
#include "platform/core/mathf.h"
#include "platform/core/registry_builder.h"
#include "platform/input/input.h"
#include "platform/packages/ad_service.h"
#include "platform/packages/vehicle_physics.h"
#include "platform/render/light.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/mesh_holder.h"
#include "platform/render/particle_emitter.h"
#include "platform/render/render_codecs.h"
#include "platform/render/render_settings.h"
#include "platform/scene/build_list.h"
#include "platform/scene/scene_loader.h"
#include "platform/scene/scene_writer.h"
#include "platform/store/prefs_store.h"
#include "platform/ui/button.h"
#include "platform/ui/event_system.h"
#include "platform/ui/text_label.h"

namespace app {

namespace {

using engine::Arg;
using engine::Component;
using engine::Engine;
using engine::SceneObject;
using json = nlohmann::json;

// Ends the run with an exit code; the message is for people.
struct Failure {
    int code;
    std::string message;
};

// A stop signal arrived: the frame that ran has finished and the run ends as a quit does.
struct Stopped {};

// A script is a text of steps; anything this large is not one.
constexpr std::size_t kMaxScriptBytes = 16 << 20;

// Something to print or compare: "text HUD/Coins", "store TotalCash", "scene", ...
struct Query {
    std::string kind;
    std::string path;       // object path, for the kinds that take one
    std::string component;  // field queries
    std::string name;       // field name, store key, axis, button, key or global name
    std::string label;      // as written back in output lines
    long long from = 0;     // vertices: the first index...
    long long count = -1;   // ...and how many (-1: all)
};

// An `expect` or `until`: the query, the value, and how they are compared.
struct Expectation {
    Query q;
    std::optional<json> expected;
    std::optional<double> tolerance;
    bool exact = false;   // "exactly": objects must hold no keys beyond the expected ones
    bool negate = false;  // "no": holds when the comparison does not
    std::string label;    // the query's label with "no " and " exactly"
};

struct Step {
    int line = 0;
    std::function<void()> run;
};

std::string quoteIfNeeded(const std::string& s) {
    if (!s.empty() && s.find_first_of(" \t\"") == std::string::npos) return s;
    return dumpJson(json(s));
}

// "Type.name" -> ("Type", "name"); the last dot splits, so type names may hold dots.
std::pair<std::string, std::string> splitMember(const std::string& s) {
    const size_t dot = s.rfind('.');
    if (dot == std::string::npos) return {"", s};
    return {s.substr(0, dot), s.substr(dot + 1)};
}

double tidyTime(double t) {
    return std::round(t * 1e6) / 1e6;
}

json storeValue(const engine::StoreBackend& store, const std::string& key) {
    if (auto i = store.getInt(key)) return *i;
    if (auto f = store.getFloat(key)) {
        json v = *f;
        engine::tidyNumbers(v);
        return v;
    }
    return nullptr;
}

// One step runs at most this many frames and waits at most this long, so that no line of a
// script (a huge count, a tiny frame time) can keep the run going for ever.
constexpr double kMaxStepFrames = 1e7;
constexpr double kMaxStepSeconds = 1e6;
constexpr double kMinFrameTime = 1e-6;

// The session's values that live across scene loads: the cross-scene selections and the
// vehicle package's settings. A run starts them from their start-of-app values.
struct GlobalValue {
    const char* name;
    int (*get)();
    void (*set)(int);
    int initial;
};

const std::vector<GlobalValue>& globalValues() {
    static const std::vector<GlobalValue> values = {
        {"Garage._index", []() -> int { return Garage::_index; }, [](int v) { Garage::_index = v; }, 0},
        {"VehicleSelectionN._index", []() -> int { return VehicleSelectionN::_index; },
         [](int v) { VehicleSelectionN::_index = v; }, 0},
        {"LevelSelection.LevelNo", []() -> int { return LevelSelection::LevelNo; },
         [](int v) { LevelSelection::LevelNo = v; }, 0},
        {"LevelSelectionM2.LevelNo", []() -> int { return LevelSelectionM2::LevelNo; },
         [](int v) { LevelSelectionM2::LevelNo = v; }, 0},
        {"VehiclePhysics.behavior", [] { return VehiclePhysics::behavior(); },
         [](int v) { VehiclePhysics::SetBehavior(v); }, VehiclePhysics::BehaviorSimple},
        {"VehiclePhysics.mobileController", [] { return VehiclePhysics::mobileController(); },
         [](int v) { VehiclePhysics::SetMobileController(v); },
         VehiclePhysics::ControllerTouchButtons},
    };
    return values;
}

const GlobalValue* findGlobal(std::string_view name) {
    for (const GlobalValue& g : globalValues())
        if (name == g.name) return &g;
    return nullptr;
}

std::string globalNames() {
    std::string out;
    for (const GlobalValue& g : globalValues()) out += (out.empty() ? "" : ", ") + std::string(g.name);
    return out;
}

// The device kinds `device` emulates: the platform name the game reads, and its kind.
struct DeviceChoice {
    const char* name;
    engine::DeviceKind kind;
};
constexpr DeviceChoice kDevices[] = {
    {"Android", engine::DeviceKind::Handheld}, {"iOS", engine::DeviceKind::Handheld},
    {"PS4", engine::DeviceKind::Console},      {"XboxOne", engine::DeviceKind::Console},
    {"Windows", engine::DeviceKind::Desktop},  {"macOS", engine::DeviceKind::Desktop},
    {"Linux", engine::DeviceKind::Desktop},    {"WebGL", engine::DeviceKind::Desktop},
    {"Editor", engine::DeviceKind::Desktop},
};

const char* kindName(engine::DeviceKind k) {
    switch (k) {
        case engine::DeviceKind::Handheld: return "handheld";
        case engine::DeviceKind::Console: return "console";
        case engine::DeviceKind::Desktop: return "desktop";
    }
    return "desktop";
}

json colorJson(const engine::Color& c) {
    json v = json::array({c.r, c.g, c.b, c.a});
    engine::tidyNumbers(v);
    return v;
}

std::string secondsText(double s) {
    std::ostringstream t;
    t << s;
    return t.str();
}

class Runner {
  public:
    Runner(const ScenarioOptions& options, std::ostream& out, std::ostream& err)
        : options_(options), out_(out), err_(err), dt_(options.dt),
          ownSession_(options.session ? nullptr : std::make_unique<engine::Session>()),
          session_(options.session ? *options.session : *ownSession_) {
        if (options.scriptText) {
            scriptName_ = options.script.empty() ? "<script>" : options.script.string();
        } else {
            scriptName_ = options.script.string();
        }
        baseDir_ = options.script.empty() ? std::filesystem::path() : options.script.parent_path();
    }

    int run() {
        registerAllTypes(session_.types());
        std::vector<Step> steps;
        try {
            steps = parseScript(readScript());
        } catch (const Failure& f) {
            err_ << f.message << "\n";
            return f.code;
        }

        engine::log::Sink previousSink =
            engine::log::setSink([this](const engine::log::Line& line) {
                if (logLines_.size() < 100000) logLines_.push_back(line);
                if (line.level != engine::log::Level::Info)
                    err_ << "[" << engine::log::levelName(line.level) << "] " << line.text << "\n";
            });
        int code = kExitOk;
        // Set-up problems (a --scene not in the list) count as a bad command line.
        auto guarded = [](const std::function<void()>& work) {
            try {
                work();
            } catch (const ScriptError& e) {
                throw Failure{kExitBadScript, e.what()};
            } catch (const std::exception& e) {
                throw Failure{kExitBadScript, std::string("failed: ") + e.what()};
            }
        };
        try {
            guarded([this] { setUp(); });
            for (const Step& step : steps) {
                currentLine_ = step.line;
                guarded(step.run);
            }
            if (failedExpectations_ > 0) code = kExitExpectation;
        } catch (const Stopped&) {
            code = failedExpectations_ > 0 ? kExitExpectation : kExitOk;
        } catch (const Failure& f) {
            code = f.code;
            emitError(f.message);
        }
        engine_ = nullptr;
        game_.reset();
        engine::PrefsStore::use(nullptr);  // a script's own store too, while its log sink is set
        engine::log::setSink(std::move(previousSink));
        return code;
    }

  private:
    // --- Reading the script ---------------------------------------------------------------

    std::string readScript() {
        if (options_.scriptText) return *options_.scriptText;
        // Never waits on what the path names: a FIFO or a device is refused unopened.
        std::string text;
        if (const std::error_code ec =
                engine::readRegularFile(options_.script, text, kMaxScriptBytes))
            throw Failure{kExitBadScript,
                          scriptName_ + ": cannot read the script: " +
                              (ec == std::errc::file_too_large
                                   ? "larger than " + std::to_string(kMaxScriptBytes) + " bytes"
                                   : ec.message())};
        return text;
    }

    std::vector<Step> parseScript(const std::string& text) {
        std::vector<Step> steps;
        std::istringstream in(text);
        std::string line;
        int number = 0;
        while (std::getline(in, line)) {
            ++number;
            LineReader probe(line);
            if (probe.atEnd() || probe.nextStartsWith("#")) continue;
            try {
                steps.push_back(parseLine(number, line));
            } catch (const ScriptError& e) {
                throw Failure{kExitBadScript, scriptName_ + ":" + std::to_string(number) + ": " +
                                                  e.what() + "\n  " + line};
            }
        }
        return steps;
    }

    // Checks a line and returns the work it will do.
    Step parseLine(int number, const std::string& line) {
        LineReader r(line);
        const std::string cmd = r.word("command");
        Step step;
        step.line = number;
        auto& s = step.run;

        auto endOfLine = [&r] {
            if (!r.atEnd()) throw ScriptError("unexpected text: " + r.rest());
        };
        auto number_ = [](const std::string& text, const char* what) {
            auto v = parseValue(text);
            if (!v || !v->is_number())
                throw ScriptError(std::string("expected ") + what + ", got '" + text + "'");
            return v->get<double>();
        };

        if (cmd == "dt") {
            const double v = number_(r.word("frame time"), "a frame time in seconds");
            endOfLine();
            if (!(v >= kMinFrameTime && v <= 1))
                throw ScriptError("the frame time must be at least 0.000001 s and at most 1 s");
            s = [this, v] { dt_ = v; };
        } else if (cmd == "seed") {
            const double v = number_(r.word("seed"), "a whole number");
            endOfLine();
            if (v < 0 || v != std::floor(v) || v > 9.007e15)
                throw ScriptError("the seed is a whole number of at least 0");
            s = [this, v] { session_.seedRandom(static_cast<uint64_t>(v)); };
        } else if (cmd == "save") {
            auto v = parseValue(r.rest());
            if (!v || !v->is_object())
                throw ScriptError("expected an object of store values, e.g. {\"TotalCash\": 500}");
            for (auto it = v->begin(); it != v->end(); ++it)
                if (!it->is_number())
                    throw ScriptError("store value '" + it.key() + "' is not a number");
            s = [v = *v] {
                auto store = std::make_shared<engine::MemoryStore>();
                for (auto it = v.begin(); it != v.end(); ++it) {
                    if (it->is_number_float())
                        store->setFloat(it.key(), it->get<float>());
                    else
                        store->setInt(it.key(), static_cast<int>(std::clamp<long long>(
                                                    it->get<long long>(), INT32_MIN, INT32_MAX)));
                }
                engine::PrefsStore::use(store);
            };
        } else if (cmd == "save-file") {
            const auto path = resolvePath(r.word("save file path"));
            endOfLine();
            s = [path] { engine::PrefsStore::use(std::make_shared<engine::FileStore>(path)); };
        } else if (cmd == "load") {
            const std::string name = r.nextStartsWith("\"") ? r.word("scene name") : r.rest();
            endOfLine();
            if (name.empty()) throw ScriptError("missing scene name");
            s = [this, name] { loadByName(name); };
        } else if (cmd == "load-file") {
            const auto path = resolvePath(r.word("scene file path"));
            endOfLine();
            s = [this, path] { loadFile(path); };
        } else if (cmd == "frames") {
            const double n = number_(r.word("frame count"), "a whole number of frames");
            endOfLine();
            if (n < 0 || n != std::floor(n))
                throw ScriptError("the frame count is a whole number of at least 0");
            if (n > kMaxStepFrames)
                throw ScriptError("one step runs at most 10000000 frames");
            s = [this, n] { runFrames(static_cast<long long>(n)); };
        } else if (cmd == "seconds") {
            const double sec = number_(r.word("seconds"), "a number of seconds");
            endOfLine();
            checkSeconds(sec, "seconds");
            s = [this, sec] { runSeconds(sec); };
        } else if (cmd == "until") {
            std::string text = r.rest();
            const double maxSeconds = takeMax(text).value_or(60.0);
            checkSeconds(maxSeconds, "max");
            LineReader qr(text);
            Expectation x = parseExpectation(qr);
            if (!x.expected) throw ScriptError("missing the value to wait for");
            s = [this, x, maxSeconds] { waitUntil(x, maxSeconds); };
        } else if (cmd == "expect") {
            Expectation x = parseExpectation(r);
            if (!x.expected) throw ScriptError("missing the expected value");
            s = [this, x] { expect(x); };
        } else if (cmd == "print") {
            Query q = parseQuery(r, false);
            endOfLine();
            s = [this, q] { print(q); };
        } else if (cmd == "call") {
            const std::string path = r.word("object path");
            const auto [typeName, opName] = splitMember(r.word("operation (Component.Operation)"));
            const std::string type = typeName, op = opName;
            if (op.empty()) throw ScriptError("missing the operation name");
            if (!type.empty()) {
                const engine::TypeInfo* t = requireType(type);
                if (!t->operation(op)) throw ScriptError(type + " has no operation '" + op + "'");
            }
            auto arg = parseValue(r.rest());
            checkArg(arg);
            s = [this, path, type, op, arg] { callOperation(path, type, op, arg); };
        } else if (cmd == "message") {
            const std::string path = r.word("object path");
            const std::string name = r.word("message name");
            auto arg = parseValue(r.rest());
            checkArg(arg);
            s = [this, path, name, arg] { engine_->sendMessage(object(path), name, makeArg(arg)); };
        } else if (cmd == "press" || cmd == "release" || cmd == "tap") {
            const engine::Key key = parseKey(r);
            s = [this, cmd, key] {
                auto& in = input();
                if (cmd != "release") in.press(key);
                if (cmd != "press") in.release(key);
            };
        } else if (cmd == "hold") {
            const std::string name = r.word("key name");
            const engine::Key key = engine::keyFromName(name);
            if (key == engine::Key::None) throw ScriptError("unknown key '" + name + "'");
            const double sec = number_(r.word("seconds"), "a number of seconds");
            endOfLine();
            checkSeconds(sec, "seconds");
            s = [this, key, sec] {
                input().press(key);
                runSeconds(sec);
                input().release(key);
            };
        } else if (cmd == "axis") {
            const std::string name = r.word("axis name");
            const std::string v = r.word("axis value (or off)");
            endOfLine();
            if (v == "off") {
                s = [this, name] { input().clearAxisOverride(name); };
            } else {
                const double value = number_(v, "an axis value or off");
                s = [this, name, value] {
                    input().setAxisOverride(name, static_cast<float>(value));
                };
            }
        } else if (cmd == "pointer") {
            const std::string what = r.word("down, move or up");
            if (what == "up") {
                endOfLine();
                s = [this] { input().pointerUp(); };
            } else if (what == "down" || what == "move") {
                const double x = number_(r.word("x"), "a pixel position");
                const double y = number_(r.word("y"), "a pixel position");
                endOfLine();
                const engine::Vec2 p(static_cast<float>(x), static_cast<float>(y));
                if (what == "down")
                    s = [this, p] { input().pointerDown(p); };
                else
                    s = [this, p] { input().pointerMove(p); };
            } else {
                throw ScriptError("pointer takes down X Y, move X Y or up");
            }
        } else if (cmd == "click") {
            const std::string path = r.word("object path");
            endOfLine();
            s = [this, path] { click(path); };
        } else if (cmd == "set" && isGlobalNext(r)) {
            const std::string name = r.word("name");
            const double v = number_(r.word("value"), "a whole number");
            endOfLine();
            if (v != std::floor(v) || v < INT32_MIN || v > INT32_MAX)
                throw ScriptError(name + " holds a whole number");
            const GlobalValue* g = findGlobal(name);
            s = [g, v] { g->set(static_cast<int>(v)); };
        } else if (cmd == "set") {
            const std::string path = r.word("object path");
            const auto [typeName, fieldName] = splitMember(r.word("field (Component.field)"));
            const std::string type = typeName, field = fieldName;
            if (type.empty()) throw ScriptError("name the field as Component.field");
            const engine::TypeInfo* t = requireType(type);
            if (!t->field(field)) {
                if (t->stateEntry(field))
                    throw ScriptError(type + "." + field +
                                      " is run-time state: it can be printed, not set");
                throw ScriptError(type + " has no field '" + field + "'");
            }
            auto value = parseValue(r.rest());
            if (!value) throw ScriptError("missing the value");
            s = [this, number, path, type, field, v = *value] {
                setField(number, path, type, field, v);
            };
        } else if (cmd == "show" || cmd == "hide") {
            const std::string path = r.word("object path");
            endOfLine();
            const bool active = cmd == "show";
            s = [this, path, active] { object(path).setActive(active); };
        } else if (cmd == "enable" || cmd == "disable") {
            const std::string path = r.word("object path");
            const std::string type = r.word("component type");
            endOfLine();
            requireType(type);
            const bool enabled = cmd == "enable";
            s = [this, path, type, enabled] { component(object(path), type).setEnabled(enabled); };
        } else if (cmd == "timescale") {
            const double v = number_(r.word("time scale"), "a time scale");
            endOfLine();
            if (v < 0 || v > 100) throw ScriptError("the time scale is between 0 and 100");
            s = [this, v] { engine_->setTimeScale(static_cast<float>(v)); };
        } else if (cmd == "place") {
            const std::string path = r.word("object path");
            // [x, y, z], then an optional yaw in degrees.
            const std::string text = r.rest();
            const size_t close = text.find(']');
            if (text.empty() || text.front() != '[' || close == std::string::npos)
                throw ScriptError("place takes a position [x, y, z] and an optional yaw");
            auto position = parseValue(text.substr(0, close + 1));
            if (!position || !position->is_array() || position->size() != 3)
                throw ScriptError("the position is [x, y, z]");
            engine::Vec3 at;
            for (int i = 0; i < 3; ++i) {
                if (!(*position)[i].is_number()) throw ScriptError("the position is [x, y, z]");
                at[i] = (*position)[i].get<float>();
            }
            std::optional<float> yaw;
            if (const std::string tail = text.substr(close + 1); !LineReader(tail).atEnd())
                yaw = static_cast<float>(number_(LineReader(tail).rest(), "a yaw in degrees"));
            s = [this, path, at, yaw] { place(path, at, yaw); };
        } else if (cmd == "device") {
            const std::string name = r.word("device kind");
            endOfLine();
            const DeviceChoice* found = nullptr;
            for (const DeviceChoice& d : kDevices)
                if (name == d.name) found = &d;
            if (name == "phone") found = &kDevices[0];
            if (name == "console") found = &kDevices[2];
            if (name == "desktop") found = &kDevices[6];
            if (!found)
                throw ScriptError("unknown device '" + name +
                                  "' (phone, console, desktop, or Android, iOS, PS4, XboxOne, "
                                  "Windows, macOS, Linux, WebGL, Editor)");
            s = [this, found] {
                auto& d = engine_->service<engine::Device>();
                d.setPlatformName(found->name);
                d.setKind(found->kind);
            };
        } else if (cmd == "echo") {
            const std::string text = r.rest();
            s = [this, text] { emit({{"echo", text}}); };
        } else if (cmd == "clear") {
            const std::string what = r.word("log, sounds or adverts");
            endOfLine();
            if (what == "log")
                s = [this] { logLines_.clear(); };
            else if (what == "sounds")
                s = [this] { engine_->service<engine::AudioSystem>().clearEvents(); };
            else if (what == "adverts")
                s = [] { AdService::reset(); };
            else
                throw ScriptError("clear takes log, sounds or adverts");
        } else {
            throw ScriptError("unknown command '" + cmd + "' (see docs/scenario-runner.md)");
        }
        return step;
    }

    Query parseQuery(LineReader& r, bool forExpect) {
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
        };
        auto it = kinds.find(q.kind);
        if (it == kinds.end()) throw ScriptError("cannot print or expect '" + q.kind + "'");
        q.label = q.kind;
        if (it->second >= 1 && it->second != -1) {
            const std::string arg = r.word(it->second == 3 ? "name" : "object path");
            q.label += " " + quoteIfNeeded(arg);
            if (it->second != 3) {
                q.path = arg;
            } else if (q.kind == "key" && engine::keyFromName(arg) == engine::Key::None) {
                throw ScriptError("unknown key '" + arg + "'");
            } else if (q.kind == "global" && !findGlobal(arg)) {
                throw ScriptError("unknown global '" + arg + "' (" + globalNames() + ")");
            } else {
                q.name = arg;
            }
        }
        if (it->second == 2 || it->second == 4) {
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
            q.component = type;
            q.name = member;
            q.label += " " + type + "." + member;
        }
        if (it->second == 5) {
            // Optional FROM and COUNT: whole numbers (an expected list starts with '[').
            for (long long* target : {&q.from, &q.count}) {
                if (r.atEnd() || r.nextStartsWith("[{\"")) break;
                LineReader peek = r;
                const std::string w = peek.word("index");
                auto v = parseValue(w);
                if (!v || !v->is_number_integer() || v->get<long long>() < 0) break;
                r.word("index");
                *target = v->get<long long>();
                q.label += " " + w;
            }
        }
        if (it->second == -1) {
            // "store KEY" or the whole store; in an expectation a '{' starts the value.
            const bool hasKey = forExpect ? !r.atEnd() && !r.nextStartsWith("{") : !r.atEnd();
            if (hasKey) {
                q.name = r.word("store key");
                q.label += " " + quoteIfNeeded(q.name);
            }
        }
        return q;
    }

    Expectation parseExpectation(LineReader& r) {
        Expectation x;
        LineReader peek = r;
        if (auto w = peek.maybeWord(); w && *w == "no") {
            r.word("no");
            x.negate = true;
        }
        x.q = parseQuery(r, true);
        std::string valueText = r.rest();
        x.tolerance = takeTolerance(valueText);
        x.exact = takeLastWord(valueText, "exactly");
        if (!x.tolerance) x.tolerance = takeTolerance(valueText);
        x.expected = parseValue(valueText);
        x.label = (x.negate ? "no " : "") + x.q.label + (x.exact ? " exactly" : "");
        return x;
    }

    static bool isGlobalNext(const LineReader& r) {
        LineReader peek = r;
        auto w = peek.maybeWord();
        return w && findGlobal(*w);
    }

    // A wait of S seconds: at most kMaxStepSeconds (the frame count is checked as it runs).
    static void checkSeconds(double sec, const char* what) {
        if (sec < 0) throw ScriptError(std::string(what) + " must be at least 0");
        if (sec > kMaxStepSeconds)
            throw ScriptError(std::string("one step waits at most 1000000 s (") + what + " " +
                              secondsText(sec) + ")");
    }

    const engine::TypeInfo* requireType(const std::string& type) {
        const engine::TypeInfo* t = session_.types().find(type);
        if (!t) throw ScriptError("unknown component type '" + type + "'");
        return t;
    }

    engine::Key parseKey(LineReader& r) {
        // Key names may hold spaces ("left shift"): the rest of the line, or one quoted word.
        const std::string name = r.nextStartsWith("\"") ? r.word("key name") : r.rest();
        if (!r.atEnd()) throw ScriptError("unexpected text: " + r.rest());
        if (name.empty()) throw ScriptError("missing key name");
        const engine::Key key = engine::keyFromName(name);
        if (key == engine::Key::None) throw ScriptError("unknown key '" + name + "'");
        return key;
    }

    static void checkArg(const std::optional<json>& arg) {
        if (!arg || arg->is_null() || arg->is_boolean() || arg->is_number() || arg->is_string())
            return;
        if (arg->is_object() && arg->size() == 1 && arg->contains("object") &&
            (*arg)["object"].is_string())
            return;
        throw ScriptError("an argument is a number, true/false, text or {\"object\": \"path\"}");
    }

    std::filesystem::path resolvePath(const std::string& p) const {
        std::filesystem::path path(p);
        if (path.is_relative() && !baseDir_.empty()) path = baseDir_ / path;
        return path;
    }

    // --- Running --------------------------------------------------------------------------

    void setUp() {
        for (const GlobalValue& g : globalValues()) g.set(g.initial);
        GameSetup setup;
        setup.buildList = options_.buildList;
        setup.loadFirstScene = false;
        setup.saveFile = options_.saveFile;
        setup.lockSave = false;  // scripts may share a save file
        setup.seed = options_.seed;
        setup.openLinks = false;
        setup.session = &session_;
        std::ostringstream why;
        game_ = std::make_unique<GameSession>(setup, why);
        if (game_->status() != kExitOk) {
            std::string text = why.str();
            while (!text.empty() && text.back() == '\n') text.pop_back();
            throw Failure{game_->status(), text};
        }
        engine_ = &game_->engine();
        engine_->service<engine::Input>();
        if (options_.sceneFile)
            loadFile(*options_.sceneFile);
        else if (options_.sceneName)
            loadByName(*options_.sceneName);
    }

    void loadByName(const std::string& name) {
        std::string error;
        if (game_->loadScene(name, error)) {
            reportScenes();
            return;
        }
        if (!error.empty()) throw Failure{kExitBadScene, error};
        throw ScriptError("scene '" + name + "' is not in the build list" +
                          (game_->buildList().empty() ? std::string(" (no build list given)")
                                                         : std::string()));
    }

    void loadFile(const std::filesystem::path& path) {
        std::string error;
        if (!game_->loadSceneFile(path, error)) throw Failure{kExitBadScene, error};
        reportScenes();
    }

    void runFrames(long long n) {
        for (long long i = 0; i < n; ++i) oneFrame();
    }

    // A wait must fit in one step's frames at the frame time it runs at.
    void checkFrames(double seconds, const char* what) {
        const double frames = std::ceil((seconds - 1e-9) / dt_);
        if (frames > kMaxStepFrames)
            throw ScriptError(std::string(what) + " " + secondsText(seconds) +
                              " s at a frame time of " + secondsText(dt_) + " s takes " +
                              secondsText(frames) +
                              " frames; one step runs at most 10000000 (a larger dt shortens it)");
    }

    void runSeconds(double seconds) {
        checkFrames(seconds, "seconds");
        const double end = engine_->time().realTime + seconds - 1e-9;
        while (engine_->time().realTime < end) oneFrame();
    }

    void place(const std::string& path, engine::Vec3 at, std::optional<float> yaw) {
        // The object's pose; a rigid body on it follows at the next physics step.
        SceneObject& o = object(path);
        if (yaw)
            o.setPositionAndRotation(at, engine::math::quatFromEuler(engine::Vec3(0, *yaw, 0)));
        else
            o.setPosition(at);
    }

    void oneFrame() {
        if (options_.beforeFrame) options_.beforeFrame(*engine_);
        engine_->frame(dt_);
        if (options_.afterFrame) options_.afterFrame(*engine_);
        reportScenes();
        if (!game_->sceneFailure().empty()) throw Failure{kExitBadScene, game_->sceneFailure()};
        auto& device = engine_->service<engine::Device>();
        if (device.quitRequested() && !quitReported_) {
            quitReported_ = true;
            emit({{"event", "quit"}});
        }
        if (stopRequested()) {
            emit({{"event", "stopped"}, {"signal", stopSignalName(stopSignal())}});
            throw Stopped{};
        }
    }

    void reportScenes() {
        const auto& history = engine_->loadHistory();
        for (; scenesReported_ < history.size(); ++scenesReported_) {
            const bool last = scenesReported_ + 1 == history.size();
            emit({{"event", "scene"},
                  {"scene", history[scenesReported_].name},
                  {"index", last ? json(engine_->sceneIndex()) : json(nullptr)}});
        }
    }

    engine::Input& input() { return engine_->service<engine::Input>(); }

    SceneObject* findObject(const std::string& path) const {
        std::string_view p = path;
        while (!p.empty() && p.front() == '/') p.remove_prefix(1);
        if (SceneObject* o = engine_->findPath(p)) return o;
        if (p.find('/') == std::string_view::npos) return engine_->find(p);
        return nullptr;
    }

    SceneObject& object(const std::string& path) {
        SceneObject* o = findObject(path);
        if (!o) throw ScriptError("no object at '" + path + "'");
        return *o;
    }

    Component& component(SceneObject& o, const std::string& type) {
        Component* c = o.getComponent(type);
        if (!c) throw ScriptError("'" + o.path() + "' has no " + type);
        return *c;
    }

    Arg makeArg(const std::optional<json>& v) {
        if (!v || v->is_null()) return Arg();
        if (v->is_boolean()) return Arg(v->get<bool>());
        if (v->is_number_integer() || v->is_number_unsigned()) {
            const double d = v->get<double>();
            if (d >= INT32_MIN && d <= INT32_MAX) return Arg(static_cast<int>(v->get<long long>()));
            return Arg(static_cast<float>(d));
        }
        if (v->is_number()) return Arg(v->get<float>());
        if (v->is_string()) return Arg(v->get<std::string>());
        const std::string path = (*v)["object"].get<std::string>();
        return Arg(object(path).ref());
    }

    void callOperation(const std::string& path, const std::string& type, const std::string& op,
                       const std::optional<json>& argJson) {
        SceneObject& o = object(path);
        const Arg arg = makeArg(argJson);
        if (!type.empty()) {
            if (!engine_->call(component(o, type), op, arg))
                throw ScriptError("the call " + type + "." + op + " on '" + o.path() +
                                  "' was refused (see the log)");
            return;
        }
        engine::Binding b{o.ref(), "", op, arg};
        if (!engine_->invoke(b))
            throw ScriptError("no component of '" + o.path() + "' takes '" + op + "'");
    }

    void click(const std::string& path) {
        SceneObject& o = object(path);
        auto* button = o.getComponent<engine::Button>();
        if (!button) throw ScriptError("'" + o.path() + "' has no Button");
        if (!engine::EventSystem::of(*engine_).click(*button))
            err_ << scriptName_ << ":" << currentLine_ << ": the button '" << o.path()
                 << "' cannot be pressed (not interactable, disabled or hidden)\n";
    }

    void setField(int line, const std::string& path, const std::string& type,
                  const std::string& field, const json& value) {
        Component& c = component(object(path), type);
        const engine::FieldInfo* f = c.type() ? c.type()->field(field) : nullptr;
        if (!f || !f->read) throw ScriptError(type + " has no field '" + field + "'");
        engine::LoadContext ctx;
        ctx.file = scriptName_ + ":" + std::to_string(line);
        ctx.objectPath = c.object().path();
        ctx.field = type + "." + field;
        ctx.resolve = [this](std::string_view p) { return findObject(std::string(p)); };
        f->read(c, value, ctx);
        ctx.finish();
        if (!ctx.ok()) throw ScriptError(ctx.errors.front());
    }

    // --- Printing and expecting ------------------------------------------------------------

    json value(const Query& q, json* details) {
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
            if (!q.name.empty()) return storeValue(store, q.name);
            json all = json::object();
            for (const std::string& key : store.keys()) all[key] = storeValue(store, key);
            return all;
        }
        if (k == "adverts") {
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
        if (k == "global") return findGlobal(q.name)->get();
        if (k == "globals") {
            json all = json::object();
            for (const GlobalValue& g : globalValues()) all[g.name] = g.get();
            return all;
        }
        if (k == "banners") return AdService::shownBanners();
        if (k == "render") {
            auto& r = e.service<engine::RenderSettings>();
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
            return s ? json(s->path()) : json(nullptr);
        }
        if (k == "axis") {
            json v = input().getAxis(q.name);
            engine::tidyNumbers(v);
            return v;
        }
        if (k == "button") return input().getButton(q.name);
        if (k == "key") return input().getKey(engine::keyFromName(q.name));

        // The rest look at one object; a missing one reads as null (an `until` may wait for it).
        SceneObject* o = findObject(q.path);
        if (k == "exists") return o != nullptr;
        if (!o) return nullptr;
        if (k == "active") return o->activeInHierarchy();
        if (k == "object") return engine::describeObject(*o);
        if (k == "text") {
            auto* label = o->getComponent<engine::TextLabel>();
            return label ? json(label->text) : json(nullptr);
        }
        if (k == "field" || k == "state") {
            Component* c = o->getComponent(q.component);
            if (!c || !c->type()) return nullptr;
            json v;
            if (k == "field") {
                const engine::FieldInfo* f = c->type()->field(q.name);
                if (!f || !f->write) return nullptr;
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
            if (!holder || !holder->mesh) return nullptr;
            const auto& positions = holder->mesh->positions;
            const size_t from = std::min(static_cast<size_t>(q.from), positions.size());
            const size_t left = positions.size() - from;
            const size_t n = q.count < 0 ? left : std::min(static_cast<size_t>(q.count), left);
            json list = json::array();
            for (size_t i = from; i < from + n; ++i)
                list.push_back({positions[i].x, positions[i].y, positions[i].z});
            engine::tidyNumbers(list);
            return list;
        }
        return nullptr;
    }

    bool holds(const Expectation& x, json& actual) {
        const Query& q = x.q;
        const json& expected = *x.expected;
        json details;
        actual = value(q, &details);
        bool ok = false;
        if (q.kind == "log" && expected.is_string()) {
            // "expect log TEXT": some line contains the text (is the text, "exactly").
            const std::string needle = expected.get<std::string>();
            for (const auto& l : logLines_)
                if (x.exact ? l.text == needle : l.text.find(needle) != std::string::npos) ok = true;
        } else {
            // Adverts compare by name, or with their times when the expected entries are objects.
            if (q.kind == "adverts" && expected.is_array() && !expected.empty() &&
                expected.front().is_object())
                actual = std::move(details);
            ok = matches(expected, actual, x.tolerance, x.exact);
        }
        return x.negate ? !ok : ok;
    }

    // The fields every adverts line adds when the record dropped its oldest requests.
    static void noteDropped(const Query& q, json& line) {
        if (q.kind == "adverts" && AdService::droppedRequests() > 0)
            line["dropped"] = AdService::droppedRequests();
    }

    void print(const Query& q) {
        json details;
        json line = {{"print", q.label}, {"value", value(q, &details)}};
        if (!details.is_null()) line["details"] = std::move(details);
        noteDropped(q, line);
        emitObject(line, {"print", "value", "details", "dropped"});
    }

    void expect(const Expectation& x) {
        json actual;
        if (holds(x, actual)) {
            json line = {{"expect", x.label}, {"ok", true}};
            noteDropped(x.q, line);
            emitObject(line, {"expect", "ok", "dropped"});
            return;
        }
        fail("expect", x, actual, "");
    }

    void waitUntil(const Expectation& x, double maxSeconds) {
        checkFrames(maxSeconds, "max");
        const double start = engine_->time().realTime;
        const uint64_t startFrame = engine_->time().frameCount;
        json actual;
        while (!holds(x, actual)) {
            if (engine_->time().realTime - start >= maxSeconds - 1e-9) {
                fail("until", x, actual, " (waited " + secondsText(maxSeconds) + " s)");
                return;
            }
            oneFrame();
        }
        emit({{"until", x.label},
              {"ok", true},
              {"frames", engine_->time().frameCount - startFrame},
              {"waited", tidyTime(engine_->time().realTime - start)}});
    }

    void fail(const char* what, const Expectation& x, const json& actual, const std::string& note) {
        json line = {{what, x.label}, {"ok", false}, {"expected", *x.expected}, {"actual", actual}};
        noteDropped(x.q, line);
        emitObject(line, {what, "ok", "expected", "actual", "dropped"});
        err_ << scriptName_ << ":" << currentLine_ << ": expectation failed: " << x.label
             << ": expected " << (x.negate ? "not " : "") << dumpJson(*x.expected) << ", got "
             << dumpJson(actual) << note << "\n";
        ++failedExpectations_;
        if (!options_.keepGoing) throw Failure{kExitExpectation, ""};
    }

    void emitError(const std::string& message) {
        if (message.empty()) return;  // an expectation: already reported
        const std::string where =
            currentLine_ ? scriptName_ + ":" + std::to_string(currentLine_) + ": " : "";
        err_ << where << message << "\n";
        if (engine_)
            emit({{"error", message}});
        else
            out_ << dumpJson(json{{"line", currentLine_}, {"error", message}}) << "\n";
    }

    // An output line from an object's fields, in the given order (those it holds).
    void emitObject(const json& fields, std::initializer_list<const char*> order) {
        std::vector<std::pair<std::string, json>> list;
        for (const char* key : order)
            if (auto it = fields.find(key); it != fields.end()) list.emplace_back(key, *it);
        emitList(list);
    }

    void emit(std::initializer_list<std::pair<std::string, json>> fields) {
        emitList(std::vector<std::pair<std::string, json>>(fields));
    }

    // One output line: where in the script and the game it was written, then the fields.
    void emitList(const std::vector<std::pair<std::string, json>>& fields) {
        std::string line = "{\"line\":" + std::to_string(currentLine_);
        if (engine_) {
            line += ",\"frame\":" + std::to_string(engine_->time().frameCount);
            line += ",\"time\":" + dumpJson(json(tidyTime(engine_->time().time)));
        }
        // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on "," + a temporary.
        for (const auto& [key, v] : fields) {
            line += ',';
            line += dumpJson(json(key));
            line += ':';
            line += dumpJson(v);
        }
        line += "}";
        out_ << line << "\n";
        out_.flush();
    }

    const ScenarioOptions& options_;
    std::ostream& out_;
    std::ostream& err_;
    std::string scriptName_;
    std::filesystem::path baseDir_;
    double dt_;
    // The run's: the types the script is read against, the store, the adverts and the random
    // source, from before the game is set up until after it ends.
    std::unique_ptr<engine::Session> ownSession_;
    engine::Session& session_;
    std::unique_ptr<GameSession> game_;
    Engine* engine_ = nullptr;
    std::vector<engine::log::Line> logLines_;
    size_t scenesReported_ = 0;
    int currentLine_ = 0;
    int failedExpectations_ = 0;
    bool quitReported_ = false;
};

}  // namespace

int runScenario(const ScenarioOptions& options, std::ostream& out, std::ostream& err) {
    Runner runner(options, out, err);
    return runner.run();
}

}  // namespace app
