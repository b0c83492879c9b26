#include "platform/audio/audio_codecs.h"

namespace engine {

void FieldCodec<AudioClipPtr>::read(const json& j, AudioClipPtr& v, LoadContext& c) {
    if (j.is_null()) {
        v = nullptr;
    } else if (j.is_string()) {
        const std::string name = j.get<std::string>();
        if (name.empty()) return c.fail("an audio clip needs a name");
        v = AudioClip::named(name);
    } else if (j.is_object() && j.contains("name")) {
        std::string name;
        float length = -1;
        for (auto it = j.begin(); it != j.end(); ++it) {
            if (it.key() == "name") readField(it.value(), name, c);
            else if (it.key() == "length") readField(it.value(), length, c);
            else c.fail("unknown audio clip field '" + it.key() + "' (expected name, length)");
        }
        if (name.empty()) return c.fail("an audio clip needs a name");
        if (length < 0 && j.contains("length")) return c.fail("an audio clip's length cannot be negative");
        v = AudioClip::named(name, length);
    } else {
        c.fail(std::string("expected an audio clip name or {\"name\", \"length\"}, got ") + jsonTypeName(j));
    }
}

json FieldCodec<AudioClipPtr>::write(const AudioClipPtr& v) {
    if (!v) return nullptr;
    return json{{"name", v->name}, {"length", v->length}};
}

}  // namespace engine
