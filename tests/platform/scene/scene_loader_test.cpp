/*
 * Checks the path from scene text to live objects: parseSceneText makes a document, validateScene
 * checks it against an engine without building, and loadScene builds it. A test component, Probe,
 * writes its lifecycle steps to a shared journal, so the tests can see which steps ran, in what
 * order and with which references set. Refused files are judged by their error text and by the
 * current scene staying as it was. Accepted ones are inspected as objects or written back to JSON
 * and compared. Parsed scene files are kept outside the engine, so the test for that clears them
 * before and after.
 */
#include "platform/scene/scene_loader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/anim/anim_types.h"
#include "platform/anim/animation_clip.h"
#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_types.h"
#include "platform/core/log.h"
#include "platform/core/registry_builder.h"
#include "platform/render/material.h"
#include "platform/render/mesh_holder.h"
#include "platform/render/render_types.h"
#include "platform/scene/scene_writer.h"
#include "support/fresh_session.h"

namespace {

using namespace engine;

// A function-local static outlives each test's engine, so SetUp has to clear it or one test would
// see the steps of another.
std::vector<std::string>& journal() {
    static std::vector<std::string> j;
    return j;
}

// A component with one field of every shape the loader resolves: plain values, an object
// reference, a component reference, a list of references and wired calls.
struct Probe : Component {
    int count = 0;
    float speed = 1;
    std::string label;
    Vec3 offset{0, 0, 0};
    Color tint = Color::white();
    // A scene file writes these references as object paths. For partner the path names an object,
    // and the field's type picks the component on it.
    Ref<SceneObject> target;
    Ref<Probe> partner;
    std::vector<Ref<SceneObject>> items;
    // A wired call names a target, a component, an operation and an argument; engine.invoke runs
    // it.
    std::vector<Binding> onHit;

    // Writes the paths of the referenced objects, or "-" for an empty reference, so comparing one
    // string checks both the order of the steps and what was resolved by then.
    void onCreate() override {
        // Creation steps must see every reference already resolved.
        journal().push_back("create " + object().path() +
                            " target=" + (target ? target->path() : "-") +
                            " partner=" + (partner ? partner->object().path() : "-"));
    }
    void onShow() override { journal().push_back("show " + object().path()); }
    void onStart() override { journal().push_back("start " + object().path()); }
    // Adds instead of setting, so count shows how often the call ran as well as its argument.
    void bump(int n) { count += n; }
};

// Has no fields, for scenes where a component just has to exist.
struct Plain : Component {};

// The strings are the names scene files use, so the JSON in the tests must match them exactly,
// case included: the operation is "Bump" although the method is bump.
void registerProbeTypes() {
    auto& r = testsupport::session().types();
    registerType<Probe>(r, "Probe")
        .field("count", &Probe::count)
        .field("speed", &Probe::speed)
        .field("label", &Probe::label)
        .field("offset", &Probe::offset)
        .field("tint", &Probe::tint)
        .field("target", &Probe::target)
        .field("partner", &Probe::partner)
        .field("items", &Probe::items)
        .field("onHit", &Probe::onHit)
        .op("Bump", &Probe::bump);
    registerType<Plain>(r, "Plain");
}

class SceneLoaderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        registerProbeTypes();
        journal().clear();
    }

    // Stops at the first failing stage: a text that does not parse never reaches loadScene, and
    // error then holds the parser's message.
    bool load(const std::string& text, std::string& error, const std::string& file = "test.json") {
        auto doc = parseSceneText(text, file, error);
        return doc && loadScene(engine, *doc, error);
    }

    // Returns the message of whichever stage refused the text, under the file name bad.json. It
    // parses and validates but does not load, so the engine's current scene is untouched. A text
    // that passes both stages fails the test here.
    std::string failOf(const std::string& text, const SceneLimits& limits = {}) {
        std::string error;
        auto doc = parseSceneText(text, "bad.json", error, limits);
        if (doc) {
            EXPECT_FALSE(validateScene(engine, *doc, error, limits)) << text;
        }
        return error;
    }

    // Declared before the engine, so it is constructed first and destroyed last and is there for
    // everything the engine logs.
    log::Capture logs;
    Engine engine;
};

