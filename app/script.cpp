/*
 * Turns the text of one script line into words, JSON values and trailing options, and compares
 * expected values with actual ones. A LineReader moves a cursor forward over the line, and its
 * word and rest calls use up what they return. The take functions instead cut an option off the
 * end of a caller's string, so they must run in reverse of the written order: in "5 +- 0.1 max 3",
 * takeTolerance finds nothing until takeMax has removed " max 3". Malformed input is mostly
 * reported by throwing ScriptError.
 */
#include "app/script.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

namespace app {

namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The result is a view into the caller's text, so it must not outlive that text or be used after
// it changes.
std::string_view trim(std::string_view s) {
    while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
    return s;
}

// Reads a whole number text as a double; false unless all of it is a number.
bool readNumber(std::string_view s, double& out) {
    if (s.empty() || s.size() > 64) return false;
    // strtod needs a terminated string, which a view does not promise.
    std::string buf(s);
    char* end = nullptr;
    out = std::strtod(buf.c_str(), &end);
    // The end check refuses leftovers such as "12abc"; isfinite refuses "inf", "nan" and overflow
    // such as "1e999".
    return end == buf.c_str() + buf.size() && std::isfinite(out);
}

// Deepest bracket nesting outside strings: script values are short, but a line of ten
// thousand '[' must not reach the recursive comparison.
int nesting(std::string_view text) {
    int depth = 0, deepest = 0;
    bool inString = false, escaped = false;
    for (char ch : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (ch == '\\')
                escaped = true;
            else if (ch == '"')
                inString = false;
        } else if (ch == '"')
            inString = true;
        else if (ch == '[' || ch == '{')
            deepest = std::max(deepest, ++depth);
        else if (ch == ']' || ch == '}')
            --depth;
    }
    return deepest;
}

}  // namespace

void LineReader::skipSpace() {
    while (pos_ < text_.size() && isSpace(text_[pos_])) ++pos_;
}

bool LineReader::atEnd() {
    skipSpace();
    return pos_ >= text_.size();
}

// `chars` is a set of single characters, not a prefix. Leading space is used up, but the matching
// character is not.
bool LineReader::nextStartsWith(std::string_view chars) {
    skipSpace();
    return pos_ < text_.size() && chars.find(text_[pos_]) != std::string_view::npos;
}

std::optional<std::string> LineReader::maybeWord() {
    skipSpace();
    if (pos_ >= text_.size()) return std::nullopt;
    // Quotes count only at the start of a word: "a b" in quotes is one word, while a quote inside
    // a bare word is an ordinary character.
    if (text_[pos_] == '"') {
        size_t i = pos_ + 1;
        bool escaped = false;
        for (; i < text_.size(); ++i) {
            if (escaped)
                escaped = false;
            else if (text_[i] == '\\')
                escaped = true;
            else if (text_[i] == '"')
                break;
        }
        if (i >= text_.size()) throw ScriptError("unclosed quote");
        std::string_view quoted = text_.substr(pos_, i + 1 - pos_);
        pos_ = i + 1;
        try {
            // The quotes are kept in the slice so that the JSON parser can resolve the escapes.
            return nlohmann::json::parse(quoted).get<std::string>();
        } catch (const nlohmann::json::exception&) {
            throw ScriptError("bad quoted text " + std::string(quoted));
        }
    }
    const size_t start = pos_;
    while (pos_ < text_.size() && !isSpace(text_[pos_])) ++pos_;
    return std::string(text_.substr(start, pos_ - start));
}

std::string LineReader::word(const char* what) {
    auto w = maybeWord();
    if (!w) throw ScriptError(std::string("missing ") + what);
    return *w;
}

std::string LineReader::rest() {
    skipSpace();
    std::string out(trim(text_.substr(pos_)));
    pos_ = text_.size();
    return out;
}

