/*
 * Turns floats and ints into label text, either by a pattern or as plain decimal text. A pattern
 * is parsed into a Layout (literal prefix, NumberSpec, literal suffix) and a value into Digits
 * (significant digits and a decimal exponent); render then joins the two, rounding on characters
 * rather than on floating-point values. NaN and infinities have to be answered by special first,
 * because floatDigits reads fixed positions of an ordinary printed number. A small per-thread
 * cache keeps parsed layouts and their last texts, so repeating a pattern with the same value
 * costs a lookup and a string copy.
 */
#include "platform/core/format.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/core/float_text.h"

namespace engine {

namespace {

// Longer runs of placeholders than this are treated as this many; keeps the buffers fixed.
constexpr int kMaxDigits = 64;

struct NumberSpec {
    int minInt = 1;       // integer digits always shown (leading zeros)
    int decimals = 0;     // rounding position: digits after the point
    int minDecimals = 0;  // decimals kept even when they are trailing zeros
    bool grouping = false;
};

// A number as significant digits: sig[0] stands at 10^exp.
struct Digits {
    // Not terminated; count says how many are valid. The int 1234 is "1234" with exp 3, and 0.05f
    // is "5000000" with exp −2.
    char sig[16];
    int count = 0;
    int exp = 0;
    bool negative = false;
};

// The float cut to 7 significant digits, exactly as "%.6e" would print it.
Digits floatDigits(float v) {
    Digits d;
    d.negative = std::signbit(v);
    char buf[32];
    // The magnitude is printed, so no "-" shifts the fixed offsets used below.
    char* end = scientificFloat(buf, buf + sizeof buf, std::fabs(v), 6);
    // buf = "d.dddddde±XX"
    d.sig[0] = buf[0];
    std::memcpy(d.sig + 1, buf + 2, 6);
    d.count = 7;
    const char* e = buf + 9;  // after 'e'
    int sign = *e == '-' ? -1 : 1;
    int x = 0;
    // from_chars does not accept a leading "+", so the sign is read apart and only the exponent's
    // digits are parsed, however many there are up to end.
    std::from_chars(e + 1, end, x);
    d.exp = sign * x;
    return d;
}

Digits intDigits(int v) {
    Digits d;
    d.negative = v < 0;
    // Negating in unsigned arithmetic also covers the smallest int, whose magnitude 2147483648
    // does not fit in an int.
    uint32_t mag = d.negative ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
    auto res = std::to_chars(d.sig, d.sig + sizeof d.sig, mag);
    d.count = static_cast<int>(res.ptr - d.sig);
    d.exp = d.count - 1;
    return d;
}

// Writes the digits laid out by the NumberSpec into out (no terminator); returns the length.
size_t render(const Digits& d, const NumberSpec& spec, char* out) {
    // Lay the digits out as integer part + decimals; slot i stands at 10^(intLen − 1 − i).
    int intLen = d.exp >= 0 ? d.exp + 1 : 1;
    // Slots outside the stored digits read as '0', which supplies both the zeros after the point
    // of a small number and those behind the last significant digit. For 0.05f, exp is −2 and
    // intLen 1, so slots 0 and 1 give '0' and slot 2 gives sig[0], the '5'.
    auto digitAt = [&](int i) {
        int k = d.exp - (intLen - 1 - i);  // index into sig
        return (k >= 0 && k < d.count) ? d.sig[k] : '0';
    };
    // The largest float has 39 integer digits and decimals are clamped to 64, so at most 103 slots
    // are filled. Raising kMaxDigits is fine, but a wider number type would need this sum checked
    // again.
    char all[kMaxDigits * 2 + 8];
    int keep = intLen + spec.decimals;
    for (int i = 0; i < keep; ++i) all[i] = digitAt(i);
    // Halves away from zero: we work on the magnitude, so the first dropped digit ≥ 5
    // rounds up.
    bool carry = digitAt(keep) >= '5';
    // The carry runs left through nines and stops at the first digit that can be raised. 9.96f
    // with one decimal keeps "99" and drops a '6': both nines become '0', the carry survives the
    // loop, and the block below makes it "100" with two integer digits, "10.0".
    for (int i = keep - 1; carry && i >= 0; --i) {
        if (all[i] == '9') {
            all[i] = '0';
        } else {
            ++all[i];
            carry = false;
        }
    }
    const char* digits = all;
    char withCarry[sizeof all + 1];
    if (carry) {  // 9.99 → 10.0: one more integer digit
        withCarry[0] = '1';
        std::memcpy(withCarry + 1, all, keep);
        digits = withCarry;
        ++intLen;
    }

    // Integer digits without leading zeros, then padded to the minimum.
    int first = 0;
    while (first < intLen && digits[first] == '0') ++first;
    // Zero when the integer part is 0, so with minInt 0 the value 0.5 prints as ".5", and 0 under
    // "#" prints nothing at all.
    int shownInt = intLen - first;
    int pad = spec.minInt > shownInt ? spec.minInt - shownInt : 0;

    // Only zeros beyond minDecimals are dropped, and after rounding: 1.5 under "0.0##" gives
    // "1.5", under "0.00#" it gives "1.50".
    int decimals = spec.decimals;
    while (decimals > spec.minDecimals && digits[intLen + decimals - 1] == '0') --decimals;

    // Judged on the rounded digits, not on the value, so that −0.04 with one decimal prints "0.0"
    // without a sign.
    bool zero = shownInt == 0;
    for (int i = 0; zero && i < spec.decimals; ++i) zero = digits[intLen + i] == '0';

    size_t n = 0;
    if (d.negative && !zero) out[n++] = '-';
    int width = shownInt + pad;
    for (int i = 0; i < width; ++i) {
        // Groups are counted from the right over the padded width, so padding zeros are grouped
        // too: 12 under "0,000" is "0,012". The i > 0 test prevents a leading comma.
        if (spec.grouping && i > 0 && (width - i) % 3 == 0) out[n++] = ',';
        out[n++] = i < pad ? '0' : digits[first + i - pad];
    }
    if (decimals > 0) {
        out[n++] = '.';
        std::memcpy(out + n, digits + intLen, decimals);
        n += decimals;
    }
    return n;
}

// One letter and at most two digits; a longer pattern such as "F100" is read as a custom one.
bool isStandard(std::string_view p) {
    if (p.empty() || p.size() > 3) return false;
    if (!std::strchr("FfNnDdGg", p[0])) return false;
    for (size_t i = 1; i < p.size(); ++i)
        if (p[i] < '0' || p[i] > '9') return false;
    return true;
}

int clampDigits(int n) {
    return n < 0 ? 0 : (n > kMaxDigits ? kMaxDigits : n);
}

NumberSpec standardSpec(std::string_view p) {
    // Stays −1 when no digits follow the letter, which tells "F" (two decimals) from "F0" (none).
    int n = -1;
    if (p.size() > 1) std::from_chars(p.data() + 1, p.data() + p.size(), n);
    NumberSpec s;
    switch (p[0]) {
        case 'D':
        case 'd':
            s.minInt = clampDigits(n < 0 ? 1 : n);
            break;
        case 'N':
        case 'n':
            s.grouping = true;
            [[fallthrough]];
        default:  // F
            s.decimals = s.minDecimals = clampDigits(n < 0 ? 2 : n);
            break;
    }
    return s;
}

bool isPlaceholder(char c) {
    return c == '0' || c == '#';
}

// A custom pattern split into literal prefix, number and literal suffix.
struct Custom {
    NumberSpec spec;
    std::string_view pattern;
    size_t begin = std::string_view::npos;  // number section [begin, end)
    size_t end = 0;
};

// Calls f(index, char, quoted) for every pattern character, quotes and escapes resolved.
template <class F>
void scan(std::string_view p, F&& f) {
    // An unclosed quote makes the rest of the pattern literal, a backslash inside quotes is an
    // ordinary character, and a lone backslash at the end is dropped. Quote marks and escaping
    // backslashes are not reported to f, but the indexes passed are still those of the raw
    // pattern, which is what lets callers compare them with begin and end.
    char quote = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        char c = p[i];
        if (quote) {
            if (c == quote)
                quote = 0;
            else
                f(i, c, true);
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == '\\') {
            if (i + 1 < p.size()) {
                ++i;
                f(i, p[i], true);
            }
        } else {
            f(i, c, false);
        }
    }
}

// Works in two passes: the first finds where the number section lies, the second counts its
// placeholders. The extent must be known first, since a point or comma after the last placeholder
// is literal text.
Custom parseCustom(std::string_view p) {
    Custom cu;
    cu.pattern = p;
    scan(p, [&](size_t i, char c, bool quoted) {
        if (quoted) return;
        if (isPlaceholder(c)) {
            if (cu.begin == std::string_view::npos) cu.begin = i;
            cu.end = i + 1;
        } else if (c == '.' && cu.begin == std::string_view::npos) {
            cu.begin = i;  // ".00": the point may open the number
        }
    });
    NumberSpec& s = cu.spec;
    // Without a "0" before the point no integer digit is forced, unlike the NumberSpec default of
    // 1.
    s.minInt = 0;
    if (cu.begin == std::string_view::npos) return cu;

    bool afterPoint = false, seenZero = false, placeholderBefore = false, pendingComma = false;
    int intCount = 0, fracCount = 0;
    // Scanning starts at the pattern's beginning, not at cu.begin, so the quote state and the
    // indexes match the first pass.
    scan(p.substr(0, cu.end), [&](size_t i, char c, bool quoted) {
        if (i < cu.begin || quoted) return;
        if (c == '.' && !afterPoint) {
            afterPoint = true;
        } else if (c == ',' && !afterPoint) {
            // A comma counts only once another integer placeholder follows it, so grouping is
            // switched on there and not here.
            pendingComma = placeholderBefore;
        } else if (isPlaceholder(c)) {
            if (afterPoint) {
                ++fracCount;
                // The last "0" wins, so every decimal up to it is kept: "0.0#" keeps one of its
                // two decimals, "0.#0" keeps both.
                if (c == '0') s.minDecimals = fracCount;
            } else {
                if (pendingComma) s.grouping = true;
                placeholderBefore = true;
                if (c == '0') seenZero = true;
                // Counting starts at the leftmost "0" and then includes "#" as well: "#,##0"
                // forces one digit, "0,###" four.
                if (seenZero) ++intCount;
            }
        }
    });
    s.minInt = clampDigits(intCount);
    s.decimals = clampDigits(fracCount);
    s.minDecimals = clampDigits(s.minDecimals);
    return cu;
}

void appendLiterals(std::string& out, std::string_view p, size_t from, size_t to) {
    if (from >= to) return;
    // The whole pattern is scanned and then filtered by index, because starting at from could
    // misread a quote opened earlier. For "0.0' km/h'" the suffix range starts at 3 and yields "
    // km/h".
    scan(p, [&](size_t i, char c, bool) {
        if (i >= from && i < to) out.push_back(c);
    });
}

bool special(float v, std::string& out) {
    if (std::isnan(v))
        out = "NaN";
    else if (std::isinf(v))
        out = v < 0 ? "-Infinity" : "Infinity";
    else
        return false;
    return true;
}

// A pattern worked out once: labels format the same few patterns every frame.
struct Layout {
    bool standard = false;
    bool hasNumber = false;
    NumberSpec spec;
    std::string prefix, suffix;  // literals, quotes and escapes resolved
};

Layout layoutOf(std::string_view pattern) {
    Layout l;
    if (isStandard(pattern)) {
        l.standard = l.hasNumber = true;
        l.spec = standardSpec(pattern);
        return l;
    }
    Custom cu = parseCustom(pattern);
    if (cu.begin == std::string_view::npos) {
        appendLiterals(l.prefix, pattern, 0, pattern.size());
        return l;
    }
    l.hasNumber = true;
    l.spec = cu.spec;
    appendLiterals(l.prefix, pattern, 0, cu.begin);
    appendLiterals(l.suffix, pattern, cu.end, pattern.size());
    return l;
}

// The last few patterns seen on this thread, each with the last value formatted by it (a
// label that does not change reads back its text). Patterns longer than a slot are worked
// out on every call.
struct KeptLayout {
    char text[48];
    size_t size = 0;
    Layout layout;
    bool hasLast = false;
    bool lastWasInt = false;
    // The value's raw bits; 0.f and -0.f therefore count as different values and are formatted
    // anew.
    uint32_t lastBits = 0;
    std::string lastText;
};
constexpr size_t kKeptLayouts = 8;

struct LayoutCache {
    KeptLayout slots[kKeptLayouts];
    size_t used = 0, next = 0;

