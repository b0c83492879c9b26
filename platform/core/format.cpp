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
    int minInt = 1;        // integer digits always shown (leading zeros)
    int decimals = 0;      // rounding position: digits after the point
    int minDecimals = 0;   // decimals kept even when they are trailing zeros
    bool grouping = false;
};

// A number as significant digits: sig[0] stands at 10^exp.
struct Digits {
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
    char* end = scientificFloat(buf, buf + sizeof buf, std::fabs(v), 6);
    // buf = "d.dddddde±XX"
    d.sig[0] = buf[0];
    std::memcpy(d.sig + 1, buf + 2, 6);
    d.count = 7;
    const char* e = buf + 9;  // after 'e'
    int sign = *e == '-' ? -1 : 1;
    int x = 0;
    std::from_chars(e + 1, end, x);
    d.exp = sign * x;
    return d;
}

Digits intDigits(int v) {
    Digits d;
    d.negative = v < 0;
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
    auto digitAt = [&](int i) {
        int k = d.exp - (intLen - 1 - i);  // index into sig
        return (k >= 0 && k < d.count) ? d.sig[k] : '0';
    };
    char all[kMaxDigits * 2 + 8];
    int keep = intLen + spec.decimals;
    for (int i = 0; i < keep; ++i) all[i] = digitAt(i);
    // Halves away from zero: we work on the magnitude, so the first dropped digit ≥ 5
    // rounds up.
    bool carry = digitAt(keep) >= '5';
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
    int shownInt = intLen - first;
    int pad = spec.minInt > shownInt ? spec.minInt - shownInt : 0;

    int decimals = spec.decimals;
    while (decimals > spec.minDecimals && digits[intLen + decimals - 1] == '0') --decimals;

    bool zero = shownInt == 0;
    for (int i = 0; zero && i < spec.decimals; ++i) zero = digits[intLen + i] == '0';

    size_t n = 0;
    if (d.negative && !zero) out[n++] = '-';
    int width = shownInt + pad;
    for (int i = 0; i < width; ++i) {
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

bool isStandard(std::string_view p) {
    if (p.empty() || p.size() > 3) return false;
    if (!std::strchr("FfNnDdGg", p[0])) return false;
    for (size_t i = 1; i < p.size(); ++i)
        if (p[i] < '0' || p[i] > '9') return false;
    return true;
}

int clampDigits(int n) { return n < 0 ? 0 : (n > kMaxDigits ? kMaxDigits : n); }

NumberSpec standardSpec(std::string_view p) {
    int n = -1;
    if (p.size() > 1) std::from_chars(p.data() + 1, p.data() + p.size(), n);
    NumberSpec s;
    switch (p[0]) {
        case 'D': case 'd':
            s.minInt = clampDigits(n < 0 ? 1 : n);
            break;
        case 'N': case 'n':
            s.grouping = true;
            [[fallthrough]];
        default:  // F
            s.decimals = s.minDecimals = clampDigits(n < 0 ? 2 : n);
            break;
    }
    return s;
}

bool isPlaceholder(char c) { return c == '0' || c == '#'; }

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
    char quote = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        char c = p[i];
        if (quote) {
            if (c == quote) quote = 0;
            else f(i, c, true);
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
    s.minInt = 0;
    if (cu.begin == std::string_view::npos) return cu;

    bool afterPoint = false, seenZero = false, placeholderBefore = false, pendingComma = false;
    int intCount = 0, fracCount = 0;
    scan(p.substr(0, cu.end), [&](size_t i, char c, bool quoted) {
        if (i < cu.begin || quoted) return;
        if (c == '.' && !afterPoint) {
            afterPoint = true;
        } else if (c == ',' && !afterPoint) {
            pendingComma = placeholderBefore;
        } else if (isPlaceholder(c)) {
            if (afterPoint) {
                ++fracCount;
                if (c == '0') s.minDecimals = fracCount;
            } else {
                if (pendingComma) s.grouping = true;
                placeholderBefore = true;
                if (c == '0') seenZero = true;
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
    scan(p, [&](size_t i, char c, bool) {
        if (i >= from && i < to) out.push_back(c);
    });
}

bool special(float v, std::string& out) {
    if (std::isnan(v)) out = "NaN";
    else if (std::isinf(v)) out = v < 0 ? "-Infinity" : "Infinity";
    else return false;
    return true;
}

std::string formatDigits(const Digits& d, std::string_view pattern) {
    char buf[kMaxDigits * 3 + 8];
    if (isStandard(pattern)) return std::string(buf, render(d, standardSpec(pattern), buf));
    Custom cu = parseCustom(pattern);
    std::string out;
    if (cu.begin == std::string_view::npos) {
        appendLiterals(out, pattern, 0, pattern.size());
        return out;
    }
    size_t n = render(d, cu.spec, buf);
    out.reserve(n + pattern.size() - (cu.end - cu.begin));
    appendLiterals(out, pattern, 0, cu.begin);
    out.append(buf, n);
    appendLiterals(out, pattern, cu.end, pattern.size());
    return out;
}

}  // namespace

std::string formatNumber(float value, std::string_view pattern) {
    std::string out;
    if (special(value, out)) return out;
    if (pattern.empty() || pattern == "G" || pattern == "g") return decimalText(value);
    return formatDigits(floatDigits(value), pattern);
}

std::string formatNumber(double value, std::string_view pattern) {
    return formatNumber(static_cast<float>(value), pattern);
}

std::string formatNumber(int value, std::string_view pattern) {
    if (pattern.empty() || pattern == "G" || pattern == "g") return decimalText(value);
    return formatDigits(intDigits(value), pattern);
}

std::string decimalText(int value) {
    char buf[16];
    auto res = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, res.ptr);
}

std::string decimalText(float value) {
    std::string special_;
    if (special(value, special_)) return special_;
    if (value == 0.f) return "0";
    Digits d = floatDigits(value);
    int n = d.count;
    while (n > 1 && d.sig[n - 1] == '0') --n;

    char buf[32];
    size_t len = 0;
    if (d.negative) buf[len++] = '-';
    if (d.exp >= -4 && d.exp <= 6) {
        if (d.exp >= 0) {
            for (int i = 0; i <= d.exp; ++i) buf[len++] = i < n ? d.sig[i] : '0';
            if (n > d.exp + 1) {
                buf[len++] = '.';
                for (int i = d.exp + 1; i < n; ++i) buf[len++] = d.sig[i];
            }
        } else {
            buf[len++] = '0';
            buf[len++] = '.';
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
        if (e < 10) buf[len++] = '0';
        auto res = std::to_chars(buf + len, buf + sizeof buf, e);
        len = static_cast<size_t>(res.ptr - buf);
    }
    return std::string(buf, len);
}

std::string decimalText(double value) { return decimalText(static_cast<float>(value)); }

}  // namespace engine
