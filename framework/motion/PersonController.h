#pragma once
// Drives a character's rigid body from pointer drags measured in canvas units: free movement in the
// ground plane, steering by a turn angle, or running along a guiding spline while the drag slides the
// body sideways (optionally holding the spline's height). Keeps a projector transform on the spline.
#include <optional>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"
#include "platform/packages/Spline.h"

namespace engine {
class RigidBody;
class Transform;
}  // namespace engine

class PersonController : public engine::Behaviour {
public:
    enum class CONTROL_MODE {
        UNKNOWN = -1,
        THIRD_PERSON_MODE = 0,
        SLIDE_FOR_DIRECTION_MODE = 1,
        SLIDE_FOR_LEFTRIGHT_MODE = 2,
        SLIDE_FOR_LEFTRIGHT_FLY_MODE = 3,
    };

    CONTROL_MODE control_mode = CONTROL_MODE::THIRD_PERSON_MODE;
    // Input and movement on; games switch it per level state.
    bool enabledInteraction = false;
    // Run or walk speed, units per second.
    float speed = 1;
    // Sideways sensitivity of the runner modes.
    float leftRightSpeed = 1;
    // Drag-to-speed factor of the free mode.
    float dragSensitivity = 1;
    // Keep the last velocity after a release.
    bool alwaysRun = false;
    // Free mode: the speed grows with the drag length up to `speed`.
    bool dragDistanceEnabled = false;
    // Runner modes: keep the body within moveDistanceLimit of the spline.
    bool constrainToSpline = false;
    // The guiding spline (set by setSpline).
    engine::Ref<engine::Spline> spline;
    // Placed on the body and turned along the spline every physics step.
    engine::Ref<engine::Transform> pathProjector;
    // Largest horizontal distance from the spline.
    float moveDistanceLimit = 4;
    // The body's projected position along the spline, 0 to 1.
    double currentSplinePercent = 0;
    // Runner modes: face the velocity.
    bool faceMoveDirection = false;
    // Mode 2: leave the facing alone.
    bool freeFaceDirection = false;

    engine::Ref<engine::RigidBody> _rigidbody;
    engine::Vector3 _velocity{0};
    engine::Vector3 _downPoint{0};
    engine::Vector3 _direction{0, 0, 1};

    void awake() override;
    void update() override;
    void fixedUpdate() override;

    // Zeroes the applied velocity and the body's velocity (vertical too).
    void stopMove();
    // Drives `body` (the own body when none), and re-anchors the press point at the pointer.
    void changeTarget(engine::RigidBody* body = nullptr);
    // Sets the guiding spline and puts the body, the percent and the projector on it.
    void setSpline(engine::Spline* s);
    // The press point becomes the pointer's canvas-local point.
    void onBeginTouchDown();
    // Unless alwaysRun, the applied velocity is zeroed.
    void onEndTouchDown();

    // The pointer's position in the canvas's local units (z = 0); the origin without a canvas.
    static engine::Vector3 canvasPointer();

private:
    std::optional<engine::SplineSample> _sample;
    void runFree(bool held, const engine::Vector3& d);
    void steer(bool held, const engine::Vector3& d);
    void closeFreeStep();
    void runAlongSpline(bool held, const engine::Vector3& d, bool fly);
};

// Registers the component types of this header; listed in registerFrameworkTypes.
void registerPersonControllerTypes();
