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
    if (_rigidbody) _originalMass = _rigidbody->mass;
    _originalScale = transform().localScale();
}

bool WalkMan::canBeCarried() const {
    return !_delivered && _rigidbody && !_rigidbody->isKinematic && gameObject().activeInHierarchy();
}

void WalkMan::setChildrenColliderEnabled(bool enabled) {
    for (Collider* c : gameObject().getComponentsInChildren<Collider>(true)) c->setEnabled(enabled);
}

void WalkMan::changeColliderToBoxCollider() {
    for (Collider* c : gameObject().getComponentsInChildren<Collider>(true)) {
        c->setEnabled(false);
        engine::destroy(c);
    }
    auto* box = gameObject().addComponent<BoxCollider>();
    if (auto* filter = getComponent<MeshFilter>(); filter && filter->sharedMesh) {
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
            changeColliderToBoxCollider();
            break;
        case Stored:
            if (body) {
                body->isKinematic = false;
                body->useGravity = true;
                body->mass = _originalMass;
            }
            gameObject().setActive(false);
            setChildrenColliderEnabled(false);
            break;
        default: break;
    }
}

void registerWalkManTypes() { registerType<WalkMan>("haulden.WalkMan"); }

}  // namespace haulden
