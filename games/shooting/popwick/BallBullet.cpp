/*
 * Carries a bullet from the bow through its flight to its single hit. While held, its body is
 * kinematic and repeated calls to inflectBalloon create and grow the balloon; once the launcher
 * clears the kinematic flag, fixedUpdate moves it and casts ahead until processCollision takes the
 * first hit. The flag _hasConnected ends the flight for good. init has to run before the first
 * inflation, which needs the body and the size limit it reads.
 */
#include "games/shooting/popwick/BallBullet.h"

#include "framework/helpers/Utils.h"
#include "framework/loop/GlobalData.h"
#include "games/runners/fistrel/Balloon.h"
#include "games/shooting/popwick/Killer.h"
#include "games/shooting/popwick/Popwick.h"
#include "games/shooting/popwick/PopwickRules.h"
#include "platform/assets/Resources.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/ProjectSettings.h"
#include "platform/core/Time.h"
#include "platform/core/TypeRegistry.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Joint.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/LineRenderer.h"

using namespace engine;

namespace popwick {

void BallBullet::init() {
    // The launcher calls this right after instantiation and start() calls it again later; the flag
    // makes the repeat harmless.
    if (_initialized) return;
    _initialized = true;
    _rigidbody = getComponent<RigidBody>();
    _sizeLevel = rules::clampLevel(GlobalData::intByKey(rules::kSizeLevelKey, 0)) + 1;
    _sizeRate = getSizeByLevel();
}

// _sizeLevel counts from one while the rules table counts from zero, hence the subtraction.
float BallBullet::getSizeByLevel() const { return rules::balloonSize(_sizeLevel - 1); }

void BallBullet::setArrowMode(int mode) {
    _arrowMode = mode;
    if (Transform* ball = transform().find("ball")) ball->gameObject().setActive(mode == 0);
}

// A balloon marked for destruction can still be referenced, so callers get null for it and leave
// it alone.
fistrel::Balloon* BallBullet::getBalloon() const {
    fistrel::Balloon* b = _balloon.get();
    return b && !b->gameObject().destroying() ? b : nullptr;
}

void BallBullet::inflectBalloon() {
    if (_arrowMode == 1) return;
    if (!_balloon) {
        GameObject* proto = Resources::loadTemplate(BALLOON_TEMPLATE);
        GameObject* g = proto ? instantiate(*proto, transform().position(), Quaternion(1, 0, 0, 0)) : nullptr;
        auto* balloon = g ? g->getComponent<fistrel::Balloon>() : nullptr;
        if (!balloon) return;
        if (auto* joint = g->getComponent<ConfigurableJoint>()) joint->connectedBody = _rigidbody;
        _balloon = balloon;
        balloon->init();
        balloon->setVelocity(Vector3(0, 1, 0.5f));
        // Set here and not on creation: fixedUpdate reads this flag as "still held", and the
        // launcher clears it to start the flight.
        if (_rigidbody) _rigidbody->isKinematic = true;
        if (RigidBody* body = balloon->_rigidbody.get()) {
            body->drag = 0;
            body->angularDrag = 0;
            body->useGravity = false;
            body->mass = 0;
        }
    }
    fistrel::Balloon* balloon = getBalloon();
    if (!balloon) return;
    // Grows by one unit per second up to the limit. From the initial 1, a _sizeRate of 1.5 is
    // reached after half a second, with a speed multiplier of 3.
    _currSize = std::min(_currSize + Time::deltaTime(), _sizeRate);
    balloon->transform().setLocalScale(Vector3(_currSize));
    Log::info("_currSize:" + std::to_string(_currSize));
    balloon->speedMutilplier = 2 * _currSize;
}

void BallBullet::showTrail(bool show) {
    if (Transform* t = transform().find("trail")) {
        t->gameObject().setActive(show);
        if (auto* trail = t->gameObject().getComponent<TrailRenderer>()) trail->emitting = show;
    }
}

void BallBullet::fixedUpdate() {
    if (_hasConnected || !_rigidbody) return;
    RigidBody& body = *_rigidbody;
    // Held on the bow (kinematic) the bullet goes where the bow puts it and casts nothing: a cast
    // from its resting place would hook the ground or the player's own stage before any shot.
    if (body.isKinematic) {
        // Keeping prevpos current while held makes the first flight step measure from the bow and
        // not from an old place.
        prevpos = transform().position();
        return;
    }
    Vector3 pos = body.position() + body.velocity() * Time::fixedDeltaTime();
    body.movePosition(pos);
    Vector3 step = pos - prevpos;
    // A step of almost no length has no direction, and dividing by it would give NaN.
    if (glm::length(step) > 1e-6f) {
        Vector3 dir = step / glm::length(step);
        // Only arrow mode can hit "dots"; a normal bullet flies through the balloons hanging
        // there.
        std::uint32_t mask = _arrowMode == 1 ? LayerMask::getMask({"enemy", "ground", "debris", "dots"})
                                             : LayerMask::getMask({"enemy", "ground", "debris"});
        RaycastHit hit;
        if (Physics::sphereCast(pos, CAST_RADIUS, dir, hit, CAST_LENGTH, mask, QueryTriggerInteraction::Ignore)) {
            // Pulls the bullet back to the contact point before the joint fixes it there.
            body.movePosition(hit.point);
            processCollision(hit);
        }
    }
    prevpos = pos;
}

void BallBullet::connectWithObject(RigidBody* r) {
    auto* joint = gameObject().getOrAddComponent<ConfigurableJoint>();
    joint->axis = Vector3(0);
    joint->autoConfigureConnectedAnchor = true;
    // All six motions are locked, so the bullet keeps the pose relative to the struck body that it
    // had on contact.
    joint->xMotion = joint->yMotion = joint->zMotion = ConfigurableJointMotion::Locked;
    joint->angularXMotion = joint->angularYMotion = joint->angularZMotion = ConfigurableJointMotion::Locked;
    if (r) joint->connectedBody = r;
}

void BallBullet::processCollision(const RaycastHit& hit) {
    // Set before anything else, so one bullet reports one hit even if this is called again.
    if (_hasConnected) return;
    _hasConnected = true;
    if (_rigidbody) {
        _rigidbody->isKinematic = false;
        _rigidbody->useGravity = true;
    }
    showTrail(false);
    Collider* col = hit.collider;
    if (!col) return;
    GameObject& target = col->gameObject();
    auto* main = Utils::getMainScript<Popwick>();
    if (_arrowMode == 1) {
        // An arrow that strikes something else is spent without sound, coins or a joint.
        if (target.layer() != LayerMask::nameToLayer("dots")) return;
        if (auto* popped = target.getComponent<fistrel::Balloon>()) {
            popped->explode(true);
            if (main) main->onGetCoinsMessage(hit.point, 1);
        } else {
            Utils::playAudio(HIT_SOUND, false, 1);
        }
        return;
    }
    Utils::playAudio(HIT_SOUND, false, 1);
    // The collider may sit on a child of the object that carries the body. If none is found, r
    // stays null and the joint gets no connected body.
    RigidBody* r = target.getComponent<RigidBody>();
    if (!r) r = target.getComponentInParent<RigidBody>();
    connectWithObject(r);
    fistrel::Balloon* balloon = getBalloon();
    if (target.layer() == LayerMask::nameToLayer("ground")) {
        // A miss into the ground sends the balloon up gently at 3; a hit on anything else lifts at
        // 17 and pays a coin.
        if (balloon) balloon->setVelocity(Vector3(0, 3, 0));
    } else {
        if (balloon) balloon->setVelocity(Vector3(0, 17, 5));
        if (main) main->onGetCoinsMessage(hit.point, 1);
    }
    if (balloon)
        if (RigidBody* b = balloon->_rigidbody.get()) {
            b->mass = 0.01f;
            b->angularDrag = 10;
            b->drag = 10;
        }
    // Comes last, when the joint exists and the balloon already has its new velocity and drag.
    if (Killer* k = target.getComponentInParent<Killer>()) k->onHitByBullet(*this);
}

void registerBallBulletTypes() {
    registerType<BallBullet>("popwick.BallBullet")
        .field("_arrowMode", &BallBullet::_arrowMode)
        .method("init", &BallBullet::init);
}

}  // namespace popwick
