/*
 * Moves cameras and the helper objects around them. FollowCamera computes a wanted camera point
 * and look-at point from its target, offsets and pins, then eases two stored points towards them
 * and places the camera from those. Jumps work by overwriting the stored points before an update,
 * so code that moves the camera at once has to set them too. CameraTarget can stand between the
 * camera and a moving object to smooth each axis separately, and VelkorCamera instead orbits a
 * pivot from mouse input.
 */
#include "framework/cameras/FollowCamera.h"

#include "framework/helpers/Utils.h"
#include "platform/core/GameObject.h"
#include "platform/core/ProjectSettings.h"
#include "platform/core/Time.h"
#include "platform/core/TypeRegistry.h"
#include "platform/input/Input.h"
#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/RenderSettings.h"

using namespace engine;

void FollowCamera::init() {
    if (_initialized) return;
    _initialized = true;
    _camera = Ref<Camera>(getComponent<Camera>());
    if (_camera) _currFieldOfView = _targetFieldOfView = _camera->fieldOfView;
    // Easing starts from where the camera stands, so a position applied before start is kept.
    _cameraTmpPos = transform().position();
    if (cameraTarget) setCameraTarget(cameraTarget.get());
    for (const char* path : {"materials/wall", "materials/glass"})
        if (auto m = Material::load(path)) _buildingMaterials.push_back(m);
}

void FollowCamera::start() { init(); }

void FollowCamera::fixedUpdate() {
    if (_fixedUpdate) updateInner();
}

// _fixedUpdate picks one of the two callbacks, so the easing never advances in both.
void FollowCamera::update() {
    if (!_fixedUpdate) updateInner();
}

// The look-at point jumps to the new target instead of easing; a null target leaves it where it
// was.
void FollowCamera::setCameraTarget(Transform* target) {
    cameraTarget = Ref<Transform>(target);
    if (target) _targetTmpPos = target->position() + targetOffset;
}

void FollowCamera::setCameraPoint(Transform* point) {
    cameraPoint = Ref<Transform>(point);
    if (point) _cameraTmpPos = point->position() + cameraOffset;
}

// A pinned position wins over the target, and with neither the origin is used; targetOffset is
// added in each case.
Vector3 FollowCamera::getTargetPosition() const {
    Vector3 base = cameraTarget ? cameraTarget->position() : Vector3(0);
    if (_isFixedTargetPosition) base = _fixedTargetPosition;
    return base + targetOffset;
}

// In target space the camera swings round as the target turns; otherwise it keeps to world axes.
// With distanceUp 4, distanceAway 7 and direction (0, 0, -1), a look point of (0, 0, 2) gives (0,
// 4, -5).
Vector3 FollowCamera::baseCameraPoint(const Vector3& look, const Transform* target) const {
    if (useCameraTargetSpace && target)
        return look + target->up() * distanceUp + target->transformVector(direction) * distanceAway;
    return look + math::up * distanceUp + direction * distanceAway;
}

// Later choices override earlier ones: computed point, then cameraPoint, then the pinned position.
Vector3 FollowCamera::getCameraPosition() const {
    Vector3 look = getTargetPosition();
    Vector3 c = baseCameraPoint(look, cameraTarget.get());
    if (cameraPoint) c = cameraPoint->position();
    if (_isFixedCameraPosition) c = _fixedCameraPosition;
    return c + cameraOffset;
}

// Ignores cameraPoint and any pin; without a target it computes as if the target stood at the
// origin.
Vector3 FollowCamera::getCameraPositionByTarget() const {
    if (!cameraTarget) return cameraOffset + baseCameraPoint(targetOffset, nullptr);
    Vector3 look = cameraTarget->position() + targetOffset;
    return baseCameraPoint(look, cameraTarget.get()) + cameraOffset;
}

void FollowCamera::resetCameraPositionByTarget() {
    // The pinned point already holds cameraOffset; the update must not add it a second time.
    Vector3 p = getCameraPositionByTarget();
    // Pinned for one update only, so that the wanted and the eased point are equal and the easing
    // has nothing left to cover. Clearing the flag afterwards also drops a pin set earlier.
    _isFixedCameraPosition = true;
    _fixedCameraPosition = p - cameraOffset;
    _cameraTmpPos = p;
    // The look-at point jumps too, so a reset camera never turns from where the target used to be.
    _targetTmpPos = getTargetPosition();
    updateInner();
    _isFixedCameraPosition = false;
}

// The pin holds until cancelFixedPositions or a camera reset. Without immediate the camera glides
// to it.
void FollowCamera::setFixedCameraPosition(const Vector3& pos, bool immediate) {
    _isFixedCameraPosition = true;
    _fixedCameraPosition = pos;
    if (immediate) {
        _cameraTmpPos = pos;
        updateInner();
    }
}

