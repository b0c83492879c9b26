// Models from glTF files: what a good file gives, and a clear error for a broken one.
#include "platform/render/model.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/render/mesh_holder.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/model_asset.h"
#include "platform/render/render_codecs.h"
#include "platform/render/render_types.h"
#include "platform/render/texture_library.h"
#include "support/fresh_session.h"

using namespace engine;

namespace {

// A glTF binary of one JSON chunk and one binary chunk.
std::vector<uint8_t> glb(std::string js, const std::vector<uint8_t>& bin) {
    while (js.size() % 4) js += ' ';
    // A copy, because `bin` is const and the chunk has to be padded to a multiple of four. The 42
    // bytes of triangleBin() become 44 here, while the JSON still declares a buffer of 42.
    std::vector<uint8_t> b(bin);
    while (b.size() % 4) b.push_back(0);
    std::vector<uint8_t> out;
    // Writes the low byte first whatever the host's byte order, so 2 becomes 2, 0, 0, 0.
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    u32(0x46546C67);
    u32(2);
    // The total counts the 12-byte header and an 8-byte header for each chunk. Both sizes are
    // taken after padding, so this has to follow the two loops above: with 44 binary bytes the
    // total is js.size() + 72.
    u32(static_cast<uint32_t>(12 + 8 + js.size() + 8 + b.size()));
    u32(static_cast<uint32_t>(js.size()));
    u32(0x4E4F534A);
    out.insert(out.end(), js.begin(), js.end());
    u32(static_cast<uint32_t>(b.size()));
    u32(0x004E4942);
    out.insert(out.end(), b.begin(), b.end());
    return out;
}

// One triangle: three float positions (36 bytes) then three 16-bit indices.
std::vector<uint8_t> triangleBin(uint16_t lastIndex = 2) {
    const float p[9] = {0, 0, 0, 1, 0, 0, 0, 0, 1};
    // `lastIndex` sits in the middle of the triangle. Three positions allow 0 to 2, so passing 7
    // gives an index that is out of range in an otherwise well-formed file.
    const uint16_t idx[3] = {0, lastIndex, 1};  // counter-clockwise seen from above
    std::vector<uint8_t> b(sizeof p + sizeof idx);
    std::memcpy(b.data(), p, sizeof p);
    std::memcpy(b.data() + sizeof p, idx, sizeof idx);
    return b;
}

// `bufferLength` is spliced in unquoted as a JSON number. The default 42 is exactly the two views,
// bytes 0 to 36 and 36 to 42; a larger value promises more bytes than triangleBin() supplies.
std::string triangleJson(const std::string& bufferLength = "42",
                         const std::string& extraMaterial = "") {
    return R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0]}],
      "nodes":[{"name":"Tri","mesh":0,"translation":[1,2,3]}],
      "meshes":[{"primitives":[{"attributes":{"POSITION":0},"indices":1,"material":0}]}],
      "materials":[{"name":"Red","pbrMetallicRoughness":{"baseColorFactor":[1,0,0,1]},"emissiveFactor":[0.5,0.5,0])" +
           extraMaterial + R"(}],
      "accessors":[{"bufferView":0,"componentType":5126,"count":3,"type":"VEC3","min":[0,0,0],"max":[1,0,1]},
                   {"bufferView":1,"componentType":5123,"count":3,"type":"SCALAR"}],
      "bufferViews":[{"buffer":0,"byteOffset":0,"byteLength":36},{"buffer":0,"byteOffset":36,"byteLength":6}],
      "buffers":[{"byteLength":)" +
           bufferLength + "}]}";
}

ModelPtr load(const std::vector<uint8_t>& bytes, std::string& error) {
    // The name given here is the one the error checks below look for; no file of that name is
    // opened for the bytes.
    return loadModelFromMemory(bytes.data(), bytes.size(), "test.glb", error);
}

TEST(ModelAsset, ReadsNodesMeshesAndMaterialsMirroredIntoOurFrame) {
    std::string error;
    ModelPtr m = load(glb(triangleJson(), triangleBin()), error);
    ASSERT_TRUE(m) << error;
    ASSERT_EQ(m->nodes.size(), 1u);
    const ModelNode& n = m->nodes[0];
    EXPECT_EQ(n.name, "Tri");
    EXPECT_EQ(n.position, Vec3(-1, 2, 3));  // glTF's +x is our -x
    ASSERT_TRUE(n.mesh);
    // The mirror has to reach the vertices as well as the node: the file's second position is (1,
    // 0, 0). The file holds no normals, so the one checked next is worked out by the loader.
    EXPECT_EQ(n.mesh->positions[1], Vec3(-1, 0, 0));
    // The winding turns with the mirror: the triangle still faces up in our frame.
    EXPECT_GT(n.mesh->normals[0].y, 0.9f);
    ASSERT_EQ(n.mesh->submeshes.size(), 1u);
    ASSERT_EQ(n.mesh->materials.size(), 1u);
    const Material& mat = *n.mesh->materials[0];
    EXPECT_EQ(mat.color.r, 1);
    // The file gives only an emissiveFactor of (0.5, 0.5, 0); the loader has to turn that into
    // both the keyword and the colour.
    EXPECT_TRUE(mat.isKeywordEnabled("_EMISSION"));
    EXPECT_FLOAT_EQ(mat.getColor("_EmissionColor").g, 0.5f);
}

TEST(ModelAsset, BrokenFilesAreErrorsNamingTheFile) {
    const std::string badTexture = R"(,"pbrMetallicRoughness":{"baseColorTexture":{"index":0}})";
    // Each case breaks one thing. The truncated binary, for example, has 8 bytes where the header
    // alone takes 12.
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        // Text the message must hold besides the file name, to show that the load failed for the
        // intended reason.
        const char* mentions;
    } cases[] = {
        {"buffer shorter than it says", glb(triangleJson("4000"), triangleBin()), "test.glb"},
        {"index past the vertices", glb(triangleJson(), triangleBin(7)), "index 7"},
        {"not glTF at all", std::vector<uint8_t>{'n', 'o', 'p', 'e'}, "test.glb"},
        {"truncated binary", std::vector<uint8_t>{'g', 'l', 'T', 'F', 2, 0, 0, 0}, "not a whole"},
        {"deep nesting", std::vector<uint8_t>(5000, '['), "nests too deeply"},
    };
    for (const Case& c : cases) {
        // A new string for each case, so a message from an earlier one cannot satisfy the checks.
        std::string error;
        EXPECT_FALSE(load(c.bytes, error)) << c.what;
        EXPECT_NE(error.find("test.glb"), std::string::npos) << c.what << ": " << error;
        EXPECT_NE(error.find(c.mentions), std::string::npos) << c.what << ": " << error;
    }
    // A texture the file names but does not hold.
    std::string js = triangleJson();
    // The last brace closes the whole document, so both arrays become top-level members: texture 0
    // leads to image 0, which leads to missing.png.
    js.insert(js.rfind('}'), R"(,"textures":[{"source":0}],"images":[{"uri":"missing.png"}])");
    // Replacing zero characters is an insertion in front of the key. The comma moves from the
    // start of `badTexture` to its end, because the new member now comes before another one.
    js.replace(js.find(R"("emissiveFactor")"), 0, badTexture.substr(1) + ",");
    std::string error;
    EXPECT_FALSE(load(glb(js, triangleBin()), error));
    EXPECT_NE(error.find("test.glb"), std::string::npos) << error;
}

