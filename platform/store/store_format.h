// The save file's text format (format 1), read and written without any file access.
//
//   {
//     "format": 1,
//     "values": {
//       "SoundVolume": {"float": 0.5},
//       "TotalCash": {"int": 500},
//       "Weird": {"float_bits": 2143289344}
//     }
//   }
//
// - "format": integer version of the layout. This build writes 1 and reads 1 strictly.
// - "values": one entry per key, keys sorted (byte order); each entry is an object with exactly
//   one field: "int" (a 32-bit signed integer), "float" (a finite single-precision number,
//   written as the shortest decimal text that reads back to the same float, always with a "."
//   or an exponent so that -0.0 keeps its sign) or "float_bits" (the 32-bit pattern of a
//   non-finite float: infinities and NaNs with their payload). Floats round-trip bit-identical.
// - Other top-level fields are ignored (room for later additions that older builds may skip).
// - Keys are JSON strings; a key that is not valid UTF-8 cannot be written in JSON and is left
//   out of the file (encode() reports it).
//
// A file whose "format" is greater than 1 is read leniently: entries of the layout above are
// taken, anything else in "values" is skipped and counted (Status::Newer). Without a "values"
// object it is Status::Incompatible.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace engine {

using StoreValue = std::variant<int, float>;
using StoreValueMap = std::map<std::string, StoreValue, std::less<>>;

namespace store_format {

inline constexpr int kFormat = 1;

// The file text for `values`. Keys that are not valid UTF-8 are left out and, when
// `leftOut` is given, appended to it.
std::string encode(const StoreValueMap& values, std::vector<std::string>* leftOut = nullptr);

struct Decoded {
    enum class Status {
        Ok,            // format 1, every entry understood
        Newer,         // a newer format whose "values" layout is compatible: `values` holds what
                       // was understood, `skipped` counts the entries that were not
        Incompatible,  // a newer format without a readable "values" object
        Corrupt,       // not JSON, or not our layout (see `error`)
    };
    Status status = Status::Corrupt;
    int format = 0;  // the file's "format" (0 when missing)
    StoreValueMap values;
    std::size_t skipped = 0;
    std::string error;  // why it is Corrupt or Incompatible
};

// Reads file text. Never throws; memory use is bounded by the text's size (a streaming
// parser: unknown nested content is skipped without being built).
Decoded decode(std::string_view text);

// True when `s` is valid UTF-8 as JSON parsers require (RFC 3629: no overlong forms,
// no surrogates, nothing above U+10FFFF).
bool validUtf8(std::string_view s);

// Bit-identical comparison of two values (type and, for floats, the bit pattern).
bool sameValue(const StoreValue& a, const StoreValue& b);

}  // namespace store_format
}  // namespace engine
