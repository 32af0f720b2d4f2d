#pragma once
// A trigger across a gap of the course: when a runner's pole reaches it, it measures the gap back to the
// previous road piece and, in the next frame, has that runner lay a bridge of poles over it. Works once.
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"

namespace engine {
class Collider;
}

namespace kelvorrun {

class BridgeCreatorTrigger : public engine::Behaviour {
public:
    engine::Ref<engine::Collider> _other;  // the pole that entered, kept until the next frame
    float _length = 0;                     // the measured gap
    engine::Vector3 _position{0};          // middle of the trigger's back face

    // Distance from `pos` back to the previous road piece (layer "road"), or -1 when none is within 100.
    float getLengthFromLastStage(const engine::Vector3& pos) const;

    void onTriggerEnter(engine::Collider& other) override;
    void update() override;
};

// Registers the component types of this header; listed in kelvorrun::registerGame.
void registerBridgeCreatorTriggerTypes();

}  // namespace kelvorrun
