// Textures decoded from model files, by name, for a renderer to upload.
//
// A model's images join the session's library under "<model path>#<image index>" while the
// model is loaded; a material names one in its mainTexture. Names not found here are the
// renderer's procedural textures. Pixels are 8-bit RGBA, rows from the top.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct TextureData {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
};

using TexturePtr = std::shared_ptr<const TextureData>;

class TextureLibrary {
  public:
    // The current session's library (a part of engine::Session).
    static TextureLibrary& current();
    void add(std::string name, TexturePtr texture);
    void remove(std::string_view name);
    TexturePtr find(std::string_view name) const;
    // Changes whenever a texture is added or removed (renderers drop stale uploads on it).
    uint64_t generation() const { return generation_; }
    size_t size() const { return byName_.size(); }

  private:
    std::map<std::string, TexturePtr, std::less<>> byName_;
    uint64_t generation_ = 0;
};

}  // namespace engine
