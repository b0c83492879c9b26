// The argument of an operation called by name: from a message, a wired button, an animation
// event, a delayed call or the scenario runner. At most one argument: whole, real, flag,
// text or object reference.
#pragma once

#include <string>

#include "platform/core/handle.h"

namespace engine {

class SceneObject;

enum class ArgKind { None, Int, Float, Bool, Text, Object };

struct Arg {
    ArgKind kind = ArgKind::None;
    int i = 0;
    float f = 0;
    bool b = false;
    std::string s;
    Ref<SceneObject> obj;

    Arg() = default;
    Arg(int v) : kind(ArgKind::Int), i(v) {}
    Arg(float v) : kind(ArgKind::Float), f(v) {}
    Arg(double v) : kind(ArgKind::Float), f(static_cast<float>(v)) {}
    Arg(bool v) : kind(ArgKind::Bool), b(v) {}
    Arg(std::string v) : kind(ArgKind::Text), s(std::move(v)) {}
    Arg(const char* v) : kind(ArgKind::Text), s(v) {}
    Arg(Ref<SceneObject> v) : kind(ArgKind::Object), obj(std::move(v)) {}

    bool empty() const { return kind == ArgKind::None; }
    // Conversions used when an operation's parameter type differs from the argument's.
    // Real -> whole truncates toward zero and saturates to 32 bits; NaN gives 0.
    int asInt() const;
    float asFloat() const;
    bool asBool() const;
    std::string asText() const;
    // Whether this argument can be handed to a parameter of `kind` (numbers convert freely
    // among whole, real and flag; text and object references only to themselves).
    bool convertibleTo(ArgKind kind) const;
    std::string describe() const;  // for log lines
};

int saturatingTruncate(double value);

}  // namespace engine
