// Model files with large counts made from a few numbers: many nodes, many primitives over one
// accessor, many nodes placing one mesh, many pictures over one small picture. The files stay
// small (the counts live in the JSON, the data is shared), so they are what a budget has to
// catch: the model fuzzer grows its inputs into them (a "GSX1" recipe, below), the seed
// corpus keeps some, and the game's process tests load them through scenes.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace large_models {

struct Counts {
    std::uint32_t nodes = 1;       // nodes under one root (each places the mesh when meshNodes)
    std::uint32_t primitives = 1;  // primitives of the one mesh, all reading one accessor
    std::uint32_t vertices = 3;    // the accessor's vertices
    std::uint32_t pictures = 0;    // pictures, all one bufferView holding a grey PNG
    std::uint32_t side = 16;       // that PNG's width and height
    bool meshNodes = false;        // every node places the mesh (else only the root does)
};

// The recipe: "GSX1", then five little-endian u32 (nodes, primitives, vertices, pictures,
// side) and one flag byte; each count is clamped so that making the file stays cheap.
inline constexpr char kRecipe[] = "GSX1";
inline constexpr std::size_t kRecipeBytes = 4 + 5 * 4 + 1;

inline bool isRecipe(const std::uint8_t* data, std::size_t size) {
    return size >= kRecipeBytes && std::memcmp(data, kRecipe, 4) == 0;
}

