#pragma once
// A leaf or flower on a branch: sits at a fraction of the branch, starts at zero scale and grows in once
// (its tween scales it) when the branch's tip passes it; flowers open after their delay.
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"

namespace procedural {

class TBranch;

class Leaf : public engine::Behaviour {
public:
    float branchPosition = 0;
    bool hasGrown = false;
    float delay = 0;
    int type = 0;  // 0 leaf, 1 flower
    engine::Ref<TBranch> branch;
    engine::Vector3 _originalAngles{0};
    float _currentTime = 0;
    float _timeRate = 0;
    float _vibeRate = 0;

    void start() override;
    void beginGrow(float scale = 1);
    void UpdateManually();
};

// Registers the component types of this header; listed in procedural::registerTreeTypes.
void registerLeafTypes();

}  // namespace procedural
