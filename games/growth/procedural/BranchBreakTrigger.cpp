/*
 * Turns a physics contact into a cut of the linked branch. Both contact handlers need
 * enabledTrigger and a live branch reference, and clear that reference before cutting. The sphere
 * collider is looked up lazily and shared by start and setTrigger.
 */
#include "games/growth/procedural/BranchBreakTrigger.h"

#include <memory>

#include "framework/helpers/Utils.h"
#include "games/growth/procedural/TTtree.h"
#include "platform/core/TypeRegistry.h"
#include "platform/core/GameObject.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicMaterial.h"

using namespace engine;

namespace procedural {

SphereCollider* BranchBreakTrigger::sphere() {
    // A failed lookup is retried on the next call, so setTrigger also works before start has run.
    if (!_collider) _collider = getComponent<SphereCollider>();
    return _collider.get();
}

void BranchBreakTrigger::start() { sphere(); }

void BranchBreakTrigger::onTriggerEnter(Collider& other) {
    TBranch* b = branch.get();
    if (!b || !enabledTrigger) return;
    if (b->tree)
        if (GameObject* canvas = Utils::getCanvasObject()) canvas->sendMessage("OnBranchCut", static_cast<Object*>(&other));
    // Cleared before the cut, so a further contact, even one raised during cut, returns early.
    branch.reset();
    b->cut(breakPoint);
}

void BranchBreakTrigger::onCollisionEnter(const Collision&) {
    TBranch* b = branch.get();
    if (!b || !enabledTrigger) return;
    branch.reset();
    b->cut(breakPoint);
}

void BranchBreakTrigger::setTrigger(bool trigger) {
    SphereCollider* c = sphere();
    if (!c) return;
    c->isTrigger = trigger;
    // Friction is set on a copy, so other colliders sharing this material keep theirs.
    auto m = c->material ? std::make_shared<PhysicMaterial>(*c->material) : std::make_shared<PhysicMaterial>();
    m->dynamicFriction = 1;
    m->staticFriction = 1;
    c->material = std::move(m);
}

void registerBranchBreakTriggerTypes() {
    engine::registerType<BranchBreakTrigger>("BranchBreakTrigger")
        .field("enabledTrigger", &BranchBreakTrigger::enabledTrigger)
        .field("branch", &BranchBreakTrigger::branch)
        .field("breakPoint", &BranchBreakTrigger::breakPoint);
}

}  // namespace procedural
