// Scene-file values for audio clips: a clip's name ("engine_idle") or {"name": ..., "length": s}.
// A name the library does not know yet is made with the default length of 1 s.
#pragma once

#include "platform/audio/audio_clip.h"
#include "platform/core/registry_builder.h"

namespace engine {

template <>
struct FieldCodec<AudioClipPtr> {
    static void read(const json& j, AudioClipPtr& v, LoadContext& c);
    static json write(const AudioClipPtr& v);
};

}  // namespace engine