// Built to exercise awkward references: Root points forward to Other, which is declared later, and
// down to an inactive child; Other points back to Root through a disabled component; Coin points
// inside its own template and out to the scene.
const char* kGarage = R"({
  "format": 1,
  "name": "Garage",
  "objects": [
    {"name": "Root", "tag": "Player", "position": [1, 2, 3], "rotation": [0, 90, 0], "scale": [2, 2, 2],
     "components": [
       {"type": "Probe", "fields": {"count": 3, "speed": 0.25, "label": "root", "offset": [0, 1, 0],
                                    "tint": "#ff000080", "target": "Root/Child", "partner": "Other",
                                    "items": ["Other", "Root/Child", null],
                                    "onHit": [{"target": "Other", "component": "Probe", "operation": "Bump", "argument": 2}]}}
     ],
     "children": [
       {"name": "Child", "active": false, "components": [{"type": "Plain"}]}
     ]},
    {"name": "Other", "components": [{"type": "Probe", "enabled": false, "fields": {"partner": "Root"}}]}
  ],
  "templates": [
    {"name": "Coin", "components": [{"type": "Probe", "fields": {"target": "Templates/Coin/Shine", "partner": "Other"}}],
     "children": [{"name": "Shine"}]}
  ]
})";

TEST_F(SceneLoaderTest, LoadsValuesReferencesAndTemplates) {
    std::string error;
    ASSERT_TRUE(load(kGarage, error)) << error;
    EXPECT_EQ(engine.sceneName(), "Garage");

    SceneObject* root = engine.findPath("Root");
    SceneObject* child = engine.findPath("Root/Child");
    SceneObject* other = engine.findPath("Other");
    ASSERT_TRUE(root && child && other);
    EXPECT_EQ(root->tag(), "Player");
    EXPECT_FLOAT_EQ(root->localPosition().y, 2);
    // The angle may pass through a quaternion and come back with float rounding, so it is compared
    // with a tolerance.
    EXPECT_NEAR(root->localEulerAngles().y, 90, 1e-3);
    EXPECT_FLOAT_EQ(root->localScale().z, 2);
    EXPECT_FALSE(child->activeSelf());

    auto* p = root->getComponent<Probe>();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->count, 3);
    EXPECT_FLOAT_EQ(p->speed, 0.25f);
    EXPECT_EQ(p->label, "root");
    // The last pair of hex digits in #ff000080 is alpha: 80 is 128, and 128 / 255 is about 0.5.
    EXPECT_FLOAT_EQ(p->tint.a, 128 / 255.f);
    EXPECT_EQ(p->target.get(), child);  // inactive objects resolve too
    EXPECT_EQ(p->partner.get(), other->getComponent<Probe>());
    // The null in the list keeps its place as an empty reference, so the size is 3 and the
    // positions match the file.
    ASSERT_EQ(p->items.size(), 3u);
    EXPECT_EQ(p->items[0].get(), other);
    EXPECT_EQ(p->items[1].get(), child);
    EXPECT_FALSE(p->items[2]);
    ASSERT_EQ(p->onHit.size(), 1u);
    // Runs Bump with argument 2 on Other's Probe, taking its count from 0 to 2. That component is
    // disabled, so a wired call reaches it all the same.
    EXPECT_TRUE(engine.invoke(p->onHit[0]));
    EXPECT_EQ(other->getComponent<Probe>()->count, 2);
    EXPECT_FALSE(other->getComponent<Probe>()->enabled());

    // Templates sit under an inactive holder; their own flag stays on, so copies start active
    // and point their inside references at the copy while outside ones are kept.
    SceneObject* coin = engine.findPath("Templates/Coin");
    ASSERT_TRUE(coin);
    EXPECT_TRUE(coin->activeSelf());
    EXPECT_FALSE(coin->activeInHierarchy());
    // A template can be reached by its full path, as above, but a search by bare name must not
    // return it.
    EXPECT_EQ(engine.find("Coin"), nullptr);
    SceneObject& copy = engine.instantiate(*coin);
    EXPECT_TRUE(copy.activeInHierarchy());
    auto* cp = copy.getComponent<Probe>();
    EXPECT_EQ(cp->target.get(), copy.find("Shine"));
    EXPECT_EQ(cp->partner.get(), other->getComponent<Probe>());
}

