/*
 * Builds meshes procedurally, each as parallel lists of positions, normals and uvs plus a triangle
 * index list, so every position pushed needs its normal and uv pushed with it. The flat-faced
 * shapes go through addQuad, the cylinder and wheel share tube, and the plane, sphere and blob lay
 * out their own vertices. The builders hand back a fresh mesh on each call and keep no state.
 * primitive() sits on top of them, calling a builder with its default arguments the first time a
 * name is asked for and keeping the result in a locked cache.
 */
#include "platform/render/primitives.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <string>

#include "platform/core/mathf.h"

namespace engine::primitives {

namespace {

// Appends one flat quad with four vertices of its own. Corners go round the outline from the uv
// origin: a is (0, 0), b (0, 1), c (1, 1), d (1, 0). The order also sets the facing: (b - a) x (c
// - a) must point along n, or the winding and the normal disagree.
void addQuad(Mesh& m, Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 n) {
    // Taken before the insert, so the indices count from this quad's first vertex; the second face
    // of a box starts at 4 and adds 4, 5, 6, 4, 6, 7.
    const uint32_t base = static_cast<uint32_t>(m.positions.size());
    m.positions.insert(m.positions.end(), {a, b, c, d});
    m.normals.insert(m.normals.end(), {n, n, n, n});
    m.uvs.insert(m.uvs.end(), {Vec2(0, 0), Vec2(0, 1), Vec2(1, 1), Vec2(1, 0)});
    m.indices.insert(m.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

MeshPtr named(MeshPtr m, const char* name) {
    m->name = name;
    return m;
}

}  // namespace

// Faces share no vertices, since a corner needs a different normal on each of its three faces: 24
// vertices and 36 indices in all.
MeshPtr box(Vec3 size) {
    auto m = std::make_shared<Mesh>();
    const Vec3 h = size * 0.5f;
    // Each face wound clockwise seen from outside.
    addQuad(*m, {-h.x, -h.y, -h.z}, {-h.x, h.y, -h.z}, {h.x, h.y, -h.z}, {h.x, -h.y, -h.z},
            {0, 0, -1});
    addQuad(*m, {h.x, -h.y, h.z}, {h.x, h.y, h.z}, {-h.x, h.y, h.z}, {-h.x, -h.y, h.z}, {0, 0, 1});
    addQuad(*m, {-h.x, -h.y, h.z}, {-h.x, h.y, h.z}, {-h.x, h.y, -h.z}, {-h.x, -h.y, -h.z},
            {-1, 0, 0});
    addQuad(*m, {h.x, -h.y, -h.z}, {h.x, h.y, -h.z}, {h.x, h.y, h.z}, {h.x, -h.y, h.z}, {1, 0, 0});
    addQuad(*m, {-h.x, h.y, -h.z}, {-h.x, h.y, h.z}, {h.x, h.y, h.z}, {h.x, h.y, -h.z}, {0, 1, 0});
    addQuad(*m, {-h.x, -h.y, h.z}, {-h.x, -h.y, -h.z}, {h.x, -h.y, -h.z}, {h.x, -h.y, h.z},
            {0, -1, 0});
    return named(m, "box");
}

MeshPtr plane(float width, float depth, int divisions) {
    auto m = std::make_shared<Mesh>();
    // At least one division, which also keeps the divisions by n below away from zero.
    const int n = std::max(1, divisions);
    for (int z = 0; z <= n; ++z)
        for (int x = 0; x <= n; ++x) {
            const float u = static_cast<float>(x) / n, v = static_cast<float>(z) / n;
            m->positions.push_back({(u - 0.5f) * width, 0, (v - 0.5f) * depth});
            m->normals.push_back({0, 1, 0});
            m->uvs.push_back({u, v});
        }
    const uint32_t row = static_cast<uint32_t>(n + 1);
    for (int z = 0; z < n; ++z)
        for (int x = 0; x < n; ++x) {
            // Vertices lie row by row along x, so adding row steps one line further in z. With 10
            // divisions, row is 11 and the cell x = 2, z = 1 has the corners 13, 24, 25 and 14.
            const uint32_t i = static_cast<uint32_t>(z) * row + static_cast<uint32_t>(x);
            m->indices.insert(m->indices.end(), {i, i + row, i + row + 1, i, i + row + 1, i + 1});
        }
    return named(m, "plane");
}

MeshPtr quad(float width, float height) {
    auto m = std::make_shared<Mesh>();
    const float w = width * 0.5f, h = height * 0.5f;
    addQuad(*m, {-w, -h, 0}, {-w, h, 0}, {w, h, 0}, {w, -h, 0}, {0, 0, -1});
    return named(m, "quad");
}

namespace {

// A closed tube along `axis` (0 = x, 1 = y) with capped ends.
MeshPtr tube(float radius, float length, int segments, int axis) {
    auto m = std::make_shared<Mesh>();
    const int s = std::max(3, segments);
    const float half = length * 0.5f;
    // Maps a distance along the axis and two coordinates across it to x, y, z. Normals use it too,
    // with along = 0 on the side.
    auto place = [axis](float along, float a, float b) {
        return axis == 1 ? Vec3(a, along, b) : Vec3(along, a, b);
    };
    // Side.
    for (int i = 0; i <= s; ++i) {
        // The loop runs to s inclusive: the last column repeats the first one's place with u = 1
        // instead of 0, so the texture does not run backwards across the last segment.
        const float t = static_cast<float>(i) / s, ang = t * 2.f * math::kPi;
        const float c = math::cos(ang), sn = math::sin(ang);
        for (int end = 0; end < 2; ++end) {
            m->positions.push_back(place(end ? half : -half, c * radius, sn * radius));
            m->normals.push_back(place(0, c, sn));
            m->uvs.push_back({t, static_cast<float>(end)});
        }
    }
    for (int i = 0; i < s; ++i) {
        // Each column holds two vertices, even at -half and odd at +half; segment 3 joins 6, 7, 9
        // and 6, 9, 8.
        const uint32_t a = static_cast<uint32_t>(i * 2);
        m->indices.insert(m->indices.end(), {a, a + 1, a + 3, a, a + 3, a + 2});
    }
    // Caps.
    for (int end = 0; end < 2; ++end) {
        const float along = end ? half : -half;
        // Caps get their own rim vertices because their normals point along the axis, not
        // outwards. With 24 segments the side takes 50 vertices, so the centres are at 50 and 76.
        const uint32_t centre = static_cast<uint32_t>(m->positions.size());
        m->positions.push_back(place(along, 0, 0));
        m->normals.push_back(place(end ? 1.f : -1.f, 0, 0));
        m->uvs.push_back({0.5f, 0.5f});
        for (int i = 0; i <= s; ++i) {
            const float ang = static_cast<float>(i) / s * 2.f * math::kPi;
            const float c = math::cos(ang), sn = math::sin(ang);
            m->positions.push_back(place(along, c * radius, sn * radius));
            m->normals.push_back(place(end ? 1.f : -1.f, 0, 0));
            m->uvs.push_back({0.5f + c * 0.5f, 0.5f + sn * 0.5f});
        }
        for (int i = 0; i < s; ++i) {
            const uint32_t a = centre + 1 + static_cast<uint32_t>(i);
            if (end)
                m->indices.insert(m->indices.end(), {centre, a + 1, a});
            else
                m->indices.insert(m->indices.end(), {centre, a, a + 1});
        }
    }
    return m;
}

}  // namespace

MeshPtr cylinder(float radius, float height, int segments) {
    return named(tube(radius, height, segments, 1), "cylinder");
}

MeshPtr wheel(float radius, float width, int segments) {
    return named(tube(radius, width, segments, 0), "wheel");
}

MeshPtr sphere(float radius, int segments, int rings) {
    auto m = std::make_shared<Mesh>();
    // Fewer than 3 segments or 2 rings would enclose no volume.
    const int s = std::max(3, segments), r = std::max(2, rings);
    for (int j = 0; j <= r; ++j) {
        const float v = static_cast<float>(j) / r, lat = v * math::kPi;
        for (int i = 0; i <= s; ++i) {
            const float u = static_cast<float>(i) / s, lon = u * 2.f * math::kPi;
            // A unit vector, so it serves as the normal and, scaled by radius, as the position.
            // The minus sign puts v = 0 at the bottom pole and v = 1 at the top.
            const Vec3 n(math::sin(lat) * math::cos(lon), -math::cos(lat),
                         math::sin(lat) * math::sin(lon));
            m->positions.push_back(n * radius);
            m->normals.push_back(n);
            m->uvs.push_back({u, v});
        }
    }
    const uint32_t row = static_cast<uint32_t>(s + 1);
    for (int j = 0; j < r; ++j)
        for (int i = 0; i < s; ++i) {
            const uint32_t a = static_cast<uint32_t>(j) * row + static_cast<uint32_t>(i);
            m->indices.insert(m->indices.end(), {a, a + row, a + row + 1, a, a + row + 1, a + 1});
        }
    return named(m, "sphere");
}

MeshPtr blob(int segments) {
    auto m = std::make_shared<Mesh>();
    m->positions.push_back({0, 0, 0});
    m->normals.push_back({0, 1, 0});
    m->uvs.push_back({0.5f, 0.5f});
    m->colors.push_back(Color::white());
    for (int i = 0; i < segments; ++i) {
        const float a = 2.f * 3.14159265f * static_cast<float>(i) / static_cast<float>(segments);
        m->positions.push_back({0.5f * math::cos(a), 0, 0.5f * math::sin(a)});
        m->normals.push_back({0, 1, 0});
        m->uvs.push_back({0.5f + 0.5f * math::cos(a), 0.5f + 0.5f * math::sin(a)});
        m->colors.push_back(Color(1, 1, 1, 0));
    }
    for (int i = 0; i < segments; ++i) {
        // The rim has no repeated vertex, so the last triangle wraps round: with 16 segments, i =
        // 15 gives a = 16 and b = 1.
        const uint32_t a = static_cast<uint32_t>(1 + i),
                       b = static_cast<uint32_t>(1 + (i + 1) % segments);
        m->indices.insert(m->indices.end(), {0, b, a});
    }
    return named(m, "blob");
}

MeshPtr primitive(std::string_view name) {
    static std::mutex lock;
    static std::map<std::string, MeshPtr, std::less<>> cache;
    // Held while the mesh is built too, so two threads asking for the same new name get one mesh.
    std::lock_guard<std::mutex> guard(lock);
    if (auto it = cache.find(name); it != cache.end()) return it->second;
    MeshPtr m;
    if (name == "box" || name == "cube")
        m = box();
    else if (name == "plane")
        m = plane();
    else if (name == "quad")
        m = quad();
    else if (name == "cylinder")
        m = cylinder();
    else if (name == "sphere")
        m = sphere();
    else if (name == "wheel")
        m = wheel();
    else if (name == "blob")
        m = blob();
    // An unknown name leaves before the cache is touched, so only real shapes are stored.
    if (!m) return nullptr;
    // Replaces the builder's name: "cube" is built by box() but cached as a separate mesh named
    // "cube".
    m->name = std::string(name);
    cache.emplace(std::string(name), m);
    return m;
}

// Must list the same names as the chain in primitive(). The views point at string literals, so
// they stay valid after the vector is gone.
std::vector<std::string_view> primitiveNames() {
    return {"box", "cube", "plane", "quad", "cylinder", "sphere", "wheel", "blob"};
}

}  // namespace engine::primitives
