/*
 * Holds a material's properties by name, and a library in the current session that finds materials
 * by name. Keyword, float and named colour changes made through the methods take a fresh stamp
 * from one shared counter. Lookups of unset properties return a default instead of failing.
 */
#include "platform/render/material.h"

#include "platform/core/session.h"

namespace engine {

uint64_t Material::nextStamp() {
    // Materials are made and changed on the game's thread only.
    static uint64_t last = 0;
    return ++last;
}

// stamp_ is left out of the list, so the copy doesn't take over the source's stamp.
Material::Material(const Material& other)
    : name(other.name),
      shader(other.shader),
      color(other.color),
      mainTexture(other.mainTexture),
      mainTextureOffset(other.mainTextureOffset),
      mainTextureScale(other.mainTextureScale),
      keywords(other.keywords),
      colors(other.colors),
      floats(other.floats) {}

Material& Material::operator=(const Material& other) {
    if (this == &other) return *this;
    name = other.name;
    shader = other.shader;
    color = other.color;
    mainTexture = other.mainTexture;
    mainTextureOffset = other.mainTextureOffset;
    mainTextureScale = other.mainTextureScale;
    keywords = other.keywords;
    colors = other.colors;
    floats = other.floats;
    // Takes a fresh stamp rather than other's, since this material's contents may have changed.
    stamp_ = nextStamp();
    return *this;
}

void Material::enableKeyword(std::string_view keyword) {
    if (keywords.find(keyword) == keywords.end()) {
        keywords.emplace(keyword);
        stamp_ = nextStamp();
    }
}

void Material::disableKeyword(std::string_view keyword) {
    if (auto it = keywords.find(keyword); it != keywords.end()) {
        keywords.erase(it);
        stamp_ = nextStamp();
    }
}

bool Material::isKeywordEnabled(std::string_view keyword) const {
    return keywords.count(keyword) > 0;
}

void Material::setColor(std::string_view property, Color c) {
    // _Color lives in the color field, not in colors, and this path leaves stamp_ as it is.
    if (property == "_Color") {
        color = c;
        return;
    }
    colors[std::string(property)] = c;
    stamp_ = nextStamp();
}

Color Material::getColor(std::string_view property) const {
    if (property == "_Color") return color;
    auto it = colors.find(property);
    // An unset property reads the same as one set to clear; hasColor() tells them apart.
    return it == colors.end() ? Color::clear() : it->second;
}

bool Material::hasColor(std::string_view property) const {
    return property == "_Color" || colors.count(property) > 0;
}

void Material::setFloat(std::string_view property, float v) {
    floats[std::string(property)] = v;
    stamp_ = nextStamp();
}

float Material::getFloat(std::string_view property) const {
    auto it = floats.find(property);
    return it == floats.end() ? 0.f : it->second;
}

MaterialLibrary& MaterialLibrary::current() {
    return Session::current().part<MaterialLibrary>();
}

void MaterialLibrary::add(MaterialPtr material) {
    if (!material) return;
    // Keyed by the name at this moment: a second material of the same name replaces the first, and
    // renaming one later doesn't move its entry.
    byName_[material->name] = std::move(material);
}

MaterialPtr MaterialLibrary::find(std::string_view name) const {
    auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : it->second;
}

}  // namespace engine
