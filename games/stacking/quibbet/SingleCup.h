#pragma once
// A cup standing on the course. The hopping cup dropping into its trigger catches it: the hopper is set
// on top of it, it joins the hopper's stack and pays a coin through "onAddCoins" ("onPerfect" too when
// caught in line). Bumped by the hopper while standing, it is knocked over.
#include "platform/core/Component.h"

namespace quibbet {

class FlipCup;

class SingleCup : public engine::Behaviour {
public:
    enum enMode : int { CUPM_NORMAL = 0, CUPM_STACK = 1 };
    static constexpr float kCatchMove = 0.1f;
    static constexpr float kPop = 0.2f;
    static constexpr float kPerfectDistance = 0.01f;

    int type = 1;
    float height = 0.1f;
    int mode = CUPM_NORMAL;
    float rate = 0.4f;

    // Standing: "collider_0" on, "collider_1" off, a kinematic body. Stacked: the reverse, no body.
    void updateMode();
    // The catch by `cup`; a cup is caught once (a stacked cup is never caught again), and never by a
    // kinematic hopper (one on its end move).
    void catchBy(FlipCup& cup);

    void start() override { updateMode(); }
    void onTriggerEnter(engine::Collider& other) override;
    void onCollisionEnter(const engine::Collision& collision) override;

private:
    void arrived(FlipCup& cup);
};

void registerSingleCupTypes();

}  // namespace quibbet
