#include "platform/core/punycode.h"

#include <cstdint>

namespace engine {

namespace {

constexpr uint64_t kBase = 36, kTMin = 1, kTMax = 26, kSkew = 38, kDamp = 700;
constexpr uint64_t kInitialBias = 72, kInitialN = 0x80;

char digit(uint64_t d) {
    return static_cast<char>(d < 26 ? 'a' + d : '0' + (d - 26));
}

uint64_t adapt(uint64_t delta, uint64_t points, bool first) {
    delta = first ? delta / kDamp : delta / 2;
    delta += delta / points;
    uint64_t k = 0;
    while (delta > ((kBase - kTMin) * kTMax) / 2) {
        delta /= kBase - kTMin;
        k += kBase;
    }
    return k + (kBase - kTMin + 1) * delta / (delta + kSkew);
}

char32_t lowerCase(char32_t c) {
    if (c >= 'A' && c <= 'Z') return c + 0x20;
    if (c < 0xC0) return c;
    if (c <= 0xDE) return c == 0xD7 ? c : c + 0x20;  // Latin-1, less the multiplication sign
    if (c >= 0x100 && c <= 0x17F) {
        // Latin Extended-A pairs capital and small, mostly even/odd; two runs go odd/even.
        if (c == 0x138 || c == 0x149 || c == 0x17F) return c;  // small, no capital
        if (c == 0x178) return 0xFF;
        const bool oddCapital = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        return oddCapital ? ((c & 1) ? c + 1 : c) : ((c & 1) ? c : c + 1);
    }
    if (c == 0x386) return 0x3AC;  // Greek capitals with tonos, then the plain ones
    if (c >= 0x388 && c <= 0x38A) return c + 37;
    if (c == 0x38C) return 0x3CC;
    if (c == 0x38E || c == 0x38F) return c + 63;
    if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 0x20;
    if (c >= 0x400 && c <= 0x40F) return c + 0x50;  // Cyrillic
    if (c >= 0x410 && c <= 0x42F) return c + 0x20;
    return c;
}

}  // namespace

std::string punycodeEncode(std::u32string_view input) {
    std::string out;
    for (char32_t c : input)
        if (c < 0x80) out += static_cast<char>(c);
    const uint64_t basic = out.size();
    if (basic > 0) out += '-';
    uint64_t n = kInitialN, delta = 0, bias = kInitialBias, handled = basic;
    // Code points are below 2^21, so delta stays far inside 64 bits for any input a host
    // could hold (it grows by at most 2^21 times the input's length per code point).
    while (handled < input.size()) {
        uint64_t m = UINT64_MAX;
        for (char32_t c : input)
            if (c >= n && c < m) m = c;
        delta += (m - n) * (handled + 1);
        n = m;
        for (char32_t c : input) {
            if (c < n) ++delta;
            if (c != n) continue;
            uint64_t q = delta;
            for (uint64_t k = kBase;; k += kBase) {
                const uint64_t t = k <= bias ? kTMin : k >= bias + kTMax ? kTMax : k - bias;
                if (q < t) break;
                out += digit(t + (q - t) % (kBase - t));
                q = (q - t) / (kBase - t);
            }
            out += digit(q);
            bias = adapt(delta, handled + 1, handled == basic);
            delta = 0;
            ++handled;
        }
        ++delta;
        ++n;
    }
    return out;
}

std::string asciiLabel(std::u32string_view label) {
    std::u32string lower;
    bool ascii = true;
    for (char32_t c : label) {
        if (c == 0x130) {  // capital I with dot above: small i and the combining dot
            lower += U"i\u0307";
            ascii = false;
            continue;
        }
        lower += lowerCase(c);
        ascii = ascii && lower.back() < 0x80;
    }
    if (ascii) return std::string(lower.begin(), lower.end());
    return "xn--" + punycodeEncode(lower);
}

}  // namespace engine
