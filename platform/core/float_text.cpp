#include "platform/core/float_text.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace engine::portable {

namespace {

char* put(char* first, char* last, const char* text, size_t n) {
    if (static_cast<size_t>(last - first) < n) return nullptr;
    std::memcpy(first, text, n);
    return first + n;
}

// The significant digits of |v| rounded to `count` digits, and the decimal exponent of the
// first one: "%.{count-1}e" taken apart (its rounding is exact, to nearest, ties to even).
struct Digits {
    char d[24];
    int n = 0;
    int exp = 0;
};

Digits digitsOf(double v, int count) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.*e", count - 1, v);
    Digits out;
    const char* p = buf;
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9') out.d[out.n++] = *p;
    out.exp = std::atoi(p + 1);
    return out;
}

double valueOf(const Digits& g) {
    char buf[48];
    size_t len = 0;
    buf[len++] = g.d[0];
    buf[len++] = '.';
    for (int i = 1; i < g.n; ++i) buf[len++] = g.d[i];
    len += static_cast<size_t>(std::snprintf(buf + len, sizeof buf - len, "e%d", g.exp));
    buf[len] = '\0';
    return std::strtod(buf, nullptr);
}

bool readsBack(const Digits& g, float f) {
    return static_cast<float>(valueOf(g)) == f;
}

// The same digits one unit up or down in the last place (carrying / borrowing).
bool nudge(Digits& g, int step) {
    int i = g.n - 1;
    if (step > 0) {
        while (i >= 0 && g.d[i] == '9') g.d[i--] = '0';
        if (i < 0) {
            // 99..9 + 1 = 100..0: one more digit in front, the last dropped.
            for (int k = g.n - 1; k > 0; --k) g.d[k] = '0';
            g.d[0] = '1';
            ++g.exp;
            return true;
        }
        ++g.d[i];
    } else {
        while (i >= 0 && g.d[i] == '0') g.d[i--] = '9';
        if (i < 0) return false;
        --g.d[i];
        if (g.d[0] == '0') return false;  // would lose a digit: not a candidate of this length
    }
    return true;
}

}  // namespace

char* shortestFloat(char* first, char* last, float value) {
    char* out = first;
    if (std::signbit(value)) {
        if (!(out = put(out, last, "-", 1))) return nullptr;
        value = -value;
    }
    if (std::isnan(value)) return put(out, last, "nan", 3);
    if (std::isinf(value)) return put(out, last, "inf", 3);
    if (value == 0.f) return put(out, last, "0", 1);

    // The fewest digits that read back; among several of that length, the nearest to the
    // exact value (the rounded digits, or a neighbour where the float's interval is lopsided).
    const double exact = value;
    Digits best;
    for (int count = 1; count <= 9; ++count) {
        Digits g = digitsOf(exact, count);
        bool found = readsBack(g, value);
        if (!found) {
            for (int step : {-1, 1}) {
                Digits h = g;
                if (nudge(h, step) && readsBack(h, value)) {
                    if (!found || std::fabs(valueOf(h) - exact) < std::fabs(valueOf(best) - exact))
                        best = h;
                    found = true;
                }
            }
        } else {
            best = g;
        }
        if (found) break;
    }
    int n = best.n;
    while (n > 1 && best.d[n - 1] == '0') --n;
    const int e = best.exp;

    char sci[32];
    size_t sl = 0;
    sci[sl++] = best.d[0];
    if (n > 1) {
        sci[sl++] = '.';
        for (int i = 1; i < n; ++i) sci[sl++] = best.d[i];
    }
    sl += static_cast<size_t>(
        std::snprintf(sci + sl, sizeof sci - sl, "e%c%02d", e < 0 ? '-' : '+', e < 0 ? -e : e));

    std::string fixed;
    if (e + 1 >= n) {
        // A whole number in fixed form shows its exact digits, as "%.0f" does (a float this
        // large is whole), not the shortest digits padded with zeros.
        char whole[48];
        const int len = std::snprintf(whole, sizeof whole, "%.0f", exact);
        fixed.assign(whole, static_cast<size_t>(len));
    } else if (e >= 0) {
        for (int i = 0; i <= e || i < n; ++i) {
            if (i == e + 1) fixed += '.';
            fixed += i < n ? best.d[i] : '0';
        }
    } else {
        fixed = "0.";
        fixed.append(static_cast<size_t>(-e - 1), '0');
        fixed.append(best.d, static_cast<size_t>(n));
    }
    if (fixed.size() <= sl) return put(out, last, fixed.data(), fixed.size());
    return put(out, last, sci, sl);
}

char* scientificFloat(char* first, char* last, float value, int decimals) {
    char buf[64];
    const int n = std::snprintf(buf, sizeof buf, "%.*e", decimals, static_cast<double>(value));
    if (n < 0 || n >= static_cast<int>(sizeof buf)) return nullptr;
    return put(first, last, buf, static_cast<size_t>(n));
}

bool readFloat(const char* first, const char* last, float& value, const char*& end) {
    end = first;
    // The general form only: no spaces, "+", hexadecimal or other forms strtof would take.
    const char* p = first;
    if (p < last && *p == '-') ++p;
    auto lower = [](char c) { return static_cast<char>(c | 0x20); };
    auto startsWith = [&](const char* word) {
        size_t k = std::strlen(word);
        if (static_cast<size_t>(last - p) < k) return false;
        for (size_t i = 0; i < k; ++i)
            if (lower(p[i]) != word[i]) return false;
        return true;
    };
    const char* stop = p;
    if (startsWith("inf") || startsWith("nan")) {
        stop = p + 3;
        if (startsWith("infinity")) stop = p + 8;
    } else {
        const char* q = p;
        bool digits = false;
        while (q < last && *q >= '0' && *q <= '9') ++q, digits = true;
        if (q < last && *q == '.') {
            ++q;
            while (q < last && *q >= '0' && *q <= '9') ++q, digits = true;
        }
        if (!digits) return false;
        stop = q;
        if (q < last && (*q == 'e' || *q == 'E')) {
            const char* r = q + 1;
            if (r < last && (*r == '+' || *r == '-')) ++r;
            if (r < last && *r >= '0' && *r <= '9') {
                while (r < last && *r >= '0' && *r <= '9') ++r;
                stop = r;
            }
        }
    }
    const std::string text(first, stop);
    errno = 0;
    const float f = std::strtof(text.c_str(), nullptr);
    end = stop;
    // Out of range is an overflow to infinity or an underflow past the smallest subnormal.
    if (errno == ERANGE && (std::isinf(f) || f == 0.f)) return false;
    value = f;
    return true;
}

}  // namespace engine::portable
