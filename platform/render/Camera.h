#pragma once
// A perspective (or orthographic) camera. Screen points are pixels with the origin bottom-left.
// The camera looks along its transform's +z; world space is left-handed (x right, y up, z forward).
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace engine {

enum class CameraClearFlags { Skybox, SolidColor, Depth, Nothing };

class Camera : public Behaviour {
public:
    float fieldOfView = 60.0f;  // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    bool orthographic = false;
    float orthographicSize = 5.0f;  // half the view height in world units
    Color backgroundColor{0.19f, 0.30f, 0.47f, 1.0f};
    CameraClearFlags clearFlags = CameraClearFlags::SolidColor;
    float depth = 0;  // cameras draw in increasing depth
    std::uint32_t cullingMask = 0xFFFFFFFFu;
    // Normalized viewport rectangle of the screen (0..1).
    math::Rect rect{0, 0, 1, 1};

    // The enabled camera on an object tagged "MainCamera", else the first enabled camera; nullptr when none.
    static Camera* main();
    // Enabled cameras in the order they were enabled.
    static const std::vector<Camera*>& allCameras();

    // Viewport rectangle in pixels, and its size.
    math::Rect pixelRect() const;
    int pixelWidth() const;
    int pixelHeight() const;
    float aspect() const;
    // World to the camera's eye space (right-handed, looking down -z).
    Matrix4x4 viewMatrix() const;
    // Eye space to clip space (depth -1..1).
    Matrix4x4 projectionMatrix() const;
    // x, y in pixels; z the distance in front of the camera (negative behind it).
    Vector3 worldToScreenPoint(const Vector3& p) const;
    // x, y in 0..1 across the viewport; z the distance in front of the camera.
    Vector3 worldToViewportPoint(const Vector3& p) const;
    // World point at screen (x, y) and distance z in front of the camera.
    Vector3 screenToWorldPoint(const Vector3& screen) const;
    Vector3 viewportToWorldPoint(const Vector3& viewport) const;
    Vector3 screenToViewportPoint(const Vector3& screen) const;
    Vector3 viewportToScreenPoint(const Vector3& viewport) const;
    // Ray from the near plane through the screen point (direction normalized).
    math::Ray screenPointToRay(const Vector2& screen) const;
    math::Ray viewportPointToRay(const Vector2& viewport) const;

    void onEnable() override;
    void onDisable() override;
};

// Registers the component types of this header; listed in registerPlatformTypes.
void registerCameraTypes();

}  // namespace engine
