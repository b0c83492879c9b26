// Render data: shared meshes and materials versus per-object instances, bounds, cameras,
// scene values for meshes and materials, particles and trails.
#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "platform/core/mathf.h"
#include "platform/render/camera.h"
#include "platform/render/mesh_holder.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_emitter.h"
#include "platform/render/primitives.h"
#include "platform/render/render_codecs.h"
#include "platform/render/render_settings.h"
#include "platform/render/render_types.h"
#include "platform/render/trail.h"
#include "support/fresh_session.h"

using namespace engine;

namespace {

// gtest builds a new fixture for each test, so no objects carry over between engines. The render
// types are registered before a test body adds render components or builds a scene with them.
class RenderTest : public ::testing::Test {
  protected:
    void SetUp() override { registerRenderTypes(testsupport::session().types()); }
    // Both pointers are shared, so two bodies given the same mesh or material use one asset. A
    // null material still fills one slot, giving a list with one null entry.
    SceneObject& bodyWith(const char* name, MeshPtr mesh, MaterialPtr mat) {
        SceneObject& o = e.createObject(name);
        o.addComponent<MeshHolder>().setMesh(std::move(mesh));
        o.addComponent<MeshRenderer>().materials = {std::move(mat)};
        return o;
    }
    // A power of two is exact in binary, so summed frames carry no rounding: 16 frames are exactly
    // 0.25 seconds.
    static constexpr double kDt = 1.0 / 64;
    Engine e;
};

TEST_F(RenderTest, InstanceMeshIsTheObjectsOwnCopy) {
    MeshPtr shared = primitives::box();
    SceneObject& a = bodyWith("A", shared, nullptr);
    SceneObject& b = bodyWith("B", shared, nullptr);
    const Vec3 original = shared->positions[0];

    MeshPtr mine = a.getComponent<MeshHolder>()->instanceMesh();
    ASSERT_NE(mine, shared);
    EXPECT_EQ(a.getComponent<MeshHolder>()->instanceMesh(), mine);  // made once, then kept
    mine->positions[0] += Vec3(0, -0.3f, 0);
    EXPECT_EQ(shared->positions[0], original);
    EXPECT_EQ(b.getComponent<MeshHolder>()->mesh, shared);

    // A copy of the dented object starts from the dent but gets its own instance.
    SceneObject& copy = e.instantiate(a);
    // The copy has no instance although the original has one, yet its first instanceMesh() starts
    // from the dented vertex. The last check edits theirs to show that the write does not reach
    // mine.
    auto* ch = copy.getComponent<MeshHolder>();
    EXPECT_FALSE(ch->hasInstance());
    MeshPtr theirs = ch->instanceMesh();
    EXPECT_NE(theirs, mine);
    EXPECT_EQ(theirs->positions[0], mine->positions[0]);
    theirs->positions[0] = Vec3(9);
    EXPECT_NE(mine->positions[0], Vec3(9));
}

TEST_F(RenderTest, MaterialInstanceVersusSharedMaterial) {
    auto brake = std::make_shared<Material>();
    brake->name = "BrakeLight";
    SceneObject& left = bodyWith("L", primitives::primitive("box"), brake);
    SceneObject& right = bodyWith("R", primitives::primitive("box"), brake);

    // Changing the shared asset shows on every renderer that uses it.
    brake->enableKeyword("_EMISSION");
    // The factor scales all four channels, alpha included, so (1, 0, 0, 1) becomes (4, 0, 0, 4).
    brake->setColor("_EmissionColor", Color(1, 0, 0, 1) * 4.f);
    for (SceneObject* o : {&left, &right}) {
        MaterialPtr m = o->getComponent<MeshRenderer>()->sharedMaterial();
        EXPECT_TRUE(m->isKeywordEnabled("_EMISSION"));
        EXPECT_EQ(m->getColor("_EmissionColor"), Color(4, 0, 0, 4));  // no clamping
    }
    brake->disableKeyword("_EMISSION");
    EXPECT_FALSE(brake->isKeywordEnabled("_EMISSION"));

    // material() gives one renderer its own copy.
    auto* r = left.getComponent<MeshRenderer>();
    // The first call makes the copy and the second must return the same pointer, or edits such as
    // the colour and offset below would be lost on the next call.
    MaterialPtr own = r->material();
    EXPECT_NE(own, brake);
    EXPECT_EQ(r->material(), own);
    own->color = Color(0, 1, 0);
    own->mainTextureOffset = {0.4f, -0.8f};
    EXPECT_EQ(brake->color, Color::white());
    EXPECT_EQ(right.getComponent<MeshRenderer>()->sharedMaterial(), brake);
    // The name _Color reads the color member, and a name that was not set gives clear instead of
    // failing.
    EXPECT_EQ(own->getColor("_Color"), Color(0, 1, 0));
    EXPECT_EQ(own->getColor("_Unset"), Color::clear());

    // Replacing the slot drops the instance; the next material() copies the new one.
    auto locked = std::make_shared<Material>();
    r->setMaterial(locked);
    EXPECT_EQ(r->sharedMaterial(), locked);
    EXPECT_NE(r->material(), locked);
}

TEST_F(RenderTest, WorldBoundsFollowTheObjectsTransform) {
    SceneObject& o = bodyWith("Box", primitives::box({2, 1, 4}), nullptr);
    o.setPosition({10, 0, 0});
    o.setLocalScale({2, 2, 2});
    // A box of (2, 1, 4) scaled by 2 on every axis measures (4, 2, 8), and its centre moves with
    // the position.
    Bounds wb = o.getComponent<MeshRenderer>()->worldBounds();
    EXPECT_EQ(wb.center, Vec3(10, 0, 0));
    EXPECT_EQ(wb.size(), Vec3(4, 2, 8));
    o.setEulerAngles({0, 90, 0});  // a quarter turn swaps x and z extents
    wb = o.getComponent<MeshRenderer>()->worldBounds();
    EXPECT_NEAR(wb.size().x, 8, 1e-4f);
    EXPECT_NEAR(wb.size().z, 4, 1e-4f);
}

TEST_F(RenderTest, PrimitivesAreClosedAndNamed) {
    // Normals and uvs must match the vertices one to one, and indices must form whole triangles
    // inside the vertex list. The pointer is asserted first because the later checks dereference
    // it.
    for (std::string_view name : primitives::primitiveNames()) {
        MeshPtr m = primitives::primitive(name);
        ASSERT_TRUE(m) << name;
        EXPECT_EQ(m, primitives::primitive(name)) << "one shared mesh per name";
        EXPECT_EQ(m->normals.size(), m->positions.size()) << name;
        EXPECT_EQ(m->uvs.size(), m->positions.size()) << name;
        ASSERT_EQ(m->indices.size() % 3, 0u) << name;
        for (uint32_t i : m->indices) ASSERT_LT(i, m->positions.size()) << name;
    }
    EXPECT_EQ(primitives::primitive("teapot"), nullptr);
    EXPECT_EQ(primitives::box({2, 4, 6})->bounds().size(), Vec3(2, 4, 6));
    EXPECT_NEAR(primitives::wheel(0.4f, 0.3f)->bounds().size().x, 0.3f, 1e-5f);  // rolls about x
}

TEST_F(RenderTest, MeshesAndMaterialsReadFromSceneValues) {
    // ctx collects errors over several reads, so one ok() check covers all three mesh forms: a
    // primitive's name, a primitive with sizes and raw vertex data. front() is evaluated just when
    // that check fails.
    LoadContext ctx;
    MeshPtr mesh;
    readField(json("cylinder"), mesh, ctx);
    EXPECT_EQ(mesh, primitives::primitive("cylinder"));
    readField(json::parse(R"({"primitive": "box", "size": [1, 2, 3]})"), mesh, ctx);
    EXPECT_EQ(mesh->bounds().size(), Vec3(1, 2, 3));
    readField(json::parse(R"({"positions": [[0,0,0],[1,0,0],[0,0,1]], "indices": [0, 2, 1]})"),
              mesh, ctx);
    EXPECT_EQ(mesh->vertexCount(), 3u);
    // The text gives no normals, so the reader has to supply one per vertex.
    EXPECT_EQ(mesh->normals.size(), 3u);
    ASSERT_TRUE(ctx.ok()) << ctx.errors.front();

    MaterialPtr mat;
    readField(
        json::parse(R"({"name": "TestSky", "color": [0.2, 0.4, 0.6], "keywords": ["_EMISSION"],
                              "colors": {"_EmissionColor": [1, 1, 0, 1]}, "offset": [0.5, 0]})"),
        mat, ctx);
    ASSERT_TRUE(ctx.ok()) << ctx.errors.front();
    EXPECT_TRUE(mat->isKeywordEnabled("_EMISSION"));
    EXPECT_EQ(mat->getColor("_EmissionColor"), Color(1, 1, 0, 1));
    EXPECT_EQ(mat->mainTextureOffset, Vec2(0.5f, 0));
    MaterialPtr again;
    readField(json("TestSky"), again, ctx);
    EXPECT_EQ(again, mat);  // a named inline material is shared by later mentions