TEST_F(SceneLoaderTest, WrittenSceneReadsBackTheSame) {
    std::string error;
    ASSERT_TRUE(load(kGarage, error)) << error;
    // The first written form is the reference: it is loaded again into the same engine, replacing
    // the scene, and the second writing must equal it.
    const nlohmann::json first = sceneToJson(engine);
    EXPECT_EQ(first["templates"].size(), 1u);
    // Root and Other only: the holder that templates sit under is not written as an object, and
    // Coin goes in its own list.
    EXPECT_EQ(first["objects"].size(), 2u);
    ASSERT_TRUE(load(first.dump(), error)) << error;
    EXPECT_EQ(sceneToJson(engine), first);
    // Spot checks that the writer kept what matters (not just that it is stable).
    const auto& probe = first["objects"][0]["components"][0]["fields"];
    // 0.25 is exact in a float, so it can be compared directly; a value such as 0.1 would be
    // rounded when stored.
    EXPECT_EQ(probe["speed"], 0.25);
    EXPECT_EQ(probe["target"], "Root/Child");
    EXPECT_EQ(probe["items"], nlohmann::json::parse(R"(["Other", "Root/Child", null])"));
    EXPECT_EQ(first["objects"][1]["components"][0]["enabled"], false);
}

TEST_F(SceneLoaderTest, AssetsJoinTheSharedLibrariesOnlyWithAnAcceptedScene) {
    registerRenderTypes(testsupport::session().types());
    registerAnimTypes(testsupport::session().types());
    registerAudioTypes(testsupport::session().types());
    // A material, an animation clip and a sound defined in the file, then used by name.
    auto scene = [](const std::string& tail) {
        return R"({"format": 1, "objects": [
          {"name": "A", "components": [
            {"type": "MeshRenderer", "fields": {"materials": [{"name": "LibMat", "color": "#ff0000"}]}},
            {"type": "AnimationPlayer", "fields": {"clip": {"name": "LibClip", "length": 2}}},
            {"type": "AudioSource", "fields": {"clip": {"name": "LibSound", "length": 3}}}]},
          {"name": "B", "components": [
            {"type": "MeshRenderer", "fields": {"materials": ["LibMat"]}},
            {"type": "AnimationPlayer", "fields": {"clip": "LibClip"}})" +
               tail + "]}]}";
    };
    // Looks up the material, the animation clip and the sound by name, in that order, so one
    // comparison covers all three libraries.
    auto inLibraries = [] {
        return std::vector<bool>{MaterialLibrary::current().find("LibMat") != nullptr,
                                 AnimationLibrary::current().find("LibClip") != nullptr,
                                 AudioClip::find("LibSound") != nullptr};
    };
    const std::vector<bool> none{false, false, false}, all{true, true, true};

    // The refused case has to run first, because the load at the end puts these names in the
    // libraries and none could no longer be expected. The bad field sits in the last component,
    // after all three assets were defined.
    EXPECT_NE(failOf(scene(R"(, {"type": "Probe", "fields": {"nope": 1}})")), "");
    EXPECT_EQ(inLibraries(), none) << "a refused file adds nothing";
    std::string error;
    auto doc = parseSceneText(scene(""), "good.json", error);
    ASSERT_TRUE(doc) << error;
    // B uses names that the libraries do not hold yet, so the check has to resolve them from the
    // definitions in A, earlier in the same file.
    ASSERT_TRUE(validateScene(engine, *doc, error))
        << error << "\n(names defined earlier in the file resolve)";
    EXPECT_EQ(inLibraries(), none) << "checking alone adds nothing";
    // The document that was only checked before is now loaded, so checking must leave it usable.
    ASSERT_TRUE(loadScene(engine, *doc, error)) << error;
    EXPECT_EQ(inLibraries(), all);
    EXPECT_EQ(AudioClip::find("LibSound")->length, 3);
}

TEST_F(SceneLoaderTest, AWrittenSceneWithAMeshGivenAsDataReadsBack) {
    registerRenderTypes(testsupport::session().types());
    std::string error;
    ASSERT_TRUE(load(R"({"format": 1, "objects": [
      {"name": "Ground", "components": [
        {"type": "MeshHolder", "fields": {"mesh": {"primitive": "plane", "width": 4, "depth": 2, "divisions": 3}}}]},
      {"name": "Tri", "components": [
        {"type": "MeshHolder", "fields": {"mesh": {"name": "tri", "positions": [[0,0,0],[1,0,0],[0,0,1]], "indices": [0, 2, 1]}}}]},
      {"name": "Box", "components": [{"type": "MeshHolder", "fields": {"mesh": "box"}}]}]})",
                     error))
        << error;
    const nlohmann::json first = sceneToJson(engine);
    ASSERT_TRUE(load(first.dump(), error)) << error;
    EXPECT_EQ(sceneToJson(engine), first);
    // Looks the object up on each call, so the checks below see the meshes made by the second
    // load, not those of the first.
    auto mesh = [&](const char* name) {
        return engine.find(name)->getComponent<MeshHolder>()->mesh;
    };
    // Three divisions a side give 4 * 4 = 16 vertices and 3 * 3 cells of two triangles, which is
    // 18.
    EXPECT_EQ(mesh("Ground")->vertexCount(), 16u);
    EXPECT_EQ(mesh("Ground")->triangleCount(), 18u);
    EXPECT_EQ(mesh("Tri")->positions[2], Vec3(0, 0, 1));
    EXPECT_EQ(first["objects"][2]["components"][0]["fields"]["mesh"], "box")
        << "primitives by name";
    // The runner's description sums a mesh given as data up instead of listing it.
    EXPECT_EQ(describeObject(*engine.find("Ground"))["components"][0]["fields"]["mesh"],
              nlohmann::json::parse(R"({"name": "plane", "vertices": 16, "triangles": 18})"));
}

