#pragma once
// Line-of-sight ray tests and the bounding box of what an object draws.
#include "platform/core/Math.h"

namespace engine {
class GameObject;
}

struct UtilsPhysics {
    // Bounds of the active renderers on the object and below it, grown from a zero box at the object's
    // position; without children, the bounds of the first active renderer found (a zero box at the
    // position when there is none).
    static engine::math::Bounds GetBounds(engine::GameObject* obj, bool include_children = true);
};