TEST(ModelAsset, GeneratedVehicleHasItsBodyPartsAndFourWheels) {
    std::string error;
    ModelPtr car = ModelLibrary::current().get("models/vehicles/pickup.glb", error);
    ASSERT_TRUE(car) << error;
    const ModelNode* body = car->find("Body");
    ASSERT_TRUE(body && body->mesh);
    EXPECT_EQ(body->mesh->submeshes.size(), 3u);  // paint, detail, lamps
    EXPECT_TRUE(body->mesh->materials[2]->isKeywordEnabled("_EMISSION"));
    for (const char* w : {"WheelFL", "WheelFR", "WheelRL", "WheelRR"}) {
        const ModelNode* n = car->find(w);
        ASSERT_TRUE(n && n->mesh) << w;
        // Centred on its axle, so turning the object spins it in place.
        EXPECT_LT(glm::length(n->mesh->bounds().center), 0.05f) << w;
    }
    // Left is -x and front is +z, as for the wheels of the physics tests' car. A missing mirror in
    // x would flip the first sign.
    EXPECT_LT(car->find("WheelFL")->position.x, 0);
    EXPECT_GT(car->find("WheelFL")->position.z, 0);
}

TEST(ModelAsset, SceneValuesAndTheModelComponent) {
    registerRenderTypes(testsupport::session().types());
    LoadContext ctx;
    MeshPtr mesh;
    readField(json::parse(R"({"model": "models/props/coin.glb", "node": "Coin"})"), mesh, ctx);
    EXPECT_TRUE(ctx.ok());
    ASSERT_TRUE(mesh);
    EXPECT_FALSE(mesh->materials.empty());
    for (const char* bad : {R"({"model": "models/none.glb"})",
                            R"({"model": "models/props/coin.glb", "node": "Nope"})"}) {
        // Errors collect in the context instead of being thrown, so each bad value gets its own
        // and front() belongs to it. The first value names a missing file, the second a missing
        // node in a file that loads.
        LoadContext c;
        readField(json::parse(bad), mesh, c);
        ASSERT_FALSE(c.ok()) << bad;
        EXPECT_NE(c.errors.front().find("models/"), std::string::npos) << c.errors.front();
    }

    Engine e;
    SceneObject& car = e.createObject("Car");
    // Stands for a part the scene already placed, at a position that shows whether the model
    // overwrites it.
    SceneObject& keep = e.createObject("WheelFL", &car);
    keep.setLocalPosition({5, 0, 0});
    car.addComponent<Model>().asset = "models/vehicles/hatch.glb";
    // Called directly, after `asset` is set and without running a frame, so the parts must exist
    // as soon as it returns.
    car.getComponent<Model>()->onCreate();
    for (const char* part : {"Body", "WheelFL", "WheelFR", "WheelRL", "WheelRR"}) {
        SceneObject* o = car.find(part);
        ASSERT_TRUE(o) << part;
        EXPECT_TRUE(o->getComponent<MeshHolder>() && o->getComponent<MeshHolder>()->mesh) << part;
        EXPECT_TRUE(o->getComponent<MeshRenderer>()) << part;
    }
    // The existing child is reused and gains the mesh components. A second WheelFL would make the
    // child count below six instead of five.
    EXPECT_EQ(car.find("WheelFL"), &keep);
    EXPECT_EQ(keep.localPosition(), Vec3(5, 0, 0));  // the scene's pose wins
    EXPECT_EQ(car.childCount(), 5u);
}

