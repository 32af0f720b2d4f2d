/*
 * Runs a gather, orbit and release cycle driven by the finger in update. A press opens gathering,
 * trigger events pass bodies through gather into _dictionary, orbit moves the held ones every
 * frame, and lifting the finger closes gathering before the throw, the burst and the bullet sweep.
 * The time held sets the bullet radius and has no part in the throw speed. Entries leave
 * _dictionary through throwAllObjects, detachFromPerson or, for destroyed bodies, orbit; the first
 * two take an entry out before its body is restored.
 */
#include "games/runners/tamblin/ForcePower.h"

#include <cmath>

#include "framework/helpers/Utils.h"
#include "framework/ui/Actions.h"
#include "games/runners/tamblin/Bullet.h"
#include "games/runners/tamblin/ForceElement.h"
#include "games/runners/tamblin/RobotEnemy.h"
#include "games/runners/tamblin/TamblinRules.h"
#include "platform/core/ProjectSettings.h"
#include "platform/core/Random.h"
#include "platform/core/Time.h"
#include "platform/core/TypeRegistry.h"
#include "platform/input/Input.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/ParticleSystem.h"

using namespace engine;

namespace tamblin {

namespace {
int personLayer() { return LayerMask::nameToLayer("person"); }
}  // namespace

ForcePower::Data::Data(RigidBody* b, float h, float s, Transform* p) : body(b), height(h), speed(s), parent(p) {}

void ForcePower::awake() {
    // An assigned holder is kept. If none is found either, gather refuses every body.
    if (!_objects) _objects = transform().find("objects");
}

bool ForcePower::isHeld(const GameObject& obj) const { return _dictionary.count(obj.instanceId()) > 0; }

bool ForcePower::gather(Collider& other) {
    if (!_collectEnabled || !_objects) return false;
    // The gathered object is the one that carries the body; a shape may sit on a child of it.
    RigidBody* body = other.attachedRigidbody();
    if (!body) return false;
    GameObject& obj = body->gameObject();
    // A body with several colliders can arrive more than once; taking it again would overwrite its
    // saved parent with the holder.
    if (isHeld(obj) || !obj.getComponent<ForceElement>()) return false;
    GameObject* root = &obj;
    // For a part of a robot the whole robot goes to mode 1 and changes layer, though just this one
    // body is put into orbit.
    if (RobotEnemy* robot = obj.getComponentInParent<RobotEnemy>()) {
        robot->setMode(1);
        root = &robot->gameObject();
    }
    setRigidBodyLayer(root, personLayer());
    body->isKinematic = true;
    body->useGravity = false;
    // Reads the parent before setParent below changes it; the other way round the release would
    // put the body back under the holder.
    _dictionary[obj.instanceId()] = Data(body, Random::range(0.5f, 1.0f), kOrbitSpeed, obj.transform().parent());
    obj.transform().setParent(_objects.get(), true);
    return true;
}

void ForcePower::onTriggerEnter(Collider& other) { gather(other); }

void ForcePower::onTriggerStay(Collider& other) {
    if (_pressSweep <= 0) return;
    RigidBody* body = other.attachedRigidbody();
    // Applies to freely moving bodies: one at speed 2.5 is passed over, one at exactly 2 is taken.
    // onTriggerEnter has no such limit.
    if (body && !body->isKinematic && math::magnitude(body->velocity()) > kSweepMaxSpeed) return;
    gather(other);
}

// The step after the press reports what is inside; its events come after this call, the next one's not.
void ForcePower::fixedUpdate() {
    if (_pressSweep > 0) --_pressSweep;
}

void ForcePower::orbit(float dt) {
    Transform* centre = _objects.get();
    if (!centre) return;
    // Cancels the hero's own turning, so held bodies do not swing with it and local y stays along
    // world up.
    centre->setRotation(math::identity);
    const Vector3 c = centre->position();
    for (auto it = _dictionary.begin(); it != _dictionary.end();) {
        RigidBody* body = it->second.body.get();
        if (!body) {
            // Destroyed while held (a level piece went with its parent): nothing left to swing.
            it = _dictionary.erase(it);
            continue;
        }
        Transform& t = body->transform();
        t.rotate(t.forward(), kSpinSpeed * dt, Space::Self);
        // With dt 0.02 the orbit advances 300 * 0.02 = 6 degrees and the spin above 2.
        t.rotateAround(c, math::up, it->second.speed * dt);
        Vector3 local = t.localPosition();
        if (local.y < it->second.height) {
            // Rises one unit per second and stops at the height: from 0.79 with dt 0.02 and height
            // 0.8 it lands on 0.8, not 0.81. A body gathered higher up is not lowered.
            local.y = std::min(local.y + dt, it->second.height);
            t.setLocalPosition(local);
        }
        ++it;
    }
}

void ForcePower::update() {
    const float dt = Time::deltaTime();
    orbit(dt);
    if (Input::getMouseButtonDown(0)) {
        _collectEnabled = true;
        _collectEnergyTime = 0;
        // Two, because fixedUpdate counts down before the step's events: the first step leaves 1
        // and its stay events gather, the second leaves 0 and they are ignored.
        _pressSweep = 2;
        if (Transform* wind = transform().find("wind"))
            if (auto* ps = wind->gameObject().getComponent<ParticleSystem>()) ps->play(true);
    }
    if (Input::getMouseButton(0)) _collectEnergyTime = std::min(_collectEnergyTime + dt, _collectEnergyTimeMax);
    if (Input::getMouseButtonUp(0)) {
        // Closed before the throw, so a released body still inside the trigger is not gathered
        // straight back.
        _collectEnabled = false;
        _pressSweep = 0;
        throwAllObjects(true);
        releaseBurst();
        blowBullets();
    }
}

void ForcePower::releaseBurst() {
    Transform* wind = transform().find("wind");
    if (!wind) return;
    if (auto* ps = wind->gameObject().getComponent<ParticleSystem>()) ps->stop(true);
    wind->gameObject().setActive(true);
    if (auto* tween = wind->gameObject().getComponent<Actions>()) {
        tween->scaleTo = Vector3(2, 2, 1);
        Ref<Transform> w(wind);
        tween->runAction(false, [w](Actions&) {
            // Back to normal size, so the next burst grows from the same scale. The handle covers
            // a wind object destroyed while the tween runs.
            if (Transform* t = w.get()) t->setLocalScale(Vector3(1, 1, 1));
        });
    }
}

void ForcePower::removeFromPerson(const Data& d, bool useSpeed, float delay) {
    RigidBody* body = d.body.get();
    if (!body) return;
    // Cleared before the velocity is set further down, since a kinematic body does not move by its
    // velocity.
    body->isKinematic = false;
    body->useGravity = true;
    body->transform().setParent(d.parent.get(), true);
    const Vector3 dir = rules::unitOrZero(targetPosition - body->transform().position());
    GameObject* root = &body->gameObject();
    float factor = 1;
    if (RobotEnemy* robot = root->getComponentInParent<RobotEnemy>()) {
        robot->setSkinGray();
        root = &robot->gameObject();
        factor = kRobotFactor;
    }
    // With force 20 a robot part leaves at 20 * 3 = 60 and anything else at 20; a body exactly at
    // the target gets zero. Without useSpeed the velocity is not touched.
    if (useSpeed) body->setVelocity(dir * force * factor);
    if (delay <= 0) {
        setRigidBodyLayer(root, 0);
    } else {
        // The body may be gone by then (a level rebuild): the handle then reads as none.
        Ref<GameObject> later(root);
        Utils::runDelay(this, [later] {
            if (GameObject* g = later.get()) setRigidBodyLayer(g, 0);
        }, delay);
    }
}

void ForcePower::throwAllObjects(bool useSpeed) {
    // The map is taken first, so a release that causes a kill (and so more calls) sees it empty.
    std::map<std::uint64_t, Data> held;
    held.swap(_dictionary);
    for (auto& [id, d] : held) removeFromPerson(d, useSpeed, 0);
    // This and the message below also happen when nothing was held.
    transform().lookAt(transform().position() + math::forward * 2.0f);
    if (GameObject* canvas = Utils::getCanvasObject()) canvas->trySendMessage("OnShoot");
}

void ForcePower::detachFromPerson(GameObject* obj) {
    if (!obj) return;
    auto it = _dictionary.find(obj->instanceId());
    if (it == _dictionary.end()) return;
    // Copied, because the erase destroys the entry that the iterator points to.
    Data d = it->second;
    _dictionary.erase(it);
    removeFromPerson(d, false, kDetachDelay);
}

void ForcePower::setRigidBodyLayer(GameObject* root, int layer) {
    // A negative layer leaves the hierarchy unchanged. Objects without a rigid body keep their
    // layer in any case.
    if (!root || layer < 0) return;
    for (RigidBody* b : root->getComponentsInChildren<RigidBody>(true)) b->gameObject().setLayer(layer);
}

void ForcePower::blowBullets() {
    const float radius = rules::blowRadius(_collectEnergyTime, _collectEnergyTimeMax, _maxAffectRadius);
    const Vector3 hero = transform().position();
    for (auto& [bullet, obj] : Bullet::s_bullets()) {
        GameObject* g = obj.get();
        // An entry stays listed until onDestroy, so an object already marked for destruction can
        // still turn up here.
        if (!g || g->destroying()) continue;
        RigidBody* body = g->getComponent<RigidBody>();
        if (!body) continue;
        const Vector3 p = g->transform().position();
        if (!(math::distance(p, hero) < radius)) continue;
        body->gameObject().setLayer(personLayer());
        const Vector3 away = rules::unitOrZero(p - hero);
        // A bullet right at the hero has no way out to point along: it keeps its own course.
        if (away != Vector3(0)) body->setVelocity(away * math::magnitude(body->velocity()));
    }
}

void registerForcePowerTypes() {
    engine::registerType<ForcePower>("tamblin.ForcePower")
        .field("force", &ForcePower::force)
        .field("targetPosition", &ForcePower::targetPosition)
        .field("_collectEnergyTimeMax", &ForcePower::_collectEnergyTimeMax)
        .field("_maxAffectRadius", &ForcePower::_maxAffectRadius);
}

}  // namespace tamblin
