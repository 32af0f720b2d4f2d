/*
 * Turns the saw about one of its two anchors each frame, moves the pivot on a press and passes
 * trigger contacts on to the tiles. Nothing turns until beginRotate() is called, and die() ends it
 * for good. The owner supplies the callback for a press at the wrong moment, and the current pivot
 * is also what the camera target follows.
 */
#include "games/puzzle/scourby/QVSaw.h"

#include "framework/cameras/FollowCamera.h"
#include "framework/helpers/Utils.h"
#include "games/puzzle/scourby/QVTileObject.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/core/TypeRegistry.h"
#include "platform/input/Input.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/Camera.h"

using engine::Transform;

namespace scourby {

void QVSaw::start() {
    if (engine::Camera* cam = engine::Camera::main())
        if (auto* follow = cam->getComponent<FollowCamera>(); follow && follow->cameraTarget)
            _cameraTarget = engine::Ref<CameraTarget>(follow->cameraTarget->gameObject().getComponent<CameraTarget>());
    _anchor1 = engine::Ref<Transform>(transform().find("0"));
    _anchor2 = engine::Ref<Transform>(transform().find("1"));
    _currentAnchor = _anchor1;
    if (_cameraTarget) _cameraTarget->target = _currentAnchor;
}

void QVSaw::beginRotate() {
    // ScourbyMain calls this on each press while playing, so the frame is stored only the first
    // time. Storing it again would make update() take later presses for the starting one and
    // ignore them.
    if (!_shouldRotate) _beganFrame = engine::Time::frameCount();
    _shouldRotate = true;
}

void QVSaw::die() {
    // A body that is no longer kinematic is moved by physics, and _isDead stops update() from
    // turning it at the same time.
    if (auto* body = getComponent<engine::RigidBody>()) body->isKinematic = false;
    _isDead = true;
}

Transform* QVSaw::anotherAnchor() const { return _currentAnchor.get() == _anchor1.get() ? _anchor2.get() : _anchor1.get(); }

bool QVSaw::collideWithWall(const engine::Vector3& position) const {
    return engine::Physics::raycast(position, engine::Vector3(-1, 0, 0), kWallRay, engine::Physics::AllLayers);
}

void QVSaw::update() {
    if (_isDead || !_shouldRotate) return;
    if (engine::Input::getMouseButtonDown(0) && engine::Time::frameCount() != _beganFrame && !Utils::isPointerOverUI()) {
        Transform* other = anotherAnchor();
        if (other && collideWithWall(other->position())) {
            _currentAnchor = engine::Ref<Transform>(other);
            if (_cameraTarget) _cameraTarget->target = _currentAnchor;
        } else if (_callback) {
            // ScourbyMain's callback calls die() on this saw, so the flag is tested again to avoid
            // one more turn after the loss.
            _callback();
            if (_isDead) return;
        }
    }
    if (!_currentAnchor) return;
    // The sense flips with the pivot: positive about the first anchor, negative about the second.
    // At speed 1 a frame of 0.02 s turns the saw by 4 degrees.
    float sense = _currentAnchor.get() == _anchor1.get() ? 1.0f : -1.0f;
    transform().rotateAround(_currentAnchor->position(), engine::Vector3(1, 0, 0),
                             sense * engine::Time::deltaTime() * kDegreesPerSecond * speed);
}

void QVSaw::onTriggerEnter(engine::Collider& other) {
    if (auto* tile = other.gameObject().getComponent<QVTileObject>()) tile->triggerWithSaw(*this);
}

void registerQVSawTypes() {
    engine::registerType<QVSaw>("QVSaw")
        .field("speed", &QVSaw::speed)
        .field("_isDead", &QVSaw::_isDead)
        .field("_shouldRotate", &QVSaw::_shouldRotate)
        .method("beginRotate", &QVSaw::beginRotate)
        .method("die", &QVSaw::die);
}

}  // namespace scourby
