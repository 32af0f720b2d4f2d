/*
 * Runs physics on copies in a private scene and pairs each copied transform with its source in one
 * table. Adding an object clones its tree and fills the table; a reset writes the sources' present
 * readings onto the copies and keeps them, so that a later check can tell whether another reset
 * would differ. Stepping and the sleep test then work on the copies alone. Adding or clearing
 * drops the kept readings and the body list, so a reset must follow before either check can
 * succeed.
 */
#include "platform/physics/PhysicsPreview.h"

#include "platform/core/GameObject.h"
#include "platform/core/ProjectSettings.h"
#include "platform/core/Scene.h"
#include "platform/core/Transform.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Joint.h"
#include "platform/physics/PhysicsInternal.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RigidBody.h"

namespace engine {

namespace {

bool isPhysics(const Component& c) {
    return dynamic_cast<const Collider*>(&c) || dynamic_cast<const RigidBody*>(&c) || dynamic_cast<const Joint*>(&c);
}

}  // namespace

PhysicsPreview::PhysicsPreview() : scene_(std::make_unique<Scene>("physics preview")) {
    world_ = &scene_->system<PhysicsWorld>();
    world_->autoSimulation = false;
}

PhysicsPreview::~PhysicsPreview() {
    entries_.clear();
    scene_.reset();
}

GameObject* PhysicsPreview::add(const GameObject& source) {
    // Also matches an object below an added one; its copy is then not a root.
    if (Transform* known = copyOf(source.transform())) return &known->gameObject();
    // Copies share one world, so the last added source whose scene has physics decides the solver
    // passes.
    if (Scene* from = source.scene())
        if (PhysicsWorld* w = from->findSystem<PhysicsWorld>()) world_->solverIterations = w->solverIterations;
    readValid_ = false;
    bodies_.clear();
    GameObject* copy = scene_->clone(source, nullptr, false, isPhysics);
    if (!copy) return nullptr;
    // Both trees have the same shape: walk them side by side.
    std::vector<std::pair<const Transform*, Transform*>> walk{{&source.transform(), &copy->transform()}};
    bool root = true;
    while (!walk.empty()) {
        auto [s, c] = walk.back();
        walk.pop_back();
        // An index and not a pointer, because entries_ may move its elements as it grows.
        index_[s] = entries_.size();
        entries_.push_back({Ref<Transform>(const_cast<Transform*>(s)), Ref<Transform>(c), root});
        root = false;
        const auto& sc = s->children();
        const auto& cc = c->children();
        // Children go on the stack last first and so come off in order: with children A and B, all
        // of A's subtree is recorded before B.
        for (std::size_t i = sc.size(); i-- > 0;)
            if (i < cc.size()) walk.emplace_back(sc[i], cc[i]);
    }
    Transform& t = copy->transform();
    t.setPosition(source.transform().position());
    t.setRotation(source.transform().rotation());
    // The copy has no parent, so the source's whole world scale goes into its local scale.
    t.setLocalScale(source.transform().lossyScale());
    // A source switched off by a parent must give an inactive copy, as that parent is not copied.
    copy->setActive(source.activeInHierarchy());
    return copy;
}

void PhysicsPreview::clear() {
    // Destroying a root takes the copies below it along, so the other entries are skipped.
    for (Entry& e : entries_)
        if (e.root && e.copy) scene_->destroyImmediate(&e.copy->gameObject());
    entries_.clear();
    index_.clear();
    bodies_.clear();
    readValid_ = false;
}

// Reads in the same space in which reset() writes: world values for a root and local ones below
// it. An object without a body reads as zero velocity.
PhysicsPreview::Read PhysicsPreview::readSource(const Transform& s, bool root) {
    Read r;
    if (root) {
        r.position = s.position();
        r.rotation = s.rotation();
        r.scale = s.lossyScale();
        r.active = s.gameObject().activeInHierarchy();
    } else {
        r.position = s.localPosition();
        r.rotation = s.localRotation();
        r.scale = s.localScale();
        r.active = s.gameObject().activeSelf();
    }
    if (auto* body = s.gameObject().getComponent<RigidBody>()) {
        r.velocity = body->velocity();
        r.angularVelocity = body->angularVelocity();
    }
    return r;
}

void PhysicsPreview::reset() {
    bool complete = true;
    for (Entry& e : entries_) {
        Transform* s = e.source.get();
        Transform* c = e.copy.get();
        if (!s || !c) {
            // A lost pair leaves readValid_ false, so sourcesUnchanged() keeps asking for another
            // reset.
            complete = false;
            continue;
        }
        e.read = readSource(*s, e.root);
        if (e.root) {
            c->setPosition(e.read.position);
            c->setRotation(e.read.rotation);
        } else {
            c->setLocalPosition(e.read.position);
            c->setLocalRotation(e.read.rotation);
        }
        c->setLocalScale(e.read.scale);
        c->gameObject().setActive(e.read.active);
        for (const auto& comp : c->gameObject().components())
            if (!comp->destroyedFlag())
                if (auto* j = componentCast<Joint>(comp.get())) j->repair();
    }
    // Carries the new transforms into the bodies before the loop below computes their inertia from
    // those poses and sets their velocities.
    world_->syncTransforms();
    bodies_.clear();
    for (Entry& e : entries_) {
        if (!e.source || !e.copy) continue;
        if (auto* body = e.copy->gameObject().getComponent<RigidBody>()) {
            // Moving a body leaves its world inertia as it was in the old pose; the first step would turn
            // it by the last run's end pose.
            if (body->rec_ && body->rec_->body) body->rec_->body->updateInertiaTensor();
            body->setVelocity(e.read.velocity);
            body->setAngularVelocity(e.read.angularVelocity);
            body->wakeUp();
            // Inactive bodies are left out, because asleep() returns false on meeting one.
            if (body->gameObject().activeInHierarchy()) bodies_.emplace_back(body);
        }
    }
    world_->restart();
    readValid_ = complete;
    gravity_ = ProjectSettings::current().gravity;
}

// Compares exactly, without a tolerance: the smallest movement of a source counts as a change, and
// so does a NaN reading, which does not equal itself.
bool PhysicsPreview::sourcesUnchanged() const {
    if (!readValid_ || gravity_ != ProjectSettings::current().gravity) return false;
    for (const Entry& e : entries_) {
        const Transform* s = e.source.get();
        if (!s || !e.copy || !(readSource(*s, e.root) == e.read)) return false;
    }
    return true;
}

PhysicsPreview::Start PhysicsPreview::start() const {
    Start out;
    out.readings.reserve(entries_.size());
    out.complete = true;
    for (const Entry& e : entries_) {
        const Transform* s = e.source.get();
        if (!s || !e.copy) {
            out.complete = false;
            // An empty reading keeps the list in step with entries_, so later readings stay at
            // their own index.
            out.readings.emplace_back();
            continue;
        }
        out.readings.push_back(readSource(*s, e.root));
    }
    out.gravity = ProjectSettings::current().gravity;
    out.solverIterations = world_->solverIterations;
    return out;
}

void PhysicsPreview::step(float dt) { world_->simulate(dt); }

bool PhysicsPreview::asleep() const {
    if (bodies_.empty()) return false;
    for (const Ref<RigidBody>& b : bodies_) {
        const RigidBody* rb = b.get();
        // A body gone or switched off since would wake what it touched at the next step.
        if (!rb || !rb->isSleeping() || !rb->gameObject().activeInHierarchy()) return false;
    }
    return true;
}

Transform* PhysicsPreview::copyOf(const Transform& source) const {
    auto it = index_.find(&source);
    if (it == index_.end()) return nullptr;
    const Entry& e = entries_[it->second];
    // The table is keyed by address, and a new transform may take a destroyed source's place in
    // memory. The reference tells them apart.
    return e.source.get() == &source ? e.copy.get() : nullptr;
}

}  // namespace engine
