#pragma once
// A shooting robot: it turns to the hero when it can see him, walks slowly at him and fires a level shot
// every few seconds; it dies when hit hard by a body, touched by a body on layer "person", on a death
// trigger or when the hero's power gathers one of its parts, becoming a ragdoll and reporting once.
#include <functional>
#include <memory>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"

namespace engine {
class Animator;
class CapsuleCollider;
class FullBodyIK;
class Material;
class RigidBody;
}  // namespace engine
class AnimatorUpdate;

namespace tamblin {

class RobotEnemy : public engine::Behaviour {
public:
    static constexpr const char* kTemplate = "tamblin/prefabs/people_enemy";
    static constexpr const char* kHeroPath = "world/person";
    static constexpr float kNoticeWait = 2;
    static constexpr float kAimWait = 0.5f;
    static constexpr float kBulletSpeed = 6;
    static constexpr float kBulletLife = 15;
    static constexpr float kWalkSpeed = 1;
    static constexpr float kDeathImpulse = 1;

    engine::Ref<engine::GameObject> bullet;
    std::vector<std::shared_ptr<engine::Material>> deadMaterial{nullptr, nullptr};
    bool enableShoot = false;
    float canSeeDistance = 30;
    float waitTime = 0;

    engine::Ref<engine::Animator> _animator;
    engine::Ref<engine::RigidBody> _rigidbody;
    bool _initialized = false;
    int _mode = 0;
    engine::Ref<engine::GameObject> _runner;
    engine::Ref<engine::CapsuleCollider> _collider;
    engine::Ref<engine::FullBodyIK> _bodyIK;
    engine::Ref<AnimatorUpdate> _animatorUpdate;
    std::function<void()> _callback;
    engine::Ref<engine::GameObject> _arrow;
    int _state = 0;

    void init();
    int getMode() const { return _mode; }
    void setMode(int mode);
    void setEnableRagdoll(bool enabled);
    void showArrow(bool show);
    void setSkinGray();
    void setIKType(int type);
    void shoot(const engine::Vector3& pos);
    void setCallback(std::function<void()> callback) { _callback = std::move(callback); }
    // The hero of the current level: looked up again whenever the last one found is gone.
    engine::GameObject* hero();
    // Sight: nearer than canSeeDistance and a clear line on "Default" and "obstacle".
    bool canSee(const engine::Vector3& target) const;

    void awake() override { init(); }
    // The character driver puts the ragdoll off when it starts: a robot killed before its first frame
    // (a spawn onto a death trigger, a hit in the frame of its level's set-up) falls again.
    void start() override;
    void update() override;
    void onCollisionEnter(const engine::Collision& collision) override;

private:
    engine::Transform* character() const;
};

// Registers the component types of this header; listed in tamblin::registerGame.
void registerRobotEnemyTypes();

}  // namespace tamblin
