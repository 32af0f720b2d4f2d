#pragma once
// Collision shapes. A collider joins the nearest body on its object or its ancestors (as one part of
// that body's compound shape); a collider without a body is static. Sizes follow the transform's
// lossy scale. Triggers report overlaps instead of colliding.
#include <memory>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/physics/Collision.h"
#include "platform/physics/PhysicMaterial.h"

namespace engine {

namespace physics {
struct ColliderRec;
}
class PhysicsWorld;
class RigidBody;

class Collider : public Behaviour {
public:
    bool isTrigger = false;
    Vector3 center{0};  // offset in the object's local space
    std::shared_ptr<PhysicMaterial> material;  // nullptr: the default surface

    // The body this collider is part of, or nullptr when it is static (or not in a world).
    RigidBody* attachedRigidbody() const;
    // World axis-aligned box around the collider; empty at the object's position when not in a world.
    math::Bounds bounds() const;
    // The point of the collider nearest `p` (p itself when inside). Convex shapes only; a triangle mesh
    // gives the nearest point of its bounds.
    Vector3 closestPoint(const Vector3& p) const;
    Vector3 closestPointOnBounds(const Vector3& p) const;
    // Casts a ray against this collider only (triggers included).
    bool raycast(const math::Ray& ray, RaycastHit& hit, float maxDistance) const;

    void onEnable() override;
    void onDisable() override;
    void onParentChanged() override;

    // Engine-internal.
    physics::ColliderRec* rec_ = nullptr;
    PhysicsWorld* world_ = nullptr;
    int shapeKind_ = -1;  // 0 box, 1 sphere, 2 capsule, 3 mesh: set by each kind's constructor
};

class BoxCollider : public Collider {
public:
    BoxCollider() { shapeKind_ = 0; }
    Vector3 size{1, 1, 1};
};

class SphereCollider : public Collider {
public:
    SphereCollider() { shapeKind_ = 1; }
    float radius = 0.5f;
};

// A capsule along one local axis (direction 0 = x, 1 = y, 2 = z); height includes the end caps.
class CapsuleCollider : public Collider {
public:
    CapsuleCollider() { shapeKind_ = 2; }
    float radius = 0.5f;
    float height = 2;
    int direction = 1;
};

// Registers the component types of this header; listed in registerPlatformTypes.
void registerColliderTypes();

}  // namespace engine
