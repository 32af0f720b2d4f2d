/*
 * Steps the walker from fixedUpdate(): step() picks walk() or hold() by state, and both ease the
 * joint targets of the two feet toward _catchPosition1 and _catchPosition2. walk() turns elapsed
 * time into a lap phase, has catchPosition() map it to a joint target and pushes the body, while
 * hold() keeps using the last targets. With autoRun set, react() runs first in walk(), so a
 * rescaled path already shapes that step's targets. init() has to come before stepping, since it
 * finds the joints the other methods drive.
 */
#include "games/growth/procedural/Robot.h"

#include <cmath>

#include "framework/motion/XLiner.h"
#include "platform/core/GameObject.h"
#include "platform/core/ProjectSettings.h"
#include "platform/core/Time.h"
#include "platform/core/TypeRegistry.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Joint.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RigidBody.h"

using namespace engine;

namespace procedural {

// A missing foot leaves its joint and trigger slots empty, and the later loops skip them. The
// bodies are collected before updateOriginRotations(true), which records one rotation per entry of
// _myBodys.
void Robot::init() {
    if (_initialized) return;
    _initialized = true;
    for (int i = 0; i < 2; ++i) {
        RigidBody* foot = i < static_cast<int>(feet.size()) ? feet[static_cast<std::size_t>(i)].get() : nullptr;
        if (!foot) continue;
        auto joints = foot->gameObject().getComponents<ConfigurableJoint>();
        // When a foot carries several configurable joints, the last one in the list is the one
        // driven.
        if (!joints.empty()) _footJoints[i] = joints.back();
        if (Transform* t = foot->transform().find("trigger")) _footTriggers[i] = t->gameObject().getComponent<FootTrigger>();
    }
    _myBodys.clear();
    for (RigidBody* rb : gameObject().getComponentsInChildren<RigidBody>(false)) _myBodys.emplace_back(rb);
    updateOriginRotations(true);
    setDriveForce(_driveForce);
}

// The value is stored even while no joint is known; init() passes _driveForce back in once the
// joints are found. With 200 the springs get 100 on x and 200 on y and z.
void Robot::setDriveForce(float force) {
    _driveForce = force;
    for (auto& j : _footJoints) {
        if (!j) continue;
        j->xDrive = JointDrive{force / 2, 0, kMaxDriveForce};
        j->yDrive = JointDrive{force, 0, kMaxDriveForce};
        j->zDrive = JointDrive{force, 0, kMaxDriveForce};
    }
}

void Robot::setState(int s) {
    if (s == Holding) {
        if (path) path->resetPath();
        // The step runs before the state changes, so a walking robot works out its catch positions
        // once more after the path reset, and hold() then eases toward those.
        if (gameObject().activeInHierarchy()) step(Time::fixedDeltaTime());
    }
    state = s;
}

void Robot::updateOriginRotations(bool first) {
    if (first) {
        _originRotations.clear();
        // A body that is gone still gets an entry, so index i means the same body in both lists.
        for (auto& b : _myBodys) _originRotations.push_back(b ? b->transform().localRotation() : Quaternion(1, 0, 0, 0));
        return;
    }
    for (std::size_t i = 0; i < _myBodys.size() && i < _originRotations.size(); ++i)
        if (_myBodys[i]) _myBodys[i]->transform().setLocalRotation(_originRotations[i]);
}

// Goes from path space through world space to this robot's space, so scaling or moving the path
// object moves the foot targets too. Without a path, pos is taken as a world position.
Vector3 Robot::convertFromPathPositionToLocalPosition(const Vector3& pos) const {
    Vector3 world = path ? path->transform().transformPoint(pos) : pos;
    return transform().inverseTransformPoint(world);
}

void Robot::setSyncRobot(Robot* r) {
    _syncRobot = Ref<Robot>(r);
    _syncBodys.clear();
    if (r)
        for (RigidBody* rb : r->gameObject().getComponentsInChildren<RigidBody>(false)) _syncBodys.emplace_back(rb);
}

int Robot::checkFront() const {
    std::uint32_t mask = Physics::AllLayers;
    int enemy = LayerMask::nameToLayer("enemy");
    // The range test keeps the shift valid when the layer lookup gives a number outside 0 to 31;
    // the mask then stays at all layers.
    if (enemy >= 0 && enemy < 32) mask &= ~(1u << enemy);
    RaycastHit hit;
    // The cast reports the nearest hit, so the obstacle right ahead decides the reaction.
    if (!Physics::boxCast(transform().position(), Vector3(kProbeHalfExtent), math::forward, hit,
                          Quaternion(1, 0, 0, 0), kProbeDistance, mask))
        return -1;
    return hit.collider ? hit.collider->gameObject().layer() : -1;
}

bool Robot::isTriggered() const {
    for (const auto& t : _footTriggers)
        if (t && t->collided) return true;
    return false;
}

bool Robot::checkTransforms(const Transform* t1, const Transform* t2) {
    if (!t1 || !t2) return false;
    return std::fabs(t1->localEulerAngles().x - t2->localEulerAngles().x) > 90;
}

void Robot::fixedUpdate() { step(Time::fixedDeltaTime()); }

void Robot::step(float dt) {
    if (state == Walking) walk(dt);
    else if (state == Holding) hold();
}

// Takes the path point's offset from the connected anchor in the robot's space, flips its sign and
// drops x. A point 0.3 above and 0.2 ahead of the anchor gives (0, -0.3, -0.2).
Vector3 Robot::catchPosition(int foot, float phase) const {
    ConfigurableJoint* j = _footJoints[foot].get();
    if (!j) return Vector3(0);
    Vector3 anchor = j->connectedAnchor;
    Vector3 p = path && path->_liner.count() >= 2 ? path->calculatePosition(phase, anchor) : anchor;
    Vector3 d = convertFromPathPositionToLocalPosition(p) - anchor;
    return {0, -d.y, -d.z};
}

// A path length of 4 at speed 2 gives a lap of 2 seconds: at _time 0.5 the phase is 0.25 for the
// first foot and 0.75 for the second. Resetting _time at the end of a lap keeps _curr below 1.
void Robot::walk(float dt) {
    if (autoRun) react(dt);
    float length = path ? path->getTotalLength() : 0;
    _duration = speed != 0 ? length / speed : 0;
    if (std::isfinite(_duration) && _duration > 0) {
        _time += dt;
        if (_time >= _duration) _time = 0;
        _curr = _time / _duration;
    } else {
        // No lap to walk (an empty or one-point path, or no speed): the feet keep phase 0.
        _time = 0;
        _curr = 0;
    }
    _catchPosition1 = catchPosition(0, _curr);
    _catchPosition2 = catchPosition(1, std::fmod(_curr + 0.5f, 1.0f));
    // Half of the remaining gap is closed per step, which softens the jump when a rescaled path
    // moves the target.
    if (ConfigurableJoint* j = _footJoints[0].get()) j->targetPosition = math::lerp(j->targetPosition, _catchPosition1, 0.5f);
    if (ConfigurableJoint* j = _footJoints[1].get()) j->targetPosition = math::lerp(j->targetPosition, _catchPosition2, 0.5f);
    if (RigidBody* rb = gameObject().getComponent<RigidBody>()) rb->addForce(Vector3(0, 0, kForwardForce));
}

void Robot::hold() {
    if (ConfigurableJoint* j = _footJoints[0].get()) j->targetPosition = math::lerp(j->targetPosition, _catchPosition1, 0.1f);
    if (ConfigurableJoint* j = _footJoints[1].get()) j->targetPosition = math::lerp(j->targetPosition, _catchPosition2, 0.1f);
}

// Cycles through look (1), reshape (2) and restore (3), paused while _autoStateWaitTime runs down.
// With the defaults, a door seen ahead shrinks the path about 2 seconds later, and full scale
// returns about 5 seconds after that. A hit on a layer other than door or slope changes no scale
// and adds no second wait.
void Robot::react(float dt) {
    if (_autoStateWaitTime > 0) {
        _autoStateWaitTime -= dt;
        return;
    }
    switch (_autoState) {
        case 1:
            _currColliderLayer = checkFront();
            if (_currColliderLayer != -1) {
                _autoState = 2;
                _autoStateWaitTime = _reactionDelayTime;
            }
            break;
        case 2:
            if (path) {
                if (_currColliderLayer == LayerMask::nameToLayer("door")) {
                    path->transform().setLocalScale(Vector3(0.5f));
                    _autoStateWaitTime = kObstacleWait;
                } else if (_currColliderLayer == LayerMask::nameToLayer("slope")) {
                    path->transform().setLocalScale(Vector3(1, 1, 0.5f));
                    _autoStateWaitTime = kObstacleWait;
                }
            }
            _autoState = 3;
            break;
        case 3:
            if (path) path->transform().setLocalScale(Vector3(1));
            _autoState = 1;
            break;
        default:
            _autoState = 1;
            break;
    }
}

void registerRobotTypes() {
    registerType<FootTrigger>("procedural.FootTrigger").field("collided", &FootTrigger::collided);
    registerType<Robot>("procedural.Robot")
        .field("autoRun", &Robot::autoRun)
        .field("feet", &Robot::feet)
        .field("path", &Robot::path)
        .field("speed", &Robot::speed)
        .field("state", &Robot::state)
        .field("_driveForce", &Robot::_driveForce)
        .field("_reactionDelayTime", &Robot::_reactionDelayTime);
}

}  // namespace procedural
