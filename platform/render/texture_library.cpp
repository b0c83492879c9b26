/*
 * Keeps the session's textures by name, and raises a counter on each change so that users can
 * notice it.
 */
#include "platform/render/texture_library.h"

#include "platform/core/session.h"

namespace engine {

TextureLibrary& TextureLibrary::current() {
    return Session::current().part<TextureLibrary>();
}

void TextureLibrary::add(std::string name, TexturePtr texture) {
    // An existing name gets the new texture, which counts as a change as well.
    byName_[std::move(name)] = std::move(texture);
    ++generation_;
}

void TextureLibrary::remove(std::string_view name) {
    auto it = byName_.find(name);
    // An unknown name leaves the generation alone, so no uploads are dropped for nothing.
    if (it == byName_.end()) return;
    byName_.erase(it);
    ++generation_;
}

TexturePtr TextureLibrary::find(std::string_view name) const {
    auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : it->second;
}

}  // namespace engine
