/*
 * Moves a knife between resting, flying and dead, and keeps the static list in step. A knife joins
 * the list in start and leaves it in dead or onDestroy, whichever comes first; the list also
 * provides the camera's next target when the followed knife dies.
 */
#include "games/shooting/carvenne/Knife.h"

#include <algorithm>

#include "framework/cameras/FollowCamera.h"
#include "games/shooting/carvenne/Multiplier.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/core/TypeRegistry.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/Camera.h"

using engine::Ref;
using engine::Transform;

namespace carvenne {

std::vector<Ref<Knife>> Knife::s_knives;

namespace {

// Returns null when the main camera, its FollowCamera, the follow point or that point's
// CameraTarget is absent.
CameraTarget* followPoint() {
    engine::Camera* cam = engine::Camera::main();
    FollowCamera* follow = cam ? cam->getComponent<FollowCamera>() : nullptr;
    if (!follow || !follow->cameraTarget) return nullptr;
    return follow->cameraTarget->gameObject().getComponent<CameraTarget>();
}

void eraseKnife(Knife* knife) {
    auto& list = Knife::s_knives;
    // Empty references are swept out along with the given knife.
    list.erase(std::remove_if(list.begin(), list.end(), [knife](const Ref<Knife>& k) { return !k || k.get() == knife; }),
               list.end());
}

}  // namespace

void Knife::start() {
    if (isDead) return;
    // A second start must not list the knife twice, or liveCount would count it double.
    for (const Ref<Knife>& k : s_knives)
        if (k.get() == this) return;
    s_knives.emplace_back(this);
}

// Covers knives destroyed without dead; after dead there is nothing left to remove.
void Knife::onDestroy() { eraseKnife(this); }

int Knife::liveCount() {
    int n = 0;
    for (const Ref<Knife>& k : s_knives) n += k && !k->isDead;
    return n;
}

void Knife::still() {
    if (auto* body = getComponent<engine::RigidBody>()) {
        body->setVelocity(engine::Vector3(0));
        body->setAngularVelocity(engine::Vector3(0));
        body->isKinematic = true;
    }
}

void Knife::flyToward(const engine::Vector3& velocity) {
    auto* body = getComponent<engine::RigidBody>();
    if (!body) return;
    body->isKinematic = false;
    body->setVelocity(velocity);
    body->setAngularVelocity(engine::Vector3(0, 0, 1) * kSpin);
}

void Knife::dead() {
    if (isDead) return;
    isDead = true;
    // Erased before the search below, so a dying knife cannot be chosen as the new target.
    eraseKnife(this);
    if (CameraTarget* point = followPoint(); point && point->target.get() == &transform()) {
        for (const Ref<Knife>& k : s_knives)
            if (k && !k->isDead) {
                // With A, B and C listed and the camera on A, A's death moves it to B; the death
                // of B or C would leave it on A.
                point->target = Ref<Transform>(&k->transform());
                break;
            }
    }
    engine::destroy(&gameObject());
}

void registerKnifeTypes() {
    engine::registerType<Knife>("carvenne.Knife")
        .field("isDead", &Knife::isDead)
        .method("still", &Knife::still)
        .method("dead", &Knife::dead);
}

}  // namespace carvenne
