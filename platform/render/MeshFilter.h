#pragma once
// Holds the mesh a MeshRenderer on the same object draws. mesh() makes an own copy on first access.
#include <memory>

#include "platform/core/Component.h"
#include "platform/render/Mesh.h"

namespace engine {

class MeshFilter : public Component {
public:
    std::shared_ptr<Mesh> sharedMesh;

    // This filter's own copy of the mesh (made on first access); nullptr when it has none.
    std::shared_ptr<Mesh> mesh();
    void setMesh(std::shared_ptr<Mesh> m) {
        sharedMesh = std::move(m);
        instance_.reset();
    }

private:
    std::weak_ptr<Mesh> instance_;
};

// Registers the component types of this header; listed in registerPlatformTypes.
void registerMeshFilterTypes();

}  // namespace engine
