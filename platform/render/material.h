// Materials: what a renderer draws a mesh with.
//
// A Material is an asset held by std::shared_ptr: renderers that name the same material share
// it, so a change shows on all of them (brake lights); Renderer::material() gives one object
// its own copy. "_Color" is the main colour (the `color` member); other colour properties,
// shader keywords and float properties are stored by name. The MaterialLibrary holds the
// materials that scenes name.
//
// changeStamp() is unique across the process and changes whenever a keyword, colour or float
// is set through the methods below (and for every new or copied material): a renderer that
// works a material's look out once keeps it while the stamp stays. `shader` and `mainTexture`
// are plain members, so such a renderer compares those itself.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/recycler.h"
#include "platform/core/types.h"

namespace engine {

class Material {
  public:
    Material() = default;
    Material(const Material& other);
    Material& operator=(const Material& other);

    std::string name;
    std::string shader = "Standard";
    Color color = Color::white();
    std::string mainTexture;  // texture asset name, may be empty
    Vec2 mainTextureOffset{0, 0};
    Vec2 mainTextureScale{1, 1};
    // Entries come recycled: lamps switch keywords on and off as a car brakes.
    std::set<std::string, std::less<>, recycle::Allocator<std::string>> keywords;
    std::map<std::string, Color, std::less<>> colors;
    std::map<std::string, float, std::less<>> floats;

    void enableKeyword(std::string_view keyword);
    void disableKeyword(std::string_view keyword);
    bool isKeywordEnabled(std::string_view keyword) const;

    // "_Color" reads and writes `color`; a colour never set reads as clear (0, 0, 0, 0).
    void setColor(std::string_view property, Color c);
    Color getColor(std::string_view property) const;
    bool hasColor(std::string_view property) const;
    void setFloat(std::string_view property, float v);
    float getFloat(std::string_view property) const;  // 0 when unset

    uint64_t changeStamp() const { return stamp_; }

  private:
    static uint64_t nextStamp();
    uint64_t stamp_ = nextStamp();
};

using MaterialPtr = std::shared_ptr<Material>;

// Named materials for scenes, one library per session.
class MaterialLibrary {
  public:
    // The current session's library (a part of engine::Session).
    static MaterialLibrary& current();
    void add(MaterialPtr material);  // replaces one of the same name
    MaterialPtr find(std::string_view name) const;
    void clear() { byName_.clear(); }

  private:
    std::map<std::string, MaterialPtr, std::less<>> byName_;
};

}  // namespace engine
