#pragma once
// A perspective (or orthographic) camera. Screen points are pixels with the origin bottom-left.
#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace engine {

class Camera : public Behaviour {
public:
    float fieldOfView = 60.0f;  // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    bool orthographic = false;
    float orthographicSize = 5.0f;
    Color backgroundColor{0.19f, 0.30f, 0.47f, 1.0f};
    float depth = 0;  // cameras draw in increasing depth
    std::uint32_t cullingMask = 0xFFFFFFFFu;

    // The enabled camera on an object tagged "MainCamera", else the first enabled camera; nullptr when none.
    static Camera* main();

    float aspect() const;
    Matrix4x4 viewMatrix() const;
    Matrix4x4 projectionMatrix() const;
    // x, y in pixels; z the distance in front of the camera (negative behind it).
    Vector3 worldToScreenPoint(const Vector3& p) const;
    Vector3 worldToViewportPoint(const Vector3& p) const;
    // World point at screen (x, y) and distance z in front of the camera.
    Vector3 screenToWorldPoint(const Vector3& screen) const;
    math::Ray screenPointToRay(const Vector2& screen) const;
    Vector3 viewportToWorldPoint(const Vector3& viewport) const;

    void onEnable() override;
    void onDisable() override;
};

}  // namespace engine