TEST_F(SceneLoaderTest, CreationStepsRunAfterTheWholeSceneIsBuilt) {
    std::string error;
    ASSERT_TRUE(load(kGarage, error)) << error;
    // Root's partner is declared after it, yet its creation step already sees it. The
    // disabled Probe on Other is created but not shown; nothing has started before a frame.
    const std::vector<std::string> expected = {
        "create Root target=Root/Child partner=Other",
        "show Root",
        "create Other target=- partner=Root",
    };
    // Each object is created and shown before the next one is created. No line for Coin appears,
    // so components in a template run no creation step.
    EXPECT_EQ(journal(), expected);
    // A start step waits for a frame. Root's is the last entry, so the disabled Probe on Other did
    // not start after it.
    engine.frame(1.0 / 64);
    EXPECT_EQ(journal().back(), "start Root");
}

TEST_F(SceneLoaderTest, ErrorsNameFileObjectAndField) {
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> mentions;
    };
    // Wraps a list of objects in an otherwise valid scene, so the fault in a case lies in the
    // objects alone.
    auto scene = [](const std::string& objects) {
        return R"({"format": 1, "objects": [)" + objects + "]}";
    };
    // A child is named by its path, such as A/B, and an object without a name by its index, [0]. A
    // component is given by index while its type or keys are in doubt and by type name for its
    // fields. 1e39 is a finite double but exceeds the largest float, about 3.4e38, so as a scale
    // it must be refused as not finite.
    const std::vector<Case> cases = {
        {"bad JSON", R"({"format": 1, "objects": [)", {"bad.json", "not valid JSON"}},
        // Whitespace is dropped before parsing: two numbers must not merge into one, and the
        // message must still point at the line as written.
        {"numbers without a comma",
         "{\"format\": 1,\n \"objects\": [\n {\"name\": \"A\", \"position\": [1 2, 3]}]}",
         {"not valid JSON", "line 3"}},
        {"no format", R"({"objects": []})", {"bad.json", "field 'format'", "missing"}},
        {"newer format", R"({"format": 2, "objects": []})", {"field 'format'", "format 2"}},
        {"unknown top key",
         R"({"format": 1, "objects": [], "objcts": []})",
         {"field 'objcts'", "unknown key"}},
        {"object without name",
         scene(R"({"tag": "x"})"),
         {"object '[0]'", "field 'name'", "missing"}},
        {"slash in name", scene(R"({"name": "a/b"})"), {"field 'name'", "'/'"}},
        {"unknown object key",
         scene(R"({"name": "A", "colour": 1})"),
         {"object 'A'", "field 'colour'"}},
        {"unknown type",
         scene(R"({"name": "A", "children": [{"name": "B", "components": [{"type": "Nope"}]}]})"),
         {"object 'A/B'", "field 'components[0].type'", "unknown component type 'Nope'"}},
        {"unknown field",
         scene(R"({"name": "A", "components": [{"type": "Probe", "fields": {"cuont": 1}}]})"),
         {"object 'A'", "field 'Probe.cuont'", "unknown field"}},
        {"wrong value type",
         scene(R"({"name": "A", "components": [{"type": "Probe", "fields": {"count": "three"}}]})"),
         {"object 'A'", "field 'Probe.count'", "expected a whole number, got text"}},
        {"unresolved reference",
         scene(
             R"({"name": "A", "components": [{"type": "Probe", "fields": {"target": "Nowhere"}}]})"),
         {"object 'A'", "field 'Probe.target'", "no object at path 'Nowhere'"}},
        {"reference to the wrong component",
         scene(
             R"({"name": "A", "components": [{"type": "Probe", "fields": {"partner": "B"}}]}, {"name": "B"})"),
         {"object 'A'", "field 'Probe.partner'", "no component of the field's type"}},
        {"short position",
         scene(R"({"name": "A", "position": [1, 2]})"),
         {"object 'A'", "field 'position'"}},
        {"infinite scale",
         scene(R"({"name": "A", "scale": [1e39, 1, 1]})"),
         {"field 'scale'", "finite"}},
        {"child survives loads",
         scene(R"({"name": "A", "children": [{"name": "B", "survivesLoads": true}]})"),
         {"object 'A/B'", "field 'survivesLoads'"}},
        {"reserved root name", scene(R"({"name": "Templates"})"), {"field 'name'", "reserved"}},
        {"bad component entry",
         scene(R"({"name": "A", "components": [{"type": "Plain", "feilds": {}}]})"),
         {"field 'components[0].feilds'"}},
    };
    for (const Case& c : cases) {
        const std::string error = failOf(c.text);
        // The fragments may stand anywhere in the message, so its wording around them can change
        // without breaking the test.
        for (const std::string& m : c.mentions)
            EXPECT_NE(error.find(m), std::string::npos) << c.what << ": " << error;
    }
}

