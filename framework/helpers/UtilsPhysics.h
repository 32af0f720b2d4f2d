#pragma once
// Line-of-sight ray tests and the bounding box of what an object draws.
#include "platform/core/Math.h"

namespace engine {
class GameObject;
}

struct UtilsPhysics {
    // True when a ray from `position` along `direction`, `distance` long, hits nothing on the layers of `layerMask`.
    static bool isEmptyOnDirection(const engine::Vector3& position, const engine::Vector3& direction, float distance,
                                   int layerMask);
    // True when the segment from pos1 to pos2 hits nothing on the layers of `layermask` (equal points: true).
    static bool canSeeBetweenPositions(const engine::Vector3& pos1, const engine::Vector3& pos2, int layermask);
    // The same, on every layer but "enemy", "rocket", "vehicle" and "vehicle_debris".
    static bool canSeeBetweenPositions(const engine::Vector3& pos1, const engine::Vector3& pos2);
    // Bounds of the active renderers on the object and below it, grown from a zero box at the object's
    // position; without children, the bounds of the first active renderer found (a zero box at the
    // position when there is none).
    static engine::math::Bounds GetBounds(engine::GameObject* obj, bool include_children = true);
};
