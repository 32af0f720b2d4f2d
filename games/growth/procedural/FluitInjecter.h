#pragma once
// The nozzle a runner carries: every frame it casts a short ray forward; where the ray meets a jelly
// surface it releases dye from its tank at the hit's texture coordinate (release mode) or refills the
// tank's owner instead (absorb mode), and tells its callback how many seconds of dye went out.
#include <functional>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/physics/Collision.h"

namespace StableFluids {

class FluidJelly;

class FluitInjecter : public engine::Behaviour {
public:
    float amount = 0;  // tank content, seconds of release
    float length = 1;  // reach of the ray
    engine::Color color = engine::Color::red();
    bool isRelasingFluid = false;  // dye went out this frame
    int mode = 0;                  // 0 release, 1 absorb

    void update() override;

    void setCallback(std::function<void(float)> cb) { _callback = std::move(cb); }
    // What absorb mode calls with the frame time: the tank's owner adds that much dye. The owner (the
    // runner above the nozzle) sets it when it sets itself up.
    void setAbsorbCallback(std::function<void(float)> cb) { _absorb = std::move(cb); }

    // The nearest jelly surface on a ray of `length` from `point` along `direction` (every layer,
    // triggers too), with its hit; nullptr and an all-zero hit when there is none.
    static FluidJelly* detectJelly(const engine::Vector3& point, const engine::Vector3& direction, float length,
                                   engine::RaycastHit& hit);

    // One frame of the nozzle over `dt` (update passes the frame time).
    void stepNozzle(float dt);

private:
    std::function<void(float)> _callback;
    std::function<void(float)> _absorb;
};

}  // namespace StableFluids
