#pragma once
// The main camera's follower: computes a look point and a camera point from a followed transform and
// public presets, moves and turns toward them with smoothing, eases the field of view, and can fade the
// shared wall materials when something on the "debris" layer stands in front.
#include <memory>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"
#include "platform/core/Transform.h"

namespace engine {
class Camera;
class Material;
}  // namespace engine

class FollowCamera : public engine::Behaviour {
public:
    float distanceAway = 1.7f;
    float distanceUp = 1.3f;
    float targetSmooth = 2.0f;
    float cameraSmooth = 2.0f;
    bool useCameraTargetSpace = false;
    engine::Vector3 direction{0, 0, -1};
    engine::Vector3 targetOffset{0};
    engine::Vector3 cameraOffset{0};
    engine::Ref<engine::Transform> cameraTarget;
    engine::Ref<engine::Transform> cameraPoint;
    bool hasBuildingAtFront = false;

    void init();
    void setCameraTarget(engine::Transform* target);
    void setCameraPoint(engine::Transform* point);
    void setFieldOfView(float field) { _targetFieldOfView = field; }
    float getCurrentTargetFOV() const { return _targetFieldOfView; }
    engine::Vector3 getTargetPosition() const;
    engine::Vector3 getCameraPosition() const;
    engine::Vector3 getCameraPositionByTarget() const;
    void resetCameraPositionByTarget();
    void setFixedCameraPosition(const engine::Vector3& pos, bool immediate = false);
    void cancelFixedCameraPosition() { _isFixedCameraPosition = false; }
    void setFixedTargetPosition(const engine::Vector3& pos, bool immediate = false);
    void cancelFixedTargetPosition() { _isFixedTargetPosition = false; }
    void cancelFixedPositions();
    void alignToPosition(const engine::Vector3& cameraPos, const engine::Vector3& targetPos, bool immediate = false);
    void alignToTransform(const engine::Transform& trans, bool immediate = false);
    void setUse(bool use, bool updateTmpPos = true);
    bool isUsing() const { return _use; }
    void setUseFixedUpdate(bool val) { _fixedUpdate = val; }
    void setCheckFrontBuildingEnabled(bool val) { _checkFrontBuilding = val; }
    bool hasBuildingFront(const engine::Vector3& pos1, const engine::Vector3& pos2) const;
    void updateInner();

    void start() override;
    void fixedUpdate() override;
    void update() override;

    // State readable by tests.
    const engine::Vector3& cameraTmpPos() const { return _cameraTmpPos; }
    const engine::Vector3& targetTmpPos() const { return _targetTmpPos; }
    float currentFieldOfView() const { return _currFieldOfView; }
    bool isCameraPinned() const { return _isFixedCameraPosition; }

private:
    engine::Vector3 baseCameraPoint(const engine::Vector3& look, const engine::Transform* target) const;
    void applyFade(bool v);

    bool _fixedUpdate = true;
    bool _use = true;
    bool _initialized = false;
    engine::Vector3 _targetPosition{0}, _cameraPosition{0};
    engine::Vector3 _targetTmpPos{0}, _cameraTmpPos{0};
    bool _isFixedTargetPosition = false;
    engine::Vector3 _fixedTargetPosition{0};
    bool _isFixedCameraPosition = false;
    engine::Vector3 _fixedCameraPosition{0};
    float _currFieldOfView = 60, _targetFieldOfView = 60;
    engine::Ref<engine::Camera> _camera;
    std::vector<std::shared_ptr<engine::Material>> _buildingMaterials;
    bool _checkFrontBuilding = false;
    bool _lastValue = false;
};

// The camera's follow point: trails its target with per-axis fractions of the gap per frame.
class CameraTarget : public engine::Behaviour {
public:
    engine::Ref<engine::Transform> target;
    float smoothx = 1, smoothy = 1, smoothz = 1;
    float smoothRotation = 0;
    void update() override;
};

// Background and fog colour of the camera on the same object.
class CameraBackgroundColor : public engine::Behaviour {
public:
    engine::Color _backgroundColor{0, 0, 0, 1};
    engine::Color backgroundColor() const { return _backgroundColor; }
    void setBackgroundColor(const engine::Color& c);
};

// Follows a target on the chosen world axes by a fraction of the gap per frame.
class MySmoothFollow : public engine::Behaviour {
public:
    engine::Ref<engine::Transform> target;
    float smooth = 1;
    bool x = false, y = false, z = false;
    void update() override;
};

// Turns its object's forward axis toward the main camera every frame.
class LookAtCamera : public engine::Behaviour {
public:
    void update() override;
};

// Mouse-driven orbit camera around a pivot: wheel zooms, right drag (or Control + left drag) orbits.
class VelkorCamera : public engine::Behaviour {
public:
    engine::Ref<engine::Transform> pivot;
    engine::Vector3 pivotOffset{0};
    float distance = 10, minDistance = 2, maxDistance = 15, zoomSpeed = 1;
    float xSpeed = 250, ySpeed = 120;
    bool allowYTilt = true;
    float yMinLimit = -90, yMaxLimit = 90;
    float x = 0, y = 0, targetX = 0, targetY = 0, targetDistance = 10;
    float xVelocity = 1, yVelocity = 1, zoomVelocity = 1;

    static float clampAngle(float a, float min, float max);
    void start() override;
    void lateUpdate() override;
};

// Registers the component types of this header; listed in registerFrameworkTypes.
void registerFollowCameraTypes();