inline Counts fromRecipe(const std::uint8_t* data) {
    auto u32 = [&](int i) {
        const std::uint8_t* p = data + 4 + 4 * i;
        return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24);
    };
    Counts c;
    c.nodes = std::clamp<std::uint32_t>(u32(0), 1, 250'000);
    c.primitives = std::clamp<std::uint32_t>(u32(1), 1, 5'000);
    c.vertices = std::clamp<std::uint32_t>(u32(2) / 3 * 3, 3, 70'002);
    c.pictures = std::min<std::uint32_t>(u32(3), 64);
    c.side = std::clamp<std::uint32_t>(u32(4), 1, 4096);
    c.meshNodes = data[4 + 5 * 4] & 1;
    return c;
}

inline std::vector<std::uint8_t> recipe(const Counts& c) {
    std::vector<std::uint8_t> out(kRecipe, kRecipe + 4);
    for (std::uint32_t v : {c.nodes, c.primitives, c.vertices, c.pictures, c.side})
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    out.push_back(c.meshNodes ? 1 : 0);
    return out;
}

namespace detail {

inline std::uint32_t crc32(const std::uint8_t* p, std::size_t n, std::uint32_t crc = 0) {
    crc = ~crc;
    for (std::size_t i = 0; i < n; ++i) {
        crc ^= p[i];
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

inline std::uint32_t adler32(const std::vector<std::uint8_t>& d) {
    std::uint32_t a = 1, b = 0;
    for (std::uint8_t x : d) {
        a = (a + x) % 65521;
        b = (b + a) % 65521;
    }
    return (b << 16) | a;
}

// A side x side black grey-scale PNG, a few bytes per 258 pixels: its deflate stream is one
// fixed-Huffman block of a zero and back-references of 258 bytes at distance 1.
inline std::vector<std::uint8_t> greyPng(std::uint32_t side) {
    std::vector<std::uint8_t> raw(static_cast<std::size_t>(side) * (side + 1), 0);  // filter 0, grey 0
    std::vector<std::uint8_t> z{0x78, 0x01};
    std::uint32_t bits = 0;
    int nbits = 0;
    auto put = [&](std::uint32_t v, int n) {  // LSB first
        bits |= v << nbits;
        nbits += n;
        while (nbits >= 8) {
            z.push_back(static_cast<std::uint8_t>(bits));
            bits >>= 8;
            nbits -= 8;
        }
    };
    auto putRev = [&](std::uint32_t code, int n) {  // Huffman codes go MSB first
        for (int i = n - 1; i >= 0; --i) put((code >> i) & 1, 1);
    };
    put(1, 1);  // the last block
    put(1, 2);  // fixed Huffman
    putRev(0x30 + 0, 8);  // literal 0
    std::size_t left = raw.size() - 1;
    while (left > 0) {
        const std::size_t len = std::min<std::size_t>(left, 258);
        if (len < 3) {
            for (std::size_t i = 0; i < len; ++i) putRev(0x30, 8);
            left -= len;
            continue;
        }
        // length codes: 258 is code 285 (no extra bits); shorter runs use 257..284
        static const std::uint16_t base[] = {3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 23, 27, 31,
                                             35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
        static const std::uint8_t extra[] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2,
                                             3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
        int code = 28;
        while (base[code] > len) --code;
        const std::uint32_t sym = 257 + code;
        if (sym <= 279) putRev(sym - 256, 7);
        else putRev(0xC0 + (sym - 280), 8);
        put(static_cast<std::uint32_t>(len - base[code]), extra[code]);
        putRev(0, 5);  // distance code 0: distance 1
        left -= len;
    }
    putRev(0, 7);  // end of block
    if (nbits) put(0, 8 - nbits);
    const std::uint32_t ad = adler32(raw);
    for (int i = 3; i >= 0; --i) z.push_back(static_cast<std::uint8_t>(ad >> (8 * i)));

    std::vector<std::uint8_t> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    auto chunk = [&](const char* type, const std::vector<std::uint8_t>& data) {
        const std::uint32_t n = static_cast<std::uint32_t>(data.size());
        for (int i = 3; i >= 0; --i) png.push_back(static_cast<std::uint8_t>(n >> (8 * i)));
        std::vector<std::uint8_t> td(type, type + 4);
        td.insert(td.end(), data.begin(), data.end());
        png.insert(png.end(), td.begin(), td.end());
        const std::uint32_t crc = crc32(td.data(), td.size());
        for (int i = 3; i >= 0; --i) png.push_back(static_cast<std::uint8_t>(crc >> (8 * i)));
    };
    std::vector<std::uint8_t> ihdr;
    for (std::uint32_t v : {side, side})
        for (int i = 3; i >= 0; --i) ihdr.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    ihdr.insert(ihdr.end(), {8, 0, 0, 0, 0});  // 8-bit grey
    chunk("IHDR", ihdr);
    chunk("IDAT", z);
    chunk("IEND", {});
    return png;
}

}  // namespace detail

// The model as a glTF binary.
inline std::vector<std::uint8_t> glb(const Counts& c) {
    std::vector<std::uint8_t> bin(static_cast<std::size_t>(c.vertices) * 12, 0);
    for (std::uint32_t i = 0; i < c.vertices; ++i) {
        const float p[3] = {static_cast<float>(i % 3), 0, static_cast<float>(i / 3 % 7)};
        std::memcpy(bin.data() + 12 * i, p, 12);
    }
    const std::size_t pngAt = bin.size();
    const std::vector<std::uint8_t> png = c.pictures ? detail::greyPng(c.side) : std::vector<std::uint8_t>{};
    bin.insert(bin.end(), png.begin(), png.end());
    while (bin.size() % 4) bin.push_back(0);

    std::string js = R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0]}],"nodes":[{"name":"Root","mesh":0,"children":[)";
    for (std::uint32_t i = 1; i < c.nodes; ++i) js += (i > 1 ? "," : "") + std::to_string(i);
    js += "]}";
    for (std::uint32_t i = 1; i < c.nodes; ++i) js += c.meshNodes ? R"(,{"mesh":0})" : ",{}";
    js += R"(],"meshes":[{"primitives":[)";
    for (std::uint32_t i = 0; i < c.primitives; ++i)
        js += std::string(i ? "," : "") + R"({"attributes":{"POSITION":0})" + (c.pictures ? R"(,"material":0})" : "}");
    js += "]}]";
    js += R"(,"accessors":[{"bufferView":0,"componentType":5126,"count":)" + std::to_string(c.vertices) +
          R"(,"type":"VEC3","min":[0,0,0],"max":[2,0,6]}])";
    js += R"(,"bufferViews":[{"buffer":0,"byteOffset":0,"byteLength":)" + std::to_string(pngAt) + "}";
    if (c.pictures)
        js += R"(,{"buffer":0,"byteOffset":)" + std::to_string(pngAt) + R"(,"byteLength":)" + std::to_string(png.size()) + "}";
    js += "]";
    if (c.pictures) {
        js += R"(,"images":[)";
        for (std::uint32_t i = 0; i < c.pictures; ++i) js += std::string(i ? "," : "") + R"({"bufferView":1,"mimeType":"image/png"})";
        js += R"(],"textures":[{"source":0}],"materials":[{"pbrMetallicRoughness":{"baseColorTexture":{"index":0}}}])";
    }
    js += R"(,"buffers":[{"byteLength":)" + std::to_string(bin.size()) + "}]}";
    while (js.size() % 4) js += ' ';

    std::vector<std::uint8_t> out;
    auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    u32(0x46546C67);
    u32(2);
    u32(static_cast<std::uint32_t>(12 + 8 + js.size() + 8 + bin.size()));
    u32(static_cast<std::uint32_t>(js.size()));
    u32(0x4E4F534A);
    out.insert(out.end(), js.begin(), js.end());
    u32(static_cast<std::uint32_t>(bin.size()));
    u32(0x004E4942);
    out.insert(out.end(), bin.begin(), bin.end());
    return out;
}

}  // namespace large_models
