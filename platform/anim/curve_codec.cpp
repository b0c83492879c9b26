/*
 * Converts curves to and from their scene-file JSON. Reading collects keys in a local list and
 * assigns the curve only when every key has passed, so a failed read leaves the target as it was.
 * Writing emits the four-number form with infinite tangents as strings, which reading accepts
 * again.
 */
#include "platform/anim/curve_codec.h"

#include <cmath>
#include <limits>

namespace engine {

namespace {

// On failure the problem is reported through the context and out keeps its value. Infinity is let
// through here for every field; readKey rejects it afterwards where it is not allowed.
bool readNumber(const json& j, float& out, LoadContext& c) {
    if (j.is_string()) {
        const std::string s = j.get<std::string>();
        if (s == "inf" || s == "+inf" || s == "Infinity")
            out = std::numeric_limits<float>::infinity();
        else if (s == "-inf" || s == "-Infinity")
            out = -std::numeric_limits<float>::infinity();
        else {
            c.fail("expected a number or \"inf\", got \"" + s + "\"");
            return false;
        }
        return true;
    }
    if (!j.is_number()) {
        c.fail(std::string("expected a number, got ") + jsonTypeName(j));
        return false;
    }
    out = j.get<float>();
    return true;
}

// JSON has no number for infinity, so it is written as the text readNumber understands.
json numberJson(float v) {
    if (std::isinf(v)) return v > 0 ? json("inf") : json("-inf");
    return v;
}

// Fields left out keep the defaults of Keyframe: [1, 5] gives time 1, value 5 and both tangents 0.
bool readKey(const json& k, Keyframe& key, LoadContext& c) {
    if (k.is_array()) {
        if (k.size() != 2 && k.size() != 4) {
            c.fail("a key is [time, value] or [time, value, inTangent, outTangent]");
            return false;
        }
        // The pointers follow the array's element order, and the loop stops at the array's size,
        // so a two-element key never touches the tangents.
        float* parts[] = {&key.time, &key.value, &key.inTangent, &key.outTangent};
        for (size_t i = 0; i < k.size(); ++i)
            if (!readNumber(k[i], *parts[i], c)) return false;
    } else if (k.is_object()) {
        for (auto it = k.begin(); it != k.end(); ++it) {
            float* target = it.key() == "time"    ? &key.time
                            : it.key() == "value" ? &key.value
                            : it.key() == "in"    ? &key.inTangent
                            : it.key() == "out"   ? &key.outTangent
                                                  : nullptr;
            if (!target) {
                c.fail("unknown key field '" + it.key() + "' (expected time, value, in, out)");
                return false;
            }
            if (!readNumber(it.value(), *target, c)) return false;
        }
    } else {
        c.fail(std::string("expected a key, got ") + jsonTypeName(k));
        return false;
    }
    // Only tangents may be infinite, since they mark a step; sorting and blending need finite
    // times and values.
    if (!std::isfinite(key.time) || !std::isfinite(key.value)) {
        c.fail("a key's time and value must be finite");
        return false;
    }
    return true;
}

}  // namespace

void FieldCodec<Curve>::read(const json& j, Curve& v, LoadContext& c) {
    const json* list = &j;
    if (j.is_object()) {
        // The size test makes any extra field beside "keys" an error instead of dropping it
        // silently.
        if (!j.contains("keys") || j.size() != 1)
            return c.fail("a curve object holds only \"keys\"");
        list = &j["keys"];
    }
    if (!list->is_array())
        return c.fail(std::string("expected a list of keys, got ") + jsonTypeName(*list));
    std::vector<Keyframe> keys;
    for (const json& k : *list) {
        Keyframe key;
        if (!readKey(k, key, c)) return;
        keys.push_back(key);
    }
    // The constructor sorts, so the file may list its keys in any order.
    v = Curve(std::move(keys));
}

json FieldCodec<Curve>::write(const Curve& v) {
    json out = json::array();
    for (const Keyframe& k : v.keys())
        out.push_back(
            json::array({k.time, k.value, numberJson(k.inTangent), numberJson(k.outTangent)}));
    return out;
}

}  // namespace engine