TEST_F(SceneLoaderTest, HostileSizesAreRefused) {
    // Objects nested past the cap.
    std::string deep = R"({"name": "L0"})";
    // Each pass wraps the previous text in one more parent, so L0 ends up innermost and L69
    // outermost: 70 levels against a cap of 64.
    for (int i = 1; i < 70; ++i)
        deep = R"({"name": "L)" + std::to_string(i) + R"(", "children": [)" + deep + "]}";
    EXPECT_NE(failOf(R"({"format": 1, "objects": [)" + deep + "]}").find("deeper than 64"),
              std::string::npos);

    // Values nested without end inside a field, and a text made of brackets only.
    std::string brackets(100000, '[');
    // The brackets are never closed, so the text is malformed as well. Expecting the depth message
    // shows that nesting is stopped on the way in; a recursive parser would otherwise spend stack
    // on every one of the 100,000 levels.
    EXPECT_NE(
        failOf(
            R"({"format": 1, "objects": [{"name": "A", "components": [{"type": "Probe", "fields": {"count": )" +
            brackets + "}}]}]}")
            .find("nest deeper"),
        std::string::npos);

    // Tight limits keep the test texts short. The four-object scene stays under 400 bytes, so the
    // object count is what refuses it.
    SceneLimits small;
    small.maxObjects = 3;
    small.maxFileBytes = 400;
    EXPECT_NE(
        failOf(
            R"({"format": 1, "objects": [{"name": "A"}, {"name": "B"}, {"name": "C"}, {"name": "D"}]})",
            small)
            .find("more than 3 objects"),
        std::string::npos);
    // 500 spaces and two braces make 502 bytes. The limit applies to the text as given, before
    // whitespace is dropped.
    EXPECT_NE(failOf(std::string(500, ' ') + "{}", small).find("larger than 400 bytes"),
              std::string::npos);
}

