/*
 * Drives a worker from launch to delivery. A thrown worker becomes Landed at its first contact
 * with something other than a worker or the truck, waits, stands up and then works: it walks to a
 * piece seen by its trigger, picks it up on contact and heads for the truck. fixedUpdate does the
 * moving, while the collision callbacks choose targets and change modes. Touching the truck ends
 * the worker and hands over its piece. Workers register in the shared s_workers map, which the
 * crew limit and the group operations read.
 */
#include "games/management/haulden/YellowWorker.h"

#include <vector>

#include "framework/helpers/Utils.h"
#include "framework/loop/GlobalData.h"
#include "framework/ui/Actions.h"
#include "games/management/haulden/HauldenRules.h"
#include "games/management/haulden/ShoppingBus.h"
#include "games/management/haulden/WalkMan.h"
#include "platform/core/GameObject.h"
#include "platform/core/Random.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "platform/core/TypeRegistry.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Collision.h"
#include "platform/physics/RigidBody.h"

using namespace engine;

namespace haulden {

namespace {
// Colliders may sit on child objects of a piece, so the search goes upwards.
WalkMan* pieceAbove(const Collider* c) { return c ? c->gameObject().getComponentInParent<WalkMan>() : nullptr; }
Actions* bodyTween(Transform& worker) {
    Transform* body = worker.find("body");
    return body ? body->gameObject().getComponent<Actions>() : nullptr;
}
}  // namespace

void YellowWorker::init() {
    if (_initialized) return;
    _initialized = true;
    // This replaces a maxSpeed set on the component, while maxForce keeps its value.
    maxSpeed = rules::workerSpeedCap(GlobalData::intByKey(rules::kSpeedLevelKey, 0));
    _rigidbody = Ref<RigidBody>(getComponent<RigidBody>());
    s_workers[gameObject().instanceId()] = Ref<YellowWorker>(this);
    // A random duration per worker keeps a crowd from bobbing in step.
    if (Actions* bob = bodyTween(transform())) bob->duration = Random::range(0.1f, 0.3f);
    if (Transform* emoji = transform().find("emoji")) emoji->gameObject().setActive(false);
    _prevPosition = transform().position();
}

Vector3 YellowWorker::truckPosition() const {
    // Without a truck the worker's own position is returned, which faceFlat then ignores.
    return shoppingBus ? shoppingBus->transform().position() : transform().position();
}

void YellowWorker::faceFlat(const Vector3& point) {
    Vector3 p = point;
    // Using the worker's own height keeps the turn level. A point at the worker's position gives
    // no direction and is skipped.
    p.y = transform().position().y;
    if (math::distance(p, transform().position()) > 1e-4f) transform().lookAt(p);
}

void YellowWorker::updateCheckMovement(float dt) {
    _timeLength += dt;
    if (_timeLength < kCheckWindow) return;
    _timeLength = 0;
    const Vector3 now = transform().position();
    // Compares positions one window apart, so a worker that moved around but came back close to
    // its start also counts as stuck. The result holds until the next window ends.
    _isStuck = math::distance(now, _prevPosition) < kStuckDistance;
    if (Transform* emoji = transform().find("emoji")) emoji->gameObject().setActive(_isStuck);
    _prevPosition = now;
}

void YellowWorker::fixedUpdate() {
    const float dt = Time::fixedDeltaTime();
    updateCheckMovement(dt);
    if (transform().position().y < kFallLimit) {
        engine::destroy(&gameObject());
        return;
    }
    // Repeated on each step, even for a stopped or waiting worker, so nothing else can leave the
    // carried piece loose.
    if (WalkMan* carried = _carriedWalkman.get()) carried->setState(WalkMan::Carried);
    if (_stopped) return;
    if (_waitTime > 0) {
        _waitTime -= dt;
        if (!(_waitTime > 0)) _waitTime = 0;
        return;
    }
    RigidBody* body = _rigidbody.get();
    // Reached after the landing wait has run out. The heading is kept while the tilt from the
    // throw is removed, and the frozen axes keep the worker upright from here on.
    if (_mode == Landed) {
        transform().setEulerAngles(Vector3(0, transform().eulerAngles().y, 0));
        if (body) body->constraints = body->constraints | RigidbodyConstraints::FreezeRotationX |
                                      RigidbodyConstraints::FreezeRotationZ;
        _mode = Working;
    } else if (_mode == Working) {
        // A target taken by another worker or by the truck is dropped here. A piece this worker
        // picked up is kinematic too, so it also fails the test and the worker turns to the truck.
        if (_walkman && !_walkman->canBeCarried()) _walkman.reset();
        if (WalkMan* target = _walkman.get()) {
            const Vector3 at = target->transform().position();
            faceFlat(at);
            // Velocity is set directly towards a piece, so the worker reaches it at constant
            // speed.
            if (body) body->setVelocity(math::normalized(at - transform().position()) * kWalkToPieceSpeed);
        } else {
            const Vector3 truck = truckPosition();
            faceFlat(truck);
            if (body) {
                // With or without a piece, the way to the truck is a push by force, and the cap
                // below limits the speed it builds up.
                body->addForce(math::normalized(truck - transform().position()) * maxForce);
                const Vector3 v = body->velocity();
                if (math::magnitude(v) > maxSpeed) body->setVelocity(math::normalized(v) * maxSpeed);
            }
        }
    }
}

void YellowWorker::onCollisionEnter(const Collision& collision) {
    GameObject* other = collision.gameObject;
    if (!other) return;
    if (other->compareTag("bus")) {
        // Several truck colliders in one step hand the worker over once.
        if (_atTruck) return;
        _atTruck = true;
        // The worker is still used by the call below. That call has to run now, so that an
        // accepted piece is moved under the truck before the worker's children go with it.
        engine::destroy(&gameObject());
        if (ShoppingBus* bus = shoppingBus.get()) bus->OnCollisionWithWorker(*this);
        return;
    }
    // Bumping into another worker in the air does not count as landing.
    if (_mode == Thrown && !other->compareTag("worker")) {
        _mode = Landed;
        _waitTime = kLandedWait;
    }
}

void YellowWorker::onCollisionStay(const Collision& collision) {
    if (_mode != Working || _stopped || _atTruck || _carriedWalkman) return;
    if (!collision.gameObject || !collision.gameObject->compareTag("walkman")) return;
    // Contact with debris drops the chosen target, even if the touched piece cannot be carried;
    // the trigger can pick a new one afterwards.
    _walkman.reset();
    WalkMan* piece = pieceAbove(collision.collider);
    if (piece && piece->canBeCarried()) carryWalkMan(piece);
}

void YellowWorker::onTriggerStay(Collider& other) {
    // The first piece that can be carried is kept as target until it becomes unavailable, so the
    // worker does not switch between pieces within reach.
    if (_mode != Working || _stopped || _walkman || _carriedWalkman) return;
    WalkMan* piece = pieceAbove(&other);
    if (piece && piece->canBeCarried()) _walkman = Ref<WalkMan>(piece);
}

void YellowWorker::onDestroy() {
    auto it = s_workers.find(gameObject().instanceId());
    // The entry is erased if it is empty or belongs to this worker, so one registered by another
    // worker under the same id survives.
    if (it != s_workers.end() && (!it->second || it->second.get() == this)) s_workers.erase(it);
}

void YellowWorker::stopWorking() {
    // Stops the movement in fixedUpdate and any further picking up, but a carried piece stays
    // carried.
    _stopped = true;
    if (Actions* bob = bodyTween(transform())) {
        bob->repeat = 1;
        // An endless bob ends with the pass it is in.
        if (bob->_repeat < 0) bob->_repeat = 1;
    }
}

void YellowWorker::carryWalkMan(WalkMan* man) {
    if (!man) return;
    Transform* body = transform().find("body");
    if (body) body->setLocalEulerAngles(Vector3(-30, 0, 0));
    faceFlat(truckPosition());
    _carriedWalkman = Ref<WalkMan>(man);
    man->setState(WalkMan::Carried);
    // Without a "body" child the piece still counts as carried, but it is not attached and stays
    // where it is.
    if (!body) return;
    man->transform().setParent(body, true);
    Transform* slot = body->find("walkman_pos");
    const Vector3 pos = slot ? slot->localPosition() : Vector3(0);
    const Vector3 euler = slot ? slot->localEulerAngles() : Vector3(0);
    // The piece keeps its world position when attached, then eases over 2 seconds into the slot's
    // local position and rotation, or to the body's origin without a slot.
    Utils::MoveTo(&man->gameObject(), 2, pos, false);
    Utils::RotateTo(&man->gameObject(), 2, euler, false);
}

void YellowWorker::dismiss() {
    if (WalkMan* piece = _carriedWalkman.get()) {
        // The piece must be released and moved out from under the worker before the destruction,
        // or it would be destroyed as its child. Dumped makes it loose again, so another worker
        // can take it.
        _carriedWalkman.reset();
        piece->transform().setParent(transform().parent(), true);
        piece->setState(WalkMan::Dumped);
    }
    _stopped = true;
    engine::destroy(&gameObject());
}

int YellowWorker::liveCount() {
    for (auto it = s_workers.begin(); it != s_workers.end();) {
        // Workers already being destroyed do not count, so their place in the crew is free at
        // once. Erasing returns the next iterator, which keeps the loop valid.
        if (!it->second || it->second->gameObject().destroying()) it = s_workers.erase(it);
        else ++it;
    }
    return static_cast<int>(s_workers.size());
}

void YellowWorker::removeAllWorkders() {
    // Destroying a worker runs onDestroy, which erases from s_workers, so the loop works on a
    // copy.
    std::vector<Ref<YellowWorker>> all;
    for (auto& [id, w] : s_workers) all.push_back(w);
    for (auto& w : all)
        if (w) engine::destroyImmediate(&w->gameObject());
    s_workers.clear();
}

bool YellowWorker::isAllWorkerEmpty() {
    // With no workers out the answer is also true.
    for (auto& [id, w] : s_workers)
        if (w && w->getGarbage()) return false;
    return true;
}

void YellowWorker::stopAllWorking() {
    for (auto& [id, w] : s_workers)
        if (w) w->stopWorking();
}

void registerYellowWorkerTypes() {
    registerType<YellowWorker>("haulden.YellowWorker")
        .field("maxSpeed", &YellowWorker::maxSpeed)
        .field("maxForce", &YellowWorker::maxForce);
}

}  // namespace haulden
