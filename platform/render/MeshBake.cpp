/*
 * Merges the meshes drawn by a hierarchy's visible renderers into one new mesh. A first pass
 * collects the sources and their sizes; a second moves the vertices into the target frame and
 * sorts the triangles into sub-meshes by material. The index lists and the material list grow in
 * step, so a slot number means the same in both. The source meshes are only read.
 */
#include "platform/render/MeshBake.h"

#include <algorithm>
#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/render/Renderer.h"

namespace engine {

namespace {

// The mesh a renderer draws, or none.
std::shared_ptr<Mesh> meshOf(const Renderer& r) {
    // Other kinds of renderer yield no mesh and are passed over by the bake.
    if (auto* m = dynamic_cast<const MeshRenderer*>(&r)) return m->drawnMesh();
    if (auto* s = dynamic_cast<const SkinnedMeshRenderer*>(&r)) return s->sharedMesh;
    return nullptr;
}

// Falls back to up for zero, infinite or NaN vectors, which a zero scale can produce through the
// inverse matrix.
Vector3 safeNormalize(const Vector3& v) {
    float len = glm::length(v);
    return len > 1e-12f && std::isfinite(len) ? v / len : Vector3(0, 1, 0);
}

}  // namespace

BakedMesh bakeMeshes(const Transform& root, const Matrix4x4& worldToSpace, bool oneSubMesh) {
    BakedMesh out;
    out.mesh = std::make_shared<Mesh>();
    Mesh& dst = *out.mesh;
    dst.name = root.gameObject().name() + " (baked)";
    std::vector<std::vector<std::uint32_t>> parts;
    bool anyColors = false;
    struct Source {
        std::shared_ptr<Mesh> mesh;
        const Renderer* renderer;
    };
    std::vector<Source> sources;
    for (Renderer* r : root.gameObject().getComponentsInChildren<Renderer>(false)) {
        if (!r->isVisible()) continue;
        std::shared_ptr<Mesh> m = meshOf(*r);
        if (!m || m->vertices.empty()) continue;
        // One coloured source is enough to give the result a colour array; vertices from sources
        // without colours are then filled with white.
        anyColors = anyColors || !m->colors.empty();
        sources.push_back({std::move(m), r});
    }
    std::size_t total = 0, indices = 0;
    for (const Source& s : sources) {
        total += s.mesh->vertices.size();
        for (const auto& sub : s.mesh->subMeshes) indices += sub.size();
    }
    // The sum includes sub-meshes that may not be drawn, so it is an upper bound.
    if (oneSubMesh) parts.emplace_back().reserve(indices);
    dst.vertices.reserve(total);
    dst.normals.reserve(total);
    dst.tangents.reserve(total);
    dst.uv.reserve(total);
    if (anyColors) dst.colors.reserve(total);
    for (const Source& s : sources) {
        const Mesh& src = *s.mesh;
        const auto& mats = s.renderer->sharedMaterials;
        const Matrix4x4 m = worldToSpace * s.renderer->transform().localToWorldMatrix();
        const glm::mat3 linear(m);
        // The inverse transpose keeps normals perpendicular under uneven scale. With scale
        // (2,1,1), normal (1,1,0) becomes (0.5,1,0), still at right angles to the surface
        // direction (1,-1,0), which becomes (2,-1,0).
        const glm::mat3 normalMat = glm::transpose(glm::inverse(linear));
        // A negative determinant, as from scale (-1,1,1), turns faces inside out; the swapped
        // indices and the negated tangent w below make up for it.
        const bool mirrored = glm::determinant(linear) < 0;
        // Shifts this source's indices past the vertices already added: after a 24-vertex mesh,
        // its index 5 becomes 29.
        const auto base = static_cast<std::uint32_t>(dst.vertices.size());
        const std::size_t n = src.vertices.size();
        for (std::size_t i = 0; i < n; ++i) {
            dst.vertices.push_back(Vector3(m * Vector4(src.vertices[i], 1)));
            Vector3 nrm = i < src.normals.size() ? src.normals[i] : Vector3(0, 1, 0);
            dst.normals.push_back(safeNormalize(normalMat * nrm));
            Vector4 tan = i < src.tangents.size() ? src.tangents[i] : Vector4(1, 0, 0, 1);
            dst.tangents.push_back(Vector4(safeNormalize(linear * Vector3(tan)), mirrored ? -tan.w : tan.w));
            dst.uv.push_back(i < src.uv.size() ? src.uv[i] : Vector2(0));
            if (anyColors) dst.colors.push_back(i < src.colors.size() ? src.colors[i] : Color::white());
        }
        // The sub-meshes drawn: as many as it has materials (the first alone without any).
        const int drawn = mats.empty() ? 1 : std::min(src.subMeshCount(), static_cast<int>(mats.size()));
        for (int k = 0; k < drawn; ++k) {
            std::shared_ptr<Material> mat = mats.empty() ? nullptr : mats[static_cast<std::size_t>(k)];
            std::size_t slot = 0;
            if (!oneSubMesh) {
                // Compares pointers, so equal but separate materials get separate slots, while
                // parts with a null material share one.
                auto it = std::find(out.materials.begin(), out.materials.end(), mat);
                slot = static_cast<std::size_t>(it - out.materials.begin());
                if (it == out.materials.end()) out.materials.push_back(mat);
            } else if (out.materials.empty()) {
                // With a single sub-mesh, the first material met stands for all parts, even if it
                // is null.
                out.materials.push_back(mat);
            }
            if (parts.size() <= slot) parts.resize(slot + 1);
            const auto& tris = src.triangles(k);
            for (std::size_t t = 0; t + 2 < tris.size(); t += 3) {
                std::uint32_t a = tris[t], b = tris[t + 1], c = tris[t + 2];
                if (a >= n || b >= n || c >= n) continue;
                if (mirrored) std::swap(b, c);
                parts[slot].insert(parts[slot].end(), {base + a, base + b, base + c});
            }
        }
    }
    // Nothing was found: the mesh still gets one empty sub-mesh, while the material list stays
    // empty.
    if (parts.empty()) parts.emplace_back();
    dst.subMeshes = std::move(parts);
    dst.recalculateBounds();
    dst.markChanged();
    return out;
}

// The root's own position, rotation and scale cancel out, so the result can be placed under a
// transform like the root's.
BakedMesh bakeMeshes(const Transform& root, bool oneSubMesh) {
    return bakeMeshes(root, root.worldToLocalMatrix(), oneSubMesh);
}

}  // namespace engine