void FollowCamera::setFixedTargetPosition(const Vector3& pos, bool immediate) {
    _isFixedTargetPosition = true;
    _fixedTargetPosition = pos;
    if (immediate) {
        _targetTmpPos = pos;
        updateInner();
    }
}

void FollowCamera::cancelFixedPositions() {
    _isFixedCameraPosition = false;
    _isFixedTargetPosition = false;
}

void FollowCamera::alignToPosition(const Vector3& cameraPos, const Vector3& targetPos, bool immediate) {
    setFixedCameraPosition(cameraPos, immediate);
    setFixedTargetPosition(targetPos, immediate);
}

void FollowCamera::alignToTransform(const Transform& trans, bool immediate) {
    float d = glm::length(_targetPosition - _cameraPosition);
    // Keeps the current viewing distance; when both points coincide, 1 stops the look point from
    // landing on the camera itself.
    if (d == 0.0f) d = 1.0f;
    Vector3 pos = trans.position();
    Vector3 look = pos + trans.forward() * d;
    alignToPosition(pos, look, immediate);
}

void FollowCamera::setUse(bool use, bool updateTmpPos) {
    _use = use;
    // Resumes from where the camera is now, not from where easing stopped when it was switched
    // off.
    if (use && updateTmpPos) {
        _cameraTmpPos = transform().position();
        _targetTmpPos = getTargetPosition();
    }
}

bool FollowCamera::hasBuildingFront(const Vector3& pos1, const Vector3& pos2) const {
    Vector3 d = pos2 - pos1;
    float len = glm::length(d);
    // Equal points have no direction, and the division below would be by zero.
    if (len <= 0.0f) return false;
    RaycastHit hit;
    return Physics::raycast(pos1, d / len, hit, len, LayerMask::getMask({"debris"}));
}

void FollowCamera::updateInner() {
    if (!_use) return;
    // A step per call, not per second: from 60 towards 80 it goes 61, then 61.95.
    _currFieldOfView = math::lerp(_currFieldOfView, _targetFieldOfView, 0.05f);
    if (_camera) _camera->fieldOfView = _currFieldOfView;
    float dt = Time::deltaTime();
    _targetPosition = getTargetPosition();
    _cameraPosition = getCameraPosition();
    _cameraTmpPos = math::lerp(_cameraTmpPos, _cameraPosition, dt * cameraSmooth);
    // The camera moves before it turns, because both lookAt and the building ray start from its
    // new position.
    transform().setPosition(_cameraTmpPos);
    _targetTmpPos = math::lerp(_targetTmpPos, _targetPosition, dt * targetSmooth);
    transform().lookAt(_targetTmpPos, math::up);
    bool front = _checkFrontBuilding && hasBuildingFront(transform().position(), _targetTmpPos);
    hasBuildingAtFront = front;
    // Called with false as well, so turning the check off makes faded buildings opaque again.
    applyFade(front);
}

void FollowCamera::applyFade(bool v) {
    // Materials are touched only when the state flips, not on every update.
    if (v == _lastValue) return;
    _lastValue = v;
    for (auto& m : _buildingMaterials) {
        Utils::SetMaterialRenderingMode(m.get(), v ? Utils::RenderingMode::Fade : Utils::RenderingMode::Opaque);
        Color c = m->color();
        c.a = v ? 0.5f : 1.0f;
        m->setColor(c);
    }
}

// Closes a fixed share of the gap per update: with smoothx 0.25 a gap of 4 moves it by 1. A factor
// of 1 snaps to the target and 0 freezes that axis.
void CameraTarget::update() {
    if (!target) return;
    Vector3 own = transform().position();
    Vector3 gap = target->position() - own;
    transform().setPosition(own + Vector3(gap.x * smoothx, gap.y * smoothy, gap.z * smoothz));
    if (smoothRotation > 0)
        transform().setRotation(math::nlerp(transform().rotation(), target->rotation(), smoothRotation));
}

void CameraBackgroundColor::setBackgroundColor(const Color& c) {
    _backgroundColor = c;
    if (auto* cam = getComponent<Camera>()) cam->backgroundColor = c;
    // Fog takes the same colour so that distant objects blend into the background.
    RenderSettings::current().fogColor = c;
}

void MySmoothFollow::update() {
    if (!target) return;
    Vector3 step = (target->position() - transform().position()) * smooth;
    transform().setPosition(transform().position() + Vector3(x ? step.x : 0, y ? step.y : 0, z ? step.z : 0));
}

void LookAtCamera::update() {
    if (Camera* cam = Camera::main()) {
        Vector3 d = cam->transform().position() - transform().position();
        // An object practically at the camera's position has no direction to face, so it keeps its
        // rotation.
        if (math::sqrMagnitude(d) > 1e-12f) transform().setRotation(math::lookRotation(d));
    }
}

