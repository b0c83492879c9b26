// The scenario runner's parts (app-internal; the entry point is app/scenario.h):
// - scenario.cpp: the run, reading the script, setting up the engine, frames, acting on objects
//   and the output lines;
// - scenario_commands.cpp: the table of script commands, one function per command that checks
//   its line and returns the work it will do;
// - scenario_queries.cpp: what `print`, `expect` and `until` read, and how they compare.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <iosfwd>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/game_session.h"
#include "app/scenario.h"
#include "app/script.h"
#include "platform/core/arg.h"
#include "platform/core/log.h"
#include "platform/core/mathf.h"
#include "platform/input/input.h"

namespace engine {
class Component;
class Engine;
class SceneObject;
struct TypeInfo;
}  // namespace engine

namespace app::scenario {

using json = nlohmann::json;

// Ends the run with an exit code; the message is for people.
struct Failure {
    int code;
    std::string message;
};

// A stop signal arrived: the frame that ran has finished and the run ends as a quit does.
struct Stopped {};

// Something to print or compare: "text HUD/Coins", "store TotalCash", "scene", ...
struct Query {
    std::string kind;
    std::string path;       // object path, for the kinds that take one
    std::string component;  // field queries
    std::string name;       // field name, store key, axis, button, key or global name
    std::string label;      // as written back in output lines
    long long from = 0;     // vertices: the first index...
    long long count = -1;   // ...and how many (-1: all)
    bool onObject = false;  // looks at the object at `path`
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

using Work = std::function<void()>;

struct Step {
    int line = 0;
    Work run;
};

// One step runs at most this many frames and waits at most this long, so that no line of a
// script (a huge count, a tiny frame time) can keep the run going for ever.
constexpr double kMaxStepFrames = 1e7;
constexpr double kMaxStepSeconds = 1e6;
constexpr double kMinFrameTime = 1e-6;

// The process-wide values that live across scene loads: the cross-scene selections and the
// vehicle package's settings. A run starts them from their start-of-app values.
struct GlobalValue {
    const char* name;
    int (*get)();
    void (*set)(int);
    int initial;
};
const std::vector<GlobalValue>& globalValues();
const GlobalValue* findGlobal(std::string_view name);
std::string globalNames();

std::string quoteIfNeeded(const std::string& s);
// "Type.name" -> ("Type", "name"); the last dot splits, so type names may hold dots.
std::pair<std::string, std::string> splitMember(const std::string& s);
double tidyTime(double t);
std::string secondsText(double s);

class Runner;

// A script command: its name and the function that checks its line (the command word already
// read) and returns the work it will do. A bad line throws ScriptError.
struct Command {
    const char* name;
    Work (Runner::*parse)(LineReader& r, const std::string& name);
};
std::span<const Command> commands();

class Runner {
public:
    Runner(const ScenarioOptions& options, std::ostream& out, std::ostream& err);
    int run();

private:
    // Reading the script (scenario.cpp).
    std::string readScript();
    std::vector<Step> parseScript(const std::string& text);
    Step parseLine(int number, const std::string& line);
    static bool isGlobalNext(const LineReader& r);
    static void checkSeconds(double sec, const char* what);
    const engine::TypeInfo* requireType(const std::string& type);
    engine::Key parseKey(LineReader& r);
    static void checkArg(const std::optional<json>& arg);
    std::filesystem::path resolvePath(const std::string& p) const;

    // The commands (scenario_commands.cpp), in the order of docs/scenario-runner.md.
    friend std::span<const Command> commands();
    Work dtCommand(LineReader& r, const std::string& name);
    Work seedCommand(LineReader& r, const std::string& name);
    Work saveCommand(LineReader& r, const std::string& name);
    Work saveFileCommand(LineReader& r, const std::string& name);
    Work loadCommand(LineReader& r, const std::string& name);
    Work loadFileCommand(LineReader& r, const std::string& name);
    Work setCommand(LineReader& r, const std::string& name);
    Work deviceCommand(LineReader& r, const std::string& name);
    Work framesCommand(LineReader& r, const std::string& name);
    Work secondsCommand(LineReader& r, const std::string& name);
    Work untilCommand(LineReader& r, const std::string& name);
    Work timescaleCommand(LineReader& r, const std::string& name);
    Work callCommand(LineReader& r, const std::string& name);
    Work messageCommand(LineReader& r, const std::string& name);
    Work clickCommand(LineReader& r, const std::string& name);
    Work showCommand(LineReader& r, const std::string& name);
    Work placeCommand(LineReader& r, const std::string& name);
    Work enableCommand(LineReader& r, const std::string& name);
    Work keyCommand(LineReader& r, const std::string& name);
    Work holdCommand(LineReader& r, const std::string& name);
    Work axisCommand(LineReader& r, const std::string& name);
    Work pointerCommand(LineReader& r, const std::string& name);
    Work echoCommand(LineReader& r, const std::string& name);
    Work clearCommand(LineReader& r, const std::string& name);
    Work printCommand(LineReader& r, const std::string& name);
    Work expectCommand(LineReader& r, const std::string& name);

    // Running (scenario.cpp).
    void setUp();
    void loadByName(const std::string& name);
    void loadFile(const std::filesystem::path& path);
    void runFrames(long long n);
    void checkFrames(double seconds, const char* what);
    void runSeconds(double seconds);
    void place(const std::string& path, engine::Vec3 at, std::optional<engine::Vec3> euler);
    void oneFrame();
    void reportScenes();
    engine::Input& input();
    engine::SceneObject* findObject(const std::string& path) const;
    engine::SceneObject& object(const std::string& path);
    engine::Component& component(engine::SceneObject& o, const std::string& type);
    engine::Arg makeArg(const std::optional<json>& v);
    void callOperation(const std::string& path, const std::string& type, const std::string& op,
                       const std::optional<json>& argJson);
    void click(const std::string& path);
    void setField(int line, const std::string& path, const std::string& type,
                  const std::string& field, const json& value);

    // Printing and expecting (scenario_queries.cpp).
    Query parseQuery(LineReader& r, bool forExpect);
    Expectation parseExpectation(LineReader& r);
    json value(const Query& q, json* details);
    json runValue(const Query& q, json* details);
    json objectValue(const Query& q, engine::SceneObject& target);
    bool holds(const Expectation& x, json& actual);
    static void noteDropped(const Query& q, json& line);
    void print(const Query& q);
    void expect(const Expectation& x);
    void waitUntil(const Expectation& x, double maxSeconds);
    void fail(const char* what, const Expectation& x, const json& actual, const std::string& note);

    // Output lines (scenario.cpp).
    void emitError(const std::string& message);
    void emitObject(const json& fields, std::initializer_list<const char*> order);
    void emit(std::initializer_list<std::pair<std::string, json>> fields);
    void emitList(const std::vector<std::pair<std::string, json>>& fields);

    const ScenarioOptions& options_;
    std::ostream& out_;
    std::ostream& err_;
    std::string scriptName_;
    std::filesystem::path baseDir_;
    double dt_;
    std::unique_ptr<GameSession> session_;
    engine::Engine* engine_ = nullptr;
    std::vector<engine::log::Line> logLines_;
    size_t scenesReported_ = 0;
    int currentLine_ = 0;
    int parsingLine_ = 0;  // the script line being read
    int failedExpectations_ = 0;
    bool quitReported_ = false;
};

}  // namespace app::scenario
