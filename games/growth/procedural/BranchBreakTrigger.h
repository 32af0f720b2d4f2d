#pragma once
// One of a branch's four break colliders: whatever touches it cuts the branch at its break point (once
// per arming; the branch re-arms it every growth step). A trigger touch also tells the UI root.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace engine {
class SphereCollider;
}

namespace procedural {

class TBranch;

class BranchBreakTrigger : public engine::Behaviour {
public:
    bool enabledTrigger = true;
    engine::Ref<TBranch> branch;
    float breakPoint = 0;
    engine::Ref<engine::SphereCollider> _collider;

    void start() override;
    void onTriggerEnter(engine::Collider& other) override;
    void onCollisionEnter(const engine::Collision& collision) override;

    void setTrigger(bool trigger);
    void setColliderRadius(float) {}

private:
    engine::SphereCollider* sphere();
};

// Registers the component types of this header; listed in procedural::registerTreeTypes.
void registerBranchBreakTriggerTypes();

}  // namespace procedural