// What a whole scene may ask for is bounded: each case is a small file that would have asked
// for gigabytes, refused before anything is allocated, with the object and field named.
TEST_F(SceneLoaderTest, SceneBudgetsRefuseWhatNoRealSceneAsksFor) {
    registerRenderTypes(testsupport::session().types());
    // Makes n objects named O0, O1 and so on with the same component, so the name in an error
    // tells which one crossed a budget.
    auto objects = [](int n, const std::string& component) {
        std::string list;
        for (int i = 0; i < n; ++i)
            list += (i ? "," : "") + std::string(R"({"name": "O)") + std::to_string(i) +
                    R"(", "components": [)" + component + "]}";
        return R"({"format": 1, "objects": [)" + list + "]}";
    };
    // 512 divisions give 513 * 513 = 263,169 vertices. Three such planes hold 789,507 and a fourth
    // makes 1,052,676, over the limit of 1,000,000.
    const std::string plane512 =
        R"({"type": "MeshHolder", "fields": {"mesh": {"primitive": "plane", "divisions": 512}}})";
    auto emitter = [](const std::string& fields) {
        return R"({"type": "ParticleEmitter", "fields": {)" + fields + "}}";
    };
    struct Case {
        const char* what;
        std::string scene;
        std::string said;  // in the error
    };
    // Some budgets apply to one component and others to the whole scene. Each of the six emitters
    // is within its own limit of 10,000, but the sixth brings the sum to 60,000, so the error
    // names O5.
    const Case cases[] = {
        {"planes of 263,169 vertices each, the fourth passes the total", objects(100, plane512),
         "object 'O3': field 'MeshHolder.mesh': the scene's generated meshes would hold more "
         "than 1000000 vertices with this plane (263169; a scene budget)"},
        {"an emitter keeping ten million particles",
         objects(1, emitter(R"("maxParticles": 10000000)")),
         "object 'O0': field 'ParticleEmitter.maxParticles': expected a value from 0 to 10000 "
         "(a scene budget)"},
        {"an emitter at ten million a second", objects(1, emitter(R"("rate": 1e7)")),
         "object 'O0': field 'ParticleEmitter.rate': expected a value from 0 to 10000"},
        {"emitters that together keep too many", objects(6, emitter(R"("maxParticles": 10000)")),
         "object 'O5': field 'ParticleEmitter.maxParticles': the scene's particle emitters "
         "together would keep more than 50000 particles"},
    };
    for (const Case& c : cases) {
        const std::string error = failOf(c.scene);
        EXPECT_NE(error.find(c.said), std::string::npos) << c.what << "\n" << error;
    }
    // Just inside every budget loads.
    std::string error;
    EXPECT_TRUE(load(objects(3, plane512), error)) << error;
    // Five emitters of 10,000 reach exactly 50,000, and the rate sits on the top of its range: the
    // limits themselves are allowed.
    EXPECT_TRUE(load(objects(5, emitter(R"("maxParticles": 10000, "rate": 10000)")), error))
        << error;
}

