#pragma once
// The physics simulation of one scene (on Bullet, hidden here): bodies, colliders and joints, a fixed
// step after the components' fixedUpdate, then trigger and collision events. Created on first use by
// scene.system<PhysicsWorld>(); a second Scene gives a second, independent world (e.g. one stepped by
// hand to preview motion). Order is deterministic: the same scene and inputs give the same result.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/SceneSystem.h"
#include "platform/physics/Collision.h"

namespace engine {

class Collider;

class PhysicsWorld : public SceneSystem {
public:
    static constexpr std::uint32_t kDefaultRaycastLayers = ~(1u << 2);  // all but "Ignore Raycast"

    explicit PhysicsWorld(Scene& scene);
    ~PhysicsWorld() override;

    // Stepped by the engine's fixed steps while true; otherwise only simulate() advances it.
    bool autoSimulation = true;
    // Queries first move bodies whose transforms were moved by code.
    bool autoSyncTransforms = true;
    // Contact and joint solver passes per step: more hold tall stacks steadier, fewer cost less.
    int solverIterations = 10;

    // Advances the world by `dt` seconds in one step and delivers the step's contact events.
    // Ignored for dt <= 0 and when called from inside a contact event.
    void simulate(float dt);
    // Moves bodies and static colliders whose transforms changed since the last step.
    void syncTransforms();
    // Forgets what earlier steps left behind (contact points, found pairs, sleep timers) and builds the
    // joints again from the current poses, so the next step runs as in a world whose objects were just
    // added in their current poses, in the order they were made.
    void restart();
    void fixedStep(float dt) override;

    bool raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit, float maxDistance = INFINITY,
                 std::uint32_t layerMask = kDefaultRaycastLayers,
                 QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    // Every hit along the ray, nearest first.
    std::vector<RaycastHit> raycastAll(const Vector3& origin, const Vector3& direction, float maxDistance = INFINITY,
                                       std::uint32_t layerMask = kDefaultRaycastLayers,
                                       QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    // The same hits into `out` (cleared first; its storage is reused); the count.
    std::size_t raycastAll(const Vector3& origin, const Vector3& direction, std::vector<RaycastHit>& out,
                           float maxDistance = INFINITY, std::uint32_t layerMask = kDefaultRaycastLayers,
                           QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    // Sweeps a sphere or box; colliders it overlaps at the start are not reported.
    bool sphereCast(const Vector3& origin, float radius, const Vector3& direction, RaycastHit& hit,
                    float maxDistance = INFINITY, std::uint32_t layerMask = kDefaultRaycastLayers,
                    QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    bool boxCast(const Vector3& center, const Vector3& halfExtents, const Vector3& direction, RaycastHit& hit,
                 const Quaternion& orientation = Quaternion(1, 0, 0, 0), float maxDistance = INFINITY,
                 std::uint32_t layerMask = kDefaultRaycastLayers,
                 QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    // Colliders overlapping the shape, in creation order.
    std::vector<Collider*> overlapSphere(const Vector3& position, float radius,
                                         std::uint32_t layerMask = 0xFFFFFFFFu,
                                         QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    std::vector<Collider*> overlapBox(const Vector3& center, const Vector3& halfExtents,
                                      const Quaternion& orientation = Quaternion(1, 0, 0, 0),
                                      std::uint32_t layerMask = 0xFFFFFFFFu,
                                      QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    // overlapSphere into `out` (cleared first), whose storage is kept from call to call.
    void overlapSphere(const Vector3& position, float radius, std::vector<Collider*>& out,
                       std::uint32_t layerMask = 0xFFFFFFFFu,
                       QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);

    // Queries made while a run is open share one sync of the world: the first query brings Bullet up
    // to date as any query does; later ones skip that while nothing they could tell changed since (a
    // transform, a parent, a layer, a collider or body added, removed or waiting to move, a step or
    // any other sync) and their filter finds no more than the synced one's. Collider settings (size,
    // radius, height, direction, centre, trigger flag, mesh) are read by that sync, so ones written
    // inside a run are seen from the first query after it. For a run of queries with nothing between
    // them but reads (a solver's collision pass). Runs nest; a world destroyed first ends its runs.
    struct Impl;
    class QueryRun {
    public:
        explicit QueryRun(PhysicsWorld* world);  // nullptr: no run
        ~QueryRun();
        QueryRun(const QueryRun&) = delete;
        QueryRun& operator=(const QueryRun&) = delete;

    private:
        friend struct Impl;
        PhysicsWorld* world_;
        QueryRun* outer_ = nullptr;  // the world's run opened before this one
    };

    // Colliders that never touch each other (contacts only; queries still see both).
    void ignoreCollision(Collider& a, Collider& b, bool ignore = true);
    bool getIgnoreCollision(const Collider& a, const Collider& b) const;

    // Outlines of every collider for the renderer's debug view: green static, magenta triggers,
    // yellow moving bodies, grey sleeping ones, blue kinematic ones.
    std::vector<PhysicsDebugLine> debugLines();

    int bodyCount() const;
    int colliderCount() const;
    long stepCount() const;
    // What the last step worked on: overlapping bounding boxes, contact manifolds and points, and
    // touching collider pairs.
    struct Stats {
        int broadphasePairs = 0;
        int manifolds = 0;
        int contactPoints = 0;
        int touchingPairs = 0;
    };
    Stats stats() const;

    // Engine-internal.
    struct Impl;
    Impl& impl() { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
