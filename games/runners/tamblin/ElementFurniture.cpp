/*
 * Prepares a prop's meshes for ForcePower::gather, which needs both a rigid body and a
 * ForceElement on the same object.
 */
#include "games/runners/tamblin/ElementFurniture.h"

#include "games/runners/tamblin/ForceElement.h"
#include "platform/core/GameObject.h"
#include "platform/core/TypeRegistry.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/Renderer.h"

using namespace engine;

namespace tamblin {

void ElementFurniture::awake() {
    for (MeshRenderer* r : gameObject().getComponentsInChildren<MeshRenderer>(true)) {
        GameObject& g = r->gameObject();
        // A body or collider that is already there keeps its own settings; the values below go to
        // added ones.
        if (!g.getComponent<RigidBody>()) {
            auto* body = g.addComponent<RigidBody>();
            // Holds the piece still until a release from ForcePower clears the flag.
            body->isKinematic = true;
        }
        if (!g.getComponent<MeshCollider>()) {
            auto* c = g.addComponent<MeshCollider>();
            c->convex = true;
        }
        g.getOrAddComponent<ForceElement>();
    }
}

void registerElementFurnitureTypes() { engine::registerType<ElementFurniture>("tamblin.ElementFurniture"); }

}  // namespace tamblin
