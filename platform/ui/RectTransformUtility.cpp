/*
 * Converts between screen pixels, world space and a UI rect's local space by meeting a ray with
 * the rect's plane. The local-point lookup and the hit test both rest on the world-point lookup,
 * which places the rect and its ancestors first. Going from a world point to a local one passes
 * through the screen, and may use two different cameras. Out parameters are meaningful only when
 * the result is true.
 */
#include "platform/ui/RectTransformUtility.h"

#include <algorithm>
#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/render/Camera.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"

namespace engine {

math::Ray RectTransformUtility::screenPointToRay(const Camera* camera, Vector2 p) {
    if (camera) return camera->screenPointToRay(p);
    // The start depth is no limit: negative distances are accepted for a null camera, so an
    // unrotated rect at z = -150 is still met, at distance -50.
    return {Vector3(p.x, p.y, -100.0f), math::forward};
}

Vector2 RectTransformUtility::worldToScreenPoint(const Camera* camera, const Vector3& world) {
    if (!camera) return {world.x, world.y};
    Vector3 s = camera->worldToScreenPoint(world);
    return {s.x, s.y};
}

bool RectTransformUtility::screenPointToWorldPointInRectangle(RectTransform& rect, Vector2 p, const Camera* camera,
                                                              Vector3& world) {
    rect.placeChain();
    world = Vector3(0);
    Transform& t = rect.transform();
    Vector3 normal = t.rotation() * math::back;
    Vector3 origin = t.position();
    math::Ray ray = screenPointToRay(camera, p);
    float denom = glm::dot(normal, ray.direction);
    // A plane seen edge-on gives a divisor near zero; world stays at the origin then.
    if (std::fabs(denom) < 1e-8f) return false;
    float dist = glm::dot(origin - ray.origin, normal) / denom;
    // Overlay canvases are a parallel projection: the plane counts whichever side of the ray origin it is.
    if (camera && dist < 0) return false;
    world = ray.getPoint(dist);
    return std::isfinite(world.x) && std::isfinite(world.y) && std::isfinite(world.z);
}

bool RectTransformUtility::screenPointToLocalPointInRectangle(RectTransform& rect, Vector2 p, const Camera* camera,
                                                              Vector2& local) {
    local = Vector2(0);
    Vector3 world;
    if (!screenPointToWorldPointInRectangle(rect, p, camera, world)) return false;
    Vector3 l = rect.transform().inverseTransformPoint(world);
    local = {l.x, l.y};
    return true;
}

bool RectTransformUtility::rectangleContainsScreenPoint(RectTransform& rect, Vector2 p, const Camera* camera) {
    Vector2 local;
    // The local point and rect() are both measured from the pivot, so they compare directly.
    return screenPointToLocalPointInRectangle(rect, p, camera, local) && rect.rect().contains(local);
}

bool RectTransformUtility::worldToLocalPointInRectangle(RectTransform& rect, const Vector3& world,
                                                        const Camera* worldCamera, Vector2& local) {
    local = Vector2(0);
    const Camera* cam = worldCamera ? worldCamera : Camera::main();
    if (!cam) return false;
    Vector2 screen = worldToScreenPoint(cam, world);
    Canvas* canvas = rect.rootCanvas();
    // A rect without a root canvas is converted with a null camera, as an overlay one is.
    const Camera* eventCam = canvas ? canvas->eventCamera() : nullptr;
    return screenPointToLocalPointInRectangle(rect, screen, eventCam, local);
}

math::Rect RectTransformUtility::screenRect(RectTransform& rect, const Camera* camera) {
    auto corners = rect.worldCorners();
    // Inverted infinities let the first corner set both bounds; a rotated rect yields its
    // enclosing upright box.
    Vector2 lo(INFINITY), hi(-INFINITY);
    for (auto& c : corners) {
        Vector2 s = worldToScreenPoint(camera, c);
        lo = glm::min(lo, s);
        hi = glm::max(hi, s);
    }
    return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

}  // namespace engine
