/*
 * Builds rounded boxes, cylinders and tubes as triangle meshes, and hands them to the components
 * that show them. The box is made face by face from a grid pushed onto the rounded surface; the
 * cylinder and the tube are profiles of radius and height that revolve() turns about the y axis. A
 * component's rebuild() calls its build(), which looks the raw field values up in sharedShape()
 * and runs the geometry code on a miss. The resulting mesh goes to the MeshFilter and may be
 * shared by several components, so treat it as read-only. Field values must be in place before
 * awake or rebuild() reads them.
 */
#include "platform/packages/PrimitiveMeshes.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <map>

#include "platform/core/GameObject.h"
#include "platform/core/TypeRegistry.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/Renderer.h"

namespace engine {

namespace {

constexpr float kPi = 3.14159265358979f;

// Needed before the clamps below: comparisons with NaN are false, so std::clamp would let one
// through into the vertices.
float finiteOr(float v, float fallback) { return std::isfinite(v) ? v : fallback; }

// Adds triangle a, b, c unless it has no area (collapsed corners of a grid).
void addTriangle(Mesh& m, std::vector<std::uint32_t>& tris, std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    // The cross product is twice the triangle's area long, so the test compares four times the
    // squared area and needs no square root.
    Vector3 n = glm::cross(m.vertices[b] - m.vertices[a], m.vertices[c] - m.vertices[a]);
    if (glm::dot(n, n) <= 1e-14f) return;
    tris.insert(tris.end(), {a, b, c});
}

// Coordinates along one axis of half size h for a rounding of radius r: each face covers 45 degrees of
// its edge roundings in `segments` equal angle steps, so neighbouring faces meet without a crease.
std::vector<float> axisCoords(float h, float r, int segments) {
    // A sharp box needs just the two ends, so a face becomes a single quad.
    if (r <= 0) return {-h, h};
    std::vector<float> c;
    // Tangents give equal angles because the point lies r out along the face normal and r *
    // tan(angle) sideways. With h = 1, r = 0.5 and 2 segments the coordinates are -1, -0.707,
    // -0.5, 0.5, 0.707, 1. When r equals h the two middle ones coincide, and addTriangle drops the
    // flat quads between them.
    for (int k = 0; k <= segments; ++k) c.push_back(-(h - r) - r * std::tan((segments - k) * (kPi / 4) / segments));
    for (int k = 0; k <= segments; ++k) c.push_back((h - r) + r * std::tan(k * (kPi / 4) / segments));
    // Sets the ends exactly, free of tan's rounding error, so that the borders of neighbouring
    // faces land on the same points.
    c.front() = -h;
    c.back() = h;
    return c;
}

// A point of a profile turned about the y axis: radius, height and the profile's normal there.
struct ProfilePoint {
    float r, y, nr, ny;
};

// Turns each strip of profile points about y. A strip walking so that the solid lies on its left as
// seen from outward (up the outside, along the bottom outward) gives outward faces.
std::shared_ptr<Mesh> revolve(const std::vector<std::vector<ProfilePoint>>& strips, int sides, const char* name) {
    // Strips share no vertices, so a corner between two strips keeps two normals and shades as a
    // sharp edge, while points within one strip shade smoothly.
    auto m = std::make_shared<Mesh>();
    m->name = name;
    std::vector<std::uint32_t> tris;
    float total = 0;
    for (auto& s : strips)
        for (std::size_t i = 1; i < s.size(); ++i) total += std::hypot(s[i].r - s[i - 1].r, s[i].y - s[i - 1].y);
    // Runs on across the strips without a reset, and the step from one strip to the next adds
    // nothing. For a tube of radii 0.5 and 0.4 and height 1 the strips measure 0.1, 1, 0.1 and 1,
    // so the outer wall takes v from 0.1 / 2.2 = 0.045 to 1.1 / 2.2 = 0.5.
    float along = 0;
    for (auto& s : strips) {
        std::uint32_t first = static_cast<std::uint32_t>(m->vertices.size());
        for (std::size_t i = 0; i < s.size(); ++i) {
            if (i > 0) along += std::hypot(s[i].r - s[i - 1].r, s[i].y - s[i - 1].y);
            for (int k = 0; k <= sides; ++k) {
                // The ring has sides + 1 vertices: the last repeats the first one's position,
                // exactly thanks to the modulo, but carries u = 1 so the texture does not run
                // backwards across the seam.
                float a = 2 * kPi * static_cast<float>(k % sides) / static_cast<float>(sides);
                float c = std::cos(a), sn = std::sin(a);
                m->vertices.push_back({s[i].r * c, s[i].y, s[i].r * sn});
                m->normals.push_back(math::normalized(Vector3(s[i].nr * c, s[i].ny, s[i].nr * sn)));
                m->uv.push_back({static_cast<float>(k) / sides, total > 0 ? along / total : 0});
            }
        }
        std::uint32_t ring = static_cast<std::uint32_t>(sides + 1);
        for (std::size_t i = 0; i + 1 < s.size(); ++i)
            for (int k = 0; k < sides; ++k) {
                // a and b are neighbours on ring i, d and c the ones after them on ring i + 1.
                // Where a ring sits on the axis its vertices coincide, and addTriangle drops one
                // triangle of the quad.
                std::uint32_t a = first + static_cast<std::uint32_t>(i) * ring + k, b = a + 1, d = a + ring, c = d + 1;
                addTriangle(*m, tris, a, d, c);
                addTriangle(*m, tris, a, c, b);
            }
    }
    m->setTriangles(std::move(tris));
    m->recalculateTangents();
    return m;
}

}  // namespace

namespace primitives {

std::shared_ptr<Mesh> roundedBox(float width, float height, float length, float radius, int segments) {
    // Negative sizes count as positive, and a size that is not finite becomes 1.
    Vector3 half{std::abs(finiteOr(width, 1)) / 2, std::abs(finiteOr(height, 1)) / 2, std::abs(finiteOr(length, 1)) / 2};
    float r = std::clamp(finiteOr(radius, 0), 0.0f, std::min({half.x, half.y, half.z}));
    segments = std::clamp(segments, 1, 64);
    Vector3 innerHalf = half - Vector3(r);
    auto m = std::make_shared<Mesh>();
    m->name = "rounded box";
    std::vector<std::uint32_t> tris;
    // Each face: its normal and two in-plane axes with u x v = normal.
    const Vector3 faces[6][3] = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},  {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
                                 {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
                                 {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}}};
    // The absolute value lets the negative axes of the face table give the same half size as the
    // positive ones.
    auto halfAlong = [&](const Vector3& axis) { return std::abs(glm::dot(axis, half)); };
    for (auto& f : faces) {
        const Vector3 &n = f[0], &u = f[1], &v = f[2];
        std::vector<float> cu = axisCoords(halfAlong(u), r, segments), cv = axisCoords(halfAlong(v), r, segments);
        std::uint32_t first = static_cast<std::uint32_t>(m->vertices.size());
        float hn = halfAlong(n);
        for (std::size_t i = 0; i < cu.size(); ++i)
            for (std::size_t j = 0; j < cv.size(); ++j) {
                // Takes p on the sharp box, finds the nearest point of the box shrunk by r, and
                // places the vertex r away from it towards p. With half sizes 1 and r = 0.5, p =
                // (1, 1, 0) gives inner (0.5, 0.5, 0), normal (0.707, 0.707, 0) and vertex (0.854,
                // 0.854, 0). The adjoining face computes the same values there, which hides the
                // join.
                Vector3 p = n * hn + u * cu[i] + v * cv[j];
                Vector3 inner = glm::clamp(p, -innerHalf, innerHalf);
                Vector3 out = p - inner;
                float len = glm::length(out);
                // The face normal stands in when r is so small that half - r rounds back to half
                // and leaves no direction.
                Vector3 normal = len > 1e-9f ? out / len : n;
                m->vertices.push_back(r > 0 ? inner + normal * r : p);
                m->normals.push_back(r > 0 ? normal : n);
                // Spaced by grid index, not by distance: with 3 segments there are 7 steps, and
                // the flat middle spans 3/7 to 4/7 whatever its size.
                m->uv.push_back({static_cast<float>(i) / (cu.size() - 1), static_cast<float>(j) / (cv.size() - 1)});
            }
        std::uint32_t rows = static_cast<std::uint32_t>(cv.size());
        for (std::uint32_t i = 0; i + 1 < cu.size(); ++i)
            for (std::uint32_t j = 0; j + 1 < rows; ++j) {
                // b lies one step along u from a, and d one step along v; since u x v is the
                // normal, a, b, c winds outward.
                std::uint32_t a = first + i * rows + j, b = a + rows, c = b + 1, d = a + 1;
                addTriangle(*m, tris, a, b, c);
                addTriangle(*m, tris, a, c, d);
            }
    }
    m->setTriangles(std::move(tris));
    m->recalculateTangents();
    return m;
}

// The profile runs from the bottom centre through both rim arcs to the top centre as one strip;
// the wall is simply the link between the arcs. Radius 0.5, height 1 and edgeRadius 0.5 shrink
// that link to nothing and give a sphere.
std::shared_ptr<Mesh> roundedCylinder(float radius, float height, float edgeRadius, int sides, int edgeSegments) {
    float R = std::abs(finiteOr(radius, 0.5f)), h = std::abs(finiteOr(height, 1)) / 2;
    float e = std::clamp(finiteOr(edgeRadius, 0), 0.0f, std::min(R, h));
    sides = std::clamp(sides, 3, 512);
    edgeSegments = std::clamp(edgeSegments, 1, 64);
    std::vector<ProfilePoint> p{{0, -h, 0, -1}};
    for (int k = 0; k <= edgeSegments; ++k) {
        float a = -kPi / 2 + (kPi / 2) * k / edgeSegments;
        p.push_back({R - e + e * std::cos(a), -h + e + e * std::sin(a), std::cos(a), std::sin(a)});
    }
    for (int k = 0; k <= edgeSegments; ++k) {
        float a = (kPi / 2) * k / edgeSegments;
        p.push_back({R - e + e * std::cos(a), h - e + e * std::sin(a), std::cos(a), std::sin(a)});
    }
    p.push_back({0, h, 0, 1});
    if (e <= 0) {
        // Sharp rims: the cap and the wall each keep their own normal.
        p = {{0, -h, 0, -1}, {R, -h, 0, -1}};
        auto m = revolve({p, {{R, -h, 1, 0}, {R, h, 1, 0}}, {{R, h, 0, 1}, {0, h, 0, 1}}}, sides, "rounded cylinder");
        return m;
    }
    return revolve({p}, sides, "rounded cylinder");
}

std::shared_ptr<Mesh> tube(float outerRadius, float innerRadius, float height, int sides) {
    float ro = std::abs(finiteOr(outerRadius, 0.5f)), ri = std::abs(finiteOr(innerRadius, 0.4f));
    if (ri > ro) std::swap(ri, ro);
    // Keeps some wall when the radii are equal: 0.5 and 0.5 make the inner one 0.4995. It must
    // follow the swap, which settles which radius is the outer one.
    ri = std::min(ri, ro * 0.999f);
    float h = std::abs(finiteOr(height, 1)) / 2;
    sides = std::clamp(sides, 3, 512);
    // The profile circles the wall's cross section: bottom outward, outer side up, top inward,
    // inner side down. Reversing a strip would turn its faces inside out.
    return revolve({{{ri, -h, 0, -1}, {ro, -h, 0, -1}},
                    {{ro, -h, 1, 0}, {ro, h, 1, 0}},
                    {{ro, h, 0, 1}, {ri, h, 0, 1}},
                    {{ri, h, -1, 0}, {ri, -h, -1, 0}}},
                   sides, "tube");
}

}  // namespace primitives

