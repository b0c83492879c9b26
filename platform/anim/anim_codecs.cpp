/*
 * Turns JSON into animation clips and clips back into JSON. A clip value may be null, a name to
 * look up, or an inline object whose events and tracks go entry by entry through the two helpers.
 * The readers share the load context: each extends its field path per key and restores it before
 * the whole-object checks, so an error points at the right place. A named inline clip is recorded
 * under its name, which lets a later string refer to it.
 */
#include "platform/anim/anim_codecs.h"

namespace engine {

namespace {

void readEvent(const json& j, AnimationEvent& e, LoadContext& c) {
    if (!j.is_object())
        return c.fail(std::string("expected an event object, got ") + jsonTypeName(j));
    // Each key's path is built from this saved copy, so keys don't pile up: under "clip.events[2]"
    // the path becomes "clip.events[2].time", then "clip.events[2].function".
    const std::string outer = c.field;
    for (auto it = j.begin(); it != j.end(); ++it) {
        c.field = outer + "." + it.key();
        if (it.key() == "time")
            readField(it.value(), e.time, c);
        else if (it.key() == "function")
            readField(it.value(), e.function, c);
        else if (it.key() == "parameter")
            readField(it.value(), e.parameter, c);
        else
            c.fail("unknown event field (expected time, function, parameter)");
    }
    c.field = outer;
    // Checked after the loop because the key may be absent as well as empty; time and parameter
    // may be left out and keep their defaults.
    if (e.function.empty()) c.fail("an animation event needs a function");
}

void readTrack(const json& j, AnimationTrack& t, LoadContext& c) {
    if (!j.is_object())
        return c.fail(std::string("expected a track object, got ") + jsonTypeName(j));
    const std::string outer = c.field;
    for (auto it = j.begin(); it != j.end(); ++it) {
        c.field = outer + "." + it.key();
        if (it.key() == "path")
            readField(it.value(), t.path, c);
        else if (it.key() == "property")
            readField(it.value(), t.property, c);
        else if (it.key() == "curve")
            readField(it.value(), t.curve, c);
        else
            c.fail("unknown track field (expected path, property, curve)");
    }
    c.field = outer;
    // Only the property is required here; an empty path passes.
    if (t.property.empty()) c.fail("an animation track needs a property");
}

}  // namespace

void FieldCodec<AnimationClipPtr>::read(const json& j, AnimationClipPtr& v, LoadContext& c) {
    if (j.is_null()) {
        v = nullptr;
        return;
    }
    if (j.is_string()) {
        const std::string name = j.get<std::string>();
        // A clip defined through this context wins over one of the same name in the library, which
        // is asked only when the first lookup finds nothing.
        v = c.definedAs<AnimationClip>("animation", name);
        if (!v) v = AnimationLibrary::current().find(name);
        if (!v) c.fail("unknown animation clip '" + name + "'");
        return;
    }
    if (!j.is_object())
        return c.fail(std::string("expected an animation clip name or object, got ") +
                      jsonTypeName(j));
    auto clip = std::make_shared<AnimationClip>();
    const std::string outer = c.field;
    for (auto it = j.begin(); it != j.end(); ++it) {
        c.field = outer + "." + it.key();
        const std::string& k = it.key();
        if (k == "name")
            readField(it.value(), clip->name, c);
        else if (k == "length")
            readField(it.value(), clip->length, c);
        else if (k == "loop")
            readField(it.value(), clip->loop, c);
        else if (k == "events" || k == "tracks") {
            if (!it.value().is_array()) {
                c.fail("expected a list");
                continue;
            }
            const size_t n = it.value().size();
            // Sized once up front, so entry i of the JSON is read straight into element i.
            if (k == "events")
                clip->events.resize(n);
            else
                clip->tracks.resize(n);
            for (size_t i = 0; i < n; ++i) {
                c.field = outer + "." + k + "[" + std::to_string(i) + "]";
                if (k == "events")
                    readEvent(it.value()[i], clip->events[i], c);
                else
                    readTrack(it.value()[i], clip->tracks[i], c);
            }
        } else {
            c.fail("unknown animation clip field (expected name, length, loop, events, tracks)");
        }
    }
    c.field = outer;
    if (clip->length < 0) c.fail("an animation clip's length cannot be negative");
    // Needs all events read, and comes before the clip is shared below, since others then hold
    // this same object.
    clip->sortEvents();
    // Without registerAssets the name is defined in the context only and the library stays
    // untouched. A nameless clip is reachable just through v.
    if (!clip->name.empty()) {
        if (c.registerAssets)
            AnimationLibrary::current().add(clip);
        else
            c.define("animation", clip->name, clip);
    }
    v = clip;
}

json clipToJson(const AnimationClip& clip) {
    json events = json::array(), tracks = json::array();
    for (const AnimationEvent& e : clip.events) {
        json je = {{"time", e.time}, {"function", e.function}};
        // An empty parameter is left out; readEvent accepts an event without one.
        if (!e.parameter.empty()) je["parameter"] = writeField(e.parameter);
        events.push_back(je);
    }
    for (const AnimationTrack& t : clip.tracks)
        tracks.push_back(
            {{"path", t.path}, {"property", t.property}, {"curve", writeField(t.curve)}});
    return {{"name", clip.name},
            {"length", clip.length},
            {"loop", clip.loop},
            {"events", events},
            {"tracks", tracks}};
}

// Writes a reference, not the contents: an inline clip comes back as its name, so reading it again
// needs that name defined first. clipToJson gives the full object.
json FieldCodec<AnimationClipPtr>::write(const AnimationClipPtr& v) {
    return v ? json(v->name) : json(nullptr);
}

}  // namespace engine
