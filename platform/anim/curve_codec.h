// Scene-file value of a curve: a list of keys [[time, value, inTangent, outTangent], ...]
// (tangents may be left out: [time, value]); "inf" / "-inf" as a tangent make a step.
// Also accepted: {"keys": [...]} and keys written as {"time":..,"value":..,"in":..,"out":..}.
#pragma once

#include "platform/anim/curve.h"
#include "platform/core/registry_builder.h"

namespace engine {

template <>
struct FieldCodec<Curve> {
    static void read(const json& j, Curve& v, LoadContext& c);
    static json write(const Curve& v);
};

}  // namespace engine
