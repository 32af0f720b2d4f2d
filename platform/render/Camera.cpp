/*
 * Keeps a list of the enabled cameras and turns camera settings into matrices and into conversions
 * between world, viewport and screen points. The matrices and the point conversions are worked out
 * separately, but both take the view size from halfExtent, which follows the aspect of the pixel
 * rectangle, so drawn pictures and picked points agree. Viewport coordinates stand in the middle:
 * screen points are converted to them first, and a ray starts from a viewport point placed on the
 * near plane.
 */
#include "platform/render/Camera.h"

#include <algorithm>
#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/core/Screen.h"
#include "platform/core/Transform.h"
#include "platform/core/TypeRegistry.h"
#include "platform/render/RenderSystem.h"

namespace engine {

namespace {

// Holds plain pointers without owning them, so a camera must leave through onDisable before it is
// destroyed.
std::vector<Camera*>& cameras() {
    static std::vector<Camera*> list;
    return list;
}

// Keeps the near plane in front of the eye and the far plane past it.
void clipRange(const Camera& c, float& n, float& f) {
    // A near distance of 0 would collapse the perspective frustum, so it is raised to 0.0001; with
    // near 0.3 and far 0.1 the far plane becomes 0.301.
    n = std::max(c.nearClipPlane, 1e-4f);
    f = std::max(c.farClipPlane, n + 1e-3f);
}

// Half extents of the view at distance 1 (perspective) or in world units (orthographic).
Vector2 halfExtent(const Camera& c) {
    float a = c.aspect();
    if (c.orthographic) return {c.orthographicSize * a, c.orthographicSize};
    // The clamp keeps the tangent finite and above zero; 60 degrees at aspect 2 gives t = 0.577
    // and half extents of 1.155 by 0.577.
    float fov = math::clamp(c.fieldOfView, 1e-3f, 179.0f);
    float t = std::tan(fov * 0.5f * math::Deg2Rad);
    return {t * a, t};
}

}  // namespace

Camera* Camera::main() {
    Camera* first = nullptr;
    // One walk does both jobs: a tagged camera is returned at once, while the first enabled one is
    // remembered as the fallback.
    for (Camera* c : cameras()) {
        if (!c->isActiveAndEnabled()) continue;
        if (c->gameObject().compareTag("MainCamera")) return c;
        if (!first) first = c;
    }
    return first;
}

const std::vector<Camera*>& Camera::allCameras() { return cameras(); }

void Camera::onEnable() {
    auto& list = cameras();
    if (std::find(list.begin(), list.end(), this) == list.end()) list.push_back(this);
    if (Scene* s = gameObject().scene(); s && s->running()) s->system<RenderSystem>();
}

void Camera::onDisable() {
    auto& list = cameras();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

math::Rect Camera::pixelRect() const {
    float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
    // The edges are clamped, not the size: x = -0.25 with width 0.5 keeps the edges 0 and 0.25, a
    // quarter of the screen.
    float x0 = math::clamp01(rect.x), y0 = math::clamp01(rect.y);
    float x1 = math::clamp01(rect.x + rect.width), y1 = math::clamp01(rect.y + rect.height);
    return {x0 * w, y0 * h, std::max(x1 - x0, 0.0f) * w, std::max(y1 - y0, 0.0f) * h};
}

int Camera::pixelWidth() const { return static_cast<int>(std::lround(pixelRect().width)); }
int Camera::pixelHeight() const { return static_cast<int>(std::lround(pixelRect().height)); }

float Camera::aspect() const {
    math::Rect r = pixelRect();
    // An empty rectangle has no ratio; 1 keeps the division finite.
    if (r.width <= 0 || r.height <= 0) return 1.0f;
    return r.width / r.height;
}

Matrix4x4 Camera::viewMatrix() const {
    const Transform& t = transform();
    // Only position and rotation enter, so the transform's scale does not change the view.
    Matrix4x4 world = glm::translate(Matrix4x4(1), t.position()) * glm::mat4_cast(t.rotation());
    // Flip z: the eye space looks down -z while the camera looks along +z.
    return glm::scale(Matrix4x4(1), Vector3(1, 1, -1)) * glm::inverse(world);
}

Matrix4x4 Camera::projectionMatrix() const {
    float n, f;
    clipRange(*this, n, f);
    Vector2 e = halfExtent(*this);
    if (orthographic) return glm::ortho(-e.x, e.x, -e.y, e.y, n, f);
    // glm::frustum wants the extents on the near plane, so those at distance 1 are multiplied by
    // n.
    return glm::frustum(-e.x * n, e.x * n, -e.y * n, e.y * n, n, f);
}

Vector3 Camera::worldToViewportPoint(const Vector3& p) const {
    const Transform& t = transform();
    Vector3 local = math::inverse(t.rotation()) * (p - t.position());
    Vector2 e = halfExtent(*this);
    float z = local.z;
    float x, y;
    if (orthographic) {
        x = local.x / e.x;
        y = local.y / e.y;
    } else {
        // A point on the eye plane has no projection; treat it as just in front or behind.
        float d = std::fabs(z) < 1e-6f ? (z < 0 ? -1e-6f : 1e-6f) : z;
        // At 90 degrees and aspect 1 a local point (1, 0, 2) gives x = 0.5, which is 0.75 across
        // the viewport.
        x = local.x / (d * e.x);
        y = local.y / (d * e.y);
    }
    return {(x + 1) * 0.5f, (y + 1) * 0.5f, z};
}

Vector3 Camera::viewportToScreenPoint(const Vector3& v) const {
    math::Rect r = pixelRect();
    return {r.x + v.x * r.width, r.y + v.y * r.height, v.z};
}

Vector3 Camera::screenToViewportPoint(const Vector3& s) const {
    math::Rect r = pixelRect();
    return {r.width > 0 ? (s.x - r.x) / r.width : 0.0f, r.height > 0 ? (s.y - r.y) / r.height : 0.0f, s.z};
}

Vector3 Camera::worldToScreenPoint(const Vector3& p) const { return viewportToScreenPoint(worldToViewportPoint(p)); }

Vector3 Camera::viewportToWorldPoint(const Vector3& v) const {
    Vector2 e = halfExtent(*this);
    float nx = v.x * 2 - 1, ny = v.y * 2 - 1;
    // In perspective the extents grow with distance, so z = 0 gives the camera's own position for
    // any x and y.
    Vector3 local = orthographic ? Vector3(nx * e.x, ny * e.y, v.z) : Vector3(nx * e.x * v.z, ny * e.y * v.z, v.z);
    const Transform& t = transform();
    return t.position() + t.rotation() * local;
}

Vector3 Camera::screenToWorldPoint(const Vector3& s) const { return viewportToWorldPoint(screenToViewportPoint(s)); }

math::Ray Camera::viewportPointToRay(const Vector2& v) const {
    float n, f;
    clipRange(*this, n, f);
    Vector3 origin = viewportToWorldPoint({v.x, v.y, n});
    // n is above zero, which gives the difference a length to normalize.
    Vector3 dir = orthographic ? transform().forward() : math::normalized(origin - transform().position());
    return {origin, dir};
}

math::Ray Camera::screenPointToRay(const Vector2& s) const {
    Vector3 v = screenToViewportPoint({s.x, s.y, 0});
    return viewportPointToRay({v.x, v.y});
}

void registerCameraTypes() {
    registerType<Camera>("Camera")
        .field("fieldOfView", &Camera::fieldOfView)
        .field("nearClipPlane", &Camera::nearClipPlane)
        .field("farClipPlane", &Camera::farClipPlane)
        .field("orthographic", &Camera::orthographic)
        .field("orthographicSize", &Camera::orthographicSize)
        .field("backgroundColor", &Camera::backgroundColor)
        .enumField("clearFlags", &Camera::clearFlags, {"Skybox", "SolidColor", "Depth", "Nothing"})
        .field("depth", &Camera::depth)
        .field("cullingMask", &Camera::cullingMask)
        .field("rect", &Camera::rect);
}

}  // namespace engine
