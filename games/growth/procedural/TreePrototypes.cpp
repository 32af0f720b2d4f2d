/*
 * Builds simple meshes and markers when their components start. TreeBranch::start seeds two points
 * and hands over to ToMesh, which turns the point list into a tube and gives it to the cached
 * MeshFilter. CreatePoints reads the mesh of its own MeshFilter and scatters child objects over
 * the vertices, so that mesh must be set before it starts.
 */
#include "games/growth/procedural/TreePrototypes.h"

#include <algorithm>
#include <memory>
#include <string>

#include "platform/core/TypeRegistry.h"
#include "platform/core/GameObject.h"
#include "platform/core/Random.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/Renderer.h"

using namespace engine;

namespace procedural {

void TreeBranch::start() {
    _filter = getComponent<MeshFilter>();
    Point a, b;
    a._position = Vector3(0, 1, 0);
    b._position = Vector3(1, 2, 1);
    _branches.push_back(a);
    _branches.push_back(b);
    ToMesh();
}

// Vertices lie in rings of s: point i owns i * s onwards, and the extra root ring comes last, at c
// * s. With 2 points and 10 subdivisions that is 30 vertices, the root ring at 20 to 29, and 120
// indices.
void TreeBranch::ToMesh() {
    const int c = static_cast<int>(_branches.size());
    const int s = std::max(1, _radialSubdivisions);
    auto mesh = std::make_shared<Mesh>();
    mesh->vertices.assign(static_cast<std::size_t>((c + 1) * s), Vector3(0));
    std::vector<std::uint32_t> tris(static_cast<std::size_t>(c * s * 6), 0);
    for (int i = 0; i < c; ++i) {
        Point& p = _branches[static_cast<std::size_t>(i)];
        p._verticesId = i * s;
        Vector3 prev = i == 0 ? Vector3(0) : _branches[static_cast<std::size_t>(i - 1)]._position;
        Vector3 dir = math::normalized(p._position - prev);
        // A point that coincides with the one before it has no direction, so its ring stays
        // unrotated.
        Quaternion R = math::sqrMagnitude(dir) > 0 ? math::fromToRotation(math::up, dir) : Quaternion(1, 0, 0, 0);
        for (int j = 0; j < s; ++j) {
            float a = static_cast<float>(j) / static_cast<float>(s) * 2 * math::PI;
            Vector3 ring(std::cos(a) * p._radius, 0, std::sin(a) * p._radius);
            mesh->vertices[static_cast<std::size_t>(i * s + j)] = R * ring + p._position;
            // The root ring lies flat around the local origin and borrows the first point's
            // radius.
            if (i == 0) mesh->vertices[static_cast<std::size_t>(c * s + j)] = ring;
        }
    }
    for (int i = 0; i < c; ++i) {
        const int bottom = i == 0 ? c * s : _branches[static_cast<std::size_t>(i - 1)]._verticesId;
        const int top = _branches[static_cast<std::size_t>(i)]._verticesId;
        for (int k = 0; k < s; ++k) {
            // The wrap closes the tube: with s = 10, side 9 joins back to side 0.
            const int k2 = (k + 1) % s;
            // Each side takes two triangles, so segment 1, side 3 of 10 starts at index 6 * 13 =
            // 78.
            const std::size_t at = static_cast<std::size_t>(6 * (i * s + k));
            const int idx[6] = {bottom + k, top + k, top + k2, bottom + k, top + k2, bottom + k2};
            for (int q = 0; q < 6; ++q) tris[at + static_cast<std::size_t>(q)] = static_cast<std::uint32_t>(idx[q]);
        }
    }
    mesh->setTriangles(std::move(tris));
    mesh->recalculateNormals();
    if (MeshFilter* f = _filter.get()) f->setMesh(mesh);
}

void CreatePoints::start() {
    auto* filter = getComponent<MeshFilter>();
    if (!filter || !filter->sharedMesh) return;
    const auto& verts = filter->sharedMesh->vertices;
    if (verts.empty()) return;
    for (int i = 0; i < randomPointCount; ++i) {
        GameObject* g = GameObject::create(std::to_string(i));
        g->transform().setParent(&transform(), false);
        // Vertices are in mesh space, which matches the local space of a child of this object.
        // Each draw is independent, so several markers may share a vertex.
        g->transform().setLocalPosition(verts[static_cast<std::size_t>(Random::range(0, static_cast<int>(verts.size())))]);
    }
}

void CreateMesh::start() { _renderer = getComponent<SkinnedMeshRenderer>(); }

void registerTreePrototypesTypes() {
    engine::registerType<TreeBranch>("TreeBranch")
        .field("_nbAttractors", &TreeBranch::_nbAttractors)
        .field("_radius", &TreeBranch::_radius)
        .field("_radialSubdivisions", &TreeBranch::_radialSubdivisions)
        .field("_extremitiesSize", &TreeBranch::_extremitiesSize);
    engine::registerType<CreatePoints>("CreatePoints").field("randomPointCount", &CreatePoints::randomPointCount);
    engine::registerType<CreateMesh>("CreateMesh");
}

}  // namespace procedural
