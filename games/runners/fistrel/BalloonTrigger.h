#pragma once
// A balloon pickup on the road: sits 2 units above the ground under it, in a random balloon colour, and
// ties one balloon of that colour to the first racer that runs into it, then hides until the next race.
#include <memory>

#include "platform/core/Component.h"

namespace engine {
class Collider;
class Material;
}  // namespace engine

namespace fistrel {

class BalloonTrigger : public engine::Behaviour {
public:
    std::shared_ptr<engine::Material> _mat;

    void resetScale();

    void start() override;
    void onTriggerEnter(engine::Collider& other) override;

private:
    bool _placed = false;
};

void registerBalloonTriggerTypes();

}  // namespace fistrel
