#pragma once
// The hopping cup: every press not over the UI, in any state, sends it up and forward; the cups it
// catches stack under it in `cup_parent`, the newest at the bottom.
#include <functional>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"

namespace engine {
class RigidBody;
class Transform;
}  // namespace engine

namespace quibbet {

class SingleCup;

class FlipCup : public engine::Behaviour {
public:
    static constexpr float kTopExtra = 0.3f;
    static constexpr float kPopTime = 0.1f;

    engine::Ref<engine::Transform> cup_parent;
    engine::Vector3 tap_speed{0, 4, 0.6f};
    engine::Ref<engine::RigidBody> _rigidbody;

    // Lays the stack out from the last child (at zero) up to the first, each higher by the heights after it.
    void updateCups();
    void addCup(SingleCup& cup);
    // The top cup's local height + 0.3; 0.3 for an empty stack.
    float totalHeight() const;
    // Cups in the stack.
    int cupCount() const;
    // The stack's pops and the camera's rise by totalHeight; `callback` runs when the camera arrives.
    void showEndAnimation(std::function<void()> callback);
    // What a press does.
    void hop();

    void start() override;
    void update() override;
};

// The ladder step a stack top at height h reaches: int(2h), in float.
int ladderStep(float h);

void registerFlipCupTypes();

}  // namespace quibbet