    // Returns null for a pattern too long for a slot. Otherwise the pointer holds only until a
    // later miss reuses that slot.
    KeptLayout* find(std::string_view pattern) {
        if (pattern.size() > sizeof slots[0].text) return nullptr;
        for (size_t i = 0; i < used; ++i)
            if (slots[i].size == pattern.size() &&
                std::memcmp(slots[i].text, pattern.data(), pattern.size()) == 0)
                return &slots[i];
        KeptLayout& k = slots[next];
        // Slots are replaced in order of insertion; a hit does not protect a pattern. A ninth
        // pattern evicts the first one even if it was just used.
        next = (next + 1) % kKeptLayouts;
        if (used < kKeptLayouts) ++used;
        std::memcpy(k.text, pattern.data(), pattern.size());
        k.size = pattern.size();
        k.layout = layoutOf(pattern);
        // The reused slot still holds text made with its former pattern, so it must not be taken
        // as a match.
        k.hasLast = false;
        return &k;
    }
};

// Into `out`, reusing its room.
void formatLaidOut(const Digits& d, const Layout& l, std::string& out) {
    out.clear();
    if (!l.hasNumber) {
        out += l.prefix;
        return;
    }
    // Room for 64 padded integer digits with their commas, a sign, a point and 64 decimals.
    char buf[kMaxDigits * 3 + 8];
    const size_t n = render(d, l.spec, buf);
    out += l.prefix;
    out.append(buf, n);
    out += l.suffix;
}

template <class MakeDigits>
std::string formatKept(bool isInt, uint32_t valueBits, std::string_view pattern,
                       MakeDigits&& digits) {
    // Thread-local, so no lock is needed. As a static of a template it exists once per
    // instantiation, and the float and int overloads pass different lambdas, so each has its own
    // slots.
    thread_local LayoutCache cache;
    KeptLayout* k = cache.find(pattern);
    if (!k) {
        std::string out;
        formatLaidOut(digits(), layoutOf(pattern), out);
        return out;
    }
    // digits is called only when the text must be rebuilt; a label with an unchanged value skips
    // the digit conversion too.
    if (!k->hasLast || k->lastWasInt != isInt || k->lastBits != valueBits) {
        formatLaidOut(digits(), k->layout, k->lastText);
        k->hasLast = true;
        k->lastWasInt = isInt;
        k->lastBits = valueBits;
    }
    return k->lastText;
}

}  // namespace

