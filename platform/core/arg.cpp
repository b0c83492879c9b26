/*
 * Converts the one value an Arg carries to the type an operation's parameter wants. The
 * conversions switch on kind, which tells which member holds the value, and the numeric ones give
 * zero or false for kinds with no numeric reading. They report no failure, so a caller that must
 * tell a real 0 from a mismatch asks convertibleTo first.
 */
#include "platform/core/arg.h"

#include <cmath>
#include <limits>

#include "platform/core/scene_object.h"

namespace engine {

int saturatingTruncate(double value) {
    // NaN fails both comparisons below and would reach the cast, which is undefined for values an
    // int cannot hold. 3e9 stops at 2147483647.
    if (std::isnan(value)) return 0;
    if (value >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (value <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(value);  // truncates toward zero
}

int Arg::asInt() const {
    switch (kind) {
        case ArgKind::Int:
            return i;
        case ArgKind::Float:
            return saturatingTruncate(f);
        case ArgKind::Bool:
            return b ? 1 : 0;
        default:
            return 0;
    }
}

float Arg::asFloat() const {
    switch (kind) {
        case ArgKind::Int:
            // Floats hold every whole number only up to 2^24: 16777217 becomes 16777216.
            return static_cast<float>(i);
        case ArgKind::Float:
            return f;
        case ArgKind::Bool:
            return b ? 1.f : 0.f;
        default:
            return 0;
    }
}

bool Arg::asBool() const {
    switch (kind) {
        case ArgKind::Int:
            return i != 0;
        case ArgKind::Float:
            // Differs from asInt() != 0: 0.5 is true here but truncates to 0.
            return f != 0;
        case ArgKind::Bool:
            return b;
        default:
            return false;
    }
}

std::string Arg::asText() const {
    return kind == ArgKind::Text ? s : describe();
}

bool Arg::convertibleTo(ArgKind k) const {
    auto numeric = [](ArgKind x) {
        return x == ArgKind::Int || x == ArgKind::Float || x == ArgKind::Bool;
    };
    if (k == ArgKind::None) return true;
    if (numeric(k)) return numeric(kind);
    return kind == k;
}

std::string Arg::describe() const {
    switch (kind) {
        case ArgKind::None:
            return "(none)";
        case ArgKind::Int:
            return std::to_string(i);
        case ArgKind::Float: {
            char buf[32];
            // Six significant digits, so 1234567 prints as 1.23457e+06, in asText too.
            std::snprintf(buf, sizeof buf, "%g", static_cast<double>(f));
            return buf;
        }
        case ArgKind::Bool:
            return b ? "true" : "false";
        case ArgKind::Text:
            return s;
        case ArgKind::Object:
            return obj ? obj->path() : "(missing object)";
    }
    return "";
}

}  // namespace engine
