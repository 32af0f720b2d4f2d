/*
 * Forwards static calls to the PhysicsWorld of the running engine's scene, or to the project
 * settings. Two lookups decide what happens without a world: existing() just finds one, and
 * queries through it return an empty answer, while world() creates one for calls that must leave
 * an effect, such as simulate. Gravity, trigger and layer settings live in ProjectSettings and
 * need no world. The convenience overloads unpack their arguments and call the fuller ones.
 */
#include "platform/physics/Physics.h"

#include "platform/core/Engine.h"
#include "platform/core/ProjectSettings.h"
#include "platform/physics/Collider.h"

namespace engine {

// system<>() creates the world when the scene has none, so read-only queries use existing()
// instead and do not add physics to a scene as a side effect.
PhysicsWorld* Physics::world() {
    Engine* e = Engine::current();
    return e ? &e->scene().system<PhysicsWorld>() : nullptr;
}

namespace {

// The running scene's world when it has one (queries on a scene without physics find nothing).
PhysicsWorld* existing() {
    Engine* e = Engine::current();
    return e ? e->scene().findSystem<PhysicsWorld>() : nullptr;
}

}  // namespace

bool Physics::raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit, float maxDistance,
                      std::uint32_t layerMask, QueryTriggerInteraction triggers) {
    PhysicsWorld* w = existing();
    // Without a world this returns false and leaves `hit` untouched, so callers must test the
    // result before reading it.
    return w && w->raycast(origin, direction, hit, maxDistance, layerMask, triggers);
}

bool Physics::raycast(const Vector3& origin, const Vector3& direction, float maxDistance, std::uint32_t layerMask,
                      QueryTriggerInteraction triggers) {
    // The hit is filled and dropped; this overload saves the caller a variable, not the work of
    // finding the hit.
    RaycastHit hit;
    return raycast(origin, direction, hit, maxDistance, layerMask, triggers);
}

bool Physics::raycast(const math::Ray& ray, RaycastHit& hit, float maxDistance, std::uint32_t layerMask,
                      QueryTriggerInteraction triggers) {
    return raycast(ray.origin, ray.direction, hit, maxDistance, layerMask, triggers);
}

std::vector<RaycastHit> Physics::raycastAll(const Vector3& origin, const Vector3& direction, float maxDistance,
                                            std::uint32_t layerMask, QueryTriggerInteraction triggers) {
    PhysicsWorld* w = existing();
    return w ? w->raycastAll(origin, direction, maxDistance, layerMask, triggers) : std::vector<RaycastHit>{};
}

std::vector<RaycastHit> Physics::raycastAll(const math::Ray& ray, float maxDistance, std::uint32_t layerMask,
                                            QueryTriggerInteraction triggers) {
    return raycastAll(ray.origin, ray.direction, maxDistance, layerMask, triggers);
}

std::size_t Physics::raycastAll(const Vector3& origin, const Vector3& direction, std::vector<RaycastHit>& out,
                                float maxDistance, std::uint32_t layerMask, QueryTriggerInteraction triggers) {
    // Cleared before the world is looked up, so hits of an earlier query do not remain when there
    // is no world.
    out.clear();
    PhysicsWorld* w = existing();
    return w ? w->raycastAll(origin, direction, out, maxDistance, layerMask, triggers) : 0;
}

bool Physics::linecast(const Vector3& start, const Vector3& end, RaycastHit& hit, std::uint32_t layerMask,
                       QueryTriggerInteraction triggers) {
    Vector3 d = end - start;
    float len = glm::length(d);
    // The segment's length becomes the maximum distance. From (0,0,0) to (0,3,4) the ray reaches
    // 5. Equal end points return false without a query, since they give no direction.
    return len > 0 && raycast(start, d, hit, len, layerMask, triggers);
}

bool Physics::sphereCast(const Vector3& origin, float radius, const Vector3& direction, RaycastHit& hit,
                         float maxDistance, std::uint32_t layerMask, QueryTriggerInteraction triggers) {
    PhysicsWorld* w = existing();
    return w && w->sphereCast(origin, radius, direction, hit, maxDistance, layerMask, triggers);
}