std::string formatNumber(float value, std::string_view pattern) {
    std::string out;
    // Comes before the pattern is looked at, so the cache and floatDigits see finite values only.
    if (special(value, out)) return out;
    if (pattern.empty() || pattern == "G" || pattern == "g") return decimalText(value);
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return formatKept(false, bits, pattern, [&] { return floatDigits(value); });
}

std::string formatNumber(double value, std::string_view pattern) {
    return formatNumber(static_cast<float>(value), pattern);
}

std::string formatNumber(int value, std::string_view pattern) {
    if (pattern.empty() || pattern == "G" || pattern == "g") return decimalText(value);
    return formatKept(true, static_cast<uint32_t>(value), pattern,
                      [&] { return intDigits(value); });
}

std::string decimalText(int value) {
    char buf[16];
    auto res = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, res.ptr);
}

std::string decimalText(float value) {
    std::string special_;
    if (special(value, special_)) return special_;
    // Also catches -0.f, which would otherwise print its sign.
    if (value == 0.f) return "0";
    Digits d = floatDigits(value);
    int n = d.count;
    while (n > 1 && d.sig[n - 1] == '0') --n;

    char buf[32];
    size_t len = 0;
    if (d.negative) buf[len++] = '-';
    // With 7 significant digits, exponent 6 is the last at which all of them are integer digits.
    if (d.exp >= -4 && d.exp <= 6) {
        if (d.exp >= 0) {
            // Trailing zeros were trimmed from n, so integer places beyond it are filled again:
            // 1200 is left as "12" with exp 3 and prints "1200".
            for (int i = 0; i <= d.exp; ++i) buf[len++] = i < n ? d.sig[i] : '0';
            if (n > d.exp + 1) {
                buf[len++] = '.';
                for (int i = d.exp + 1; i < n; ++i) buf[len++] = d.sig[i];
            }
        } else {
            buf[len++] = '0';
            buf[len++] = '.';
            // The leading digit stands at 10^exp, so −exp − 1 zeros separate it from the point:
            // 0.05 has exp −2 and gets one.
            for (int i = 0; i < -d.exp - 1; ++i) buf[len++] = '0';
            for (int i = 0; i < n; ++i) buf[len++] = d.sig[i];
        }
    } else {
        buf[len++] = d.sig[0];
        if (n > 1) {
            buf[len++] = '.';
            for (int i = 1; i < n; ++i) buf[len++] = d.sig[i];
        }
        buf[len++] = 'E';
        buf[len++] = d.exp < 0 ? '-' : '+';
        int e = d.exp < 0 ? -d.exp : d.exp;
        // to_chars writes no padding, so one-digit exponents get their zero here.
        if (e < 10) buf[len++] = '0';
        auto res = std::to_chars(buf + len, buf + sizeof buf, e);
        len = static_cast<size_t>(res.ptr - buf);
    }
    return std::string(buf, len);
}

std::string decimalText(double value) {
    return decimalText(static_cast<float>(value));
}

}  // namespace engine
