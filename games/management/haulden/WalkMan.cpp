/*
 * Holds the physical states of a debris piece. init records the mass and scale, and setState
 * changes the body, the active flag and the colliders together. A piece becomes Carried with a
 * worker or in flight, Stored inside the truck and Dumped when it is let go; canBeCarried tells
 * workers whether they may take it. setState runs init first, because Carried sets the mass to 0
 * and the original would otherwise be lost.
 */
#include "games/management/haulden/WalkMan.h"

#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/core/TypeRegistry.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshFilter.h"

using namespace engine;

namespace haulden {

void WalkMan::init() {
    if (_initialized) return;
    _initialized = true;
    _rigidbody = Ref<RigidBody>(getComponent<RigidBody>());
    // Without a body the original mass stays at its default of 1.
    if (_rigidbody) _originalMass = _rigidbody->mass;
    _originalScale = transform().localScale();
}

bool WalkMan::canBeCarried() const {
    // A carried piece is kinematic, so this also stops a second worker from taking it. A piece
    // without a body cannot be picked up at all.
    return !_delivered && _rigidbody && !_rigidbody->isKinematic && gameObject().activeInHierarchy();
}

namespace {
// Every collider of `g` and below, inactive objects included, walked without building a list (a carried
// man is set to carried on every physics step).
void setCollidersEnabled(GameObject& g, bool enabled) {
    for (const auto& c : g.components())
        if (!c->destroyedFlag())
            if (auto* col = componentCast<Collider>(c.get())) col->setEnabled(enabled);
    for (Transform* ch : g.transform().children()) setCollidersEnabled(ch->gameObject(), enabled);
}
}  // namespace

void WalkMan::setChildrenColliderEnabled(bool enabled) { setCollidersEnabled(gameObject(), enabled); }

void WalkMan::changeColliderToBoxCollider() {
    for (Collider* c : gameObject().getComponentsInChildren<Collider>(true)) {
        // Disabled before destruction, so that the old colliders do not act together with the new
        // box.
        c->setEnabled(false);
        engine::destroy(c);
    }
    auto* box = gameObject().addComponent<BoxCollider>();
    if (auto* filter = getComponent<MeshFilter>(); filter && filter->sharedMesh) {
        // The mesh bounds and the box are both in the object's local space, so no scale has to be
        // applied.
        const math::Bounds& b = filter->sharedMesh->bounds();
        box->center = b.center;
        box->size = b.size();
    }
}

void WalkMan::setState(int state) {
    init();
    RigidBody* body = _rigidbody.get();
    switch (state) {
        case Carried:
            if (body) {
                body->isKinematic = true;
                body->useGravity = false;
                body->mass = 0;
            }
            // A piece leaving the truck was deactivated by Stored, so it has to be switched on
            // again to be seen in flight.
            gameObject().setActive(true);
            setChildrenColliderEnabled(false);
            break;
        case Dumped:
            if (body) {
                body->isKinematic = false;
                body->useGravity = true;
                body->mass = _originalMass;
            }
            gameObject().setActive(true);
            setChildrenColliderEnabled(true);
            // Each Dumped call rebuilds the box, including for a piece that already has one from
            // an earlier drop.
            changeColliderToBoxCollider();
            break;
        case Stored:
            if (body) {
                body->isKinematic = false;
                body->useGravity = true;
                body->mass = _originalMass;
            }
            gameObject().setActive(false);
            // The colliders are switched off as well as the object, so reactivating it does not by
            // itself make it solid.
            setChildrenColliderEnabled(false);
            break;
        default: break;
    }
}

void registerWalkManTypes() { registerType<WalkMan>("haulden.WalkMan"); }

}  // namespace haulden
