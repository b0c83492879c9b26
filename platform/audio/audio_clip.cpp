/*
 * Keeps one shared clip per name in the session's library, so a change to a clip reaches every
 * holder of its pointer. The static functions of AudioClip forward to the current session's
 * library.
 */
#include "platform/audio/audio_clip.h"

#include "platform/audio/audio_system.h"
#include "platform/core/session.h"

namespace engine {

AudioLibrary& AudioLibrary::current() {
    return Session::current().part<AudioLibrary>();
}

AudioClipPtr AudioLibrary::get(std::string_view name, float length) {
    auto it = clips_.find(name);
    if (it == clips_.end()) {
        auto clip = std::make_shared<AudioClip>();
        clip->name = std::string(name);
        it = clips_.emplace(clip->name, clip).first;
        audioText(clip->name);  // kept now: its first sound in a frame builds no text
    }
    // A negative length means none was given: an existing clip keeps its length and a new one
    // keeps the default of 1.
    if (length >= 0) it->second->length = length;
    return it->second;
}

AudioClipPtr AudioLibrary::find(std::string_view name) const {
    auto it = clips_.find(name);
    return it == clips_.end() ? nullptr : it->second;
}

bool AudioLibrary::inUse(std::string_view name) const {
    auto it = clips_.find(name);
    // The map itself holds one reference, so a count of 2 or more means another holder.
    return it != clips_.end() && it->second.use_count() > 1;
}

std::shared_ptr<AudioClip> AudioClip::named(std::string_view name, float length) {
    return AudioLibrary::current().get(name, length);
}

std::shared_ptr<AudioClip> AudioClip::find(std::string_view name) {
    return AudioLibrary::current().find(name);
}

}  // namespace engine
