/*
 * Answers line-of-sight questions with at most one raycast each, and measures the box that an
 * object's visible renderers fill. The two-point test without a mask builds one and passes it to
 * the masked overload; nothing is kept between calls.
 */
#include "framework/helpers/UtilsPhysics.h"

#include "platform/core/ProjectSettings.h"
#include "platform/physics/Physics.h"

#include "platform/core/GameObject.h"
#include "platform/render/Renderer.h"

using namespace engine;

math::Bounds UtilsPhysics::GetBounds(GameObject* obj, bool include_children) {
    if (!obj) return {};
    // Because the box starts here, the object's own position lies inside the combined result even
    // when its renderers are far away.
    math::Bounds box(obj->transform().position(), Vector3(0));
    for (Renderer* r : obj->getComponentsInChildren<Renderer>()) {
        if (!r->isVisible()) continue;
        if (!include_children) return r->bounds();
        box.encapsulate(r->bounds());
    }
    return box;
}

bool UtilsPhysics::isEmptyOnDirection(const engine::Vector3& position, const engine::Vector3& direction, float distance,
                                      int layerMask) {
    engine::Vector3 d = engine::math::normalized(direction);
    // Without a direction or length there is nothing to cast; the negated comparison also catches
    // a NaN distance.
    if (d == engine::Vector3(0) || !(distance > 0)) return true;
    return !engine::Physics::raycast(position, d, distance, static_cast<std::uint32_t>(layerMask));
}

bool UtilsPhysics::canSeeBetweenPositions(const engine::Vector3& pos1, const engine::Vector3& pos2, int layermask) {
    engine::Vector3 d = pos2 - pos1;
    float len = glm::length(d);
    if (!(len > 0)) return true;
    return !engine::Physics::raycast(pos1, d / len, len, static_cast<std::uint32_t>(layermask));
}

bool UtilsPhysics::canSeeBetweenPositions(const engine::Vector3& pos1, const engine::Vector3& pos2) {
    // These are the layers to ignore, so the mask is inverted below before it goes to the raycast.
    std::uint32_t skip = engine::LayerMask::getMask({"enemy", "rocket", "vehicle", "vehicle_debris"});
    return canSeeBetweenPositions(pos1, pos2, static_cast<int>(~skip));
}
