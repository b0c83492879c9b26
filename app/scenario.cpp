// The scenario runner: the run, reading the script, the engine it sets up, the frames it
// runs, acting on objects, and the output lines (see app/scenario_runner.h for the parts).
#include "app/scenario.h"

#include <cmath>
#include <ostream>
#include <sstream>

#include "app/scenario_runner.h"
#include "app/stop_signals.h"
#include "app/types.h"
#include "frontend/Garage.h"
#include "frontend/LevelSelection.h"
#include "frontend/LevelSelectionM2.h"
#include "frontend/VehicleSelectionN.h"
#include "platform/core/device.h"
#include "platform/core/engine.h"
#include "platform/core/file_read.h"
#include "platform/core/registry_builder.h"
#include "platform/packages/vehicle_physics.h"
#include "platform/store/prefs_store.h"
#include "platform/ui/button.h"
#include "platform/ui/event_system.h"

namespace app {
namespace scenario {

using engine::Arg;
using engine::Component;
using engine::Engine;
using engine::SceneObject;

namespace {

// A script is a text of steps; anything this large is not one.
constexpr std::size_t kMaxScriptBytes = 16 << 20;

}  // namespace

// A plain word passes as it is. An empty text, or one with a space, tab or quote, becomes a JSON
// string, so that left shift is written "left shift" and still reads as one word.
std::string quoteIfNeeded(const std::string& s) {
    if (!s.empty() && s.find_first_of(" \t\"") == std::string::npos) return s;
    return dumpJson(json(s));
}

// Splits at the last dot: "Garage._index" gives "Garage" and "_index", and "a.b.c" gives "a.b" and
// "c". Without a dot the first part is empty, which callOperation takes to mean that no component
// type was named.
std::pair<std::string, std::string> splitMember(const std::string& s) {
    const size_t dot = s.rfind('.');
    if (dot == std::string::npos) return {"", s};
    return {s.substr(0, dot), s.substr(dot + 1)};
}

// Rounds to a millionth of a second, so sums of frame times print cleanly: 0.30000000000000004
// becomes 0.3.
double tidyTime(double t) {
    return std::round(t * 1e6) / 1e6;
}

// The static values a script can reach by name, each with its getter, setter and starting value.
// They belong to the process and not to a session, so setUp() puts each back to its starting
// value; a value added here is reset with the rest.
const std::vector<GlobalValue>& globalValues() {
    static const std::vector<GlobalValue> values = {
        {"Garage._index", [] { return Garage::_index; }, [](int v) { Garage::_index = v; }, 0},
        {"VehicleSelectionN._index", [] { return VehicleSelectionN::_index; },
         [](int v) { VehicleSelectionN::_index = v; }, 0},
        {"LevelSelection.LevelNo", [] { return LevelSelection::LevelNo; },
         [](int v) { LevelSelection::LevelNo = v; }, 0},
        {"LevelSelectionM2.LevelNo", [] { return LevelSelectionM2::LevelNo; },
         [](int v) { LevelSelectionM2::LevelNo = v; }, 0},
        {"VehiclePhysics.behavior", [] { return VehiclePhysics::behavior(); },
         [](int v) { VehiclePhysics::SetBehavior(v); }, VehiclePhysics::BehaviorSimple},
        {"VehiclePhysics.mobileController", [] { return VehiclePhysics::mobileController(); },
         [](int v) { VehiclePhysics::SetMobileController(v); },
         VehiclePhysics::ControllerTouchButtons},
    };
    return values;
}

// The pointer is into the static table, so it stays valid after the call. Null means the name is
// not a global.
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

// A stream's default format keeps six significant digits and drops trailing zeros: 0.02 prints as
// 0.02, where std::to_string would give 0.020000.
std::string secondsText(double s) {
    std::ostringstream t;
    t << s;
    return t.str();
}

// When the script comes as text, its path is not read but still names the script in messages and
// sets the folder for relative paths.
Runner::Runner(const ScenarioOptions& options, std::ostream& out, std::ostream& err)
    : options_(options), out_(out), err_(err), dt_(options.dt) {
    if (options.scriptText) {
        scriptName_ = options.script.empty() ? "<script>" : options.script.string();
    } else {
        scriptName_ = options.script.string();
    }
    baseDir_ = options.script.empty() ? std::filesystem::path() : options.script.parent_path();
}

// Parses the whole script before the engine exists, so a mistake on the last line ends the run
// before the first frame. Types are registered ahead of that because requireType() looks names up
// in the registry. A parse failure goes to err_ alone; later failures go through emitError() and
// also give an output line.
int Runner::run() {
    registerAllTypes();
    std::vector<Step> steps;
    try {
        steps = parseScript(readScript());
    } catch (const Failure& f) {
        err_ << f.message << "\n";
        return f.code;
    }

    engine::log::Sink previousSink =
        engine::log::setSink([this](const engine::log::Line& line) {
            // The cap bounds the memory a long run can take. Warnings and errors past it are no
            // longer kept but still reach err_.
            if (logLines_.size() < 100000) logLines_.push_back(line);
            if (line.level != engine::log::Level::Info)
                err_ << "[" << engine::log::levelName(line.level) << "] " << line.text << "\n";
        });
    int code = kExitOk;
    // Set-up problems (a --scene not in the list) count as a bad command line.
    auto guarded = [](const std::function<void()>& work) {
        // Failure and Stopped have to pass through here untouched, so neither may derive from
        // std::exception: the second handler would turn a requested stop, or a bad scene's exit
        // code, into a bad script.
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
        // Counted expectations do not end the loop; they change the exit code once the steps are
        // done or the run is stopped. A Failure brings its own code, which wins over the count.
        if (failedExpectations_ > 0) code = kExitExpectation;
    } catch (const Stopped&) {
        code = failedExpectations_ > 0 ? kExitExpectation : kExitOk;
    } catch (const Failure& f) {
        code = f.code;
        emitError(f.message);
    }
    // engine_ points into the session, so it is cleared before the session goes. The log sink is
    // put back last: it holds this Runner, must not outlive it, and until then still catches what
    // the teardown logs.
    engine_ = nullptr;
    session_.reset();
    engine::PrefsStore::use(nullptr);  // a script's own store too
    engine::log::setSink(std::move(previousSink));
    return code;
}


// --- Reading the script ---------------------------------------------------------------

std::string Runner::readScript() {
    // Text given directly wins over the path, and the size limit below is not applied to it.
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

// Blank lines and # comments are skipped but still counted, so the number in a message matches the
// one in an editor. The probe is a reader of its own, which leaves parseLine() to start from the
// beginning of the line. The first bad line ends the parse, with the line quoted under the
// message.
std::vector<Step> Runner::parseScript(const std::string& text) {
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
Step Runner::parseLine(int number, const std::string& line) {
    LineReader r(line);
    const std::string cmd = r.word("command");
    for (const Command& c : commands()) {
        if (cmd != c.name) continue;
        // Set before the command's parser runs, so that it can know its line. The next line
        // overwrites it, so a step that needs the number when it runs must copy it while parsing;
        // currentLine_ is the one that follows the run.
        parsingLine_ = number;
        return Step{number, (this->*c.parse)(r, cmd)};
    }
    throw ScriptError("unknown command '" + cmd + "' (see docs/scenario-runner.md)");
}

bool Runner::isGlobalNext(const LineReader& r) {
    // Looks ahead on a copy, so the caller's reader does not move.
    LineReader peek = r;
    auto w = peek.maybeWord();
    return w && findGlobal(*w);
}

// A wait of S seconds: at most kMaxStepSeconds (the frame count is checked as it runs).
void Runner::checkSeconds(double sec, const char* what) {
    if (sec < 0) throw ScriptError(std::string(what) + " must be at least 0");
    if (sec > kMaxStepSeconds)
        throw ScriptError(std::string("one step waits at most 1000000 s (") + what + " " +
                          secondsText(sec) + ")");
}

// Does not return null: an unknown type throws, and the caller can use the result unchecked.
const engine::TypeInfo* Runner::requireType(const std::string& type) {
    const engine::TypeInfo* t = engine::TypeRegistry::global().find(type);
    if (!t) throw ScriptError("unknown component type '" + type + "'");
    return t;
}

engine::Key Runner::parseKey(LineReader& r) {
    // Key names may hold spaces ("left shift"): the rest of the line, or one quoted word.
    const std::string name = r.nextStartsWith("\"") ? r.word("key name") : r.rest();
    // Text can be left over only after a quoted name, as in "left shift" x, since the unquoted
    // form takes the rest of the line.
    if (!r.atEnd()) throw ScriptError("unexpected text: " + r.rest());
    if (name.empty()) throw ScriptError("missing key name");
    const engine::Key key = engine::keyFromName(name);
    if (key == engine::Key::None) throw ScriptError("unknown key '" + name + "'");
    return key;
}

// Checks the shape alone, while parsing; makeArg() relies on it and reads "object" without asking
// again. The object may not exist yet, so its path is looked up when the step runs. A second key
// beside "object" is refused.
void Runner::checkArg(const std::optional<json>& arg) {
    if (!arg || arg->is_null() || arg->is_boolean() || arg->is_number() || arg->is_string())
        return;
    if (arg->is_object() && arg->size() == 1 && arg->contains("object") &&
        (*arg)["object"].is_string())
        return;
    throw ScriptError("an argument is a number, true/false, text or {\"object\": \"path\"}");
}

// Relative paths start at the script's folder: for a script tests/run.txt, maps/a.json becomes
// tests/maps/a.json. With no script path they are left as they are.
std::filesystem::path Runner::resolvePath(const std::string& p) const {
    std::filesystem::path path(p);
    if (path.is_relative() && !baseDir_.empty()) path = baseDir_ / path;
    return path;
}


// --- Running --------------------------------------------------------------------------

void Runner::setUp() {
    // Done before the session is made, so that nothing in it starts from values an earlier run in
    // this process left behind.
    for (const GlobalValue& g : globalValues()) g.set(g.initial);
    GameSetup setup;
    setup.buildList = options_.buildList;
    setup.loadFirstScene = false;
    setup.saveFile = options_.saveFile;
    setup.lockSave = false;  // scripts may share a save file
    setup.seed = options_.seed;
    setup.openLinks = false;
    std::ostringstream why;
    session_ = std::make_unique<GameSession>(setup, why);
    if (session_->status() != kExitOk) {
        // The trailing newlines go because emitError() ends the message with its own, and the same
        // text is put in a JSON line.
        std::string text = why.str();
        while (!text.empty() && text.back() == '\n') text.pop_back();
        throw Failure{session_->status(), text};
    }
    engine_ = &session_->engine();
    engine_->service<engine::Input>();
    // A scene file wins over a scene name. With neither, the script starts with no scene loaded,
    // since loadFirstScene is off.
    if (options_.sceneFile)
        loadFile(*options_.sceneFile);
    else if (options_.sceneName)
        loadByName(*options_.sceneName);
}

// Two kinds of failure are told apart by the error text. With a text, the scene was found wanting
// and the exit code is kExitBadScene; without one, the name is not in the list, and the
// ScriptError becomes kExitBadScript in run().
void Runner::loadByName(const std::string& name) {
    std::string error;
    if (session_->loadScene(name, error)) {
        reportScenes();
        return;
    }
    if (!error.empty()) throw Failure{kExitBadScene, error};
    throw ScriptError("scene '" + name + "' is not in the build list" +
                      (session_->buildList().empty() ? std::string(" (no build list given)")
                                                     : std::string()));
}

void Runner::loadFile(const std::filesystem::path& path) {
    std::string error;
    if (!session_->loadSceneFile(path, error)) throw Failure{kExitBadScene, error};
    reportScenes();
}

void Runner::runFrames(long long n) {
    for (long long i = 0; i < n; ++i) oneFrame();
}

// A wait must fit in one step's frames at the frame time it runs at.
void Runner::checkFrames(double seconds, const char* what) {
    // The same tiny margin as in runSeconds() keeps rounding from adding a frame. At a dt of 0.02,
    // 1 s counts as 50 frames and 200000 s as 10000000, the most one step may take.
    const double frames = std::ceil((seconds - 1e-9) / dt_);
    if (frames > kMaxStepFrames)
        throw ScriptError(std::string(what) + " " + secondsText(seconds) +
                          " s at a frame time of " + secondsText(dt_) + " s takes " +
                          secondsText(frames) +
                          " frames; one step runs at most 10000000 (a larger dt shortens it)");
}

void Runner::runSeconds(double seconds) {
    checkFrames(seconds, "seconds");
    // Goes by realTime, not by the time shown in the output lines. Fifty frames of 0.02 s may add
    // up to slightly under 1; the margin lets the wait end there instead of running a 51st. A wait
    // of 0 s runs no frame.
    const double end = engine_->time().realTime + seconds - 1e-9;
    while (engine_->time().realTime < end) oneFrame();
}

void Runner::place(const std::string& path, engine::Vec3 at, std::optional<engine::Vec3> euler) {
    // The object's pose; a rigid body on it follows at the next physics step.
    SceneObject& o = object(path);
    if (euler)
        o.setPositionAndRotation(at, engine::math::quatFromEuler(*euler));
    else
        o.setPosition(at);
}

// The order matters for the output: scenes loaded in this frame are reported before a scene
// failure ends the run, and a stop signal is looked at last, so the frame it arrives in is
// finished and reported. A quit request is reported once and does not end the script.
void Runner::oneFrame() {
    if (options_.beforeFrame) options_.beforeFrame(*engine_);
    engine_->frame(dt_);
    if (options_.afterFrame) options_.afterFrame(*engine_);
    reportScenes();
    if (!session_->sceneFailure().empty()) throw Failure{kExitBadScene, session_->sceneFailure()};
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

// One frame can load several scenes, so this catches up from the last one reported. The engine
// knows the index of the current scene alone: after two loads in a frame the first line has a null
// index and the second the real one.
void Runner::reportScenes() {
    const auto& history = engine_->loadHistory();
    for (; scenesReported_ < history.size(); ++scenesReported_) {
        const bool last = scenesReported_ + 1 == history.size();
        emit({{"event", "scene"},
              {"scene", history[scenesReported_].name},
              {"index", last ? json(engine_->sceneIndex()) : json(nullptr)}});
    }
}

engine::Input& Runner::input() { return engine_->service<engine::Input>(); }

// Leading slashes are dropped, so /Car and Car are the same. A path is tried from the roots first;
// only a bare name then falls back to the engine's search by name. A/B that is not at that path
// gives null, even if a B exists elsewhere.
SceneObject* Runner::findObject(const std::string& path) const {
    std::string_view p = path;
    while (!p.empty() && p.front() == '/') p.remove_prefix(1);
    if (SceneObject* o = engine_->findPath(p)) return o;
    if (p.find('/') == std::string_view::npos) return engine_->find(p);
    return nullptr;
}

SceneObject& Runner::object(const std::string& path) {
    SceneObject* o = findObject(path);
    if (!o) throw ScriptError("no object at '" + path + "'");
    return *o;
}

Component& Runner::component(SceneObject& o, const std::string& type) {
    Component* c = o.getComponent(type);
    if (!c) throw ScriptError("'" + o.path() + "' has no " + type);
    return *c;
}

// A missing or null argument becomes an empty Arg. The number's JSON form picks the type: 5 is
// passed as an int and 5.0 as a float. An integer outside the 32-bit range, such as 3000000000, is
// passed as a float and may lose its last digits.
Arg Runner::makeArg(const std::optional<json>& v) {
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

void Runner::callOperation(const std::string& path, const std::string& type, const std::string& op,
                   const std::optional<json>& argJson) {
    SceneObject& o = object(path);
    const Arg arg = makeArg(argJson);
    // With a type, the call goes to that component and a refusal is an error. Without one, the
    // binding leaves the type empty and the engine looks for a component that takes the operation.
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

// An object without a Button is an error that ends the run. A button that cannot be pressed just
// gets a note on err_, and the script goes on.
void Runner::click(const std::string& path) {
    SceneObject& o = object(path);
    auto* button = o.getComponent<engine::Button>();
    if (!button) throw ScriptError("'" + o.path() + "' has no Button");
    if (!engine::EventSystem::of(*engine_).click(*button))
        err_ << scriptName_ << ":" << currentLine_ << ": the button '" << o.path()
             << "' cannot be pressed (not interactable, disabled or hidden)\n";
}

void Runner::setField(int line, const std::string& path, const std::string& type,
              const std::string& field, const json& value) {
    Component& c = component(object(path), type);
    const engine::FieldInfo* f = c.type() ? c.type()->field(field) : nullptr;
    if (!f || !f->read) throw ScriptError(type + " has no field '" + field + "'");
    engine::LoadContext ctx;
    // The script and line stand where a file's name would, so errors found while reading the value
    // point at the step. References in the value go through findObject(), so they take bare names
    // as well as paths.
    ctx.file = scriptName_ + ":" + std::to_string(line);
    ctx.objectPath = c.object().path();
    ctx.field = type + "." + field;
    ctx.resolve = [this](std::string_view p) { return findObject(std::string(p)); };
    f->read(c, value, ctx);
    ctx.finish();
    // Asked after finish(), so that errors found there count too; the first one is reported.
    if (!ctx.ok()) throw ScriptError(ctx.errors.front());
}

void Runner::emitError(const std::string& message) {
    if (message.empty()) return;  // an expectation: already reported
    const std::string where =
        currentLine_ ? scriptName_ + ":" + std::to_string(currentLine_) + ": " : "";
    err_ << where << message << "\n";
    // Without an engine, as when the session could not start, there is no frame or time to give,
    // so the line is written here with the script line and the error alone.
    if (engine_)
        emit({{"error", message}});
    else
        out_ << dumpJson(json{{"line", currentLine_}, {"error", message}}) << "\n";
}

// An output line from an object's fields, in the given order (those it holds).
void Runner::emitObject(const json& fields, std::initializer_list<const char*> order) {
    // Fields not named in order are left out, so a new field has to be added to the caller's list
    // as well.
    std::vector<std::pair<std::string, json>> list;
    for (const char* key : order)
        if (auto it = fields.find(key); it != fields.end()) list.emplace_back(key, *it);
    emitList(list);
}

void Runner::emit(std::initializer_list<std::pair<std::string, json>> fields) {
    emitList(std::vector<std::pair<std::string, json>>(fields));
}

// One output line: where in the script and the game it was written, then the fields.
void Runner::emitList(const std::vector<std::pair<std::string, json>>& fields) {
    // Put together by hand so that line, frame and time come first, in this order, whatever order
    // the JSON library would give the keys.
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
    // Flushed line by line, so a program reading the output can follow the run, and lines already
    // written survive a crash.
    out_.flush();
}

}  // namespace scenario

// Run one scenario at a time: the runner takes over the process's log sink, resets the global
// values and, at the end, drops the store in use.
int runScenario(const ScenarioOptions& options, std::ostream& out, std::ostream& err) {
    scenario::Runner runner(options, out, err);
    return runner.run();
}

std::vector<std::string> scenarioCommands() {
    std::vector<std::string> names;
    for (const scenario::Command& c : scenario::commands()) names.emplace_back(c.name);
    return names;
}

}  // namespace app
