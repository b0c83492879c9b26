// Not a fuzzer: writes the large-count seeds of the model corpus (large_models.h) into the
// folder given: recipes the fuzzer grows into models of many nodes, primitives, placed meshes
// and pictures, and two such models as files (small ones: the counts are in the JSON).
//   write_model_seeds fuzz/corpus/model
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz/large_models.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: write_model_seeds FOLDER\n");
        return 2;
    }
    const std::string dir = argv[1];
    auto write = [&](const std::string& name, const std::vector<std::uint8_t>& bytes) {
        std::ofstream(dir + "/" + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    };
    using large_models::Counts;
    Counts nodes;
    nodes.nodes = 200'001;
    Counts primitives;
    primitives.primitives = 400;
    primitives.vertices = 3'000;
    Counts placed;
    placed.nodes = 900;
    placed.vertices = 1'200;
    placed.meshNodes = true;
    Counts pictures;
    pictures.pictures = 17;
    pictures.side = 1024;
    write("recipe-many-nodes", large_models::recipe(nodes));
    write("recipe-many-primitives", large_models::recipe(primitives));
    write("recipe-many-placed-meshes", large_models::recipe(placed));
    write("recipe-many-pictures", large_models::recipe(pictures));
    write("many-placed-meshes.glb", large_models::glb(placed));
    write("many-pictures.glb", large_models::glb(pictures));
    return 0;
}