namespace {

// Meshes the shape components built, by shape and exact field values: components with the same fields
// share one mesh (a filter's mesh() still makes its own copy). Kept to a few dozen shapes.
using ShapeKey = std::array<std::uint32_t, 6>;

// Each caller passes its own lambda type, so each shape gets its own map and its own limit of 64.
// The key holds the kind and at most five fields; unused places stay 0.
template <class Build>
std::shared_ptr<Mesh> sharedShape(std::uint32_t kind, std::initializer_list<std::uint32_t> fields, Build build) {
    static std::map<ShapeKey, std::shared_ptr<Mesh>> made;
    ShapeKey key{kind};
    std::size_t i = 1;
    for (std::uint32_t f : fields) key[i++] = f;
    if (auto it = made.find(key); it != made.end()) return it->second;
    // Runs after the lookup, so a hit never empties the map. Meshes still held elsewhere survive
    // the clear through their shared pointers.
    if (made.size() >= 64) made.clear();
    return made.emplace(key, build()).first->second;
}

// Comparing bits instead of floats keeps the map's ordering valid even for NaN; 0 and -0 count as
// different keys.
std::uint32_t bits(float v) { return std::bit_cast<std::uint32_t>(v); }
std::uint32_t bits(int v) { return static_cast<std::uint32_t>(v); }

}  // namespace

