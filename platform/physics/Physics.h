/*
 * Declares a static entry point to physics that holds no state beyond constants, so its calls
 * depend on which engine is current at that moment. Ray and shape casts default to the raycast
 * layer mask and overlap tests to all layers, so the two kinds can disagree about the same
 * collider unless a mask is passed. Casts report through a hit or a list of hits, while overlaps
 * give bare Collider pointers.
 */
#pragma once
// Physics queries and settings on the running scene's world (Engine::current()->scene()); use a
// PhysicsWorld directly for another scene. Layers and the collision matrix come from ProjectSettings.
#include <cstdint>
#include <vector>

#include "platform/core/Math.h"
#include "platform/physics/Collision.h"
#include "platform/physics/PhysicsWorld.h"

namespace engine {

class Collider;

// Static members alone, so there is no need to create an object of it.
class Physics {
public:
    // Taken from PhysicsWorld so that both classes share one default and cannot drift apart.
    static constexpr std::uint32_t DefaultRaycastLayers = PhysicsWorld::kDefaultRaycastLayers;
    // One bit for each of 32 layers, all set.
    static constexpr std::uint32_t AllLayers = 0xFFFFFFFFu;
    // A mask, not a layer number: bit 2 is set, so the value is 4. Use ~IgnoreRaycastLayer to
    // leave that layer out of a query.
    static constexpr std::uint32_t IgnoreRaycastLayer = 1u << 2;

    // The running scene's world, created when missing; nullptr without an engine.
    static PhysicsWorld* world();

    // `hit` means something just when this returns true. Masks have one bit per layer, so layers 0
    // and 3 together are 1 | 8 = 9.
    static bool raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit, float maxDistance = INFINITY,
                        std::uint32_t layerMask = DefaultRaycastLayers,
                        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    // For callers that need just a yes or no. The third argument is the distance here, where the
    // overload above takes the hit.
    static bool raycast(const Vector3& origin, const Vector3& direction, float maxDistance = INFINITY,
                        std::uint32_t layerMask = DefaultRaycastLayers,
                        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    // Takes origin and direction from the ray and otherwise behaves as the first overload.
    static bool raycast(const math::Ray& ray, RaycastHit& hit, float maxDistance = INFINITY,
                        std::uint32_t layerMask = DefaultRaycastLayers,
                        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    // Returns a new vector for each call; the overload with `out` avoids that for queries made
    // often.
    static std::vector<RaycastHit> raycastAll(const Vector3& origin, const Vector3& direction,
                                              float maxDistance = INFINITY,
                                              std::uint32_t layerMask = DefaultRaycastLayers,
                                              QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    static std::vector<RaycastHit> raycastAll(const math::Ray& ray, float maxDistance = INFINITY,
                                              std::uint32_t layerMask = DefaultRaycastLayers,
                                              QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    // The same hits into `out` (cleared first), for callers that keep one list between queries; the count.
    static std::size_t raycastAll(const Vector3& origin, const Vector3& direction, std::vector<RaycastHit>& out,
                                  float maxDistance = INFINITY, std::uint32_t layerMask = DefaultRaycastLayers,
                                  QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    // True when a collider lies on the segment from `start` to `end`.
    static bool linecast(const Vector3& start, const Vector3& end, RaycastHit& hit,
                         std::uint32_t layerMask = DefaultRaycastLayers,
                         QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    // Note the order: the radius comes between origin and direction, unlike in raycast.
    static bool sphereCast(const Vector3& origin, float radius, const Vector3& direction, RaycastHit& hit,
                           float maxDistance = INFINITY, std::uint32_t layerMask = DefaultRaycastLayers,
                           QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    // The default orientation is the identity, an unrotated box. It comes before maxDistance, so a
    // caller that limits the distance must pass an orientation too. The box is given by half its
    // size: a 2 by 2 by 2 box has halfExtents (1,1,1).
    static bool boxCast(const Vector3& center, const Vector3& halfExtents, const Vector3& direction, RaycastHit& hit,
                        const Quaternion& orientation = Quaternion(1, 0, 0, 0), float maxDistance = INFINITY,
                        std::uint32_t layerMask = DefaultRaycastLayers,
                        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    // The pointers do not own the colliders, so do not keep them past the colliders' lifetime.
    static std::vector<Collider*> overlapSphere(const Vector3& position, float radius,
                                                std::uint32_t layerMask = AllLayers,
                                                QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    // overlapSphere into `out` (cleared first), whose storage is kept from call to call.
    static void overlapSphere(const Vector3& position, float radius, std::vector<Collider*>& out,
                              std::uint32_t layerMask = AllLayers,
                              QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    // Uses half sizes and an identity default orientation, as boxCast does.
    static std::vector<Collider*> overlapBox(const Vector3& center, const Vector3& halfExtents,
                                             const Quaternion& orientation = Quaternion(1, 0, 0, 0),
                                             std::uint32_t layerMask = AllLayers,
                                             QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    // Yes-or-no form of overlapSphere with the same default mask, so it also sees layers that the
    // default ray mask may leave out.
    static bool checkSphere(const Vector3& position, float radius, std::uint32_t layerMask = AllLayers,
                            QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);

    // Project-wide settings (ProjectSettings::current()).
    static Vector3 gravity();
    // Takes effect for the project, not for one scene; non-finite vectors are ignored.
    static void setGravity(const Vector3& g);
    static bool queriesHitTriggers();
    static void setQueriesHitTriggers(bool on);
    // Works on a pair of layer numbers, not masks. Passing false makes the two layers collide
    // again.
    static void ignoreLayerCollision(int layer1, int layer2, bool ignore = true);
    static bool getIgnoreLayerCollision(int layer1, int layer2);
    // Concerns this one pair of colliders, and both must already be in the same world for it to
    // take effect.
    static void ignoreCollision(Collider& a, Collider& b, bool ignore = true);

    // Stepping of the running scene's world.
    static bool autoSimulation();
    static void setAutoSimulation(bool on);
    // Advances the world by dt, creating it first when the scene has none. Does nothing without an
    // engine.
    static void simulate(float dt);
    static void syncTransforms();

    // Collider outlines of the running scene's world (empty without one).
    static std::vector<PhysicsDebugLine> debugLines();
};

}  // namespace engine
