// The scenario runner's commands: the table a script's first word is looked up in, and one
// function per command. Each checks its whole line before anything runs and returns the work
// the step will do; docs/scenario-runner.md lists the same commands (a test compares them).
#include <algorithm>
#include <climits>
#include <cmath>

#include "app/scenario_runner.h"
#include "platform/audio/audio_system.h"
#include "platform/core/device.h"
#include "platform/core/engine.h"
#include "platform/core/random.h"
#include "platform/core/registry.h"
#include "platform/packages/ad_service.h"
#include "platform/store/prefs_store.h"

namespace app::scenario {

namespace {

// Commands call this after reading their last word, so leftover text rejects the line while the
// script is being checked instead of being silently ignored.
void endOfLine(LineReader& r) {
    if (!r.atEnd()) throw ScriptError("unexpected text: " + r.rest());
}

// Whole numbers and fractions both come back as double, so a command that needs a whole number has
// to compare the result with its floor itself. `what` completes the message, as in "expected a
// time scale, got 'fast'".
double numberArg(const std::string& text, const char* what) {
    auto v = parseValue(text);
    if (!v || !v->is_number())
        throw ScriptError(std::string("expected ") + what + ", got '" + text + "'");
    return v->get<double>();
}

// [x, y, z] of numbers, or nothing.
std::optional<engine::Vec3> vec3(const json& v) {
    if (!v.is_array() || v.size() != 3) return std::nullopt;
    engine::Vec3 out;
    for (int i = 0; i < 3; ++i) {
        // One bad element rejects the whole array: [1, "2", 3] gives nothing, so callers never
        // receive a half-filled vector.
        if (!v[i].is_number()) return std::nullopt;
        out[i] = v[i].get<float>();
    }
    return out;
}

// The device kinds `device` emulates: the platform name the game reads, and its kind.
struct DeviceChoice {
    const char* name;
    engine::DeviceKind kind;
};
// The order of the rows matters: deviceCommand picks rows 0, 2 and 6 by index for its general
// words. The steps also keep pointers into this table, which stay valid because it lives as long
// as the program.
constexpr DeviceChoice kDevices[] = {
    {"Android", engine::DeviceKind::Handheld}, {"iOS", engine::DeviceKind::Handheld},
    {"PS4", engine::DeviceKind::Console},      {"XboxOne", engine::DeviceKind::Console},
    {"Windows", engine::DeviceKind::Desktop},  {"macOS", engine::DeviceKind::Desktop},
    {"Linux", engine::DeviceKind::Desktop},    {"WebGL", engine::DeviceKind::Desktop},
    {"Editor", engine::DeviceKind::Desktop},
};

}  // namespace

// The table is static so that the returned span still points at live data after the call. Some
// words share one function (show/hide, enable/disable, press/release/tap); those functions tell
// them apart by their second argument.
std::span<const Command> commands() {
    static const Command table[] = {
        // Set-up.
        {"dt", &Runner::dtCommand},
        {"seed", &Runner::seedCommand},
        {"save", &Runner::saveCommand},
        {"save-file", &Runner::saveFileCommand},
        {"load", &Runner::loadCommand},
        {"load-file", &Runner::loadFileCommand},
        {"set", &Runner::setCommand},
        {"device", &Runner::deviceCommand},
        // Time.
        {"frames", &Runner::framesCommand},
        {"seconds", &Runner::secondsCommand},
        {"until", &Runner::untilCommand},
        {"timescale", &Runner::timescaleCommand},
        // Acting.
        {"call", &Runner::callCommand},
        {"message", &Runner::messageCommand},
        {"click", &Runner::clickCommand},
        {"show", &Runner::showCommand},
        {"hide", &Runner::showCommand},
        {"place", &Runner::placeCommand},
        {"enable", &Runner::enableCommand},
        {"disable", &Runner::enableCommand},
        {"press", &Runner::keyCommand},
        {"release", &Runner::keyCommand},
        {"tap", &Runner::keyCommand},
        {"hold", &Runner::holdCommand},
        {"axis", &Runner::axisCommand},
        {"pointer", &Runner::pointerCommand},
        {"echo", &Runner::echoCommand},
        {"clear", &Runner::clearCommand},
        // Printing and expecting.
        {"print", &Runner::printCommand},
        {"expect", &Runner::expectCommand},
    };
    return table;
}

// --- Set-up -------------------------------------------------------------------------------

Work Runner::dtCommand(LineReader& r, const std::string&) {
    const double v = numberArg(r.word("frame time"), "a frame time in seconds");
    endOfLine(r);
    // The range is written as a negated "inside" test, so a NaN, which fails both comparisons,
    // would be refused as well.
    if (!(v >= kMinFrameTime && v <= 1))
        throw ScriptError("the frame time must be at least 0.000001 s and at most 1 s");
    // Checking leaves dt_ alone. It changes only when this step runs, so steps earlier in the
    // script still use the previous frame time.
    return [this, v] { dt_ = v; };
}

Work Runner::seedCommand(LineReader& r, const std::string&) {
    const double v = numberArg(r.word("seed"), "a whole number");
    endOfLine(r);
    // The upper limit lies just under 2^53 (9007199254740992). Below that a double holds each
    // whole number exactly, so the cast to uint64_t further down gives the seed that was written.
    if (v < 0 || v != std::floor(v) || v > 9.007e15)
        throw ScriptError("the seed is a whole number of at least 0");
    return [v] { engine::seedRandom(static_cast<uint64_t>(v)); };
}

Work Runner::saveCommand(LineReader& r, const std::string&) {
    auto v = parseValue(r.rest());
    if (!v || !v->is_object())
        throw ScriptError("expected an object of store values, e.g. {\"TotalCash\": 500}");
    // Every value is checked here, so the step can convert them later without meeting a string or
    // a nested object.
    for (auto it = v->begin(); it != v->end(); ++it)
        if (!it->is_number()) throw ScriptError("store value '" + it.key() + "' is not a number");
    // The parsed object is copied into the step, because the local optional is gone by the time
    // the step runs.
    return [v = *v] {
        // A new store is built each time and replaces the current one. Keys left out of the object
        // are therefore absent afterwards; they do not keep their earlier values.
        auto store = std::make_shared<engine::MemoryStore>();
        for (auto it = v.begin(); it != v.end(); ++it) {
            // The JSON number type decides the store type: fractions go in as floats, whole
            // numbers as ints. Whole numbers outside the 32-bit range are clamped, so 3000000000
            // is stored as 2147483647.
            if (it->is_number_float())
                store->setFloat(it.key(), it->get<float>());
            else
                store->setInt(it.key(), static_cast<int>(std::clamp<long long>(
                                            it->get<long long>(), INT32_MIN, INT32_MAX)));
        }
        engine::PrefsStore::use(store);
    };
}

Work Runner::saveFileCommand(LineReader& r, const std::string&) {
    const auto path = resolvePath(r.word("save file path"));
    endOfLine(r);
    // The path is resolved while checking, but the store is created only when the step runs, so a
    // script refused for a later bad line leaves the current store in place.
    return [path] { engine::PrefsStore::use(std::make_shared<engine::FileStore>(path)); };
}

Work Runner::loadCommand(LineReader& r, const std::string&) {
    // Without quotes the rest of the line is the name, so `load Main Menu` works as it stands.
    // With quotes only the quoted word is taken, and endOfLine refuses text after the closing
    // quote.
    const std::string name = r.nextStartsWith("\"") ? r.word("scene name") : r.rest();
    endOfLine(r);
    if (name.empty()) throw ScriptError("missing scene name");
    return [this, name] { loadByName(name); };
}

Work Runner::loadFileCommand(LineReader& r, const std::string&) {
    const auto path = resolvePath(r.word("scene file path"));
    endOfLine(r);
    return [this, path] { loadFile(path); };
}

// `set NAME VALUE` (a process-wide value) or `set PATH Component.field VALUE`.
Work Runner::setCommand(LineReader& r, const std::string&) {
    // The two forms are told apart before a word is consumed, so each branch reads the line from
    // its first argument.
    if (isGlobalNext(r)) {
        const std::string name = r.word("name");
        const double v = numberArg(r.word("value"), "a whole number");
        endOfLine(r);
        // The value is cast to int when the step runs, so fractions and numbers outside the 32-bit
        // range have to be refused here.
        if (v != std::floor(v) || v < INT32_MIN || v > INT32_MAX)
            throw ScriptError(name + " holds a whole number");
        const GlobalValue* g = findGlobal(name);
        // The step uses the pointer without testing it; that relies on isGlobalNext having
        // recognised this same name above.
        return [g, v] { g->set(static_cast<int>(v)); };
    }
    const std::string path = r.word("object path");
    const auto [typeName, fieldName] = splitMember(r.word("field (Component.field)"));
    // Plain string copies are made because C++17 does not allow a lambda to capture a structured
    // binding.
    const std::string type = typeName, field = fieldName;
    if (type.empty()) throw ScriptError("name the field as Component.field");
    const engine::TypeInfo* t = requireType(type);
    // A member that exists only as run-time state gets its own message, since `set` can write
    // fields but not state.
    if (!t->field(field)) {
        if (t->stateEntry(field))
            throw ScriptError(type + "." + field + " is run-time state: it can be printed, not set");
        throw ScriptError(type + " has no field '" + field + "'");
    }
    auto value = parseValue(r.rest());
    if (!value) throw ScriptError("missing the value");
    // The line number is copied now. parsingLine_ moves on as later lines are checked, so reading
    // it when the step runs would give a different line.
    return [this, number = parsingLine_, path, type, field, v = *value] {
        setField(number, path, type, field, v);
    };
}

Work Runner::deviceCommand(LineReader& r, const std::string&) {
    const std::string name = r.word("device kind");
    endOfLine(r);
    const DeviceChoice* found = nullptr;
    for (const DeviceChoice& d : kDevices)
        if (name == d.name) found = &d;
    // The general words map to fixed rows: phone is Android, console is PS4 and desktop is Linux.
    // Adding or moving rows in kDevices means updating these indexes.
    if (name == "phone") found = &kDevices[0];
    if (name == "console") found = &kDevices[2];
    if (name == "desktop") found = &kDevices[6];
    if (!found)
        throw ScriptError("unknown device '" + name +
                          "' (phone, console, desktop, or Android, iOS, PS4, XboxOne, "
                          "Windows, macOS, Linux, WebGL, Editor)");
    // The platform name and the kind are set together from one row, so a game reading either sees
    // the same device.
    return [this, found] {
        auto& d = engine_->service<engine::Device>();
        d.setPlatformName(found->name);
        d.setKind(found->kind);
    };
}

// --- Time ---------------------------------------------------------------------------------

Work Runner::framesCommand(LineReader& r, const std::string&) {
    const double n = numberArg(r.word("frame count"), "a whole number of frames");
    endOfLine(r);
    if (n < 0 || n != std::floor(n))
        throw ScriptError("the frame count is a whole number of at least 0");
    // The limit is tested on the double, before the cast to long long, so a huge count is refused
    // instead of overflowing. A count of 0 is accepted.
    if (n > kMaxStepFrames) throw ScriptError("one step runs at most 10000000 frames");
    return [this, n] { runFrames(static_cast<long long>(n)); };
}

Work Runner::secondsCommand(LineReader& r, const std::string&) {
    const double sec = numberArg(r.word("seconds"), "a number of seconds");
    endOfLine(r);
    checkSeconds(sec, "seconds");
    return [this, sec] { runSeconds(sec); };
}

Work Runner::untilCommand(LineReader& r, const std::string&) {
    std::string text = r.rest();
    // The time limit has to come off the text before the expectation is parsed; otherwise it would
    // be read as part of the expected value. Without one the wait lasts at most 60 seconds.
    const double maxSeconds = takeMax(text).value_or(60.0);
    checkSeconds(maxSeconds, "max");
    LineReader qr(text);
    Expectation x = parseExpectation(qr);
    // holds() dereferences the expected value without a test, so an expectation lacking one must
    // not get past this point.
    if (!x.expected) throw ScriptError("missing the value to wait for");
    return [this, x, maxSeconds] { waitUntil(x, maxSeconds); };
}

Work Runner::timescaleCommand(LineReader& r, const std::string&) {
    const double v = numberArg(r.word("time scale"), "a time scale");
    endOfLine(r);
    if (v < 0 || v > 100) throw ScriptError("the time scale is between 0 and 100");
    return [this, v] { engine_->setTimeScale(static_cast<float>(v)); };
}

// --- Acting -------------------------------------------------------------------------------

Work Runner::callCommand(LineReader& r, const std::string&) {
    const std::string path = r.word("object path");
    const auto [typeName, opName] = splitMember(r.word("operation (Component.Operation)"));
    const std::string type = typeName, op = opName;
    if (op.empty()) throw ScriptError("missing the operation name");
    // The component may be left out, as in `call Door Open`. The operation then cannot be checked
    // against a type here, and callOperation receives an empty type name.
    if (!type.empty()) {
        const engine::TypeInfo* t = requireType(type);
        if (!t->operation(op)) throw ScriptError(type + " has no operation '" + op + "'");
    }
    auto arg = parseValue(r.rest());
    checkArg(arg);
    return [this, path, type, op, arg] { callOperation(path, type, op, arg); };
}

Work Runner::messageCommand(LineReader& r, const std::string&) {
    const std::string path = r.word("object path");
    const std::string name = r.word("message name");
    auto arg = parseValue(r.rest());
    checkArg(arg);
    // The object is looked up when the step runs, so the path may name something that exists only
    // after an earlier step has loaded its scene.
    return [this, path, name, arg] { engine_->sendMessage(object(path), name, makeArg(arg)); };
}

Work Runner::clickCommand(LineReader& r, const std::string&) {
    const std::string path = r.word("object path");
    endOfLine(r);
    return [this, path] { click(path); };
}

// `show PATH` / `hide PATH`.
Work Runner::showCommand(LineReader& r, const std::string& name) {
    const std::string path = r.word("object path");
    endOfLine(r);
    // Any word other than "show" hides, so a further word mapped to this function in the table
    // would need its own case.
    const bool active = name == "show";
    return [this, path, active] { object(path).setActive(active); };
}

// `place PATH [X, Y, Z]`, then a yaw in degrees or a rotation [X, Y, Z] of angles in degrees.
Work Runner::placeCommand(LineReader& r, const std::string&) {
    const std::string path = r.word("object path");
    const std::string text = r.rest();
    // The line is split at the first ']' because the position may contain spaces. `place Car [1,
    // 0, 2] 90` gives the position [1, 0, 2] and the tail " 90", which becomes the rotation (0,
    // 90, 0).
    const size_t close = text.find(']');
    if (text.empty() || text.front() != '[' || close == std::string::npos)
        throw ScriptError("place takes a position [x, y, z] and an optional yaw or rotation");
    auto position = parseValue(text.substr(0, close + 1));
    const std::optional<engine::Vec3> at = position ? vec3(*position) : std::nullopt;
    if (!at) throw ScriptError("the position is [x, y, z]");
    std::optional<engine::Vec3> euler;
    // A blank tail leaves `euler` empty, which passes "no rotation given" on to place() and not a
    // rotation of zero. Testing for it first also keeps front() off an empty string.
    if (const std::string tail = text.substr(close + 1); !LineReader(tail).atEnd()) {
        const std::string turn = LineReader(tail).rest();
        if (turn.front() == '[') {
            auto angles = parseValue(turn);
            euler = angles ? vec3(*angles) : std::nullopt;
            if (!euler) throw ScriptError("the rotation is [x, y, z], angles in degrees");
        } else {
            euler = engine::Vec3(0, static_cast<float>(numberArg(turn, "a yaw in degrees")), 0);
        }
    }
    return [this, path, at = *at, euler] { place(path, at, euler); };
}

// `enable PATH Component` / `disable PATH Component`.
Work Runner::enableCommand(LineReader& r, const std::string& name) {
    const std::string path = r.word("object path");
    const std::string type = r.word("component type");
    endOfLine(r);
    // Called only for its check: an unknown component type is reported as a bad script line,
    // before any step runs.
    requireType(type);
    const bool enabled = name == "enable";
    return [this, path, type, enabled] { component(object(path), type).setEnabled(enabled); };
}

// `press KEY` / `release KEY` / `tap KEY`.
Work Runner::keyCommand(LineReader& r, const std::string& name) {
    const engine::Key key = parseKey(r);
    return [this, name, key] {
        auto& in = input();
        // "tap" matches neither exclusion, so it presses and then releases within one step, with
        // no frame run in between.
        if (name != "release") in.press(key);
        if (name != "press") in.release(key);
    };
}

Work Runner::holdCommand(LineReader& r, const std::string&) {
    const std::string name = r.word("key name");
    // The key is read here and not through parseKey as in keyCommand, because a duration follows
    // it on the line.
    const engine::Key key = engine::keyFromName(name);
    if (key == engine::Key::None) throw ScriptError("unknown key '" + name + "'");
    const double sec = numberArg(r.word("seconds"), "a number of seconds");
    endOfLine(r);
    checkSeconds(sec, "seconds");
    return [this, key, sec] {
        // The key goes down before the first frame of runSeconds and comes up after the last, so
        // the next step starts with it released.
        input().press(key);
        runSeconds(sec);
        input().release(key);
    };
}

Work Runner::axisCommand(LineReader& r, const std::string&) {
    const std::string name = r.word("axis name");
    const std::string v = r.word("axis value (or off)");
    endOfLine(r);
    // "off" is tested before the number is parsed, and it removes the override; setting the axis
    // to 0 would still override it.
    if (v == "off") return [this, name] { input().clearAxisOverride(name); };
    const double value = numberArg(v, "an axis value or off");
    return [this, name, value] { input().setAxisOverride(name, static_cast<float>(value)); };
}

Work Runner::pointerCommand(LineReader& r, const std::string&) {
    const std::string what = r.word("down, move or up");
    // "up" takes no position, so it is finished before the coordinates are read.
    if (what == "up") {
        endOfLine(r);
        return [this] { input().pointerUp(); };
    }
    // An unknown action is refused before x and y are read, so `pointer left` gets the usage
    // message and not a complaint about a missing coordinate.
    if (what != "down" && what != "move") throw ScriptError("pointer takes down X Y, move X Y or up");
    const double x = numberArg(r.word("x"), "a pixel position");
    const double y = numberArg(r.word("y"), "a pixel position");
    endOfLine(r);
    const engine::Vec2 p(static_cast<float>(x), static_cast<float>(y));
    if (what == "down") return [this, p] { input().pointerDown(p); };
    return [this, p] { input().pointerMove(p); };
}

Work Runner::echoCommand(LineReader& r, const std::string&) {
    const std::string text = r.rest();
    return [this, text] { emit({{"echo", text}}); };
}

Work Runner::clearCommand(LineReader& r, const std::string&) {
    const std::string what = r.word("log, sounds or adverts");
    endOfLine(r);
    // The choice is made while checking, so an unknown word stops the script before it starts and
    // each step holds only the one action it needs.
    if (what == "log") return [this] { logLines_.clear(); };
    if (what == "sounds") return [this] { engine_->service<engine::AudioSystem>().clearEvents(); };
    if (what == "adverts") return [] { AdService::reset(); };
    throw ScriptError("clear takes log, sounds or adverts");
}

// --- Printing and expecting ---------------------------------------------------------------

Work Runner::printCommand(LineReader& r, const std::string&) {
    // Passing false tells parseQuery that no expected value follows, so text after `store` is
    // always taken as a key.
    Query q = parseQuery(r, false);
    endOfLine(r);
    return [this, q] { print(q); };
}

Work Runner::expectCommand(LineReader& r, const std::string&) {
    Expectation x = parseExpectation(r);
    // Like `until`, this refuses a missing value now because holds() later dereferences it.
    if (!x.expected) throw ScriptError("missing the expected value");
    return [this, x] { expect(x); };
}

}  // namespace app::scenario
