#include "platform/core/device.h"

#include <cstdio>
#include <cstring>

#include "platform/core/log.h"
#include "platform/core/punycode.h"
#include "platform/core/url_opener.h"

namespace engine {

const char* orientationName(ScreenOrientation o) {
    switch (o) {
        case ScreenOrientation::Portrait:
            return "Portrait";
        case ScreenOrientation::LandscapeLeft:
            return "LandscapeLeft";
        case ScreenOrientation::LandscapeRight:
            return "LandscapeRight";
        case ScreenOrientation::PortraitUpsideDown:
            return "PortraitUpsideDown";
        case ScreenOrientation::AutoRotation:
            return "AutoRotation";
    }
    return "?";
}

namespace {

// The code point at the front of `s` and its length in bytes; -1 for a byte that does not
// begin a valid, shortest-form UTF-8 sequence.
std::pair<long, size_t> decodeUtf8(std::string_view s) {
    const auto b = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char c = b(0);
    if (c < 0x80) return {c, 1};
    size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
    if (n == 0 || c > 0xF4 || s.size() < n) return {-1, 1};
    long cp = c & (0x7F >> n);
    for (size_t i = 1; i < n; ++i) {
        if ((b(i) & 0xC0) != 0x80) return {-1, 1};
        cp = (cp << 6) | (b(i) & 0x3F);
    }
    const long least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < least[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return {-1, 1};
    return {cp, n};
}

// Characters that change how the text around them is laid out, so an address holding them
// can read as another one: the line and paragraph separators and the bidirectional controls.
bool isLayoutControl(long cp) {
    return cp == 0x2028 || cp == 0x2029 || cp == 0x061C || cp == 0x200E || cp == 0x200F ||
           (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069);
}

// Every space and every character that shows as nothing, so that an address cannot hide
// where it leads: the Unicode spaces (U+00A0, U+1680, U+2000-U+200A, U+202F, U+205F,
// U+3000), the zero-width and joining characters, the soft hyphen, the fillers and the
// variation, tag and other invisible format characters.
bool isInvisible(long cp) {
    static constexpr long kRanges[][2] = {
        {0x00A0, 0x00A0}, {0x00AD, 0x00AD},   {0x034F, 0x034F},   {0x115F, 0x1160},
        {0x1680, 0x1680}, {0x17B4, 0x17B5},   {0x180B, 0x180F},   {0x2000, 0x200D},
        {0x202F, 0x202F}, {0x205F, 0x2064},   {0x206A, 0x206F},   {0x3000, 0x3000},
        {0x3164, 0x3164}, {0xFE00, 0xFE0F},   {0xFEFF, 0xFEFF},   {0xFFA0, 0xFFA0},
        {0xFFF0, 0xFFFB}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0000, 0xE0FFF},
    };
    for (const auto& r : kRanges)
        if (cp >= r[0] && cp <= r[1]) return true;
    return false;
}

// The full stops a host may be written with: the ASCII one and the ideographic, fullwidth and
// halfwidth ones, which the name system reads as the same separator.
bool isLabelDot(long cp) {
    return cp == '.' || cp == 0x3002 || cp == 0xFF0E || cp == 0xFF61;
}

// `host` (valid UTF-8) with every label in its ASCII form, or the reason it has none.
std::string asciiHost(std::string_view host, std::string& ascii) {
    constexpr size_t kMaxLabel = 63, kMaxHost = 253;
    ascii.clear();
    std::u32string label;
    const auto endLabel = [&]() -> bool {
        // A label's ASCII form is never shorter than its code points, so a longer one is
        // refused before it is encoded.
        if (label.size() > kMaxLabel) return false;
        const std::string part = asciiLabel(label);
        if (part.size() > kMaxLabel) return false;
        ascii += part;
        label.clear();
        return true;
    };
    for (size_t i = 0; i < host.size();) {
        const auto [cp, len] = decodeUtf8(host.substr(i));
        i += len;
        if (!isLabelDot(cp)) {
            label += static_cast<char32_t>(cp);
            continue;
        }
        if (!endLabel()) return "its host has a label longer than 63 bytes";
        ascii += '.';
    }
    if (!endLabel()) return "its host has a label longer than 63 bytes";
    const size_t length = ascii.size() - (ascii.back() == '.' ? 1 : 0);  // less a root dot
    if (length > kMaxHost) return "its host is longer than 253 bytes";
    return {};
}

}  // namespace

std::string Device::urlRefusal(std::string_view url) {
    std::string ascii;
    return checkUrl(url, ascii);
}

std::string Device::asciiUrl(std::string_view url) {
    std::string ascii;
    return checkUrl(url, ascii).empty() ? ascii : std::string();
}

std::string Device::checkUrl(std::string_view url, std::string& ascii) {
    std::string_view rest;
    if (url.substr(0, 7) == "http://")
        rest = url.substr(7);
    else if (url.substr(0, 8) == "https://")
        rest = url.substr(8);
    else
        return "only http:// and https:// addresses are opened";
    for (size_t i = 0; i < url.size();) {
        const auto [cp, len] = decodeUtf8(url.substr(i));
        if (cp < 0) return "it is not valid UTF-8";
        if (cp == ' ') return "it holds a space";
        if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) return "it holds a control character";
        if (cp == 0x2028 || cp == 0x2029) return "it holds a line or paragraph separator";
        if (isLayoutControl(cp)) return "it holds a bidirectional control character";
        if (isInvisible(cp)) return "it holds a space or an invisible character";
        i += len;
    }
    // The host: what comes before the path, query or fragment, less any user name and port.
    std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    if (const size_t at = authority.rfind('@'); at != std::string_view::npos)
        authority = authority.substr(at + 1);
    std::string_view host = authority, port;
    if (!authority.empty() && authority.front() == '[') {  // [IPv6]
        const size_t close = authority.find(']');
        if (close == std::string_view::npos) return "its host has no closing ']'";
        host = authority.substr(0, close + 1);
        if (close + 1 < authority.size()) {
            if (authority[close + 1] != ':') return "its host is followed by more than a port";
            port = authority.substr(close + 2);
        }
    } else if (const size_t colon = authority.find(':'); colon != std::string_view::npos) {
        host = authority.substr(0, colon);
        port = authority.substr(colon + 1);
    }
    if (host.empty() || host == "[]") return "it names no host";
    // "-" first would read as an option to the opener.
    if (rest.front() == '-' || host.front() == '-') return "its host begins with '-'";
    if (port.find_first_not_of("0123456789") != std::string_view::npos)
        return "its port is not a number";
    if (host.front() == '[') {
        ascii = url;
        return {};
    }
    std::string hostAscii;
    if (std::string why = asciiHost(host, hostAscii); !why.empty()) return why;
    const size_t hostAt = static_cast<size_t>(host.data() - url.data());
    ascii = std::string(url.substr(0, hostAt)) + hostAscii +
            std::string(url.substr(hostAt + host.size()));
    return {};
}

bool Device::isOpenableUrl(std::string_view url) {
    return urlRefusal(url).empty();
}

bool Device::openURL(std::string_view url) {
    std::string ascii;
    if (const std::string why = checkUrl(url, ascii); !why.empty()) {
        // Shown with every byte outside printable ASCII escaped, so the line itself cannot
        // be reordered or broken by what it quotes.
        std::string shown;
        for (unsigned char ch : url.substr(0, 200)) {
            if (ch >= 0x20 && ch < 0x7f) {
                shown += static_cast<char>(ch);
            } else {
                char hex[8];
                std::snprintf(hex, sizeof hex, "\\x%02X", ch);
                shown += hex;
            }
        }
        log::error("refusing to open address '" + shown + "': " + why);
        return false;
    }
    opened_.push_back(ascii);
    if (!openerEnabled_) return true;
    openWithOpener(opener_, ascii);
    return true;
}

}  // namespace engine
