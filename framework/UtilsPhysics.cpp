/*
 * Measures what an object draws by merging renderer bounds.
 */
#include "framework/UtilsPhysics.h"

#include "platform/core/GameObject.h"
#include "platform/render/Renderer.h"

using namespace engine;

math::Bounds UtilsPhysics::GetBounds(GameObject* obj, bool include_children) {
    if (!obj) return {};
    // Starting from the object's position keeps that point inside the merged box, even when
    // everything drawn lies elsewhere.
    math::Bounds box(obj->transform().position(), Vector3(0));
    for (Renderer* r : obj->getComponentsInChildren<Renderer>()) {
        if (!r->isVisible()) continue;
        if (!include_children) return r->bounds();
        box.encapsulate(r->bounds());
    }
    return box;
}
