/*
 * Drives one racer in physics steps. fixedUpdate takes the held input, set by fly and stopFly or
 * by the forward probe when autoRun is on, combines it with the ground probes into a mode, and
 * lets the mode choose velocity, pose and balloon presets. The collision callbacks keep contact
 * counts and the bonus rate; the end of a step turns those counts into a finish or a death. init
 * has to come first, as it fetches the components, lane and layer masks used everywhere else, and
 * nothing moves until setRunnerEnabled.
 */
#include "games/runners/fistrel/Runner.h"

#include <algorithm>
#include <cmath>

#include "framework/helpers/Utils.h"
#include "framework/motion/RunnerGrip.h"
#include "games/runners/fistrel/Balloon.h"
#include "games/runners/fistrel/FistrelRules.h"
#include "platform/animation/Animator.h"
#include "platform/assets/Resources.h"
#include "platform/core/GameObject.h"
#include "platform/core/ProjectSettings.h"
#include "platform/core/Time.h"
#include "platform/core/TypeRegistry.h"
#include "platform/packages/FullBodyIK.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Collision.h"
#include "platform/physics/Joint.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/Material.h"
#include "platform/ui/Text.h"

using namespace engine;

namespace fistrel {

Transform* Runner::character() const { return transform().find("character"); }

void Runner::init() {
    // start calls init as well, so a second call must do nothing: it would append the arm targets
    // again and take a new lane.
    if (_initialized) return;
    _initialized = true;
    if (Transform* ui = transform().find("ui")) _ui = &ui->gameObject();
    _rigidbody = getComponent<RigidBody>();
    _collider = getComponent<Collider>();
    _mode = 0;
    _speed = _originSpeed;
    // The lane is the x held at this moment, so the racer has to be placed before init.
    _originX = transform().position().x;
    if (Transform* ch = character()) {
        _animator = ch->gameObject().getComponent<Animator>();
        _bodyIK = ch->gameObject().getComponent<FullBodyIK>();
        for (const char* n : {"right_arm_target", "right_arm_target_1"})
            if (Transform* t = ch->find(n)) _rightArmTargets.push_back(t->localPosition());
    }
    _roadLayer = LayerMask::nameToLayer("road");
    _sensorLayer = LayerMask::nameToLayer("sensor");
    _obstacleLayer = LayerMask::nameToLayer("obstacle");
    _vehicleLayer = LayerMask::nameToLayer("vehicle");
    _roadMask = LayerMask::getMask({"road"});
    _sensorMask = LayerMask::getMask({"sensor"});
    _notPersonMask = ~LayerMask::getMask({"person"});
    updateUI();
    setEnableRagdoll(false);
    setIKType(0);
}

void Runner::setName(const std::string& name) {
    if (Transform* t = transform().find("ui/title"))
        if (auto* label = t->gameObject().getComponent<Text>()) label->text = name;
}

void Runner::setSkin(const std::string& str) {
    Transform* geometry = transform().find("character/Geometry");
    if (!geometry) return;
    // Hiding all first means an unknown name leaves no skin visible; with duplicate names only the
    // first is shown.
    for (Transform* c : geometry->children()) c->gameObject().setActive(false);
    for (Transform* c : geometry->children())
        if (c->gameObject().name() == str) {
            c->gameObject().setActive(true);
            break;
        }
}

void Runner::setCrownVisible(bool visible) {
    if (crown) crown->setActive(visible);
}

void Runner::runCompleteEffect() {
    // Once: the effect removes itself, and asking again while it waits would schedule it twice.
    if (_effectDone) return;
    Transform* t = transform().find("confetti");
    if (!t) return;
    _effectDone = true;
    t->gameObject().setActive(true);
    engine::destroy(&t->gameObject(), 5);
}

void Runner::pruneBalloons() {
    // A balloon already marked for destruction counts as gone, although its reference is still
    // set.
    std::erase_if(_balloons, [](const Ref<Balloon>& b) { return !b || b->gameObject().destroying(); });
}

int Runner::balloonCount() const {
    int n = 0;
    for (const auto& b : _balloons)
        if (b && !b->gameObject().destroying()) ++n;
    return n;
}

void Runner::releaseAllBalloons() {
    // The list is moved out first because releaseBalloon erases from _balloons, which would break
    // a loop running over it.
    std::vector<Ref<Balloon>> all = std::move(_balloons);
    _balloons.clear();
    for (auto& b : all)
        if (b) releaseBalloon(b.get());
    updateUI();
}

void Runner::updateUI() {
    if (_text) _text->text = std::to_string(balloonCount());
}

bool Runner::isExist(const Balloon* b) const {
    return b && std::any_of(_balloons.begin(), _balloons.end(), [b](const Ref<Balloon>& r) { return r.get() == b; });
}

bool Runner::probe(const Vector3& dir, float distance, std::uint32_t mask) const {
    return Physics::raycast(transform().position(), dir, distance, mask);
}

bool Runner::emptyRoadOnFront(float distance) const {
    return !Physics::raycast(transform().position() + math::forward * distance, math::down, 3);
}

bool Runner::hasObstacleOnFront(float distance) const { return probe(math::forward, distance, _notPersonMask); }
bool Runner::isOnRoad() const { return probe(math::down, kProbeDown, _roadMask); }
bool Runner::isOnStage() const { return probe(math::down, kProbeDown, _sensorMask); }

int Runner::getMode() const {
    bool held = _isTouchDown;
    bool onRoad = isOnRoad();
    // The stage is probed only when neither the road nor the finger has already settled the mode.
    return rules::runnerMode(_isDead, held, onRoad, !onRoad && !held && isOnStage(), balloonCount());
}

void Runner::updatePersonState() {
    // Poses are applied once per change of mode. RUN and FLY reset the remembered mode to -1 in
    // fixedUpdate, so their arm pose is chosen again each step and follows the balloon count.
    if (_mode == _updatePersonLastMode) return;
    _updatePersonLastMode = _mode;
    bool has = balloonCount() > 0;
    Animator* anim = _animator.get();
    switch (_mode) {
        case rules::AIR:
            setIKType(has ? 2 : 0);
            if (anim) anim->setInteger("state", 7);
            break;
        case rules::RUN:
            setIKType(has ? 1 : 0);
            if (anim) anim->setInteger("state", 6);
            break;
        case rules::FLY:
            setIKType(has ? 2 : 0);
            if (anim) anim->setInteger("state", isOnRoad() ? 6 : 7);
            break;
        case rules::DEAD:
            setIKType(0);
            if (anim) anim->setEnabled(false);
            setEnableRagdoll(true);
            if (_rigidbody) {
                // The racer's own body is frozen while the parts under "character", just freed by
                // setEnableRagdoll, fall by themselves.
                _rigidbody->isKinematic = true;
                _rigidbody->constraints = RigidbodyConstraints::None;
            }
            break;
        case rules::STAGE:
            setIKType(0);
            if (anim) {
                anim->setInteger("state", 8);
                anim->applyRootMotion = true;
            }
            break;
        default: break;
    }
}

void Runner::updateBalloonsState(int s) {
    for (auto& b : _balloons)
        if (b) b->setBalloonState(s);
}

Balloon* Runner::createBalloon(const Vector3& pos, std::shared_ptr<Material> m, int s) {
    GameObject* proto = Resources::loadTemplate(kBalloonTemplate);
    GameObject* g = proto ? engine::instantiate(*proto, pos, math::identity) : nullptr;
    Balloon* b = g ? g->getComponent<Balloon>() : nullptr;
    // Null when the template, the instance or its Balloon component is missing; nothing has been
    // added to the list by then.
    if (!b) return nullptr;
    if (auto* j = g->getComponent<ConfigurableJoint>()) {
        j->connectedBody = _rigidbody;
        j->linearLimit.limit = kRopeLength;
    }
    b->init();
    if (m) b->setMaterial(std::move(m));
    b->setBalloonState(s);
    // Added at the back, so the front stays the oldest, the one fixedUpdate lets go first.
    _balloons.emplace_back(b);
    return b;
}

void Runner::playCollectAnimation(const Vector3& pos, std::shared_ptr<Material> m) { createBalloon(pos, std::move(m), 1); }

void Runner::releaseBalloon(Balloon* b) {
    if (!b) return;
    // Freeing the three axes lets the balloon drift beyond the rope length while it waits to be
    // destroyed.
    if (ConfigurableJoint* j = b->joint.get()) {
        j->xMotion = ConfigurableJointMotion::Free;
        j->yMotion = ConfigurableJointMotion::Free;
        j->zMotion = ConfigurableJointMotion::Free;
    }
    b->releaseRope();
    b->setBalloonState(2);
    engine::destroy(&b->gameObject(), 5);
    // Taken off the list at once, not when the object dies 5 s later, so balloonCount drops now.
    // The label does not follow by itself: callers run updateUI.
    std::erase_if(_balloons, [b](const Ref<Balloon>& r) { return !r || r.get() == b; });
}

void Runner::setEnableRagdoll(bool enabled) {
    if (Transform* ch = character()) {
        for (RigidBody* body : ch->gameObject().getComponentsInChildren<RigidBody>(true)) body->isKinematic = !enabled;
        // The parts collide only as a ragdoll, when the runner's own collider is off.
        for (Collider* c : ch->gameObject().getComponentsInChildren<Collider>(true)) c->setEnabled(enabled);
    }
    if (_collider) _collider->setEnabled(!enabled);
}

void Runner::setIKType(int type) { applyGripType(_bodyIK.get(), type, _rightArmTargets); }

void Runner::fixedUpdate() {
    // Comes before the early return, so the label faces forward even when the racer stands still
    // or has turned round.
    if (_ui) _ui->transform().lookAt(_ui->transform().position() + math::forward);
    if (!_enableRun || !_rigidbody) return;
    const float dt = Time::fixedDeltaTime();
    pruneBalloons();
    _jumpTime += dt;
    if (autoRun) {
        // The rival holds while something lies within 6 ahead and it has a balloon. _flyTime
        // counts the time since that was last true, and passing 1.5 s lets go, which carries it
        // beyond the obstacle.
        if (hasObstacleOnFront(kRivalProbe) && balloonCount() > 0) {
            _flyTime = 0;
            _isTouchDown = true;
        } else {
            _flyTime += dt;
            if (_flyTime > kRivalHold) _isTouchDown = false;
        }
    }

    const int previous = _mode;
    _mode = getMode();
    updatePersonState();
    RigidBody& body = *_rigidbody;
    switch (_mode) {
        case rules::AIR:
            // The glide speed is given once, on entry. A racer without balloons keeps the velocity
            // it had and simply falls.
            if (previous != rules::AIR && balloonCount() > 0) {
                body.setVelocity(Vector3(0, -1, _forwardSpeed));
                updateBalloonsState(3);
            }
            break;
        case rules::RUN:
            _updatePersonLastMode = -1;
            if (previous == rules::AIR || previous == rules::FLY) {
                // Both values restart at take-off, so this asks for more than 2 s since then
                // without a single contact. The road is found by the downward probe, which can see
                // it before a landing contact begins.
                if (!autoRun && _collisionCount == 0 && _jumpTime > 2) {
                    Utils::showSealText("Perfect\nLeap!", 0.25f, 2, 12, -100);
                    _jumpTime = 0;
                }
                updateBalloonsState(1);
            }
            // Replaces the whole velocity each step, so vertical speed never builds up on the
            // road.
            body.setVelocity(math::forward * _speed);
            transform().lookAt(transform().position() + math::forward);
            break;
        case rules::FLY:
            _updatePersonLastMode = -1;
            // Only a take-off from the road gets the kick; pressing again during a glide changes
            // the balloons' preset but not the racer's velocity.
            if (previous == rules::RUN) {
                body.setVelocity(Vector3(0, _forwardSpeed, _forwardSpeed));
                _jumpTime = 0;
                _collisionCount = 0;
            }
            // Repeated each step so that a balloon collected in flight, created with preset 1,
            // gets the flying preset too.
            updateBalloonsState(2);
            updateUI();
            break;
        case rules::DEAD:
        case rules::STAGE:
            if (previous != _mode) releaseAllBalloons();
            break;
        default: break;
    }

    if (_mode == rules::AIR || _mode == rules::FLY) {
        _releaseBalloonTime += dt;
        // Flight and glide share one timer that is not reset between them: 0.3 s left over from
        // flying makes the first balloon of the glide go after 0.2 s, the next after a full 0.5 s.
        if (_releaseBalloonTime >= (_mode == rules::AIR ? 0.5f : 0.4f)) {
            _releaseBalloonTime = 0;
            pruneBalloons();
            if (!_balloons.empty()) {
                releaseBalloon(_balloons.front().get());
                updateUI();
            }
        }
    }

    // Lane lock.
    Vector3 p = transform().position();
    if (p.x != _originX) {
        p.x = _originX;
        body.setPosition(p);
    }
    Vector3 v = body.velocity();
    if (v.x != 0) body.setVelocity(Vector3(0, v.y, v.z));

    // Only a racer still in the race can finish: a dead one at rest on a stair stays dead.
    if (state == 0 && _sensorCollisionCount > 0 && glm::length(body.velocity()) < 0.1f && balloonCount() == 0) {
        state = 1;
        _isTouchDown = false;
        transform().lookAt(transform().position() - math::forward);
    }
    // A touch made while balloons are held stays in the count, so the racer dies later if the last
    // balloon goes while the contact lasts. getMode reads _isDead in the next step, so the DEAD
    // pose starts then.
    if (_obstacleCollisionCount > 0 && state != 2 && balloonCount() == 0) {
        _isDead = true;
        state = 2;
    }
}

void Runner::onCollisionEnter(const Collision& c) {
    // Counts each contact, even after death, as the leap check needs only to know that something
    // was touched.
    _collisionCount += 1;
    if (state == 2 || !c.gameObject) return;
    int layer = c.gameObject->layer();
    if (layer == _obstacleLayer) {
        _obstacleCollisionCount += 1;
    } else if (layer == _sensorLayer) {
        _sensorCollisionCount += 1;
        int n = 0;
        // The latest stair with a numeric name sets the rate; another name leaves the earlier one.
        if (rules::parseStairNumber(c.gameObject->name(), n)) bonusRate = rules::bonusRateFor(n);
    } else if (layer == _vehicleLayer) {
        // Ends the hold: the racer stays let go until fly is called again.
        _isTouchDown = false;
    }
}

void Runner::onCollisionExit(const Collision& c) {
    if (!c.gameObject) return;
    int layer = c.gameObject->layer();
    // Contacts begun after death were not counted; their ends must not drive the counts below zero.
    if (layer == _obstacleLayer) _obstacleCollisionCount = std::max(0, _obstacleCollisionCount - 1);
    else if (layer == _sensorLayer) _sensorCollisionCount = std::max(0, _sensorCollisionCount - 1);
}

// The strings are the names the registry knows, so renaming a C++ member does not change them.
void registerRunnerTypes() {
    registerType<Runner>("fistrel.Runner")
        .field("bonusRate", &Runner::bonusRate)
        .field("autoRun", &Runner::autoRun)
        .field("_text", &Runner::_text)
        .field("crown", &Runner::crown)
        .field("_originSpeed", &Runner::_originSpeed)
        .field("_forwardSpeed", &Runner::_forwardSpeed)
        .method("init", &Runner::init)
        .method("fly", &Runner::fly)
        .method("stopFly", &Runner::stopFly)
        .method("releaseAllBalloons", &Runner::releaseAllBalloons)
        .method("updateUI", &Runner::updateUI)
        .method("die", &Runner::die);
}

}  // namespace fistrel