void PrimitiveMeshBuilder::rebuild() {
    auto* filter = gameObject().getOrAddComponent<MeshFilter>();
    filter->setMesh(build());
}

// The key uses the fields before clamping, so on a unit box the radii 5 and 9 are stored as two
// equal meshes.
std::shared_ptr<Mesh> RoundedBox::build() const {
    return sharedShape(0, {bits(width), bits(height), bits(length), bits(radius), bits(segments)},
                       [&] { return primitives::roundedBox(width, height, length, radius, segments); });
}

RoundedBox* RoundedBox::create(float width, float height, float length, const Vector3& position,
                               const Quaternion& rotation, std::shared_ptr<Material> material, Transform* parent) {
    GameObject* g = GameObject::create("rounded box");
    // Built inactive, so that the box wakes (and builds its mesh) once, with its sizes.
    g->setActive(false);
    if (parent) g->transform().setParent(parent, false);
    g->transform().setPosition(position);
    g->transform().setRotation(rotation);
    g->addComponent<MeshRenderer>()->setSharedMaterial(std::move(material));
    // radius and segments keep their defaults here; a caller that changes them afterwards has to
    // call rebuild().
    auto* box = g->addComponent<RoundedBox>();
    box->width = width;
    box->height = height;
    box->length = length;
    g->setActive(true);
    // Under an inactive parent it wakes later; the mesh is there already.
    if (!g->activeInHierarchy()) box->rebuild();
    return box;
}

