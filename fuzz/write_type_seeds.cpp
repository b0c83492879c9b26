// Writes scene-fuzzing seeds: every registered component type with its default field
// values, a handful of types per file, so the fuzzer starts from each type's real field
// names and value shapes; and a dictionary of the type, field and operation names for the
// scene and script fuzzers. Run it again when types are added:
//   build/fuzz/fuzz/write_type_seeds fuzz/corpus/scene fuzz/types.dict
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "app/types.h"
#include "platform/core/engine.h"
#include "platform/core/registry.h"
#include "platform/scene/scene_writer.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: write_type_seeds SEED_FOLDER DICTIONARY\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    app::registerAllTypes(engine::Session::current().types());
    engine::Engine engine;
    constexpr size_t kPerFile = 6;
    std::vector<const engine::TypeInfo*> types;
    for (const engine::TypeInfo* t : engine::Session::current().types().all())
        if (t->create) types.push_back(t);
    std::sort(types.begin(), types.end(), [](auto* a, auto* b) { return a->name < b->name; });

    for (size_t first = 0; first < types.size(); first += kPerFile) {
        nlohmann::json objects = nlohmann::json::array();
        for (size_t i = first; i < types.size() && i < first + kPerFile; ++i) {
            // Not part of any scene: no step ever runs on it.
            engine::SceneObject o(engine, types[i]->name);
            o.addComponent(types[i]->create());
            objects.push_back(engine::objectToSceneJson(o));
        }
        const nlohmann::json doc = {{"format", 1}, {"name", "Types"}, {"objects", objects}};
        const auto file = folder / ("types-" + std::to_string(first / kPerFile) + ".json");
        std::ofstream(file) << doc.dump() << "\n";
    }
    // libFuzzer dictionary entries: one quoted token a line.
    std::ofstream dict(argv[2]);
    dict << "# Written by write_type_seeds: registered type, field and operation names.\n";
    std::set<std::string> written;
    auto entry = [&](const std::string& token) {
        if (written.insert(token).second) dict << nlohmann::json(token).dump() << "\n";
    };
    for (const engine::TypeInfo* t : types) {
        entry(t->name);
        for (const engine::FieldInfo& f : t->fields) {
            entry(f.name);
            entry(t->name + "." + f.name);
        }
        std::vector<std::string> ops;
        for (const auto& [name, op] : t->operations) ops.push_back(name);
        std::sort(ops.begin(), ops.end());
        for (const std::string& op : ops) entry(t->name + "." + op);
    }
    std::printf("%zu types written to %zu files\n", types.size(),
                (types.size() + kPerFile - 1) / kPerFile);
    return 0;
}
