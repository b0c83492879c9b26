// Model files as the game reads them, through a scene checked by a real process
// (`--check-scene`): the model budgets (vertices, nodes, pictures, the scene's whole vertex
// and object budgets), and the rule that a scene and its models read only the game's own
// files (the asset folder, the scene's own folder).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "app/game_process.h"
#include "fuzz/large_models.h"

namespace {

namespace fs = std::filesystem;
using game_process::GameProcess;
using large_models::Counts;

class ModelFilesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        root = fs::temp_directory_path() /
               ("gs_models_" + std::to_string(::getpid()) + "_" + std::to_string(std::random_device{}()));
        dir = root / "game";
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(root); }

    static void write(const fs::path& p, const std::vector<std::uint8_t>& bytes) {
        std::ofstream(p, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // A scene beside the models with one object holding a Model for each path.
    fs::path scene(const std::vector<std::string>& models) {
        std::string objects;
        for (size_t i = 0; i < models.size(); ++i)
            objects += std::string(i ? "," : "") + R"({"name": "M)" + std::to_string(i) +
                       R"(", "components": [{"type": "Model", "fields": {"asset": ")" + models[i] + R"("}}]})";
        const fs::path file = dir / "scene.json";
        std::ofstream(file) << R"({"format": 1, "objects": [)" << objects << "]}";
        return file;
    }
    // Runs the check; its exit code, and standard error into `said`.
    int check(const fs::path& file, std::string& said) {
        GameProcess game({"--check-scene", file.string()}, root, "check");
        const int code = game.wait(120);
        said = game.err() + game.out();
        return code;
    }
    fs::path root, dir;
};

TEST_F(ModelFilesTest, ModelsPastTheirBudgetsAreRefusedNamingFileAndBudget) {
    Counts nodes;
    nodes.nodes = 200'001;
    Counts placed;  // 900 nodes placing one mesh of 1,200 vertices
    placed.nodes = 900;
    placed.vertices = 1'200;
    placed.meshNodes = true;
    Counts primitives;  // 400 primitives over one accessor of 3,000 vertices
    primitives.primitives = 400;
    primitives.vertices = 3'000;
    Counts pictures;  // 17 pictures of 1024 x 1024 over one small PNG
    pictures.pictures = 17;
    pictures.side = 1024;
    Counts half;  // within every budget alone; two files of it pass the scene's (one file
                  // used twice is held, and counted, once)
    half.nodes = 600;
    half.vertices = 1'002;
    half.meshNodes = true;
    Counts manyNodes;  // 150,000 nodes: two pass the scene's 200,000 objects
    manyNodes.nodes = 150'000;
    struct Case {
        const char* what;
        Counts counts;
        int copies;
        std::string said;
    };
    const Case cases[] = {
        {"a model of 200,001 nodes", nodes, 1, "m.glb: has more than 200000 nodes (a model budget)"},
        {"one mesh placed by 900 nodes", placed, 1, "m.glb: holds more than 1000000 vertices (a model budget)"},
        {"400 primitives over one accessor", primitives, 1, "m.glb: holds more than 1000000 vertices (a model budget)"},
        {"17 pictures of 1024x1024", pictures, 1, "m.glb: image 16: its pictures together hold more than 16777216 pixels (a model budget"},
        {"two models of 601,200 vertices", half, 2,
         "the scene's meshes would hold more than 1000000 vertices with model 'm1.glb' (601200; a scene budget)"},
        {"two models of 150,000 nodes", manyNodes, 2,
         "more than 200000 objects with the nodes of model 'm1.glb' (a scene budget)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<std::uint8_t> file = large_models::glb(c.counts);
        EXPECT_LT(file.size(), 4u << 20);  // small files: the counts are in the JSON
        std::vector<std::string> names;
        for (int i = 0; i < c.copies; ++i) {
            names.push_back(i ? "m" + std::to_string(i) + ".glb" : "m.glb");
            write(dir / names.back(), file);
        }
        std::string said;
        EXPECT_EQ(check(scene(names), said), 3) << said;
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
    }
    // Within the budgets, the same kind of file reads.
    write(dir / "m.glb", large_models::glb(half));
    std::string said;
    EXPECT_EQ(check(scene({"m.glb"}), said), 0) << said;
}

TEST_F(ModelFilesTest, AScenesModelsReadOnlyTheGamesOwnFiles) {
    // A file outside the game's folders, and ways of naming it.
    const fs::path outside = root / "secret";
    fs::create_directories(outside);
    write(outside / "m.glb", large_models::glb(Counts{}));
    std::ofstream(outside / "data.bin") << "private bytes";
    fs::create_symlink(outside / "m.glb", dir / "link.glb");
    fs::create_directories(dir / "sub");
    write(dir / "sub" / "ok.glb", large_models::glb(Counts{}));
    ASSERT_EQ(::mkfifo((dir / "pipe.glb").c_str(), 0644), 0);
    ASSERT_EQ(::mkfifo((dir / "pipe.bin").c_str(), 0644), 0);
    // A .gltf whose buffer is named by a path.
    auto gltfNaming = [&](const std::string& name, const std::string& uri) {
        std::ofstream(dir / name) << R"({"asset":{"version":"2.0"},"buffers":[{"uri":")" << uri
                                  << R"(","byteLength":13}]})";
    };
    gltfNaming("up.gltf", "../secret/data.bin");
    gltfNaming("abs.gltf", (outside / "data.bin").string());
    gltfNaming("fifo.gltf", "pipe.bin");
    gltfNaming("sub-ok.gltf", "sub/../data.bin");
    std::ofstream(dir / "data.bin") << "game's bytes!";
    struct Case {
        const char* what;
        std::string asset;
        std::string said;  // empty: the check passes
    };
    const Case cases[] = {
        {"a model in the scene's folder", "sub/ok.glb", ""},
        {"a buffer inside the folder, through '..'", "sub-ok.gltf", ""},
        {"an absolute path", (outside / "m.glb").string(), "an absolute path"},
        {"'..' out of the folders", "../secret/m.glb", "its '..' leads out of the game's data folders"},
        {"a link pointing out", "link.glb", "a symbolic link that leads out of the game's data folders"},
        {"a FIFO as the model", "pipe.glb", "not a regular file but a FIFO"},
        {"a folder as the model", "sub", "a folder, not a file"},
        {"a missing model", "none.glb", "none.glb: no such model file"},
        {"a buffer through '..'", "up.gltf", "../secret/data.bin : its '..' leads out of the game's data folders"},
        {"a buffer by absolute path", "abs.gltf", "an absolute path"},
        {"a FIFO as a buffer", "fifo.gltf", "pipe.bin : not a regular file but a FIFO"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string said;
        const int code = check(scene({c.asset}), said);
        if (c.said.empty()) {
            EXPECT_EQ(code, 0) << said;
        } else {
            EXPECT_EQ(code, 3) << said;
            EXPECT_NE(said.find(c.said), std::string::npos) << said;
            EXPECT_EQ(said.find("private bytes"), std::string::npos) << said;
        }
    }
}

}  // namespace
