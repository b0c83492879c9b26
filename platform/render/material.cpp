#include "platform/render/material.h"

#include "platform/core/session.h"

namespace engine {

void Material::enableKeyword(std::string_view keyword) {
    if (keywords.find(keyword) == keywords.end()) keywords.emplace(keyword);
}

void Material::disableKeyword(std::string_view keyword) {
    if (auto it = keywords.find(keyword); it != keywords.end()) keywords.erase(it);
}

bool Material::isKeywordEnabled(std::string_view keyword) const { return keywords.count(keyword) > 0; }

void Material::setColor(std::string_view property, Color c) {
    if (property == "_Color") color = c;
    else colors[std::string(property)] = c;
}

Color Material::getColor(std::string_view property) const {
    if (property == "_Color") return color;
    auto it = colors.find(property);
    return it == colors.end() ? Color::clear() : it->second;
}

bool Material::hasColor(std::string_view property) const {
    return property == "_Color" || colors.count(property) > 0;
}

void Material::setFloat(std::string_view property, float v) { floats[std::string(property)] = v; }

float Material::getFloat(std::string_view property) const {
    auto it = floats.find(property);
    return it == floats.end() ? 0.f : it->second;
}

MaterialLibrary& MaterialLibrary::current() { return Session::current().part<MaterialLibrary>(); }

void MaterialLibrary::add(MaterialPtr material) {
    if (!material) return;
    byName_[material->name] = std::move(material);
}

MaterialPtr MaterialLibrary::find(std::string_view name) const {
    auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : it->second;
}

}  // namespace engine