bool Physics::boxCast(const Vector3& center, const Vector3& halfExtents, const Vector3& direction, RaycastHit& hit,
                      const Quaternion& orientation, float maxDistance, std::uint32_t layerMask,
                      QueryTriggerInteraction triggers) {
    PhysicsWorld* w = existing();
    return w && w->boxCast(center, halfExtents, direction, hit, orientation, maxDistance, layerMask, triggers);
}

std::vector<Collider*> Physics::overlapSphere(const Vector3& position, float radius, std::uint32_t layerMask,
                                              QueryTriggerInteraction triggers) {
    PhysicsWorld* w = existing();
    return w ? w->overlapSphere(position, radius, layerMask, triggers) : std::vector<Collider*>{};
}

void Physics::overlapSphere(const Vector3& position, float radius, std::vector<Collider*>& out,
                            std::uint32_t layerMask, QueryTriggerInteraction triggers) {
    // As with raycastAll, the list is emptied even when no world exists, so an empty list then
    // means no overlaps.
    out.clear();
    if (PhysicsWorld* w = existing()) w->overlapSphere(position, radius, out, layerMask, triggers);
}

std::vector<Collider*> Physics::overlapBox(const Vector3& center, const Vector3& halfExtents,
                                           const Quaternion& orientation, std::uint32_t layerMask,
                                           QueryTriggerInteraction triggers) {
    PhysicsWorld* w = existing();
    return w ? w->overlapBox(center, halfExtents, orientation, layerMask, triggers) : std::vector<Collider*>{};
}

bool Physics::checkSphere(const Vector3& position, float radius, std::uint32_t layerMask,
                          QueryTriggerInteraction triggers) {
    // Builds the whole overlap list just to see whether it is empty, so it costs as much as
    // overlapSphere.
    return !overlapSphere(position, radius, layerMask, triggers).empty();
}

Vector3 Physics::gravity() { return ProjectSettings::current().gravity; }

void Physics::setGravity(const Vector3& g) {
    // A vector with a NaN or infinite component is dropped whole and the old gravity stays, so no
    // such value reaches the settings through this call.
    if (std::isfinite(g.x) && std::isfinite(g.y) && std::isfinite(g.z)) ProjectSettings::current().gravity = g;
}

bool Physics::queriesHitTriggers() { return ProjectSettings::current().queriesHitTriggers; }

void Physics::setQueriesHitTriggers(bool on) { ProjectSettings::current().queriesHitTriggers = on; }

void Physics::ignoreLayerCollision(int layer1, int layer2, bool ignore) {
    // The settings store which layers collide, the opposite of what is asked here, so the flag is
    // inverted on the way in and again in getIgnoreLayerCollision.
    ProjectSettings::current().setLayersCollide(layer1, layer2, !ignore);
}

bool Physics::getIgnoreLayerCollision(int layer1, int layer2) {
    return !ProjectSettings::current().layersCollide(layer1, layer2);
}

void Physics::ignoreCollision(Collider& a, Collider& b, bool ignore) {
    // Does nothing unless both colliders are in the same world. A collider that is in none has a
    // null world_, so a request made then is not remembered.
    if (a.world_ && a.world_ == b.world_) a.world_->ignoreCollision(a, b, ignore);
}

bool Physics::autoSimulation() {
    PhysicsWorld* w = existing();
    // Without a world the answer is true, and asking does not create one.
    return !w || w->autoSimulation;
}

void Physics::setAutoSimulation(bool on) {
    // Creates the world if needed, because the flag is stored there and would otherwise be lost.
    if (PhysicsWorld* w = world()) w->autoSimulation = on;
}

void Physics::simulate(float dt) {
    if (PhysicsWorld* w = world()) w->simulate(dt);
}

void Physics::syncTransforms() {
    // With no world there is nothing to bring up to date, so none is created.
    if (PhysicsWorld* w = existing()) w->syncTransforms();
}

std::vector<PhysicsDebugLine> Physics::debugLines() {
    PhysicsWorld* w = existing();
    return w ? w->debugLines() : std::vector<PhysicsDebugLine>{};
}

}  // namespace engine