// Empty text gives nullopt, which differs from the JSON null that the text "null" gives. A bare
// word becomes a string, but text that starts like JSON must parse: "12abc" throws, and "1." falls
// back to 1.0.
std::optional<nlohmann::json> parseValue(std::string_view text) {
    text = trim(text);
    if (text.empty()) return std::nullopt;
    const char c = text.front();
    double number = 0;
    const bool jsonLike = c == '{' || c == '[' || c == '"' || text == "true" || text == "false" ||
                          text == "null" || c == '-' || std::isdigit(static_cast<unsigned char>(c));
    if (!jsonLike) return nlohmann::json(std::string(text));
    if (nesting(text) > 64) throw ScriptError("value nests too deep");
    try {
        return nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception&) {
        // Numbers the JSON grammar refuses but people write (".5" cannot start one; "1." can).
        if (readNumber(text, number)) return nlohmann::json(number);
        throw ScriptError("not a valid value: " + std::string(text));
    }
}

std::optional<double> takeTolerance(std::string& valueText) {
    std::string_view s = trim(valueText);
    for (std::string_view mark : {std::string_view("\xC2\xB1"), std::string_view("+-")}) {
        const size_t at = s.rfind(mark);
        // A mark needs a value and a space before it, so "10+-2" stays whole.
        if (at == std::string_view::npos || at == 0 || !isSpace(s[at - 1])) continue;
        double tol = 0;
        if (!readNumber(trim(s.substr(at + mark.size())), tol) || tol < 0) continue;
        // The copy is made before the assignment because `s` points into valueText.
        valueText = std::string(trim(s.substr(0, at)));
        return tol;
    }
    return std::nullopt;
}

std::optional<double> takeMax(std::string& text) {
    std::string_view s = trim(text);
    const size_t at = s.rfind(" max ");
    if (at == std::string_view::npos) return std::nullopt;
    double seconds = 0;
    if (!readNumber(trim(s.substr(at + 5)), seconds)) return std::nullopt;
    if (seconds < 0) throw ScriptError("max must not be negative");
    text = std::string(trim(s.substr(0, at)));
    return seconds;
}

// Removes `word` only when it stands apart after other text: with "exact", "hp exact" becomes
// "hp", but "inexact" and a lone "exact" stay unchanged.
bool takeLastWord(std::string& text, std::string_view word) {
    std::string_view s = trim(text);
    if (s.size() <= word.size() || s.substr(s.size() - word.size()) != word ||
        !isSpace(s[s.size() - word.size() - 1]))
        return false;
    text = std::string(trim(s.substr(0, s.size() - word.size())));
    return true;
}

bool matches(const nlohmann::json& expected, const nlohmann::json& actual,
             std::optional<double> tolerance, bool exact) {
    if (expected.is_number() && actual.is_number()) {
        const double e = expected.get<double>(), a = actual.get<double>();
        // The default tolerance grows with the values: 1e-6 near 1, but 2 at 2000000. A given
        // tolerance is absolute and also applies to nested numbers.
        const double tol =
            tolerance ? *tolerance : std::max(1e-6, 1e-6 * std::max(std::fabs(e), std::fabs(a)));
        return std::fabs(e - a) <= tol;
    }
    if (expected.is_object()) {
        if (!actual.is_object()) return false;
        // Without `exact`, extra keys in the actual object are ignored. With it, equal sizes plus
        // the lookups below prove that the key sets are the same. Arrays must match in length
        // either way.
        if (exact && actual.size() != expected.size()) return false;
        for (auto it = expected.begin(); it != expected.end(); ++it) {
            auto found = actual.find(it.key());
            if (found == actual.end() || !matches(it.value(), *found, tolerance, exact))
                return false;
        }
        return true;
    }
    if (expected.is_array()) {
        if (!actual.is_array() || actual.size() != expected.size()) return false;
        for (size_t i = 0; i < expected.size(); ++i)
            if (!matches(expected[i], actual[i], tolerance, exact)) return false;
        return true;
    }
    return expected == actual;
}

std::string dumpJson(const nlohmann::json& value) {
    // An indent of -1 keeps the output on one line, and `replace` substitutes invalid UTF-8 where
    // the default would throw.
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace app