    for (const char* bad : {R"("teapot")", R"({"positions": [[0,0,0]], "indices": [0, 1, 2]})",
                            R"(7)", R"({"primitive": "torus"})"}) {
        // A new context per case, since an error left by an earlier value would make a wrongly
        // accepted one look refused. The second case has indices pointing past its single vertex.
        LoadContext bc;
        MeshPtr m;
        readField(json::parse(bad), m, bc);
        EXPECT_FALSE(bc.ok()) << bad;
    }
    for (const char* bad : {R"("NoSuchMaterial")", R"({"colour": [1, 0, 0]})"}) {
        LoadContext bc;
        MaterialPtr m;
        readField(json::parse(bad), m, bc);
        EXPECT_FALSE(bc.ok()) << bad;
    }
}

TEST_F(RenderTest, ActiveCameraIsTheEnabledOneWithTheHighestDepth) {
    EXPECT_EQ(Camera::active(e), nullptr);
    SceneObject& intro = e.createObject("IntroCam");
    SceneObject& chase = e.createObject("ChaseCam");
    Camera& ic = intro.addComponent<Camera>();
    Camera& cc = chase.addComponent<Camera>();
    ic.depth = 1;
    EXPECT_EQ(Camera::active(e), &ic);
    // One switch changes at a time. Disabling the component and deactivating its object must each
    // rule ic out, and it is enabled again in between so that the object's flag alone decides the
    // last check.
    ic.setEnabled(false);
    EXPECT_EQ(Camera::active(e), &cc);
    ic.setEnabled(true);
    intro.setActive(false);
    EXPECT_EQ(Camera::active(e), &cc);
}

