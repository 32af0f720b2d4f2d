#include "games/growth/procedural/FluitInjecter.h"

#include <cmath>
#include <vector>

#include "games/growth/procedural/FluidJelly.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"

using namespace engine;

namespace StableFluids {

FluidJelly* FluitInjecter::detectJelly(const Vector3& point, const Vector3& direction, float length,
                                       RaycastHit& hit) {
    hit = RaycastHit{};
    if (!(length > 0) || !std::isfinite(length)) return nullptr;
    // The nearest hit that carries a surface: the runner's own colliders and triggers in front of the
    // nozzle must not hide the pool, whatever order the hits come in.
    FluidJelly* best = nullptr;
    thread_local std::vector<RaycastHit> hits;  // kept between queries: a query allocates nothing
    Physics::raycastAll(point, direction, hits, length, Physics::AllLayers, QueryTriggerInteraction::Collide);
    for (const RaycastHit& h : hits) {
        if (!h.collider) continue;
        auto* jelly = h.collider->gameObject().getComponent<FluidJelly>();
        if (!jelly || (best && h.distance >= hit.distance)) continue;
        best = jelly;
        hit = h;
    }
    return best;
}

void FluitInjecter::update() { stepNozzle(Time::deltaTime()); }

void FluitInjecter::stepNozzle(float dt) {
    isRelasingFluid = false;
    RaycastHit hit;
    FluidJelly* jelly = detectJelly(transform().position(), transform().forward(), length, hit);
    if (!jelly) return;
    float reported = 0;
    if (mode == 1) {
        if (_absorb) _absorb(dt);
    } else if (mode == 0 && amount > 0) {
        amount = std::max(amount - dt, 0.0f);
        jelly->addFluid(dt, color, hit.textureCoord);
        isRelasingFluid = true;
        reported = dt;
    }
    if (_callback) _callback(reported);
}

}  // namespace StableFluids
