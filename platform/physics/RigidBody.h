#pragma once
// A simulated rigid body. Colliders on its object and on descendants without a body of their own
// form its shape. Dynamic bodies write their pose back to the transform after each physics step; a
// transform moved by code moves its body before the next step.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/FieldCodec.h"
#include "platform/core/Math.h"

namespace engine {

namespace physics {
struct BodyRec;
}
class PhysicsWorld;

enum class ForceMode {
    Force,           // continuous, scaled by mass (newtons)
    Acceleration,    // continuous, ignoring mass
    Impulse,         // instant, scaled by mass
    VelocityChange,  // instant, ignoring mass
};

// Axes a body may not move or turn along (world axes); combine with |.
enum class RigidbodyConstraints : int {
    None = 0,
    FreezePositionX = 2,
    FreezePositionY = 4,
    FreezePositionZ = 8,
    FreezeRotationX = 16,
    FreezeRotationY = 32,
    FreezeRotationZ = 64,
    FreezePosition = 14,
    FreezeRotation = 112,
    FreezeAll = 126,
};
constexpr RigidbodyConstraints operator|(RigidbodyConstraints a, RigidbodyConstraints b) {
    return static_cast<RigidbodyConstraints>(static_cast<int>(a) | static_cast<int>(b));
}
constexpr RigidbodyConstraints operator&(RigidbodyConstraints a, RigidbodyConstraints b) {
    return static_cast<RigidbodyConstraints>(static_cast<int>(a) & static_cast<int>(b));
}
constexpr RigidbodyConstraints operator~(RigidbodyConstraints a) {
    return static_cast<RigidbodyConstraints>(~static_cast<int>(a) & static_cast<int>(RigidbodyConstraints::FreezeAll));
}
inline RigidbodyConstraints& operator|=(RigidbodyConstraints& a, RigidbodyConstraints b) { return a = a | b; }
inline RigidbodyConstraints& operator&=(RigidbodyConstraints& a, RigidbodyConstraints b) { return a = a & b; }
// True when every flag of `flags` is set in `c`.
constexpr bool hasFlags(RigidbodyConstraints c, RigidbodyConstraints flags) { return (c & flags) == flags; }

// Discrete checks at each step; the continuous modes sweep fast bodies so they do not pass through thin walls.
enum class CollisionDetectionMode { Discrete, Continuous, ContinuousDynamic, ContinuousSpeculative };

class RigidBody : public Behaviour {
public:
    float mass = 1;  // kilograms; values below 0.001 count as 0.001
    float drag = 0;  // linear velocity damping per second
    float angularDrag = 0.05f;
    bool useGravity = true;
    bool isKinematic = false;  // moved only by its transform and movePosition/moveRotation
    bool detectCollisions = true;
    RigidbodyConstraints constraints = RigidbodyConstraints::None;
    float maxAngularVelocity = 7;  // radians per second
    CollisionDetectionMode collisionDetectionMode = CollisionDetectionMode::Discrete;

    // World linear velocity (units per second) and angular velocity (radians per second).
    Vector3 velocity() const;
    void setVelocity(const Vector3& v);
    Vector3 angularVelocity() const;
    void setAngularVelocity(const Vector3& w);
    // Velocity of a world point fixed to the body.
    Vector3 getPointVelocity(const Vector3& worldPoint) const;

    // The body's pose (its object's world pose). Setting it teleports the body and its transform.
    Vector3 position() const;
    void setPosition(const Vector3& p);
    Quaternion rotation() const;
    void setRotation(const Quaternion& q);
    // Moves the body to the pose during the next step: kinematic bodies sweep there (pushing what is
    // in the way), dynamic ones are placed there and then still move on by their velocity in that step.
    void movePosition(const Vector3& p);
    void moveRotation(const Quaternion& q);

    // Centre of mass relative to the object, in its rotated, unscaled frame. Computed from the
    // colliders (weighted by volume) until set.
    Vector3 centerOfMass() const;
    void setCenterOfMass(const Vector3& c);
    void resetCenterOfMass();
    Vector3 worldCenterOfMass() const;

    void addForce(const Vector3& force, ForceMode mode = ForceMode::Force);
    void addRelativeForce(const Vector3& force, ForceMode mode = ForceMode::Force);
    void addTorque(const Vector3& torque, ForceMode mode = ForceMode::Force);
    void addRelativeTorque(const Vector3& torque, ForceMode mode = ForceMode::Force);
    void addForceAtPosition(const Vector3& force, const Vector3& position, ForceMode mode = ForceMode::Force);

    void sleep();
    void wakeUp();
    bool isSleeping() const;

    void onEnable() override;
    void onDisable() override;
    void onParentChanged() override;

    // Engine-internal.
    physics::BodyRec* rec_ = nullptr;
    PhysicsWorld* world_ = nullptr;
    bool centerOfMassSet() const { return comSet_; }
    const Vector3& centerOfMassSetting() const { return com_; }

private:
    bool comSet_ = false;
    Vector3 com_{0};
};

// Constraints in files: an integer of flags, one flag name, or a list of names
// (["FreezeRotationX", "FreezeRotationZ"]).
template <>
struct FieldCodec<RigidbodyConstraints> {
    static void read(const nlohmann::json& j, RigidbodyConstraints& v, LoadContext& ctx);
    static void copy(const RigidbodyConstraints& s, RigidbodyConstraints& d, CloneContext&) { d = s; }
};

// Registers the component types of this header; listed in registerPlatformTypes.
void registerRigidBodyTypes();

}  // namespace engine
