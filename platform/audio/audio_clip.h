// Audio clips: named sounds with a length, shared by every source that plays them.
//
// The sound data itself belongs to the output backend; the model needs the name (to find the
// samples) and the length in seconds (to know when a voice ends). Clips live in the session's
// library: AudioClip::named("engine_idle", 2.5f) makes or updates one, find() looks one up.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace engine {

struct AudioClip {
    std::string name;
    float length = 1;  // seconds at pitch 1

    // The library's clip of this name, made if missing; a length >= 0 sets its length.
    static std::shared_ptr<AudioClip> named(std::string_view name, float length = -1);
    static std::shared_ptr<AudioClip> find(std::string_view name);
};

using AudioClipPtr = std::shared_ptr<AudioClip>;

class AudioLibrary {
  public:
    // The current session's library (a part of engine::Session).
    static AudioLibrary& current();
    AudioClipPtr get(std::string_view name, float length = -1);
    AudioClipPtr find(std::string_view name) const;
    // True while something besides the library holds the clip of that name (a source, a
    // component's field): the sound made for it is still wanted.
    bool inUse(std::string_view name) const;
    void clear() { clips_.clear(); }

  private:
    std::map<std::string, AudioClipPtr, std::less<>> clips_;
};

}  // namespace engine
