/*
 * Builds, parses and edits triangle meshes and derives their normals, tangents and bounds.
 * Primitives are generated by Builder, which corrects the winding from the vertex normals, and are
 * then cached and shared; other meshes come from JSON that parse checks before filling in absent
 * normals and tangents. Index lists refer to positions in the vertex arrays, so vertices must be
 * in place before triangles are set. Normals must exist before tangents are computed. Edits to
 * geometry raise the version counter through markChanged, but recalculateBounds alone does not.
 */
#include "platform/render/Mesh.h"

#include <array>
#include <cmath>

#include "platform/assets/Resources.h"
#include "platform/core/Log.h"
#include "platform/render/AssetJson.h"

namespace engine {

namespace {

// Builds primitives: triangles are turned to face the way the vertex normals point.
struct Builder {
    Mesh& m;
    // The three arrays grow together, so the returned index is valid in each of them.
    std::uint32_t add(const Vector3& p, const Vector3& n, const Vector2& t) {
        m.vertices.push_back(p);
        m.normals.push_back(n);
        m.uv.push_back(t);
        return static_cast<std::uint32_t>(m.vertices.size() - 1);
    }
    // Callers may pass corners in either order: the cross product is compared with the sum of the
    // three vertex normals, and b and c are swapped when they disagree. The normals must therefore
    // be added first. Output goes to sub-mesh 0, which a new Mesh already has.
    void tri(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
        const Vector3 &pa = m.vertices[a], &pb = m.vertices[b], &pc = m.vertices[c];
        Vector3 face = glm::cross(pb - pa, pc - pa);
        // Drops triangles with no real area, such as those at a sphere's poles where a whole ring
        // shares one point. The limit applies to the squared length and is above zero because
        // sin(PI) in floats leaves the last ring slightly open.
        if (glm::dot(face, face) < 1e-14f) return;
        Vector3 n = m.normals[a] + m.normals[b] + m.normals[c];
        auto& t = m.subMeshes[0];
        if (glm::dot(face, n) >= 0) t.insert(t.end(), {a, b, c});
        else t.insert(t.end(), {a, c, b});
    }
    void quad(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
        tri(a, b, c);
        tri(a, c, d);
    }
    // A rectangular face at `center` with normal `n`, right `u` and up `v` (half extents included).
    void face(const Vector3& center, const Vector3& n, const Vector3& u, const Vector3& v) {
        std::uint32_t a = add(center - u - v, n, {0, 0});
        std::uint32_t b = add(center - u + v, n, {0, 1});
        std::uint32_t c = add(center + u + v, n, {1, 1});
        std::uint32_t d = add(center + u - v, n, {1, 0});
        quad(a, b, c, d);
    }
    // Latitude-longitude grid; `pos(i, j)` and `nrm(i, j)` for ring i in [0, rings], segment j in [0, segs].
    template <class P, class N>
    void grid(int rings, int segs, P pos, N nrm, float v0 = 1, float v1 = 0) {
        // Offsets the grid's indices by the vertices already present, so a grid can follow other
        // parts in the same mesh.
        std::uint32_t base = static_cast<std::uint32_t>(m.vertices.size());
        for (int i = 0; i <= rings; ++i)
            for (int j = 0; j <= segs; ++j)
                add(pos(i, j), nrm(i, j), {static_cast<float>(j) / segs, v0 + (v1 - v0) * i / rings});
        // Each ring holds segs + 1 vertices: the last one repeats the first position on a closed
        // shape but carries u = 1, so the texture does not run backwards across the seam. With 24
        // segments, ring 2, segment 3 is base + 53.
        auto idx = [&](int i, int j) { return base + static_cast<std::uint32_t>(i * (segs + 1) + j); };
        for (int i = 0; i < rings; ++i)
            for (int j = 0; j < segs; ++j) quad(idx(i, j), idx(i + 1, j), idx(i + 1, j + 1), idx(i, j + 1));
    }
};

constexpr int kSegments = 24;

std::shared_ptr<Mesh> buildPrimitive(PrimitiveType type) {
    auto mesh = std::make_shared<Mesh>();
    Builder b{*mesh};
    const float r = 0.5f;
    // Unit direction in the horizontal plane for segment j; j = 6 of 24 is a quarter turn, giving
    // (0, 0, 1) up to rounding.
    auto ringDir = [](int j) {
        float phi = 2 * math::PI * j / kSegments;
        return Vector3(std::cos(phi), 0, std::sin(phi));
    };
    switch (type) {
        case PrimitiveType::Cube: {
            mesh->name = "Cube";
            const Vector3 axes[3] = {math::right, math::up, math::forward};
            for (int a = 0; a < 3; ++a)
                for (float s : {1.0f, -1.0f}) {
                    // Each face gets four vertices of its own, 24 in all, so normals stay flat
                    // instead of being shared around corners.
                    Vector3 n = axes[a] * s;
                    // The up vector must not be parallel to the normal, or the cross product below
                    // would be zero and the face would collapse; the top and bottom faces use
                    // forward instead.
                    Vector3 v = a == 1 ? math::forward * s : math::up;
                    Vector3 u = glm::cross(n, v);
                    b.face(n * 0.5f, n, u * 0.5f, v * 0.5f);
                }
            break;
        }
        case PrimitiveType::Sphere: {
            mesh->name = "Sphere";
            const int rings = 16;
            auto n = [&](int i, int j) {
                // Angle from the top pole: ring 0 is 0, ring 8 the equator and ring 16 the bottom
                // pole. On a sphere about the origin the direction is also the normal.
                float th = math::PI * i / rings;
                return ringDir(j) * std::sin(th) + math::up * std::cos(th);
            };
            b.grid(rings, kSegments, [&](int i, int j) { return n(i, j) * r; }, n);
            break;
        }
        case PrimitiveType::Capsule: {
            mesh->name = "Capsule";
            const int half = 8;
            // Rings 0..half: top cap around y = +0.5; half+1..2*half+1: bottom cap around y = -0.5.
            auto n = [&](int i, int) {
                // The equator appears twice: rings 8 and 9 both give a quarter turn, since 9 - 1 =
                // 8. One is placed at y = +0.5 and the other at -0.5, and the quads joining them
                // form the straight side. Ring 17 reaches the bottom pole.
                float th = math::PI * 0.5f * (i <= half ? i : i - 1) / half;
                return th;
            };
            auto dir = [&](int i, int j) {
                float th = n(i, j);
                return ringDir(j) * std::sin(th) + math::up * std::cos(th);
            };
            auto pos = [&](int i, int j) {
                return dir(i, j) * r + math::up * (i <= half ? 0.5f : -0.5f);
            };
            std::uint32_t base = static_cast<std::uint32_t>(mesh->vertices.size());
            const int rings = 2 * half + 1;
            for (int i = 0; i <= rings; ++i)
                for (int j = 0; j <= kSegments; ++j) {
                    Vector3 p = pos(i, j);
                    // v follows the height rather than the ring number, mapping y from -1..1 to
                    // 0..1, so the texture is not squeezed into the caps.
                    b.add(p, dir(i, j), {static_cast<float>(j) / kSegments, (p.y + 1) * 0.5f});
                }
            auto idx = [&](int i, int j) { return base + static_cast<std::uint32_t>(i * (kSegments + 1) + j); };
            for (int i = 0; i < rings; ++i)
                for (int j = 0; j < kSegments; ++j) b.quad(idx(i, j), idx(i + 1, j), idx(i + 1, j + 1), idx(i, j + 1));
            break;
        }
        case PrimitiveType::Cylinder: {
            mesh->name = "Cylinder";
            // Two rings at y = 1 and y = -1 make the side, with normals pointing straight
            // outwards.
            b.grid(1, kSegments, [&](int i, int j) { return ringDir(j) * r + math::up * (i == 0 ? 1.0f : -1.0f); },
                   [&](int, int j) { return ringDir(j); });
            for (float s : {1.0f, -1.0f}) {
                Vector3 n = math::up * s;
                // The caps add their own rim vertices because their normals differ from the
                // side's; sharing them would smooth the edge. n serves as position too, as the cap
                // centre lies one unit along it.
                std::uint32_t c = b.add(n, n, {0.5f, 0.5f});
                std::uint32_t first = static_cast<std::uint32_t>(mesh->vertices.size());
                for (int j = 0; j <= kSegments; ++j) {
                    Vector3 d = ringDir(j);
                    b.add(d * r + n, n, {0.5f + d.x * 0.5f, 0.5f + d.z * 0.5f});
                }
                // The same order is used for both caps; tri() reverses it where it would face
                // inwards.
                for (int j = 0; j < kSegments; ++j) b.tri(c, first + j, first + j + 1);
            }
            break;
        }
        case PrimitiveType::Plane: {
            mesh->name = "Plane";
            const int cells = 10;
            // An 11 x 11 vertex grid from -5 to 5. Here ring 0 is the low z edge, so v runs 0 to 1
            // instead of the default 1 to 0.
            b.grid(cells, cells,
                   [&](int i, int j) { return Vector3(-5.0f + 10.0f * j / cells, 0, -5.0f + 10.0f * i / cells); },
                   [](int, int) { return math::up; }, 0, 1);
            break;
        }
        case PrimitiveType::Quad:
            mesh->name = "Quad";
            b.face(Vector3(0), math::back, math::right * 0.5f, math::up * 0.5f);
            break;
    }
    mesh->recalculateBounds();
    // Must follow the geometry, since tangents are worked out from the finished normals, uvs and
    // triangles.
    mesh->recalculateTangents();
    return mesh;
}

// Matches the exact lower-case name; `out` is written only on success.
bool primitiveByName(const std::string& name, PrimitiveType& out) {
    static const std::pair<const char*, PrimitiveType> names[] = {
        {"cube", PrimitiveType::Cube},         {"sphere", PrimitiveType::Sphere}, {"capsule", PrimitiveType::Capsule},
        {"cylinder", PrimitiveType::Cylinder}, {"plane", PrimitiveType::Plane},   {"quad", PrimitiveType::Quad}};
    for (auto& [n, t] : names)
        if (name == n) return out = t, true;
    return false;
}

}  // namespace

std::shared_ptr<Mesh> Mesh::primitive(PrimitiveType type) {
    // One slot per PrimitiveType, indexed by the enumerator's value, so a new enumerator needs a
    // larger array. The mesh is built on first request and then shared: changing it changes it for
    // every holder, so clone it first.
    static std::array<std::shared_ptr<Mesh>, 6> cache;
    auto& slot = cache[static_cast<std::size_t>(type)];
    if (!slot) slot = buildPrimitive(type);
    return slot;
}

std::shared_ptr<Mesh> Mesh::parse(const std::string& text, const std::string& file) {
    using render_detail::readKey;
    nlohmann::json j = render_detail::parseAssetJson(text, file);
    LoadContext ctx;
    ctx.file = file;
    render_detail::checkKeys(j, {"name", "vertices", "normals", "tangents", "uv", "colors", "triangles", "subMeshes"},
                             ctx);
    auto m = std::make_shared<Mesh>();
    readKey(j, "name", m->name, ctx);
    readKey(j, "vertices", m->vertices, ctx);
    readKey(j, "normals", m->normals, ctx);
    readKey(j, "tangents", m->tangents, ctx);
    readKey(j, "uv", m->uv, ctx);
    readKey(j, "colors", m->colors, ctx);
    const std::size_t n = m->vertices.size();
    // An empty array counts as absent and passes. Otherwise the attribute must match the vertices
    // one to one: 4 vertices with 3 uvs are refused.
    auto sameCount = [&](std::size_t count, const char* key) {
        if (count != 0 && count != n) {
            ctx.pointer = std::string("/") + key;
            ctx.fail(std::to_string(n) + " entries (one per vertex), got " + std::to_string(count));
        }
    };
    sameCount(m->normals.size(), "normals");
    sameCount(m->tangents.size(), "tangents");
    sameCount(m->uv.size(), "uv");
    sameCount(m->colors.size(), "colors");
    std::vector<std::vector<std::uint32_t>> subs;
    if (j.contains("triangles") && j.contains("subMeshes")) ctx.fail("\"triangles\" or \"subMeshes\", not both");
    if (j.contains("triangles")) {
        subs.emplace_back();
        readKey(j, "triangles", subs[0], ctx);
    } else {
        readKey(j, "subMeshes", subs, ctx);
    }
    // Keeps at least one sub-mesh, even for a file without triangles.
    if (subs.empty()) subs.emplace_back();
    for (std::size_t s = 0; s < subs.size(); ++s) {
        ctx.pointer = j.contains("triangles") ? "/triangles" : "/subMeshes/" + std::to_string(s);
        if (subs[s].size() % 3 != 0) ctx.fail("a multiple of 3 indices, got " + std::to_string(subs[s].size()));
        // Checked here so that the calculations below work on valid indices; with 4 vertices, 3 is
        // the highest allowed.
        for (std::uint32_t i : subs[s])
            if (i >= n) ctx.fail("vertex indices below " + std::to_string(n) + ", got " + std::to_string(i));
    }
    m->subMeshes = std::move(subs);
    // Normals come before tangents, which are built perpendicular to them. Without uvs there is no
    // texture direction to follow, so the tangents stay empty.
    if (m->normals.empty()) m->recalculateNormals();
    if (m->tangents.empty() && !m->uv.empty()) m->recalculateTangents();
    m->recalculateBounds();
    return m;
}

std::shared_ptr<Mesh> Mesh::load(const std::string& path) {
    // A prefix test; the 11 characters of "primitives/" are then cut off to leave the bare name.
    if (path.rfind("primitives/", 0) == 0) {
        PrimitiveType t;
        if (primitiveByName(path.substr(11), t)) return primitive(t);
        Log::warning("no such primitive mesh: " + path);
        return nullptr;
    }
    return Resources::cachedJson<Mesh>(path, "mesh", [&](const std::string& text, const std::string& file) {
        auto m = parse(text, file);
        // Meshes whose file gives no name are called after their path.
        if (m->name.empty()) m->name = path;
        return m;
    });
}

// The version and the GPU fields are left at their initial values, so the copy does not take over
// the source's GPU handle. A new data member has to be added here by hand.
std::shared_ptr<Mesh> Mesh::clone() const {
    auto m = std::make_shared<Mesh>();
    m->name = name;
    m->vertices = vertices;
    m->normals = normals;
    m->tangents = tangents;
    m->uv = uv;
    m->colors = colors;
    m->subMeshes = subMeshes;
    m->bounds_ = bounds_;
    return m;
}

// Joins the lists in sub-mesh order into a new vector; the sub-mesh boundaries are lost.
std::vector<std::uint32_t> Mesh::triangles() const {
    std::vector<std::uint32_t> all;
    for (auto& s : subMeshes) all.insert(all.end(), s.begin(), s.end());
    return all;
}

// Returns a reference into the mesh, which resizing or clearing the sub-meshes invalidates.
const std::vector<std::uint32_t>& Mesh::triangles(int subMesh) const {
    static const std::vector<std::uint32_t> empty;
    if (subMesh < 0 || subMesh >= subMeshCount()) return empty;
    return subMeshes[static_cast<std::size_t>(subMesh)];
}

// All checks come before the assignment, so a refused call leaves the mesh as it was.
void Mesh::setTriangles(std::vector<std::uint32_t> tris, int subMesh) {
    if (subMesh < 0 || subMesh >= subMeshCount()) {
        Log::error("Mesh::setTriangles: sub-mesh " + std::to_string(subMesh) + " out of range (" +
                   std::to_string(subMeshCount()) + ")");
        return;
    }
    if (tris.size() % 3 != 0) {
        Log::error("Mesh::setTriangles: index count " + std::to_string(tris.size()) + " is not a multiple of 3");
        return;
    }
    for (std::uint32_t i : tris)
        if (i >= vertices.size()) {
            Log::error("Mesh::setTriangles: index " + std::to_string(i) + " past the " +
                       std::to_string(vertices.size()) + " vertices");
            return;
        }
    subMeshes[static_cast<std::size_t>(subMesh)] = std::move(tris);
    recalculateBounds();
    markChanged();
}

void Mesh::setSubMeshCount(int n) {
    // Shrinking discards the last lists, growing adds empty ones, and 0 or less gives 1.
    subMeshes.resize(static_cast<std::size_t>(std::max(1, n)));
    markChanged();
}

void Mesh::clear() {
    vertices.clear();
    normals.clear();
    tangents.clear();
    uv.clear();
    colors.clear();
    subMeshes.assign(1, {});
    bounds_ = math::Bounds();
    markChanged();
}

// Adds each triangle's unnormalised cross product to its corners. Its length is twice the area, so
// larger faces weigh more: right-angled legs of 2 and 1 add a vector of length 2, legs of 1 and 1
// a vector of length 1.
void Mesh::recalculateNormals() {
    const std::size_t count = vertices.size();
    normals.assign(count, Vector3(0));
    const Vector3* v = vertices.data();
    Vector3* out = normals.data();
    for (auto& s : subMeshes) {
        const std::uint32_t* idx = s.data();
        // Ignores an incomplete last triangle: of 7 indices, 6 are used.
        const std::size_t end = s.size() - s.size() % 3;
        for (std::size_t t = 0; t < end; t += 3) {
            const std::uint32_t a = idx[t], b = idx[t + 1], c = idx[t + 2];
            // The index lists are public and may be edited directly, so bad indices are skipped
            // rather than read out of bounds.
            if (a >= count || b >= count || c >= count) continue;
            const Vector3 f = glm::cross(v[b] - v[a], v[c] - v[a]);
            out[a] += f;
            out[b] += f;
            out[c] += f;
        }
    }
    // math::normalized, in line.
    for (auto& n : normals) {
        const float len = glm::length(n);
        // Vertices in no triangle, or whose faces cancel out, get a zero normal instead of a
        // division by zero.
        n = len > 1e-5f ? n / len : Vector3(0);
    }
    markChanged();
}

void Mesh::recalculateBounds() {
    if (vertices.empty()) {
        bounds_ = math::Bounds();
        return;
    }
    // Starts from a real vertex, not from zero, which would stretch the box to the origin.
    // Vertices that no triangle uses count as well.
    Vector3 mn = vertices[0], mx = vertices[0];
    for (auto& v : vertices) {
        mn = glm::min(mn, v);
        mx = glm::max(mx, v);
    }
    bounds_.setMinMax(mn, mx);
}

// Sums the directions in which u and v grow over each triangle, then makes the u direction
// perpendicular to the normal at each vertex and stores the handedness in w.
void Mesh::recalculateTangents() {
    const std::size_t n = vertices.size();
    tangents.assign(n, Vector4(1, 0, 0, 1));
    if (normals.size() != n || uv.size() != n) {
        markChanged();
        return;
    }
    std::vector<Vector3> tan(n, Vector3(0)), bit(n, Vector3(0));
    for (auto& s : subMeshes)
        for (std::size_t t = 0; t + 2 < s.size(); t += 3) {
            std::uint32_t i[3] = {s[t], s[t + 1], s[t + 2]};
            if (i[0] >= n || i[1] >= n || i[2] >= n) continue;
            Vector3 e1 = vertices[i[1]] - vertices[i[0]], e2 = vertices[i[2]] - vertices[i[0]];
            Vector2 d1 = uv[i[1]] - uv[i[0]], d2 = uv[i[2]] - uv[i[0]];
            float det = d1.x * d2.y - d2.x * d1.y;
            // The determinant is twice the signed uv area; when it is near zero the uvs give no
            // direction and the division would blow up.
            if (std::fabs(det) < 1e-12f) continue;
            float k = 1.0f / det;
            // Solves e1 = d1.x * T + d1.y * B, and the same for e2. With e1 = (1,0,0), e2 =
            // (0,1,0), d1 = (1,0) and d2 = (0,1), det is 1, T is (1,0,0) and B is (0,1,0).
            Vector3 sdir = (e1 * d2.y - e2 * d1.y) * k;
            Vector3 tdir = (e2 * d1.x - e1 * d2.x) * k;
            for (std::uint32_t v : i) {
                tan[v] += sdir;
                bit[v] += tdir;
            }
        }
    for (std::size_t v = 0; v < n; ++v) {
        const Vector3& nv = normals[v];
        Vector3 t = math::normalized(tan[v] - nv * glm::dot(nv, tan[v]));
        // The normalised vector has length 1 or 0, so 0.5 tells them apart; a zero one keeps the
        // default tangent.
        if (glm::dot(t, t) < 0.5f) continue;
        // w is -1 where the texture is mirrored. For normal (0,0,1) and B = (0,1,0), T = (1,0,0)
        // gives 1, while T = (-1,0,0) gives -1.
        float w = glm::dot(glm::cross(nv, t), bit[v]) < 0 ? -1.0f : 1.0f;
        tangents[v] = Vector4(t, w);
    }
    markChanged();
}

}  // namespace engine
