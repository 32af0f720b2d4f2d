// Particle collisions ask the physics world: a ray cast along each particle's step, triggers ignored.
#include "platform/render/ParticleSystem.h"

#if __has_include("platform/physics/Physics.h")
#include "platform/core/GameObject.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#define MINIGAMES_PARTICLE_PHYSICS 1
#endif

namespace engine {

void installParticlePhysics() {
#ifdef MINIGAMES_PARTICLE_PHYSICS
    ParticleSystem::setRaycaster([](const math::Ray& ray, float maxDistance, std::uint32_t mask, ParticleRayHit& out) {
        RaycastHit hit;
        if (!Physics::raycast(ray.origin, ray.direction, hit, maxDistance, mask, QueryTriggerInteraction::Ignore))
            return false;
        out.point = hit.point;
        out.normal = hit.normal;
        out.distance = hit.distance;
        out.object = hit.collider ? &hit.collider->gameObject() : nullptr;
        return true;
    });
#endif
}

}  // namespace engine
