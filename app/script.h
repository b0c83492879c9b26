// Reading scenario scripts: words, quoted text and JSON values on a line, and the comparison
// that `expect` and `until` use.
//
// A line is a command word followed by arguments. An argument is a bare word (no spaces) or
// a JSON string in double quotes; values are JSON ({...}, [...], "text", numbers, true,
// false, null) or a bare word, which reads as text. Lines whose first character is '#' are
// comments. Nothing here touches the engine.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace app {

// A problem with a script line; the runner adds the line number.
struct ScriptError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class LineReader {
  public:
    explicit LineReader(std::string_view text) : text_(text) {}
    bool atEnd();
    // The next argument: a quoted JSON string (decoded) or a run of non-space characters.
    // Throws ScriptError when none is left or a quote is not closed.
    std::string word(const char* what);
    std::optional<std::string> maybeWord();
    // Whether the next argument starts with one of `chars`.
    bool nextStartsWith(std::string_view chars);
    // Everything that is left, trimmed.
    std::string rest();

  private:
    void skipSpace();
    std::string_view text_;
    size_t pos_ = 0;
};

// A value written in a script: JSON, or a bare word read as text. Empty text gives nullopt.
// Throws ScriptError on JSON that does not parse.
std::optional<nlohmann::json> parseValue(std::string_view text);

// Splits a trailing tolerance ("±0.02", "+- 0.02") off an expectation's value text.
std::optional<double> takeTolerance(std::string& valueText);
// Splits a trailing "max S" off an `until` line.
std::optional<double> takeMax(std::string& text);

// Splits a trailing bare `word` ("exactly") off a line's value text; true when it was there.
bool takeLastWord(std::string& text, std::string_view word);

// Whether `actual` satisfies `expected`: numbers within the tolerance (default: a millionth
// of the larger value, at least 1e-6), objects by the keys `expected` names (others in
// `actual` are ignored, unless `exact`: then no other key may be there, at any depth),
// lists element by element with equal length, anything else equal.
bool matches(const nlohmann::json& expected, const nlohmann::json& actual,
             std::optional<double> tolerance, bool exact = false);

// JSON text for output: never throws (bad UTF-8 is replaced).
std::string dumpJson(const nlohmann::json& value);

}  // namespace app
