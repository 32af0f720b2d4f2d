/*
 * Gives a mesh collider its mesh from the object's MeshFilter when none was set, and registers its
 * fields.
 */
#include "platform/physics/MeshCollider.h"

#include "platform/core/GameObject.h"
#include "platform/core/TypeRegistry.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshFilter.h"

namespace engine {

void MeshCollider::awake() {
    // A mesh that was set explicitly wins over the filter's. With neither a mesh nor a filter,
    // sharedMesh stays null.
    if (sharedMesh) return;
    if (auto* filter = getComponent<MeshFilter>()) sharedMesh = filter->sharedMesh;
}

void registerMeshColliderTypes() {
    registerType<MeshCollider>("MeshCollider")
        .base<Collider>()
        .field("convex", &MeshCollider::convex)
        .field("sharedMesh", &MeshCollider::sharedMesh);
}

}  // namespace engine