TEST_F(SceneLoaderTest, BadFileLeavesTheCurrentSceneAlone) {
    std::string error;
    ASSERT_TRUE(load(kGarage, error)) << error;
    // Drops the steps of the good load, so any entry at the end could come only from the refused
    // file.
    journal().clear();
    // The error sits in the last object, after good ones that would otherwise be built.
    const char* bad = R"({"format": 1, "name": "Broken", "objects": [
        {"name": "Fine", "components": [{"type": "Probe"}]},
        {"name": "Bad", "components": [{"type": "Probe", "fields": {"speed": true}}]}]})";
    // The value true is not taken as the number 1: a speed must be a number.
    EXPECT_FALSE(load(bad, error, "broken.json"));
    EXPECT_NE(error.find("broken.json: object 'Bad': field 'Probe.speed'"), std::string::npos)
        << error;
    EXPECT_EQ(engine.sceneName(), "Garage");
    EXPECT_TRUE(engine.findPath("Root"));
    // Fine is valid and comes first, so finding it here would mean that building began before the
    // whole file was checked.
    EXPECT_FALSE(engine.findPath("Fine"));
    EXPECT_TRUE(journal().empty());
}

TEST_F(SceneLoaderTest, BuildListSourceWithBadFileBuildsNothing) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("gs_scene_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    {
        std::ofstream(dir / "bad.json") << R"({"format": 1, "objects": [
            {"name": "Fine", "components": [{"type": "Probe"}]},
            {"name": "Bad", "components": [{"type": "Probe", "fields": {"target": "Missing"}}]}]})";
    }
    // Here the file is read through the build list, where no error string is passed in, so the
    // message has to be looked for in the log.
    engine.setBuildList({{"Bad", sceneFileSource(dir / "bad.json")}});
    // The load is requested by name and given two frames to happen, unlike loadSceneNow, which
    // reports its result at once.
    engine.loadScene("Bad");
    engine.frame(1.0 / 64);
    engine.frame(1.0 / 64);
    EXPECT_EQ(engine.liveObjectCount(), 0u);
    EXPECT_TRUE(journal().empty());  // no creation step of a half-read scene ran
    EXPECT_TRUE(
        logs.contains("bad.json: object 'Bad': field 'Probe.target': no object at path 'Missing'"));
    std::filesystem::remove_all(dir);
}

TEST_F(SceneLoaderTest, ReferencesReachSurvivorsButNotTheOldScene) {
    std::string error;
    ASSERT_TRUE(load(R"({"format": 1, "name": "One", "objects": [
        {"name": "Music", "survivesLoads": true}, {"name": "Gone"}]})",
                     error))
        << error;
    // Guards the setup: if the flag had not been read from the file, the check on Music below
    // would fail for the wrong reason.
    ASSERT_TRUE(engine.findPath("Music")->survivesLoads());
    ASSERT_TRUE(load(R"({"format": 1, "name": "Two", "objects": [
        {"name": "A", "components": [{"type": "Probe", "fields": {"target": "Music"}}]}]})",
                     error))
        << error;
    // Music was not declared in scene Two, so the path has to be resolved against the object that
    // survived from scene One.
    EXPECT_EQ(engine.findPath("A")->getComponent<Probe>()->target.get(), engine.findPath("Music"));

    // A is live at this moment but would go when a new scene replaces this one, so a reference to
    // it must be refused instead of being left pointing at a removed object.
    const std::string stale = failOf(R"({"format": 1, "objects": [
        {"name": "B", "components": [{"type": "Probe", "fields": {"target": "A"}}]}]})");
    EXPECT_NE(stale.find("no object at path 'A'"), std::string::npos) << stale;
}

}  // namespace

