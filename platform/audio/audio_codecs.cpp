/*
 * Reads an audio clip field from null, a name or an object, and writes it back as null or an
 * object. Both named forms go through clipNamed, which either uses the session's library or, when
 * assets are not to be registered, a clip defined in the load context.
 */
#include "platform/audio/audio_codecs.h"

namespace engine {

namespace {

// The library's clip, or, in a checking pass, a stand-in that leaves the library as it is.
AudioClipPtr clipNamed(const std::string& name, float length, LoadContext& c) {
    if (c.registerAssets) return AudioClip::named(name, length);
    // A name met earlier in the same pass gives the same clip again, so a length given later
    // updates the one already handed out.
    if (auto d = c.definedAs<AudioClip>("audio", name)) {
        if (length >= 0) d->length = length;
        return d;
    }
    auto clip = std::make_shared<AudioClip>();
    clip->name = name;
    // The known length is copied first so that an explicit length, applied next, overrides it.
    if (auto known = AudioClip::find(name)) clip->length = known->length;
    if (length >= 0) clip->length = length;
    c.define("audio", name, clip);
    return clip;
}

}  // namespace

void FieldCodec<AudioClipPtr>::read(const json& j, AudioClipPtr& v, LoadContext& c) {
    if (j.is_null()) {
        v = nullptr;
    } else if (j.is_string()) {
        const std::string name = j.get<std::string>();
        if (name.empty()) return c.fail("an audio clip needs a name");
        v = clipNamed(name, -1, c);
    } else if (j.is_object() && j.contains("name")) {
        std::string name;
        // The value -1 stands for no length, which clipNamed takes as leave unchanged.
        float length = -1;
        for (auto it = j.begin(); it != j.end(); ++it) {
            if (it.key() == "name")
                readField(it.value(), name, c);
            else if (it.key() == "length")
                readField(it.value(), length, c);
            else
                c.fail("unknown audio clip field '" + it.key() + "' (expected name, length)");
        }
        if (name.empty()) return c.fail("an audio clip needs a name");
        // The contains test tells a negative length in the file from the -1 set above; without it
        // {"name": "x"} would be refused.
        if (length < 0 && j.contains("length"))
            return c.fail("an audio clip's length cannot be negative");
        v = clipNamed(name, length, c);
    } else {
        c.fail(std::string("expected an audio clip name or {\"name\", \"length\"}, got ") +
               jsonTypeName(j));
    }
}

json FieldCodec<AudioClipPtr>::write(const AudioClipPtr& v) {
    if (!v) return nullptr;
    return json{{"name", v->name}, {"length", v->length}};
}

}  // namespace engine