// Pitched down 18 degrees and turned 30: plain, a post at the picture's side leans; upright, it
// stands straight, and the picture's centre still shows what the camera looks at.
TEST_F(RenderTest, AnUprightCameraKeepsVerticalsStraightAndItsAim) {
    SceneObject& o = e.createObject("Cam");
    o.setPositionAndRotation({3, 4, -2}, math::quatFromEuler({18, 30, 0}));
    Camera& cam = o.addComponent<Camera>();
    const float aspect = 20.f / 9;
    // Maps a world point to picture coordinates, where dividing by w puts the centre at 0 and the
    // edges at -1 and 1. cam is captured by reference, so changes to upright apply on the next
    // call.
    auto screen = [&](const Vec3& world) {
        const Vec4 c = cam.projection(aspect) * cam.view() * Vec4(world, 1);
        return Vec2(c.x, c.y) / c.w;
    };
    const Vec3 aim = o.position() + o.forward() * 20.f;
    // A post near the right edge of the picture, 20 m out.
    const Vec3 foot = o.position() + o.forward() * 20.f + o.right() * 18.f;
    // The post rises along world up. Pitched down 18 degrees, the plain camera has the top 8 *
    // sin(18) = 2.5 nearer than the foot's 20, so x grows by 20 / 17.5 = 1.14. From an x above 0.5
    // that shifts it by at least 0.07, over the 0.02 asked below.
    const Vec3 top = foot + Vec3(0, 8, 0);
    for (bool upright : {false, true}) {
        SCOPED_TRACE(upright ? "upright" : "plain");
        cam.upright = upright;
        const Vec2 a = screen(foot), b = screen(top);
        // Guards the setup: a post on the centre line would not lean in either mode, so the foot
        // must be well to the right yet inside the picture.
        ASSERT_GT(a.x, 0.5f);
        ASSERT_LT(a.x, 1.f);
        if (upright)
            EXPECT_NEAR(a.x, b.x, 1e-4f);
        else
            EXPECT_GT(std::abs(a.x - b.x), 0.02f);
        EXPECT_NEAR(glm::length(screen(aim)), 0, 1e-4f);
    }
}

TEST_F(RenderTest, SceneLightingAppliesAndASceneSwitchResets) {
    auto sky = std::make_shared<Material>();
    e.buildScene("Night", [&](Engine& en) {
        auto& l = en.createObject("Lighting").addComponent<SceneLighting>();
        l.skybox = sky;
        l.ambientLight = Color(0.35f, 0.35f, 0.35f, 0.35f);
    });
    RenderSettings& rs = e.service<RenderSettings>();
    EXPECT_EQ(rs.skybox, sky);
    EXPECT_EQ(rs.ambientLight, Color(0.35f, 0.35f, 0.35f, 0.35f));
    // The empty builder adds no SceneLighting, so just the switch itself can clear the skybox. rs
    // was fetched before it, so the reset must happen in that same settings object.
    e.buildScene("Day", [](Engine&) {});
    EXPECT_EQ(rs.skybox, nullptr);
}

