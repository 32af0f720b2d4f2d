#include "platform/physics/MeshCollider.h"

#include "platform/core/GameObject.h"
#include "platform/render/MeshFilter.h"

namespace engine {

void MeshCollider::awake() {
    if (sharedMesh) return;
    if (auto* filter = getComponent<MeshFilter>()) sharedMesh = filter->sharedMesh;
}

}  // namespace engine
