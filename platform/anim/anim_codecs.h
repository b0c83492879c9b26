// Scene-file value of an animation clip: a library clip's name ("Intro"), or written inline:
// {"name": "Intro", "length": 4, "loop": false,
//  "events": [{"time": 1.5, "function": "L1Skip", "parameter": 2}, ...],
//  "tracks": [{"path": "Cam", "property": "position.z", "curve": [[0,0,0,0],[4,10,0,0]]}, ...]}
// An inline clip with a name joins the library, so later mentions of the name share it.
#pragma once

#include "platform/anim/animation_clip.h"
#include "platform/anim/curve_codec.h"
#include "platform/core/registry_builder.h"

namespace engine {

template <>
struct FieldCodec<AnimationClipPtr> {
    static void read(const json& j, AnimationClipPtr& v, LoadContext& c);
    static json write(const AnimationClipPtr& v);
};

json clipToJson(const AnimationClip& clip);

}  // namespace engine
