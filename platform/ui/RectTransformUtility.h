#pragma once
// Conversions between screen points, world points and points in a UI rectangle. A null camera means an
// overlay canvas, where screen pixels are world units (x, y) on the canvas plane.
#include "platform/core/Math.h"

namespace engine {

class Camera;
class RectTransform;

// Point conversions for UI rectangles.
class RectTransformUtility {
public:
    // The ray through a screen point: from the camera, or straight along +z for a null camera.
    static math::Ray screenPointToRay(const Camera* camera, Vector2 screenPoint);
    // Where a world point appears on the screen; a null camera drops z.
    static Vector2 worldToScreenPoint(const Camera* camera, const Vector3& world);
    // The world point of the rect's plane under a screen point. False when the ray misses the plane.
    static bool screenPointToWorldPointInRectangle(RectTransform& rect, Vector2 screenPoint, const Camera* camera,
                                                   Vector3& world);
    // The point of the rect's local space (relative to its pivot) under a screen point.
    static bool screenPointToLocalPointInRectangle(RectTransform& rect, Vector2 screenPoint, const Camera* camera,
                                                   Vector2& local);
    static bool rectangleContainsScreenPoint(RectTransform& rect, Vector2 screenPoint, const Camera* camera = nullptr);
    // A world point seen by `worldCamera` (null: the main camera), as a local point of `rect`, converted
    // with the event camera of the rect's canvas (none for overlay). False when it cannot be converted.
    static bool worldToLocalPointInRectangle(RectTransform& rect, const Vector3& world, const Camera* worldCamera,
                                             Vector2& local);
    // Screen-pixel bounds of a rect's world corners as seen through `camera`.
    static math::Rect screenRect(RectTransform& rect, const Camera* camera);
};

}  // namespace engine
