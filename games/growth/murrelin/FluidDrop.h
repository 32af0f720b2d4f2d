#pragma once
// A drop of dye on a pedestal. A runner of its colour that touches it takes it: the drop flies to the
// runner's tank, shrinking, and pours one second of dye into it.
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace murrelin {

class FluidRunner;

class FluidDrop : public engine::Behaviour {
public:
    // The drops that can still be taken.
    static inline std::vector<engine::Ref<FluidDrop>> s_drops;

    int colorType = 0;
    float amount = 1;  // seconds of dye

    void start() override;
    void onDestroy() override;
    void onTriggerEnter(engine::Collider& other) override;

    void flyToPerson(FluidRunner* person);
    // Drops of a colour that can still be taken.
    static std::vector<FluidDrop*> dropsOf(int colorType);

private:
    void leaveList();
    bool _taken = false;
};

void registerFluidDropTypes();

}  // namespace murrelin
