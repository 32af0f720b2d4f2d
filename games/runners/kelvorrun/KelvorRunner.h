#pragma once
// The lance-duel runner, player or enemy: runs forward and steers by drag, carries a lance of poles in
// front of it, picks up loose poles and pole piles, kills or is killed by other runners' lances, lays
// bridges of poles over gaps and falls as a ragdoll when it dies.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"

namespace engine {
class Animator;
class CapsuleCollider;
class Collider;
class FullBodyIK;
class Material;
class Renderer;
class RigidBody;
}  // namespace engine
class AnimatorUpdate;

namespace kelvorrun {

class KelvorRunner : public engine::Behaviour {
public:
    static constexpr const char* POLE_TEMPLATE = "kelvorrun/prefabs/pole";

    bool isEnemy = false;
    int poleCount = 3;
    bool isDead = false;
    bool isTouchWall = false;
    // [0] the player's and every dropped pole, [1] an enemy's poles and head, [2] a dead enemy's head.
    std::vector<std::shared_ptr<engine::Material>> materials;

    engine::Ref<engine::FullBodyIK> _bodyIK;
    engine::Ref<engine::Animator> _animator;
    engine::Ref<AnimatorUpdate> _animatorUpdate;
    // [0] the two-handed lance grip, [1] a one-handed pose (local positions of the right-hand target).
    std::vector<engine::Vector3> _rightArmTargets;
    engine::Ref<engine::CapsuleCollider> _collider;
    float _speedAddtion = 0;
    engine::Ref<engine::RigidBody> _rigidbody;
    engine::Vector3 _downPoint{0};
    // The lance, nearest the runner first; the last is the tip.
    std::vector<engine::Ref<engine::GameObject>> _poles;
    bool _stopped = true;
    float _poleLength = 0.2f;

    void begin() { _stopped = false; }
    // Ends the run where it is: no more steering and no velocity left.
    void stop();
    // The head renderer's object, somewhere below "character".
    engine::Transform* head() const;
    // Turns to face back down the course, dances and lets the lance go.
    void dance();
    void die();
    // Drops up to `count` poles from the tip as loose tumbling bodies, renamed when `name` is given.
    void dropPoles(int count, std::optional<std::string> name = std::nullopt);
    // Rebuilds the lance from poleCount.
    void updatePoles();
    // Lays the tip poles as a bridge over a gap of `length` whose far side is at `start`.
    void startMakePoleRoad(float length, const engine::Vector3& start);
    // Arm pose of the IK rig: 2 holding the lance, 1 one-handed, 0 none; other values change nothing.
    void setIKType(int type);
    void setEnableRagdoll(bool enabled);
    // The contact rule for a trigger contact with `other`.
    void proccessCollision(engine::Collider& other);

    void start() override;
    void update() override;
    void fixedUpdate() override;
    void onTriggerEnter(engine::Collider& other) override;

private:
    // Reads the pointer once per frame, so a press is taken once however many physics steps the frame has.
    void latchPointer();
    void clearConstraints();
    engine::Transform* character() const;
    engine::Transform* kelvorParent() const;
    void setPoleMaterial(engine::GameObject& pole, std::size_t slot);

    long _pointerFrame = -1;
    bool _held = false;
    engine::Vector2 _pointerPoint{0};
};

// Registers the component types of this header; listed in kelvorrun::registerGame.
void registerKelvorRunnerTypes();

}  // namespace kelvorrun
