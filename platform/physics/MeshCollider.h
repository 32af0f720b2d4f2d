#pragma once
// A collider shaped by a mesh: its convex hull when `convex`, else the triangles themselves. Triangle
// meshes are static and rays hit only their front faces; as part of a body the hull is used. Ray hits on a triangle mesh report the texture coordinate. Without a mesh it takes its
// object's MeshFilter mesh when it awakes.
#include <memory>

#include "platform/physics/Collider.h"

namespace engine {

class Mesh;

class MeshCollider : public Collider {
public:
    // How far outside its points a convex hull collides.
    static constexpr float kHullMargin = 0.005f;

    MeshCollider() { shapeKind_ = 3; }
    bool convex = false;
    std::shared_ptr<Mesh> sharedMesh;

    void awake() override;
};

// Registers the component types of this header; listed in registerPlatformTypes.
void registerMeshColliderTypes();

}  // namespace engine
