/*
 * Fills the type registry's entry for AudioSource, tying field names to members and operation
 * names to methods. The other fields bind straight to a member, while volume is a hand-built pair
 * of read and write functions working through its accessors.
 */
#include "platform/audio/audio_types.h"

#include "platform/audio/audio_codecs.h"
#include "platform/audio/audio_source.h"

namespace engine {

void registerAudioTypes(TypeRegistry& registry) {
    auto b = registerType<AudioSource>(registry, "AudioSource");
    b.field("clip", &AudioSource::clip);
    // volume goes through its setter so a scene value is clamped like a set from code.
    FieldInfo volume;
    volume.name = "volume";
    volume.read = [](Component& c, const json& j, LoadContext& ctx) {
        float v = static_cast<AudioSource&>(c).volume();
        // v starts as the current volume, so if readField leaves it alone, setVolume is handed the
        // value the source already had.
        readField(j, v, ctx);
        static_cast<AudioSource&>(c).setVolume(v);
    };
    volume.write = [](const Component& c) {
        return json(static_cast<const AudioSource&>(c).volume());
    };
    b.info().fields.push_back(std::move(volume));
    b.field("pitch", &AudioSource::pitch)
        .field("loop", &AudioSource::loop)
        .field("playOnStart", &AudioSource::playOnStart)
        .field("mute", &AudioSource::mute)
        .field("spatialBlend", &AudioSource::spatialBlend)
        .op("Play", &AudioSource::play)
        .op("Stop", &AudioSource::stop)
        .op("SetVolume", &AudioSource::setVolume);
}

}  // namespace engine
