#pragma once
// The hero of the orbit-and-throw runner: carries the force power and the joystick mover, reaches out
// with both hands while the finger is held, turns its aim marker to the aim direction, and dies once, as a
// ragdoll, when it touches a robot or a robot's bullet.
#include <functional>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"

namespace engine {
class Animator;
class CapsuleCollider;
class FullBodyIK;
class RigidBody;
}  // namespace engine

namespace tamblin {

class ForcePower;
class MoveController;

class FRunner : public engine::Behaviour {
public:
    static constexpr const char* kTemplate = "tamblin/prefabs/person";
    static constexpr float kAimDistance = 5;

    engine::Ref<engine::GameObject> ui;
    engine::Vector3 shootDirection{0};

    bool _initialized = false;
    engine::Ref<engine::FullBodyIK> _bodyIK;
    engine::Ref<engine::RigidBody> _rigidbody;
    engine::Ref<engine::Animator> _animator;
    std::vector<engine::Vector3> _rightArmTargets;
    engine::Ref<engine::CapsuleCollider> _collider;
    engine::Ref<MoveController> _moveController;
    engine::Ref<ForcePower> _power;
    bool _isRagdoll = false;
    std::function<void()> _callback;

    void init();
    void setCallback(std::function<void()> callback) { _callback = std::move(callback); }
    ForcePower* getPowerComponent() const;
    bool isDead() const { return _isRagdoll; }
    // Shows only the skin named `str` under "character/Geometry".
    void setSkin(const std::string& str);
    // Arm pose: 2 both hands out, 1 the right hand, 0 none; other types change nothing.
    void setIKType(int type);
    void setEnableRagdoll(bool enabled);
    void setForceTargetPosition(const engine::Vector3& pos);
    void updateUILookDirection();
    void setInteraction(bool enabled);
    // Once: ragdoll, everything held dropped, the callback.
    void die();

    void start() override { init(); }
    void update() override;
    void onCollisionEnter(const engine::Collision& collision) override;

private:
    engine::Transform* character() const;
};

// Registers the component types of this header; listed in tamblin::registerGame.
void registerFRunnerTypes();

}  // namespace tamblin
