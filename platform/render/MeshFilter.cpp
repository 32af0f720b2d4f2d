/*
 * Registers MeshFilter by name, exposing sharedMesh as its "mesh" field.
 */
#include "platform/render/MeshFilter.h"

#include "platform/core/TypeRegistry.h"

namespace engine {

void registerMeshFilterTypes() {
    registerType<MeshFilter>("MeshFilter").field("mesh", &MeshFilter::sharedMesh);
}

}  // namespace engine
