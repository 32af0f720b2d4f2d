#pragma once
// Bakes what a figure draws, as it is posed now, into one new mesh: the meshes of every visible mesh
// renderer (and skinned mesh renderer) on an object and the objects below it, each moved by its world
// transform into one frame. Used for frozen copies of animated characters built of primitive shapes.
#include <memory>
#include <vector>

#include "platform/core/Math.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"

namespace engine {

class Transform;

struct BakedMesh {
    std::shared_ptr<Mesh> mesh;  // never null; empty when nothing visible was found
    // One per sub-mesh of `mesh`: the material the part was drawn with (may be null).
    std::vector<std::shared_ptr<Material>> materials;
};

// Bakes the visible renderers of `root` and its active descendants. Vertices, normals and tangents are
// given in the frame `worldToSpace` maps world points into. Parts drawn with the same material share a
// sub-mesh (in the order first met), or everything goes into one sub-mesh when `oneSubMesh`. Sub-meshes
// past a renderer's materials are left out, as they are not drawn; parts under a mirroring scale keep
// their faces' winding.
BakedMesh bakeMeshes(const Transform& root, const Matrix4x4& worldToSpace, bool oneSubMesh = false);
// The same in the root's own local frame.
BakedMesh bakeMeshes(const Transform& root, bool oneSubMesh = false);

}  // namespace engine