std::shared_ptr<Mesh> RoundedCylinder::build() const {
    return sharedShape(1, {bits(radius), bits(height), bits(edgeRadius), bits(sides), bits(edgeSegments)},
                       [&] { return primitives::roundedCylinder(radius, height, edgeRadius, sides, edgeSegments); });
}

std::shared_ptr<Mesh> Tube::build() const {
    return sharedShape(2, {bits(outerRadius), bits(innerRadius), bits(height), bits(sides)},
                       [&] { return primitives::tube(outerRadius, innerRadius, height, sides); });
}

// Fields are registered as plain members, so writing one leaves the mesh as it was until rebuild()
// is called. The casts are needed because rebuild is inherited, and its pointer would otherwise
// have the base class's type.
void registerPrimitiveMeshTypes() {
    registerType<RoundedBox>("RoundedBox")
        .field("width", &RoundedBox::width)
        .field("height", &RoundedBox::height)
        .field("length", &RoundedBox::length)
        .field("radius", &RoundedBox::radius)
        .field("segments", &RoundedBox::segments)
        .method("rebuild", static_cast<void (RoundedBox::*)()>(&RoundedBox::rebuild));
    registerType<RoundedCylinder>("RoundedCylinder")
        .field("radius", &RoundedCylinder::radius)
        .field("height", &RoundedCylinder::height)
        .field("edgeRadius", &RoundedCylinder::edgeRadius)
        .field("sides", &RoundedCylinder::sides)
        .field("edgeSegments", &RoundedCylinder::edgeSegments)
        .method("rebuild", static_cast<void (RoundedCylinder::*)()>(&RoundedCylinder::rebuild));
    registerType<Tube>("Tube")
        .field("outerRadius", &Tube::outerRadius)
        .field("innerRadius", &Tube::innerRadius)
        .field("height", &Tube::height)
        .field("sides", &Tube::sides)
        .method("rebuild", static_cast<void (Tube::*)()>(&Tube::rebuild));
}

}  // namespace engine
