#pragma once
// The climber: runs forward on his own (left while the finger is held), stands on the boxes he picks up,
// loses the boxes that hit a wall or obstacle from the side, and falls as a ragdoll when his own body
// hits one with no box left (on the bonus staircase he dances instead).
#include <functional>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"
#include "platform/core/Transform.h"

class AnimatorUpdate;
namespace engine {
class CapsuleCollider;
class Collider;
class RagdollPuppet;
class RigidBody;
}  // namespace engine

namespace tottlen {

class StackPerson : public engine::Behaviour {
public:
    static constexpr int kCarryState = 35;

    int mode = 0;  // 0 forward (steerable), 1 always left
    bool canMove = false;
    bool isDead = false;
    bool canInteract = false;
    bool isBonusState = false;
    float speed = 6;
    engine::Ref<AnimatorUpdate> _animatorUpdate;
    engine::Ref<engine::Transform> _stackParent;
    engine::Ref<engine::CapsuleCollider> _bodyCollider;
    engine::Ref<engine::Transform> _followPoint;
    engine::Ref<engine::Transform> _trail;
    bool _initialized = false;
    long _addFrameIndex = -1;
    bool _stopCheckCollision = false;
    std::function<void()> _callback;  // stored by setCallback; nothing calls it
    bool isGoLeft = false;
    engine::Vector3 _velocity{0};
    long _frameCount = 0;

    void start() override { init(); }
    void update() override;
    void onCollisionEnter(const engine::Collision& c) override { processCollision(c); }
    void onCollisionStay(const engine::Collision& c) override { processCollision(c); }

    void init();
    void updateFollowPoint();
    void updateAnimatorState();
    void resetBoxPosition();
    void addBox(engine::Transform* box);
    // Knocks `box` off the stack; false (nothing happens) when it is not in the stack or a box was added
    // in this frame.
    bool removeBox(engine::Transform* box);
    void Die();
    // Stands still dancing, facing world right (the end of the level, or out of boxes on the stairs).
    void danceFacingRight();
    // Standing still: velocity zero, also for the next side contact.
    void stop();
    void setCallback(std::function<void()> callback) { _callback = std::move(callback); }
    void processCollision(const engine::Collision& c);

    int boxCount() const { return _stackParent ? _stackParent->childCount() : 0; }
    engine::RigidBody* body() const;

private:
    engine::Ref<engine::RagdollPuppet> _puppet;
};

// Registers the component types of this header; listed in tottlen::registerGame.
void registerStackPersonTypes();

}  // namespace tottlen