// A scene file is parsed and checked once while it stays unchanged; every load still makes
// its own objects from the kept form, and a changed file is read again.
TEST_F(SceneLoaderTest, SceneFilesAreKeptUntilTheyChange) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("gs_kept_test_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path file = dir / "kept.json";
    // Rewrites the whole file with a given label; everything else stays the same, so labels of
    // equal length give files of equal size.
    auto write = [&](const std::string& label) {
        std::ofstream(file) << R"({"format": 1, "name": "Kept", "objects": [
            {"name": "Root", "components": [{"type": "Probe", "fields":
              {"label": ")" << label
                            << R"(", "count": 2, "items": ["Root"]}}]}]})";
    };
    // Looks the component up on every call, since each load replaces the objects and a stored
    // pointer would be left dangling.
    auto probe = [&] { return engine.findPath("Root")->getComponent<Probe>(); };
    // Kept files belong to the process, not to the engine, so entries from earlier loads would
    // upset the count of 1 below.
    forgetKeptSceneFiles();
    write("first");
    std::string error;
    ASSERT_TRUE(loadSceneFile(engine, file, error)) << error;
    EXPECT_EQ(keptSceneFileCount(), 1u);
    // Changes the live objects, not the file, so a kept form that shared data with them would show
    // these edits on the next load.
    probe()->label = "changed in play";
    probe()->items.clear();

    // Same bytes on disk and the same modification time: built from the kept form, and none
    // of the changes made to the last scene show.
    const auto stamp = fs::last_write_time(file);
    write("other");  // same size as "first"
    // The file now says "other", but its size and modification time are as before, so nothing
    // marks it as changed. Getting "first" back proves that the kept form was used.
    fs::last_write_time(file, stamp);
    ASSERT_TRUE(loadSceneFile(engine, file, error)) << error;
    EXPECT_EQ(probe()->label, "first");
    ASSERT_EQ(probe()->items.size(), 1u);
    // The reference must lead to the newly built Root, so paths are resolved again on every load
    // and not stored as pointers.
    EXPECT_EQ(probe()->items[0].get(), &probe()->object());

    // A new modification time: read again, through the build list too.
    fs::last_write_time(file, stamp + std::chrono::seconds(5));
    engine.setBuildList({{"Kept", sceneFileSource(file)}});
    // Loads at once, without a frame, and returns whether it worked. The label "other" shows that
    // the newer time made the loader read the file again.
    ASSERT_TRUE(engine.loadSceneNow("Kept"));
    EXPECT_EQ(probe()->label, "other");

    // Broken on disk: the error is reported and the current scene stays.
    std::ofstream(file)
        << R"({"format": 1, "objects": [{"name": "Root", "components": [{"type": "Nope"}]}]})";
    EXPECT_FALSE(loadSceneFile(engine, file, error));
    EXPECT_NE(error.find("unknown component type 'Nope'"), std::string::npos) << error;
    // Neither the failed load nor the older kept form replaces the scene that is running.
    EXPECT_EQ(probe()->label, "other");
    EXPECT_FALSE(loadSceneFile(engine, file, error));  // a failed file is not kept
    // Clears the process-wide store again, so later tests do not start with an entry for a file
    // that is about to be deleted.
    forgetKeptSceneFiles();
    fs::remove_all(dir);
}