TEST(ModelAsset, UnusedModelsAndTheirTexturesAreDropped) {
    // The library is shared with the other tests, so whatever they loaded would upset the sizes
    // checked below.
    ModelLibrary::current().clear();
    std::string error;
    MeshPtr held;
    {
        ModelPtr coin = ModelLibrary::current().get("models/props/coin.glb", error);
        ASSERT_TRUE(coin) << error;
        // Only the mesh outlives this block, not the model pointer, so dropUnused() has to notice
        // a mesh in use as well as a model.
        held = coin->nodes[0].mesh;
    }
    ModelLibrary::current().dropUnused();
    EXPECT_EQ(ModelLibrary::current().size(), 1u);  // a scene still draws its mesh
    held.reset();
    ModelLibrary::current().dropUnused();
    EXPECT_EQ(ModelLibrary::current().size(), 0u);
}

// The library answers a name it has loaded from memory and keeps each data folder's real path
// for the session: links planted after the first lookups, inside the scene's folder or in
// place of it, still lead nowhere outside it.
TEST(ModelAsset, LinksPlantedAfterTheFirstLookupsLeadNowhere) {
    namespace fs = std::filesystem;
    // The process id keeps test processes running at the same time out of each other's folders.
    const fs::path root =
        fs::temp_directory_path() / ("gs_model_links_" + std::to_string(::getpid()));
    fs::remove_all(root);
    // `game` is the data folder handed to the library; `secret` lies beside it, outside.
    const fs::path game = root / "game", secret = root / "secret";
    fs::create_directories(game / "sub");
    fs::create_directories(secret);
    // The stream is a temporary, so the file is flushed and closed before any lookup reads it. The
    // target folder must already exist.
    auto write = [](const fs::path& p) {
        const std::vector<uint8_t> bytes = glb(triangleJson(), triangleBin());
        std::ofstream(p, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    };
    write(game / "a.glb");
    write(game / "sub" / "b.glb");
    write(secret / "a.glb");
    // c.glb exists only in `secret`, so a lookup that finds it can only have gone through a link.
    write(secret / "c.glb");
    ModelLibrary& library = ModelLibrary::current();
    std::string error;
    const ModelPtr first = library.get("a.glb", error, game);
    ASSERT_TRUE(first) << error;
    // Visits `sub` while it is still a real folder, so the link replaces something the library has
    // already looked into.
    ASSERT_TRUE(library.get("sub/b.glb", error, game)) << error;
    EXPECT_EQ(library.get("a.glb", error, game), first);

    // A folder of the scene's folder becomes a link out.
    fs::remove_all(game / "sub");
    fs::create_directory_symlink(secret, game / "sub");
    error.clear();
    // A name not asked for before, so memory cannot answer it, and its target does exist, so the
    // refusal is not about a missing file.
    EXPECT_FALSE(library.get("sub/c.glb", error, game));
    EXPECT_NE(error.find("leads out of the game's data folders"), std::string::npos) << error;

    // The scene's folder itself becomes a link out: judged against the folder first found.
    fs::rename(game, root / "moved");
    fs::create_directory_symlink(secret, game);
    error.clear();
    EXPECT_FALSE(library.get("c.glb", error, game));
    EXPECT_NE(error.find("leads out of the game's data folders"), std::string::npos) << error;
    // `secret` has an a.glb with the same bytes, so only the pointer can show that this is the
    // model loaded at the start.
    EXPECT_EQ(library.get("a.glb", error, game), first);  // read before, nothing opened now
    fs::remove_all(root);
}

}  // namespace