TEST_F(RenderTest, EmitterStopsEmittingAndTrailLaysPointsWhileEmitting) {
    SceneObject& wheel = e.createObject("Wheel");
    auto& smoke = wheel.addComponent<ParticleEmitter>();
    // Set before the first frame, because start steps run on a frame and the emitter would already
    // be playing at the first check.
    smoke.playOnStart = false;
    smoke.rate = 64;
    auto& skid = wheel.addComponent<Trail>();
    skid.emitting = false;
    e.frame(kDt);
    EXPECT_FALSE(smoke.isPlaying());
    smoke.play();
    smoke.play();  // no effect while playing
    // At 64 particles a second, a frame of 1/64 second emits one, so 16 frames give 16. A second
    // play() that doubled the emission would show in the count.
    for (int i = 0; i < 16; ++i) {
        wheel.translate({0, 0, 0.5f});
        e.frame(kDt);
    }
    EXPECT_TRUE(smoke.isPlaying());
    EXPECT_EQ(smoke.aliveCount(), 16u);
    EXPECT_TRUE(skid.points().empty());
    smoke.stop();
    skid.emitting = true;
    for (int i = 0; i < 16; ++i) {
        wheel.translate({0, 0, 0.5f});
        e.frame(kDt);
    }
    EXPECT_FALSE(smoke.isPlaying());
    EXPECT_EQ(skid.points().size(), 16u);
    EXPECT_EQ(skid.points().back().position, wheel.position());
    e.runFor(2.0, kDt);  // live particles finish; old trail points stay within the trail time
    EXPECT_EQ(smoke.aliveCount(), 0u);
    // The wheel stood still for those 128 frames with emitting on, so the unchanged count shows
    // that a trail lays no points without movement.
    EXPECT_EQ(skid.points().size(), 16u);
    // A second stroke after a pause starts unjoined, so nothing is drawn across the gap.
    skid.emitting = false;
    wheel.translate({0, 0, 4});
    e.frame(kDt);
    skid.emitting = true;
    // The frame runs before the move here, so points land at 0, 0.5 and 1 past the new spot and
    // the final move is not recorded. With the first stroke's 16 that makes 19: index 15 ends the
    // first stroke and 16 begins the second.
    for (int i = 0; i < 3; ++i) {
        e.frame(kDt);
        wheel.translate({0, 0, 0.5f});
    }
    ASSERT_EQ(skid.points().size(), 19u);
    EXPECT_FALSE(skid.points()[0].joined);
    EXPECT_TRUE(skid.points()[15].joined);
    EXPECT_FALSE(skid.points()[16].joined);
    EXPECT_TRUE(skid.points()[17].joined);
    skid.emitting = false;  // old points fade out whether emitting or not
    // The trail time is left at its default. The first point was still there after about 2.3
    // seconds; now even the newest is 5.5 seconds old and must be gone.
    e.runFor(5.5, kDt);
    EXPECT_TRUE(skid.points().empty());
}

}  // namespace

#include "platform/core/registry_builder.h"
#include "platform/render/render_codecs.h"

namespace {
// A scene may ask for finer primitives, but never for a mesh of unbounded size.
TEST(PrimitiveCodec, SubdivisionCountsOutsideTheirRangeAreErrors) {
    struct Case {
        const char* json;
        bool ok;
    };
    // Plane vertices grow as (divisions + 1) squared: 64 gives 4,225, while 2147483647 is the
    // largest 32-bit int, so adding 1 would overflow it. The sphere asks for ten billion cells,
    // and the wheel's two segments are too few to enclose an area.
    const Case cases[] = {
        {R"({"primitive":"plane","divisions":64})", true},
        {R"({"primitive":"plane","divisions":2147483647})", false},
        {R"({"primitive":"cylinder","segments":1e12})", false},
        {R"({"primitive":"sphere","segments":100000,"rings":100000})", false},
        {R"({"primitive":"wheel","segments":2})", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        engine::LoadContext ctx;
        engine::MeshPtr mesh;
        engine::readField(engine::json::parse(c.json), mesh, ctx);
        EXPECT_EQ(ctx.ok(), c.ok);
        if (c.ok) {
            EXPECT_TRUE(mesh);
        }
    }
}
}  // namespace
