#pragma once
// What contact events and queries report: contact points, collisions and ray or shape-cast hits.
#include <cstdint>
#include <vector>

#include "platform/core/Math.h"

namespace engine {

class Collider;
class RigidBody;
class GameObject;
class Transform;

// Whether a query reports trigger colliders; UseGlobal follows Physics::queriesHitTriggers().
enum class QueryTriggerInteraction { UseGlobal, Ignore, Collide };

// One point of contact between two colliders, seen from the receiver.
struct ContactPoint {
    Vector3 point{0};
    Vector3 normal{0};  // unit, pointing toward the receiver
    float separation = 0;  // negative while the colliders overlap
    Collider* thisCollider = nullptr;
    Collider* otherCollider = nullptr;
};

// A collision event as the receiver sees it; the pointers are valid during the call.
struct Collision {
    Collider* collider = nullptr;  // the other collider
    GameObject* gameObject = nullptr;  // the other collider's object
    Transform* transform = nullptr;  // the other collider's transform
    RigidBody* rigidbody = nullptr;  // the other collider's body, or nullptr when it is static
    Collider* thisCollider = nullptr;  // the receiver's own collider that took part
    std::vector<ContactPoint> contacts;  // empty on exit
    Vector3 relativeVelocity{0};  // the other body's velocity minus the receiver's, before the step
    Vector3 impulse{0};  // total impulse of the step's contacts, pushing the receiver

    int contactCount() const { return static_cast<int>(contacts.size()); }
    // The i-th contact point; a default point when out of range.
    ContactPoint getContact(int i) const {
        return i >= 0 && i < contactCount() ? contacts[static_cast<std::size_t>(i)] : ContactPoint{};
    }
};

// What a ray cast or shape cast hit.
struct RaycastHit {
    Vector3 point{0};
    Vector3 normal{0};
    float distance = 0;
    Collider* collider = nullptr;
    RigidBody* rigidbody = nullptr;  // the collider's body, or nullptr
    Transform* transform = nullptr;  // the body's transform when there is one, else the collider's
    // Texture coordinate and barycentric coordinate at the hit (triangle mesh colliders only).
    Vector2 textureCoord{0};
    Vector3 barycentricCoordinate{0};
    int triangleIndex = -1;  // triangle mesh colliders only
};

// A line of the physics debug view: collider outlines, in world space.
struct PhysicsDebugLine {
    Vector3 from{0};
    Vector3 to{0};
    Color color;
};

}  // namespace engine