float VelkorCamera::clampAngle(float a, float min, float max) {
    if (a < -360) a += 360;
    if (a > 360) a -= 360;
    // Angles read back from a rotation lie in [0, 360): a pitch of -20 reads 340 and must not clamp to the top.
    if (a > 180) a -= 360;
    return math::clamp(a, min, max);
}

// The targets start equal to the current angles, so the camera doesn't swing on its first frame.
void VelkorCamera::start() {
    Vector3 e = transform().eulerAngles();
    x = targetX = e.y;
    y = targetY = clampAngle(e.x, yMinLimit, yMaxLimit);
    targetDistance = distance;
}

void VelkorCamera::lateUpdate() {
    if (!pivot) return;
    float wheel = Input::getAxis("Mouse ScrollWheel");
    // Only the wheel's sign counts: each frame with movement changes the distance by one
    // zoomSpeed.
    if (wheel > 0) targetDistance -= zoomSpeed;
    else if (wheel < 0) targetDistance += zoomSpeed;
    targetDistance = math::clamp(targetDistance, minDistance, maxDistance);
    bool ctrl = Input::getKey(KeyCode::LeftControl) || Input::getKey(KeyCode::RightControl);
    if (Input::getMouseButton(1) || (Input::getMouseButton(0) && ctrl)) {
        targetX += Input::getAxis("Mouse X") * xSpeed * 0.02f;
        if (allowYTilt) targetY = clampAngle(targetY - Input::getAxis("Mouse Y") * ySpeed * 0.02f, yMinLimit, yMaxLimit);
    }
    float dt = Time::deltaTime();
    // targetX is never wrapped and may pass 360; the angle version of the damping copes with that.
    x = math::smoothDampAngle(x, targetX, xVelocity, 0.3f, dt);
    y = allowYTilt ? math::smoothDampAngle(y, targetY, yVelocity, 0.3f, dt) : targetY;
    Quaternion rot = math::euler(y, x, 0);
    distance = math::smoothDamp(distance, targetDistance, zoomVelocity, 0.5f, dt);
    transform().setRotation(rot);
    // Backs away from the pivot along the view: with both angles 0, distance 5 and no offset, a
    // pivot at (0, 1, 0) puts the camera at (0, 1, -5). pivotOffset isn't rotated.
    transform().setPosition(rot * Vector3(0, 0, -distance) + pivot->position() + pivotOffset);
}

// Eased points, pins and fade state are left out, since init and the setters fill them at run
// time.
void registerFollowCameraTypes() {
    registerType<FollowCamera>("FollowCamera")
        .field("distanceAway", &FollowCamera::distanceAway)
        .field("distanceUp", &FollowCamera::distanceUp)
        .field("targetSmooth", &FollowCamera::targetSmooth)
        .field("cameraSmooth", &FollowCamera::cameraSmooth)
        .field("useCameraTargetSpace", &FollowCamera::useCameraTargetSpace)
        .field("direction", &FollowCamera::direction)
        .field("targetOffset", &FollowCamera::targetOffset)
        .field("cameraOffset", &FollowCamera::cameraOffset)
        .field("cameraTarget", &FollowCamera::cameraTarget)
        .field("cameraPoint", &FollowCamera::cameraPoint);
    registerType<CameraTarget>("CameraTarget")
        .field("target", &CameraTarget::target)
        .field("smoothx", &CameraTarget::smoothx)
        .field("smoothy", &CameraTarget::smoothy)
        .field("smoothz", &CameraTarget::smoothz)
        .field("smoothRotation", &CameraTarget::smoothRotation);
    registerType<CameraBackgroundColor>("CameraBackgroundColor")
        .field("_backgroundColor", &CameraBackgroundColor::_backgroundColor);
    registerType<MySmoothFollow>("MySmoothFollow")
        .field("target", &MySmoothFollow::target)
        .field("smooth", &MySmoothFollow::smooth)
        .field("x", &MySmoothFollow::x)
        .field("y", &MySmoothFollow::y)
        .field("z", &MySmoothFollow::z);
    registerType<LookAtCamera>("LookAtCamera");
    registerType<VelkorCamera>("VelkorCamera")
        .field("pivot", &VelkorCamera::pivot)
        .field("pivotOffset", &VelkorCamera::pivotOffset)
        .field("distance", &VelkorCamera::distance)
        .field("minDistance", &VelkorCamera::minDistance)
        .field("maxDistance", &VelkorCamera::maxDistance)
        .field("zoomSpeed", &VelkorCamera::zoomSpeed)
        .field("xSpeed", &VelkorCamera::xSpeed)
        .field("ySpeed", &VelkorCamera::ySpeed)
        .field("allowYTilt", &VelkorCamera::allowYTilt)
        .field("yMinLimit", &VelkorCamera::yMinLimit)
        .field("yMaxLimit", &VelkorCamera::yMaxLimit);
}
