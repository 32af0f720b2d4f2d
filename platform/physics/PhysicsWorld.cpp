#include "platform/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>
#include <bit>
#include <cstdint>
#include <functional>

#include "platform/core/Log.h"
#include "platform/core/ProjectSettings.h"
#include "platform/core/Scene.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/PhysicsInternal.h"
#include "platform/physics/SeparatedPairs.h"
#include "platform/render/Mesh.h"

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>

namespace engine {

using namespace physics;

namespace {

constexpr float kMinMass = 0.001f;
// The size from which the resting tree is built again (a smaller one is cheap to walk whatever its
// shape), its growth beyond a quarter that has it built again, and the subtree size below which the
// build pairs leaves bottom up (that part's cost grows with the cube of the size).
constexpr int kRestingTreeMin = 128;
constexpr int kRestingTreeSlack = 16;
constexpr int kRestingTreeBottomUp = 8;

ObjectTag* tagOf(const btCollisionObject* o) { return o ? static_cast<ObjectTag*>(o->getUserPointer()) : nullptr; }

bool collidersMayTouch(const ColliderRec* a, const ColliderRec* b) {
    if (!a->collider || !b->collider) return false;
    static const auto& matrix = ProjectSettings::current().collisionMatrix;
    if (a->layer < 0 || a->layer > 31 || b->layer < 0 || b->layer > 31) return false;
    if (!((matrix[static_cast<std::size_t>(a->layer)] >> b->layer) & 1u)) return false;
    const auto& ignored = a->world->ignoredPairs;
    if (!ignored.empty() && ignored.count(std::minmax(a->seq, b->seq))) return false;
    return true;
}

bool dynamicBody(const BodyRec* b) { return b && !b->kinematic; }

// Whether a query with filter `f` may find collider `r`, whatever its trigger flag.
bool mayBeFound(const PhysicsWorld::Impl::Filter& f, const ColliderRec& r) {
    const auto layer = static_cast<unsigned>(r.collider->gameObject().layer());
    return layer < 32 && ((f.mask >> layer) & 1u) && (!f.only || f.only == &r);
}

// Whether a trigger of its own is placed from the body's Bullet pose.
bool hasTrigger(const BodyRec& b) {
    for (const ColliderRec* c : b.colliders)
        if (c->trigger) return true;
    return false;
}

bool objectsMayTouch(const ObjectTag& a, const ObjectTag& b) {
    if (!a.trigger && !b.trigger && !dynamicBody(a.body) && !dynamicBody(b.body)) return false;
    if ((a.body && !a.body->detect) || (b.body && !b.body->detect)) return false;
    if (a.collider && b.collider) return collidersMayTouch(a.collider, b.collider);
    return true;  // compound bodies: decided per part
}

// Pairs the broadphase keeps: at least one body, never two parts of one body.
struct PairFilter : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        const ObjectTag* a = tagOf(static_cast<const btCollisionObject*>(p0->m_clientObject));
        const ObjectTag* b = tagOf(static_cast<const btCollisionObject*>(p1->m_clientObject));
        if (!a || !b) return true;
        if (a->empty || b->empty) return false;
        if (!a->body && !b->body) return false;
        return !(a->body && a->body == b->body);
    }
};

// Skips the narrow phase for pairs the layers or body kinds rule out, dropping their old contacts, and
// for convex pairs shown to be too far apart for a contact point (which it would not change).
void nearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info) {
    auto* o0 = static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject);
    auto* o1 = static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject);
    const ObjectTag* a = tagOf(o0);
    const ObjectTag* b = tagOf(o1);
    if (a && b && !objectsMayTouch(*a, *b)) {
        if (pair.m_algorithm) {
            btManifoldArray manifolds;
            pair.m_algorithm->getAllContactManifolds(manifolds);
            for (int i = 0; i < manifolds.size(); ++i) manifolds[i]->clearManifold();
        }
        return;
    }
    if (!dispatcher.needsCollision(o0, o1)) return;  // as the default callback would do nothing
    if (info.m_dispatchFunc == btDispatcherInfo::DISPATCH_DISCRETE && convexPairApart(pair)) return;
    btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
}

ColliderRec* leafRec(const btCollisionObjectWrapper* w) {
    if (auto* r = static_cast<ColliderRec*>(w->getCollisionShape()->getUserPointer())) return r;
    const ObjectTag* t = tagOf(w->getCollisionObject());
    return t ? t->collider : nullptr;
}

const PhysicMaterial& materialOf(const ColliderRec* r) {
    static const PhysicMaterial standard;
    return r->collider && r->collider->material ? *r->collider->material : standard;
}

// Marks each new contact point with its two colliders and gives it their combined surface.
bool contactAdded(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int, const btCollisionObjectWrapper* w1,
                  int, int) {
    ColliderRec* a = leafRec(w0);
    ColliderRec* b = leafRec(w1);
    cp.m_index0 = a ? a->slot : -1;
    cp.m_index1 = b ? b->slot : -1;
    if (a && b) {
        const PhysicMaterial& ma = materialOf(a);
        const PhysicMaterial& mb = materialOf(b);
        cp.m_combinedFriction =
            PhysicMaterial::combine(ma.dynamicFriction, ma.frictionCombine, mb.dynamicFriction, mb.frictionCombine);
        cp.m_combinedRestitution =
            PhysicMaterial::combine(ma.bounciness, ma.bounceCombine, mb.bounciness, mb.bounceCombine);
    }
    return true;
}

bool childPairAllowed(const btCollisionShape* s0, const btCollisionShape* s1) {
    const auto* a = static_cast<const ColliderRec*>(s0->getUserPointer());
    const auto* b = static_cast<const ColliderRec*>(s1->getUserPointer());
    if (!a || !b) return true;
    return collidersMayTouch(a, b);
}

// Pose of `t` relative to its ancestor `top` (whose lossy scale is `topScale`); false when `top` is not above it.
bool relativePose(const Transform& t, const Transform& top, const Vector3& topScale, Pose& out) {
    if (&t == &top) {
        out = {Vector3(0), math::identity, topScale};
        return true;
    }
    if (!t.parent() || !relativePose(*t.parent(), top, topScale, out)) return false;
    out = compose(out, t);
    return true;
}

btTransform toTransform(const Vector3& p, const Quaternion& q) { return btTransform(toBt(q), toBt(p)); }

bool finitePose(const Pose& p) {
    return std::isfinite(p.position.x + p.position.y + p.position.z) &&
           std::isfinite(p.rotation.x + p.rotation.y + p.rotation.z + p.rotation.w) &&
           std::isfinite(p.scale.x + p.scale.y + p.scale.z);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// World

PhysicsWorld::Impl::Impl(PhysicsWorld& o) : owner(o), scene(o.scene()) {
    gContactAddedCallback = contactAdded;
    gCompoundChildShapePairCallback = childPairAllowed;
    gCompoundCompoundChildShapePairCallback = childPairAllowed;
    config = std::make_unique<btDefaultCollisionConfiguration>();
    dispatcher = std::make_unique<btCollisionDispatcher>(config.get());
    dispatcher->setNearCallback(nearCallback);
    broadphase = std::make_unique<btDbvtBroadphase>();
    solver = std::make_unique<btSequentialImpulseConstraintSolver>();
    world = std::make_unique<btDiscreteDynamicsWorld>(dispatcher.get(), broadphase.get(), solver.get(), config.get());
    filter = std::make_unique<PairFilter>();
    world->getPairCache()->setOverlapFilterCallback(filter.get());
    world->setForceUpdateAllAabbs(false);
    gDeactivationTime = 0.4f;  // bodies at rest this long fall asleep
    gravity = ProjectSettings::current().gravity;
    world->setGravity(toBt(gravity));
}

PhysicsWorld::Impl::~Impl() {
    endRuns();
    for (auto& j : joints) {
        if (j->joint) {
            j->joint->rec_ = nullptr;
            j->joint->world_ = nullptr;
        }
        dropConstraint(*j);
    }
    for (auto& c : colliders) {
        if (c->collider) {
            c->collider->rec_ = nullptr;
            c->collider->world_ = nullptr;
        }
        removeOwnObject(*c);
    }
    for (auto& b : bodies) {
        if (b->rb) {
            b->rb->rec_ = nullptr;
            b->rb->world_ = nullptr;
        }
        removeBodyFromWorld(*b);
    }
    joints.clear();
    bodies.clear();
    colliders.clear();
    *alive = false;
}

PhysicsWorld::PhysicsWorld(Scene& scene) : SceneSystem(scene), impl_(std::make_unique<Impl>(*this)) {}

PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::fixedStep(float dt) {
    if (autoSimulation) simulate(dt);
}

void PhysicsWorld::simulate(float dt) {
    if (!(dt > 0) || !std::isfinite(dt)) return;
    if (impl_->delivering > 0 || impl_->stepping) {
        Log::warning("Physics: simulate called from inside a contact event; ignored");
        return;
    }
    impl_->step(dt);
}

void PhysicsWorld::syncTransforms() { impl_->flush(); }

void PhysicsWorld::restart() {
    if (impl_->delivering > 0 || impl_->stepping) {
        Log::warning("Physics: restart called from inside a contact event; ignored");
        return;
    }
    impl_->restart();
}

int PhysicsWorld::bodyCount() const {
    int n = 0;
    for (auto& b : impl_->bodies) n += b->dead ? 0 : 1;
    return n;
}

int PhysicsWorld::colliderCount() const {
    int n = 0;
    for (auto& c : impl_->colliders) n += c->dead ? 0 : 1;
    return n;
}

long PhysicsWorld::stepCount() const { return impl_->steps; }

PhysicsWorld::Stats PhysicsWorld::stats() const {
    Stats s;
    s.broadphasePairs = impl_->world->getPairCache()->getNumOverlappingPairs();
    for (int i = 0; i < impl_->dispatcher->getNumManifolds(); ++i) {
        int n = impl_->dispatcher->getManifoldByIndexInternal(i)->getNumContacts();
        s.manifolds += n > 0;
        s.contactPoints += n;
    }
    s.touchingPairs = static_cast<int>(impl_->pairs.size());
    return s;
}

void PhysicsWorld::ignoreCollision(Collider& a, Collider& b, bool ignore) {
    if (!a.rec_ || !b.rec_ || a.world_ != this || b.world_ != this) return;
    auto key = std::minmax(a.rec_->seq, b.rec_->seq);
    if (ignore) impl_->ignoredPairs.insert(key);
    else impl_->ignoredPairs.erase(key);
}

bool PhysicsWorld::getIgnoreCollision(const Collider& a, const Collider& b) const {
    if (!a.rec_ || !b.rec_) return false;
    return impl_->ignoredPairs.count(std::minmax(a.rec_->seq, b.rec_->seq)) > 0;
}

// ---------------------------------------------------------------------------------------------
// Membership

namespace {

std::size_t bodyHash(const Transform* t, std::size_t mask) {
    return static_cast<std::size_t>((reinterpret_cast<std::uintptr_t>(t) >> 4) * 0x9E3779B97F4A7C15ull >> 40) & mask;
}

}  // namespace

const PhysicsWorld::Impl::BodySlot* PhysicsWorld::Impl::bodySlot(const Transform* t) const {
    const std::size_t mask = bodySlots.size() - 1;
    for (std::size_t i = bodyHash(t, mask);; i = (i + 1) & mask) {
        const BodySlot& s = bodySlots[i];
        if (s.transform == t) return &s;
        if (!s.transform) return nullptr;
    }
}

void PhysicsWorld::Impl::indexBody(BodyRec& b) {
    if ((bodySlotsUsed + 1) * 2 > bodySlots.size()) {
        std::vector<BodySlot> old(bodySlots.size() * 2);
        old.swap(bodySlots);
        const std::size_t mask = bodySlots.size() - 1;
        for (const BodySlot& s : old)
            if (s.transform) {
                std::size_t i = bodyHash(s.transform, mask);
                while (bodySlots[i].transform) i = (i + 1) & mask;
                bodySlots[i] = s;
            }
    }
    const Transform* t = &b.rb->transform();
    const std::size_t mask = bodySlots.size() - 1;
    std::size_t i = bodyHash(t, mask);
    while (bodySlots[i].transform && bodySlots[i].transform != t) i = (i + 1) & mask;
    BodySlot& s = bodySlots[i];
    if (!s.transform) {
        s = BodySlot{t, &b, 1};
        ++bodySlotsUsed;
    } else {
        ++s.count;
    }
}

void PhysicsWorld::Impl::unindexBody(BodyRec& b) {
    const Transform* t = &b.rb->transform();
    const std::size_t mask = bodySlots.size() - 1;
    std::size_t i = bodyHash(t, mask);
    while (bodySlots[i].transform != t) {
        if (!bodySlots[i].transform) return;
        i = (i + 1) & mask;
    }
    if (--bodySlots[i].count > 0) {
        // Another body stays on the object: the entry names one that is still there.
        if (bodySlots[i].body == &b)
            for (auto& c : b.rb->gameObject().components())
                if (auto* rb = componentCast<RigidBody>(c.get()))
                    if (rb->rec_ && rb->rec_ != &b && rb->world_ == &owner && !rb->rec_->dead) {
                        bodySlots[i].body = rb->rec_;
                        break;
                    }
        return;
    }
    // Removed by moving later entries of its run back into the gap, so every run stays unbroken.
    --bodySlotsUsed;
    for (std::size_t j = (i + 1) & mask;; j = (j + 1) & mask) {
        const Transform* u = bodySlots[j].transform;
        if (!u) break;
        const std::size_t home = bodyHash(u, mask);
        // Movable when its home is not cyclically within (i, j].
        if (((j - home) & mask) >= ((j - i) & mask)) {
            bodySlots[i] = bodySlots[j];
            i = j;
        }
    }
    bodySlots[i] = BodySlot{};
}

BodyRec* PhysicsWorld::Impl::findBody(const GameObject& g) const {
    if (bodySlotsUsed == 0) return nullptr;
    for (const Transform* t = &g.transform(); t; t = t->parent()) {
        const BodySlot* s = bodySlot(t);
        if (!s) continue;
        if (s->count == 1) return s->body;
        for (auto& c : t->gameObject().components())
            if (auto* rb = componentCast<RigidBody>(c.get()))
                if (rb->rec_ && rb->world_ == &owner && !rb->rec_->dead) return rb->rec_;
    }
    return nullptr;
}

void PhysicsWorld::Impl::moveCollider(ColliderRec* c, BodyRec* to) {
    if (c->body == to) return;
    attachedTriggersDirty = true;
    if (c->body) {
        auto& list = c->body->colliders;
        list.erase(std::remove(list.begin(), list.end(), c), list.end());
        c->body->shapeDirty = true;
        bodyWaits(*c->body);
    }
    c->body = to;
    c->relativeSet = false;
    c->posed = false;
    if (to) {
        auto& list = to->colliders;
        auto it = std::lower_bound(list.begin(), list.end(), c,
                                   [](const ColliderRec* x, const ColliderRec* y) { return x->seq < y->seq; });
        list.insert(it, c);
        to->shapeDirty = true;
        bodyWaits(*to);
    }
}

void PhysicsWorld::Impl::addCollider(Collider& c) {
    if (c.rec_) return;
    auto rec = std::make_unique<ColliderRec>();
    rec->world = this;
    rec->collider = &c;
    rec->seq = nextSeq++;
    rec->kind = c.shapeKind_;
    if (!freeSlots.empty()) {
        rec->slot = freeSlots.back();
        freeSlots.pop_back();
        slots[static_cast<std::size_t>(rec->slot)] = rec.get();
    } else {
        rec->slot = static_cast<int>(slots.size());
        slots.push_back(rec.get());
    }
    c.rec_ = rec.get();
    c.world_ = &owner;
    ++membership;
    ColliderRec* raw = rec.get();
    colliders.push_back(std::move(rec));
    moveCollider(raw, findBody(c.gameObject()));
}

void PhysicsWorld::Impl::removeCollider(Collider& c) {
    ColliderRec* rec = c.rec_;
    if (!rec) return;
    c.rec_ = nullptr;
    c.world_ = nullptr;
    ++membership;
    RigidBody* bodyRb = rec->body ? rec->body->rb : nullptr;
    moveCollider(rec, nullptr);
    rec->collider = nullptr;
    rec->dead = true;
    anyDead = true;
    sendExits(rec, c, bodyRb);
}

void PhysicsWorld::Impl::colliderParentChanged(Collider& c) {
    if (c.rec_) moveCollider(c.rec_, findBody(c.gameObject()));
}

void PhysicsWorld::Impl::addBody(RigidBody& rb) {
    if (rb.rec_) return;
    auto rec = std::make_unique<BodyRec>();
    rec->world = this;
    rec->rb = &rb;
    rec->seq = nextSeq++;
    rec->tag.body = rec.get();
    rb.rec_ = rec.get();
    rb.world_ = &owner;
    BodyRec* b = rec.get();
    bodies.push_back(std::move(rec));
    indexBody(*b);
    bodyWaits(*b);
    writeOrderDirty = true;
    ++bodyEpoch;
    ++membership;
    // Colliders below that now have this body as their nearest one join it. Only objects active in the
    // hierarchy can hold colliders in the world: a subtree being activated (children after their parent)
    // is skipped until it wakes, and its colliders then find this body themselves.
    auto adoptFrom = [&](GameObject& g) {
        for (auto& comp : g.components())
            if (auto* col = componentCast<Collider>(comp.get()))
                if (col->rec_ && col->world_ == &owner) moveCollider(col->rec_, b);
    };
    adoptFrom(rb.gameObject());
    std::vector<Transform*>& stack = adoptStack;
    const std::size_t base = stack.size();
    for (Transform* t : rb.transform().children()) stack.push_back(t);
    while (stack.size() > base) {
        GameObject& g = stack.back()->gameObject();
        stack.pop_back();
        if (!g.activeInHierarchy()) continue;
        if (bodySlot(&g.transform())) continue;  // it has a body of its own
        adoptFrom(g);
        const auto& kids = g.transform().children();
        for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back(*it);  // first child on top
    }
}

void PhysicsWorld::Impl::removeBody(RigidBody& rb) {
    BodyRec* b = rb.rec_;
    if (!b) return;
    unindexBody(*b);
    rb.rec_ = nullptr;
    rb.world_ = nullptr;
    b->rb = nullptr;
    b->dead = true;
    anyDead = true;
    writeOrderDirty = true;
    ++bodyEpoch;
    ++membership;
    // Each leaves the dead body's list (taken out whole: nothing to erase, nothing copied).
    const auto list = std::move(b->colliders);
    b->colliders.clear();
    for (ColliderRec* c : list) moveCollider(c, c->collider ? findBody(c->collider->gameObject()) : nullptr);
}

void PhysicsWorld::Impl::addJoint(Joint& j) {
    if (j.rec_) return;
    auto rec = std::make_unique<JointRec>();
    rec->joint = &j;
    rec->seq = nextSeq++;
    j.rec_ = rec.get();
    j.world_ = &owner;
    joints.push_back(std::move(rec));
}

void PhysicsWorld::Impl::removeJoint(Joint& j) {
    JointRec* rec = j.rec_;
    if (!rec) return;
    j.rec_ = nullptr;
    j.world_ = nullptr;
    rec->joint = nullptr;
    rec->dead = true;
    anyDead = true;
}

// ---------------------------------------------------------------------------------------------
// Bullet objects

void PhysicsWorld::Impl::addBodyToWorld(BodyRec& b) {
    if (b.inWorld || !b.body) return;
    world->addRigidBody(b.body.get(), 1, -1);
    b.inWorld = true;
    if (!b.gravity || b.kinematic) b.body->setGravity(btVector3(0, 0, 0));
}

void PhysicsWorld::Impl::wakeTouching(const btCollisionObject* o) {
    const int n = dispatcher->getNumManifolds();
    for (int i = 0; i < n; ++i) {
        btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
        if (m->getNumContacts() == 0) continue;
        const btCollisionObject* other = m->getBody0() == o ? m->getBody1() : m->getBody1() == o ? m->getBody0() : nullptr;
        if (other && !other->isStaticOrKinematicObject()) const_cast<btCollisionObject*>(other)->activate(true);
    }
}

void PhysicsWorld::Impl::removeBodyFromWorld(BodyRec& b) {
    if (!b.inWorld) return;
    if (pairsDeferred && b.builtIn == flushSerial) {
        // Made in this flush, whose pairs are not searched yet: it has no pairs and no contacts.
        btOverlappingPairCache* cache = broadphase->m_paircache;
        broadphase->m_paircache = &noPairs;
        world->removeRigidBody(b.body.get());
        broadphase->m_paircache = cache;
    } else {
        wakeTouching(b.body.get());
        world->removeRigidBody(b.body.get());
    }
    b.inWorld = false;
}

namespace {

bool leavingProxy(const btBroadphaseProxy* p) {
    const ObjectTag* t = tagOf(static_cast<const btCollisionObject*>(p->m_clientObject));
    return t && t->leaving;
}

// Frees the contact algorithms of the pairs of leaving objects, keeping the pairs (as Bullet cleans
// an object's pairs before it takes it out).
struct CleanLeaving : btOverlapCallback {
    btOverlappingPairCache* cache;
    btDispatcher* dispatcher;
    CleanLeaving(btOverlappingPairCache* c, btDispatcher* d) : cache(c), dispatcher(d) {}
    bool processOverlap(btBroadphasePair& pair) override {
        if (leavingProxy(pair.m_pProxy0) || leavingProxy(pair.m_pProxy1)) cache->cleanOverlappingPair(pair, dispatcher);
        return false;
    }
};

// Drops the pairs of leaving objects.
struct DropLeaving : btOverlapCallback {
    bool processOverlap(btBroadphasePair& pair) override {
        return leavingProxy(pair.m_pProxy0) || leavingProxy(pair.m_pProxy1);
    }
};

// Adds the pairs of overlapping leaves found by a walk of two trees, as the broadphase's own pair search does.
struct TreePairs : btDbvt::ICollide {
    btDbvtBroadphase& broadphase;
    explicit TreePairs(btDbvtBroadphase& b) : broadphase(b) {}
    void Process(const btDbvtNode* a, const btDbvtNode* b) override {
        auto* pa = static_cast<btBroadphaseProxy*>(a->data);
        auto* pb = static_cast<btBroadphaseProxy*>(b->data);
        if (pa == pb) return;
        if (pa->m_uniqueId > pb->m_uniqueId) std::swap(pa, pb);
        broadphase.m_paircache->addOverlappingPair(pa, pb);
        ++broadphase.m_newpairs;
    }
};

}  // namespace

void PhysicsWorld::Impl::removeDead() {
    for (auto& j : joints)
        if (j->dead) dropConstraint(*j);
    leavingObjects.clear();
    for (auto& b : bodies) {
        if (!b->dead || !b->body) continue;
        for (auto& j : joints)
            if (j->own == b.get() || j->connected == b.get()) dropConstraint(*j);
        if (b->inWorld) leavingObjects.push_back(b->body.get());
    }
    for (auto& c : colliders)
        if (c->dead && c->object && c->inWorld) leavingObjects.push_back(c->object.get());
    removeObjects(leavingObjects);
    for (auto& b : bodies)
        if (b->dead) b->inWorld = false;
    for (auto& c : colliders)
        if (c->dead && c->object) {
            c->inWorld = false;
            c->object.reset();
            c->placed = false;
        }
    leavingObjects.clear();
}

// The bodies touching a leaving solid object are woken, its pairs cleaned and then dropped (each pass
// over every pair in order, as Bullet does for one object), and the objects taken out of the trees and
// lists in order with a pair cache that has nothing left to drop for them.
void PhysicsWorld::Impl::removeObjects(const std::vector<btCollisionObject*>& list) {
    if (list.empty()) return;
    for (btCollisionObject* o : list) tagOf(o)->leaving = true;
    const int n = dispatcher->getNumManifolds();
    for (int i = 0; i < n; ++i) {
        btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
        if (m->getNumContacts() == 0) continue;
        const btCollisionObject* o0 = m->getBody0();
        const btCollisionObject* o1 = m->getBody1();
        const ObjectTag* t0 = tagOf(o0);
        const ObjectTag* t1 = tagOf(o1);
        if (t0 && t0->leaving && !t0->trigger && !o1->isStaticOrKinematicObject())
            const_cast<btCollisionObject*>(o1)->activate(true);
        if (t1 && t1->leaving && !t1->trigger && !o0->isStaticOrKinematicObject())
            const_cast<btCollisionObject*>(o0)->activate(true);
    }
    btOverlappingPairCache* cache = broadphase->m_paircache;
    CleanLeaving clean(cache, dispatcher.get());
    cache->processAllOverlappingPairs(&clean, dispatcher.get());
    DropLeaving drop;
    cache->processAllOverlappingPairs(&drop, dispatcher.get());
    broadphase->m_paircache = &noPairs;
    for (btCollisionObject* o : list) {
        if (btRigidBody* rb = btRigidBody::upcast(o)) world->removeRigidBody(rb);
        else world->removeCollisionObject(o);
    }
    broadphase->m_paircache = cache;
    for (btCollisionObject* o : list) tagOf(o)->leaving = false;
}

// Many new objects (a level being built) search the trees once, together, at the end of the flush.
bool PhysicsWorld::Impl::deferPairs(std::size_t fresh) {
    constexpr std::size_t kMinBatch = 32;
    const std::size_t leaves = static_cast<std::size_t>(broadphase->m_sets[0].m_leaves + broadphase->m_sets[1].m_leaves);
    if (fresh < kMinBatch || fresh * 4 < leaves) return false;
    broadphase->m_deferedcollide = true;
    return true;
}

// Every object added or moved since deferPairs is in the broadphase's tree of moving objects: that
// tree against the resting one and against itself finds their pairs (pairs already known are found
// again in the cache and left as they are).
void PhysicsWorld::Impl::findDeferredPairs() {
    broadphase->m_deferedcollide = false;
    pairsDeferred = false;
    btDbvt& moving = broadphase->m_sets[0];
    btDbvt& resting = broadphase->m_sets[1];
    TreePairs found(*broadphase);
    moving.collideTTpersistentStack(moving.m_root, resting.m_root, found);
    moving.collideTTpersistentStack(moving.m_root, moving.m_root, found);
}

void PhysicsWorld::Impl::createBody(BodyRec& b) {
    btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, nullptr, btVector3(1, 1, 1));
    info.m_friction = 0.6f;
    b.body = std::make_unique<btRigidBody>(info);
    b.builtIn = flushSerial;
    ++bodyEpoch;
    b.body->setUserPointer(&b.tag);
    b.body->setCollisionFlags(b.body->getCollisionFlags() | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
    b.body->setSleepingThresholds(0.1f, 0.1f);
    b.body->setFlags(b.body->getFlags() & ~BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY);
    b.kinematic = false;
    b.gravity = true;
    b.constraints = -1;
    b.ccd = -1;
    rebuildBody(b);
}

void PhysicsWorld::Impl::applyBodySettings(BodyRec& b) {
    RigidBody& rb = *b.rb;
    btRigidBody& body = *b.body;
    float mass = rb.mass;
    if (!std::isfinite(mass)) mass = 1;
    mass = std::max(mass, kMinMass);
    bool kin = rb.isKinematic;
    bool reapplyGravity = false;
    if (kin != b.kinematic || mass != b.mass) {
        bool toggle = kin != b.kinematic && b.inWorld;
        if (toggle) removeBodyFromWorld(b);
        int flags = body.getCollisionFlags();
        if (kin) {
            body.setMassProps(0, btVector3(0, 0, 0));
            flags = (body.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT) &
                    ~btCollisionObject::CF_STATIC_OBJECT;
            body.setCollisionFlags(flags);
            body.forceActivationState(DISABLE_DEACTIVATION);
        } else {
            body.setMassProps(mass, b.inertia * mass);
            flags = body.getCollisionFlags() &
                    ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
            body.setCollisionFlags(flags);
            if (b.kinematic || body.getActivationState() == DISABLE_DEACTIVATION) {
                body.forceActivationState(ACTIVE_TAG);
                body.setDeactivationTime(0);
            }
        }
        body.updateInertiaTensor();
        b.kinematic = kin;
        b.mass = mass;
        reapplyGravity = true;
        if (toggle) {
            addBodyToWorld(b);
            body.setInterpolationWorldTransform(body.getWorldTransform());
        }
        body.activate(true);
    }
    if (rb.useGravity != b.gravity || reapplyGravity) {
        b.gravity = rb.useGravity;
        if (b.gravity && !b.kinematic) {
            body.setFlags(body.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
            body.setGravity(toBt(gravity));
        } else {
            body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
            body.setGravity(btVector3(0, 0, 0));
        }
        body.activate(true);
    }
    int cons = static_cast<int>(rb.constraints);
    if (cons != b.constraints) {
        auto on = [cons](RigidbodyConstraints f) { return (cons & static_cast<int>(f)) ? 0.0f : 1.0f; };
        body.setLinearFactor(btVector3(on(RigidbodyConstraints::FreezePositionX), on(RigidbodyConstraints::FreezePositionY),
                                       on(RigidbodyConstraints::FreezePositionZ)));
        body.setAngularFactor(btVector3(on(RigidbodyConstraints::FreezeRotationX),
                                        on(RigidbodyConstraints::FreezeRotationY),
                                        on(RigidbodyConstraints::FreezeRotationZ)));
        b.constraints = cons;
    }
    int ccd = static_cast<int>(rb.collisionDetectionMode);
    if (ccd != b.ccd) {
        b.ccd = ccd;
        if (ccd == static_cast<int>(CollisionDetectionMode::Discrete)) {
            body.setCcdMotionThreshold(0);
            body.setCcdSweptSphereRadius(0);
        } else {
            btVector3 mn, mx;
            body.getCollisionShape()->getAabb(btTransform::getIdentity(), mn, mx);
            btVector3 ext = mx - mn;
            btScalar r = 0.5f * std::max(btScalar(0.01), ext[ext.minAxis()]);
            body.setCcdMotionThreshold(r * 0.5f);
            body.setCcdSweptSphereRadius(r * 0.8f);
        }
    }
}

void PhysicsWorld::Impl::syncBodyPose(BodyRec& b) {
    btRigidBody& body = *b.body;
    if (b.syncPending) {
        b.syncPending = false;
        pendingSynced = true;
    }
    const Pose& cur = b.pose;
    if (b.movePending) {
        b.movePending = false;
        Vector3 p = b.moveHasPos ? b.movePos : cur.position;
        Quaternion q = b.moveHasRot ? glm::normalize(b.moveRot) : cur.rotation;
        b.moveHasPos = b.moveHasRot = false;
        btTransform t = toTransform(p + q * b.com, q);
        body.setWorldTransform(t);
        if (b.kinematic) {
            b.writeKinematic = true;  // swept during the step, then written to the transform
        } else {
            body.updateInertiaTensor();  // the world inertia follows the new rotation
            body.setInterpolationWorldTransform(t);
            b.lastPose = setWorldPose(b.rb->transform(), p, q);
            b.pose = b.lastPose;
        }
        body.activate(true);
        if (b.inWorld) world->updateSingleAabb(&body);
        b.synced = true;
        return;
    }
    if (b.synced && cur == b.lastPose) return;
    if (!finitePose(cur)) return;  // a transform set to NaN or infinity is not followed
    btTransform t = toTransform(cur.position + cur.rotation * b.com, cur.rotation);
    body.setWorldTransform(t);
    body.setInterpolationWorldTransform(t);
    if (!b.kinematic) body.updateInertiaTensor();
    if (b.synced) body.activate(true);
    if (b.inWorld) world->updateSingleAabb(&body);
    b.lastPose = cur;
    b.synced = true;
}

void PhysicsWorld::Impl::syncPending(BodyRec& b) {
    if (b.poseStale) {
        b.pose = worldPose(b.rb->transform());
        b.poseStale = false;
    }
    syncBodyPose(b);
}

namespace {

// Whether a primitive collider's sizes times `scale` stay far from overflowing its volume.
bool modestSize(const ColliderRec& r, const Vector3& scale) {
    auto modest = [](float v) { return std::isfinite(v) && std::fabs(v) < 1e4f; };
    if (!modest(scale.x) || !modest(scale.y) || !modest(scale.z)) return false;
    const Collider& c = *r.collider;
    switch (r.kind) {
        case 0: {
            const Vector3& s = static_cast<const BoxCollider&>(c).size;
            return modest(s.x) && modest(s.y) && modest(s.z);
        }
        case 1: return modest(static_cast<const SphereCollider&>(c).radius);
        case 2: {
            auto& cap = static_cast<const CapsuleCollider&>(c);
            return modest(cap.radius) && modest(cap.height);
        }
        default: return false;
    }
}

}  // namespace

bool PhysicsWorld::Impl::unbuiltPosition(const BodyRec& b, Vector3& out) const {
    if (b.body || b.dead || !b.rb || b.movePending || stepping) return false;
    const Pose pose = worldPose(b.rb->transform());
    if (!finitePose(pose)) return false;
    // The centre of mass as rebuildBody will work it out: the set one, or that of the only solid part
    // when every part sits on the body's own object (a part elsewhere or a mesh needs the shapes built).
    Vector3 com(0);
    if (b.rb->centerOfMassSet()) {
        com = b.rb->centerOfMassSetting();
        for (int i = 0; i < 3; ++i)
            if (!std::isfinite(com[i])) com[i] = 0;
    } else {
        const ColliderRec* solid = nullptr;
        for (const ColliderRec* c : b.colliders) {
            if (!c->collider || &c->collider->transform() != &b.rb->transform()) return false;
            if (c->collider->isTrigger) continue;
            if (solid || !modestSize(*c, pose.scale)) return false;
            solid = c;
        }
        if (solid) {
            const Pose rel{Vector3(0), math::identity, pose.scale};
            com += (rel.position + rel.rotation * (rel.scale * solid->collider->center)) * 1.0f;
            for (int i = 0; i < 3; ++i)
                if (!std::isfinite(com[i])) com[i] = 0;
        }
    }
    // As Bullet gives it back once the body is placed there.
    const btTransform t = toTransform(pose.position + pose.rotation * com, pose.rotation);
    out = toGlm(t.getOrigin()) - toGlm(t.getRotation()) * com;
    return true;
}

void PhysicsWorld::Impl::removeOwnObject(ColliderRec& r) {
    if (r.inWorld && !r.tag.trigger) wakeTouching(r.object.get());
    if (r.inWorld) world->removeCollisionObject(r.object.get());
    r.inWorld = false;
    r.object.reset();
    r.placed = false;
}

void PhysicsWorld::Impl::placeOwnObject(ColliderRec& r) {
    bool need = r.shape && (!r.body || r.trigger);
    if (!need) {
        if (r.object) removeOwnObject(r);
        return;
    }
    bool isStatic = !r.body;
    if (!r.object) {
        r.object = std::make_unique<btCollisionObject>();
        r.object->setUserPointer(&r.tag);
    }
    if (!r.inWorld || r.object->getCollisionShape() != r.shape.get() || r.tag.body != r.body ||
        r.tag.trigger != r.trigger) {
        if (r.inWorld) {
            if (!r.tag.trigger) wakeTouching(r.object.get());
            world->removeCollisionObject(r.object.get());
        }
        r.inWorld = false;
        r.tag = ObjectTag{r.body, &r, r.trigger, false};
        r.object->setCollisionShape(r.shape.get());
        int flags = btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK |
                    (r.trigger ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0) |
                    (isStatic ? btCollisionObject::CF_STATIC_OBJECT : btCollisionObject::CF_KINEMATIC_OBJECT);
        r.object->setCollisionFlags(flags);
        r.object->forceActivationState(isStatic ? ISLAND_SLEEPING : DISABLE_DEACTIVATION);
        r.placed = false;
    }
    if (isStatic && (!r.placed || !(r.pose == r.lastPose)) && finitePose(r.pose)) {
        if (r.placed && r.inWorld && !r.trigger) wakeTouching(r.object.get());
        const Pose& p = r.pose;
        r.object->setWorldTransform(toTransform(p.position + p.rotation * (p.scale * r.center), p.rotation));
        r.lastPose = p;
        r.placed = true;
        if (r.inWorld) world->updateSingleAabb(r.object.get());
    }
    if (!r.inWorld) {
        world->addCollisionObject(r.object.get(), 1, -1);
        r.inWorld = true;
    }
}

void PhysicsWorld::Impl::placeAttachedTriggers(bool updateAabb, bool onlyMarked) {
    if (attachedTriggersDirty) {
        attachedTriggers.clear();
        for (auto& up : colliders)
            if (!up->dead && up->body && up->trigger) attachedTriggers.push_back(up.get());
        attachedTriggersDirty = false;
    }
    for (ColliderRec* rp : attachedTriggers) {
        ColliderRec& r = *rp;
        if (r.dead || !r.body || !r.trigger || !r.object || !r.body->body) continue;
        // In a flush only a body synced or rebuilt there, or a part looked at there, can have moved.
        if (onlyMarked && r.markedIn != flushSerial && r.body->markedIn != flushSerial &&
            r.body->movedIn != flushSerial)
            continue;
        const btTransform t = r.body->body->getWorldTransform() * r.local;
        if (t == r.object->getWorldTransform()) continue;  // in place (a new shape is re-added whole)
        r.object->setWorldTransform(t);
        if (updateAabb && r.inWorld) world->updateSingleAabb(r.object.get());
    }
}

namespace {

// The pose of `t` from the pose of its ancestor `top`; worldPose when `top` is not above it.
Pose composeDown(const Pose& topPose, const Transform& t, const Transform& top) {
    const Transform* p = t.parent();
    if (p == &top) return compose(topPose, t);
    if (!p) return worldPose(t);
    return compose(composeDown(topPose, *p, top), t);
}

std::uint32_t bitsOf(float v) { return std::bit_cast<std::uint32_t>(v); }
bool sameBits(float a, float b) { return bitsOf(a) == bitsOf(b); }
bool sameBits(const Vector3& a, const Vector3& b) {
    return sameBits(a.x, b.x) && sameBits(a.y, b.y) && sameBits(a.z, b.z);
}

// Keys compared bit for bit: a size that is not a number equals itself, so its shape is built once.
bool sameKey(const ShapeKey& a, const ShapeKey& b) {
    return a.kind == b.kind && sameBits(a.size, b.size) && sameBits(a.radius, b.radius) &&
           sameBits(a.height, b.height) && a.direction == b.direction && a.convex == b.convex && a.mesh == b.mesh &&
           a.meshVersion == b.meshVersion && sameBits(a.scale, b.scale) && a.hull == b.hull;
}

// The inputs of a collider's shape: its settings and `scale`.
ShapeKey keyOf(const ColliderRec& r, const Vector3& scale) {
    const Collider& c = *r.collider;
    ShapeKey key;
    key.kind = r.kind;
    key.scale = scale;
    switch (r.kind) {
        case 0: key.size = static_cast<const BoxCollider&>(c).size; break;
        case 1: key.radius = static_cast<const SphereCollider&>(c).radius; break;
        case 2: {
            auto& cap = static_cast<const CapsuleCollider&>(c);
            key.radius = cap.radius;
            key.height = cap.height;
            key.direction = std::clamp(cap.direction, 0, 2);
            break;
        }
        case 3: {
            auto& mc = static_cast<const MeshCollider&>(c);
            key.mesh = mc.sharedMesh.get();
            key.meshVersion = key.mesh ? key.mesh->version() : 0;
            key.convex = mc.convex;
            key.hull = mc.convex || r.body != nullptr;
            break;
        }
        default: break;
    }
    return key;
}

// Whether a built collider's settings differ from what it was built and placed from (keyOf's fields,
// read directly: every collider's are compared at every flush).
bool settingsChanged(const ColliderRec& r) {
    const Collider& c = *r.collider;
    const ShapeKey& k = r.key;
    if (!r.built || c.isTrigger != r.trigger || !sameBits(c.center, r.center)) return true;
    switch (r.kind) {
        case 0: return !sameBits(static_cast<const BoxCollider&>(c).size, k.size);
        case 1: return !sameBits(static_cast<const SphereCollider&>(c).radius, k.radius);
        case 2: {
            auto& cap = static_cast<const CapsuleCollider&>(c);
            return !sameBits(cap.radius, k.radius) || !sameBits(cap.height, k.height) ||
                   std::clamp(cap.direction, 0, 2) != k.direction;
        }
        case 3: {
            auto& mc = static_cast<const MeshCollider&>(c);
            const Mesh* mesh = mc.sharedMesh.get();
            return mesh != k.mesh || (mesh ? mesh->version() : 0) != k.meshVersion || mc.convex != k.convex ||
                   (mc.convex || r.body != nullptr) != k.hull;
        }
        default: return false;
    }
}

}  // namespace

void PhysicsWorld::Impl::orderBodies() {
    const unsigned long hierarchy = Transform::hierarchyEpoch();
    if (!writeOrderDirty && orderedHierarchy == hierarchy && orderedBodyEpoch == bodyEpoch) return;
    writeOrder.clear();
    for (auto& b : bodies)
        if (!b->dead) {
            int d = 0;
            for (const Transform* t = b->rb->transform().parent(); t; t = t->parent()) ++d;
            b->depth = d;
            writeOrder.push_back(b.get());
        }
    std::stable_sort(writeOrder.begin(), writeOrder.end(),
                     [](const BodyRec* x, const BodyRec* y) { return x->depth < y->depth; });
    int order = 0;
    for (BodyRec* b : writeOrder) {
        b->order = order++;
        const Transform* parent = b->rb->transform().parent();
        b->parentBody = parent ? findBody(parent->gameObject()) : nullptr;
    }
    writeOrderDirty = false;
    orderedHierarchy = hierarchy;
    orderedBodyEpoch = bodyEpoch;
}

void PhysicsWorld::Impl::markCollider(ColliderRec& r) {
    if (r.markedIn == flushSerial) return;
    r.markedIn = flushSerial;
    markedColliders.push_back(&r);
}

void PhysicsWorld::Impl::markBody(BodyRec& b) {
    if (b.markedIn == flushSerial) return;
    b.markedIn = flushSerial;
    markedBodies.push_back(&b);
}

void PhysicsWorld::Impl::bodyWaits(BodyRec& b) {
    if (b.waiting) return;
    b.waiting = true;
    waitingBodies.push_back(&b);
}

void PhysicsWorld::Impl::markMovedBody(BodyRec& b) {
    if (b.movedIn == flushSerial) return;
    b.movedIn = flushSerial;
    movedBodies.push_back(&b);
}

namespace {

std::size_t chainHash(const Transform* t, int bits) {
    return static_cast<std::size_t>((reinterpret_cast<std::uintptr_t>(t) >> 4) * 0x9E3779B97F4A7C15ull >> (64 - bits));
}

}  // namespace

std::size_t PhysicsWorld::Impl::chainSlot(const Transform* t) const {
    const std::size_t mask = chainSlots.size() - 1;
    for (std::size_t i = chainHash(t, chainBits);; i = (i + 1) & mask) {
        if (chainSlots[i] == t) return i;
        if (!chainSlots[i]) return kNoSlot;
    }
}

// Every record's transform and the transforms above it, in an open-addressed table at most half full.
void PhysicsWorld::Impl::rebuildChains() {
    chainHierarchy = Transform::hierarchyEpoch();
    chainMembership = membership;
    for (;;) {
        std::fill(chainSlots.begin(), chainSlots.end(), nullptr);
        std::size_t count = 0;
        bool full = false;
        auto addChain = [&](const Transform* t) {
            for (; t && !full; t = t->parent()) {
                const std::size_t mask = chainSlots.size() - 1;
                std::size_t i = chainHash(t, chainBits);
                while (chainSlots[i] && chainSlots[i] != t) i = (i + 1) & mask;
                if (chainSlots[i]) return;  // it and everything above it are in already
                chainSlots[i] = t;
                full = ++count * 2 > chainSlots.size();
            }
        };
        for (auto& c : colliders)
            if (!c->dead && !full) addChain(&c->collider->transform());
        for (auto& b : bodies)
            if (!b->dead && !full) addChain(&b->rb->transform());
        if (!full) break;
        ++chainBits;
        chainSlots.assign(std::size_t{1} << chainBits, nullptr);
    }
    // The records by the slot of their transform.
    chainScratch.clear();
    for (auto& c : colliders)
        if (!c->dead) chainScratch.push_back({chainSlot(&c->collider->transform()), {c.get(), nullptr}});
    for (auto& b : bodies)
        if (!b->dead) chainScratch.push_back({chainSlot(&b->rb->transform()), {nullptr, b.get()}});
    std::sort(chainScratch.begin(), chainScratch.end(),
              [](const auto& x, const auto& y) { return x.first < y.first; });
    chainFirst.assign(chainSlots.size(), 0);
    chainCount.assign(chainSlots.size(), 0);
    chainRecords.clear();
    for (const auto& [slot, rec] : chainScratch) {
        if (chainCount[slot]++ == 0) chainFirst[slot] = static_cast<std::uint32_t>(chainRecords.size());
        chainRecords.push_back(rec);
        if (rec.collider) rec.collider->chainSlot = slot;
    }
    // Poses kept from earlier flushes are never read again (their serial is older), so only a grown
    // table needs room.
    if (chainPosedIn.size() != chainSlots.size()) {
        chainPoses.resize(chainSlots.size());
        chainPosedIn.assign(chainSlots.size(), 0);
    }
}

const Pose& PhysicsWorld::Impl::chainPose(std::size_t slot) {
    if (chainPosedIn[slot] == flushSerial) return chainPoses[slot];
    const Transform& t = *chainSlots[slot];
    const Transform* p = t.parent();
    Pose w;
    if (!p) w = {t.localPosition(), t.localRotation(), t.localScale()};
    else if (const std::size_t ps = chainSlot(p); ps != kNoSlot) w = compose(chainPose(ps), t);
    else w = compose(worldPose(*p), t);
    chainPoses[slot] = w;
    chainPosedIn[slot] = flushSerial;
    return chainPoses[slot];
}

Pose PhysicsWorld::Impl::flushPose(const Transform& t) {
    const std::size_t slot = chainSlot(&t);
    return slot == kNoSlot ? worldPose(t) : chainPose(slot);
}

// A changed transform moves every record at or below it. A transform below another changed one is
// covered by that one's walk; transforms of other scenes (another world's) are passed over, and so is
// every subtree without a record in it.
void PhysicsWorld::Impl::markMoved() {
    if (chainHierarchy != Transform::hierarchyEpoch() || chainMembership != membership) rebuildChains();
    auto& stack = walkScratch;
    const bool complete = changes.read([this, &stack](Transform& t) {
        if (!t.gameObject().alive() || t.gameObject().scene() != &scene) return;
        const std::size_t slot = chainSlot(&t);
        if (slot == kNoSlot) return;
        for (const Transform* p = t.parent(); p; p = p->parent())
            if (changes.listed(*p)) return;
        stack.clear();
        stack.push_back({&t, slot});
        while (!stack.empty()) {
            const auto [x, at] = stack.back();
            stack.pop_back();
            const std::uint32_t first = chainFirst[at];
            for (std::uint32_t k = first; k < first + chainCount[at]; ++k) {
                const ChainRecord& r = chainRecords[k];
                if (r.collider) markCollider(*r.collider);
                else if (!(queryFlush && r.body->poseStale)) markMovedBody(*r.body);  // left whole: see flush
            }
            for (const Transform* c : x->children())
                if (const std::size_t s = chainSlot(c); s != kNoSlot) stack.push_back({c, s});
        }
    });
    if (complete) return;
    for (auto& c : colliders)
        if (!c->dead) markCollider(*c);
    for (auto& b : bodies)
        if (!b->dead) markMovedBody(*b);
}

// Colliders: shapes from their settings and scale; static ones placed. Replaced shapes live until the
// bodies holding them are rebuilt (this flush), so they are kept in the retired lists until then.
void PhysicsWorld::Impl::updateCollider(ColliderRec& r) {
    Collider& c = *r.collider;
    Vector3 scale;
    bool poseFresh = false;
    if (r.body) {
        Pose rel;
        const Transform& top = r.body->rb->transform();
        if (!relativePose(c.transform(), top, r.body->pose.scale, rel)) rel = {Vector3(0), math::identity, r.body->pose.scale};
        if (!r.relativeSet || !(rel == r.relative)) {
            r.relative = rel;
            r.relativeSet = true;
            r.body->shapeDirty = true;
            markBody(*r.body);
        }
        scale = r.relative.scale;
    } else {
        const std::size_t slot = r.chainSlot;
        const bool inChain = slot < chainSlots.size() && chainSlots[slot] == &c.transform();
        r.pose = inChain ? chainPose(slot) : worldPose(c.transform());
        poseFresh = true;
        scale = r.pose.scale;
    }
    r.posed = true;
    const ShapeKey key = keyOf(r, scale);
    bool changed = false;
    if (!r.built || !sameKey(key, r.key)) {
        if (r.shape) retiredShapes.push_back(std::move(r.shape));
        if (r.meshArray) retiredArrays.push_back(std::move(r.meshArray));
        if (r.bvh) retiredBvhs.push_back(std::move(r.bvh));
        retiredVerts.push_back(std::move(r.meshVerts));
        retiredIdx.push_back(std::move(r.meshIdx));
        buildShape(r, key);
        changed = true;
    }
    if (c.isTrigger != r.trigger || !sameBits(c.center, r.center)) {
        if (r.trigger != c.isTrigger) attachedTriggersDirty = true;
        r.trigger = c.isTrigger;
        r.center = c.center;
        r.placed = false;
        changed = true;
    }
    if (changed && r.body) {
        r.body->shapeDirty = true;
        markBody(*r.body);
    }
    // A static collider placed at a pose that was not computed again, as built, stays where it is.
    const bool settled = !r.body && !changed && !poseFresh && r.placed && r.inWorld && r.object &&
                         r.object->getCollisionShape() == r.shape.get() && !r.tag.body && r.tag.trigger == r.trigger;
    if (!settled && (r.object || (r.shape && (!r.body || r.trigger)))) placeOwnObject(r);
}

// ---------------------------------------------------------------------------------------------
// Flush and step

// Only records listed by this flush are looked at: those below a transform changed since the last
// flush, colliders that are new, changed body or changed a setting (settings are public fields, so
// every collider's are compared; a query's flush compares those it may find), and bodies that are
// new, to be rebuilt or moved. Listed records are
// handled in creation order, as a pass over every record would, so Bullet sees the same calls in the
// same order. Layers and collision switches are read for the step only (queries read them live).
void PhysicsWorld::Impl::flush(bool withJoints, const Filter* query) {
    if (stepping) return;
    if (anyDead) removeDead();
    ++flushSerial;
    markedColliders.clear();
    markedBodies.clear();
    movedBodies.clear();
    orderBodies();
    queryFlush = query != nullptr;
    markMoved();
    // Bodies told to wait for this flush (new, to be rebuilt, a move waiting): new ones need a pose.
    for (BodyRec* b : waitingBodies) {
        b->waiting = false;
        if (b->dead) continue;
        markBody(*b);
        if (!b->posed || b->poseStale) markMovedBody(*b);
    }
    waitingBodies.clear();
    if (!pendingSyncs.empty()) markPending(query);
    for (auto& up : colliders) {
        ColliderRec& r = *up;
        if (r.dead) continue;
        if (withJoints) r.layer = r.collider->gameObject().layer();
        // A query leaves the settings of colliders it cannot find to a later flush.
        if (r.markedIn != flushSerial && (!r.posed || ((!query || mayBeFound(*query, r)) && settingsChanged(r))))
            markCollider(r);
    }
    auto bySeq = [](const auto* x, const auto* y) { return x->seq < y->seq; };

    // Poses of the moved bodies, parents first: a body below another starts from that body's pose,
    // which is current (it did not move, or was just computed).
    std::sort(movedBodies.begin(), movedBodies.end(),
              [](const BodyRec* x, const BodyRec* y) { return x->order < y->order; });
    // A query passes by a built kinematic body without colliders (no query finds it) whole: it is left
    // pending, and its pose is worked out by the flush that syncs it.
    for (BodyRec* bp : movedBodies) {
        BodyRec& b = *bp;
        if (query && b.body && !b.shapeDirty && b.kinematic && b.synced && !b.movePending && b.colliders.empty()) {
            b.poseStale = true;
            if (!b.syncPending) {
                pendingSyncs.push_back(&b);
                pendingObjectsDirty = true;
            }
            b.syncPending = true;
            continue;
        }
        const Transform& t = b.rb->transform();
        const BodyRec* pb = b.parentBody;
        b.pose = pb && pb->posed && !pb->poseStale ? composeDown(pb->pose, t, pb->rb->transform()) : flushPose(t);
        b.posed = true;
        b.poseStale = false;
    }
    std::sort(markedColliders.begin(), markedColliders.end(), bySeq);
    std::size_t fresh = 0;
    for (const ColliderRec* r : markedColliders) fresh += r->built ? 0 : 1;
    for (const BodyRec* b : markedBodies) fresh += b->body ? 0 : 1;
    pairsDeferred = deferPairs(fresh);
    for (ColliderRec* r : markedColliders) updateCollider(*r);

    // Bodies: shape, settings, then the pose from the transform.
    auto updateBody = [&](BodyRec& b) {
        if (!b.body) createBody(b);
        else if (b.shapeDirty) rebuildBody(b);
        // Mass, kinematic and gravity do not change what a query finds: the step applies them, unless
        // the body is new or rebuilt (its mass is unset) or a move waits (it depends on the body kind).
        if (withJoints || b.movePending || b.mass < 0) applyBodySettings(b);
        // A synced body whose pose was not computed again has nothing to sync. A kinematic one this
        // query cannot find (with no trigger placed from it) keeps its place in Bullet until a flush
        // that may find it or the step's: animated bones move several times between steps.
        if (!b.synced || b.movePending || b.movedIn == flushSerial || b.syncPending) {
            if (query && b.kinematic && b.synced && !b.movePending && !hasTrigger(b) && !mayFind(*query, b)) {
                if (!b.syncPending) {
                    pendingSyncs.push_back(&b);
                    pendingObjectsDirty = true;
                }
                b.syncPending = true;
            } else {
                syncBodyPose(b);
            }
        }
    };
    if (withJoints) {
        for (auto& up : bodies)
            if (!up->dead) {
                up->detect = up->rb->detectCollisions;
                updateBody(*up);
            }
    } else {
        for (BodyRec* b : movedBodies) markBody(*b);
        std::sort(markedBodies.begin(), markedBodies.end(), bySeq);
        for (BodyRec* b : markedBodies) updateBody(*b);
    }
    retiredShapes.clear();
    retiredBvhs.clear();
    retiredArrays.clear();
    retiredVerts.clear();
    retiredIdx.clear();
    placeAttachedTriggers(true, true);
    if (pairsDeferred) findDeferredPairs();
    if (pendingSynced) {
        std::erase_if(pendingSyncs, [](const BodyRec* b) { return !b->syncPending; });
        pendingObjectsDirty = true;
        pendingSynced = false;
    }
    freeDead();
    if (withJoints)
        for (auto& j : joints)
            if (!j->dead) updateJoint(*j);

    orderBodies();
}

// Bodies left for later by earlier queries: a flush syncs those its query may find. The layers of
// their objects are read first, as they may have changed since (most queries find none to sync).
void PhysicsWorld::Impl::markPending(const Filter* query) {
    if (query && !query->only) {
        if (pendingObjectsDirty || pendingMembership != membership) {
            pendingObjects.clear();
            for (const BodyRec* b : pendingSyncs)
                if (!b->dead)
                    for (const ColliderRec* c : b->colliders)
                        if (c->collider) pendingObjects.push_back(&c->collider->gameObject());
            pendingObjectsDirty = false;
            pendingMembership = membership;
        }
        bool any = false;
        for (const GameObject* g : pendingObjects) {
            const auto layer = static_cast<unsigned>(g->layer());
            if (layer < 32 && ((query->mask >> layer) & 1u)) {
                any = true;
                break;
            }
        }
        if (!any) return;
    }
    for (BodyRec* b : pendingSyncs)
        if (b->syncPending && !b->dead && (!query || mayFind(*query, *b))) {
            markBody(*b);
            if (b->poseStale) markMovedBody(*b);
        }
}

void PhysicsWorld::Impl::freeDead() {
    if (!anyDead || delivering > 0) return;
    pairs.erase(std::remove_if(pairs.begin(), pairs.end(),
                               [](const Pair& p) { return p.gone || p.a->dead || p.b->dead; }),
                pairs.end());
    joints.erase(std::remove_if(joints.begin(), joints.end(), [](const auto& j) { return j->dead; }), joints.end());
    std::erase_if(waitingBodies, [](const BodyRec* b) { return b->dead; });
    if (std::erase_if(pendingSyncs, [](const BodyRec* b) { return b->dead; }) > 0) pendingObjectsDirty = true;
    bodies.erase(std::remove_if(bodies.begin(), bodies.end(), [](const auto& b) { return b->dead; }), bodies.end());
    deadSeqs.clear();
    for (auto& c : colliders)
        if (c->dead) {
            if (c->object) removeOwnObject(*c);
            slots[static_cast<std::size_t>(c->slot)] = nullptr;
            freeSlots.push_back(c->slot);
            deadSeqs.push_back(c->seq);  // in creation order, so sorted
        }
    // Ignored pairs of the dead colliders go in one pass over the set.
    if (!ignoredPairs.empty() && !deadSeqs.empty())
        std::erase_if(ignoredPairs, [this](const std::pair<std::uint64_t, std::uint64_t>& p) {
            return std::binary_search(deadSeqs.begin(), deadSeqs.end(), p.first) ||
                   std::binary_search(deadSeqs.begin(), deadSeqs.end(), p.second);
        });
    colliders.erase(std::remove_if(colliders.begin(), colliders.end(), [](const auto& c) { return c->dead; }),
                    colliders.end());
    attachedTriggersDirty = true;  // the list may hold freed records
    anyDead = false;
}

void PhysicsWorld::Impl::writeBack() {
    for (BodyRec* b : writeOrder) {
        if (b->dead || !b->body) continue;
        btRigidBody& body = *b->body;
        if (b->kinematic) {
            if (!b->writeKinematic) continue;
            b->writeKinematic = false;
        } else if (!b->wasAwake && !body.isActive()) {
            continue;
        }
        const btTransform& t = body.getWorldTransform();
        Quaternion q = toGlm(t.getRotation());
        Vector3 p = toGlm(t.getOrigin()) - q * b->com;
        if (!std::isfinite(p.x + p.y + p.z + q.x + q.y + q.z + q.w)) continue;
        b->lastPose = setWorldPose(b->rb->transform(), p, q);
    }
}

void PhysicsWorld::Impl::restart() {
    flush();
    // Joints are built again from the bodies' current poses, as new joints would be.
    for (auto& j : joints)
        if (!j->dead && j->constraint) dropConstraint(*j);
    for (auto& j : joints)
        if (!j->dead && j->joint) updateJoint(*j);
    // Taking every object out drops its pairs and contact points; putting them back in the same order
    // into a new broadphase finds the pairs again as a new world would.
    struct Held {
        btCollisionObject* object;
        int group, mask;
        btVector3 gravity;
        std::uint64_t seq;
        std::size_t order;  // place in Bullet's list, for ties
    };
    // Lists kept between restarts (a preview restarts every aimed frame).
    static thread_local std::vector<Held> held;
    static thread_local std::vector<btTypedConstraint*> constraints;
    held.clear();
    constraints.clear();
    btCollisionObjectArray& objects = world->getCollisionObjectArray();
    held.reserve(static_cast<std::size_t>(objects.size()));
    // Back in the order their components were made (removals reorder Bullet's list).
    auto seqOf = [](const btCollisionObject* o) -> std::uint64_t {
        auto* tag = static_cast<const ObjectTag*>(o->getUserPointer());
        if (!tag) return 0;
        if (btRigidBody::upcast(o) && tag->body) return tag->body->seq;
        return tag->collider ? tag->collider->seq : tag->body ? tag->body->seq : 0;
    };
    for (int i = 0; i < objects.size(); ++i) {
        btCollisionObject* o = objects[i];
        btBroadphaseProxy* proxy = o->getBroadphaseHandle();
        btRigidBody* rb = btRigidBody::upcast(o);
        held.push_back({o, proxy ? proxy->m_collisionFilterGroup : 1, proxy ? proxy->m_collisionFilterMask : -1,
                        rb ? rb->getGravity() : btVector3(0, 0, 0), seqOf(o), static_cast<std::size_t>(i)});
    }
    // As a stable sort by sequence would order them, without its buffer.
    std::sort(held.begin(), held.end(),
              [](const Held& a, const Held& b) { return a.seq != b.seq ? a.seq < b.seq : a.order < b.order; });
    for (auto& j : joints) {
        if (j->dead) continue;
        if (j->constraint) constraints.push_back(j->constraint.get());
        if (j->limit) constraints.push_back(j->limit.get());
    }
    for (btTypedConstraint* c : constraints) world->removeConstraint(c);
    for (auto it = held.rbegin(); it != held.rend(); ++it) {
        if (btRigidBody* rb = btRigidBody::upcast(it->object)) world->removeRigidBody(rb);
        else world->removeCollisionObject(it->object);
    }
    // A new broadphase and solver: their trees and caches depend on the history of the old ones.
    auto fresh = std::make_unique<btDbvtBroadphase>();
    world->setBroadphase(fresh.get());
    fresh->getOverlappingPairCache()->setOverlapFilterCallback(filter.get());
    broadphase = std::move(fresh);
    restingTreeLeaves = 0;
    solver->reset();
    for (const Held& h : held) {
        if (btRigidBody* rb = btRigidBody::upcast(h.object)) {
            world->addRigidBody(rb, h.group, h.mask);
            rb->setGravity(h.gravity);
            if (!rb->isStaticOrKinematicObject()) {
                rb->setDeactivationTime(0);
                if (rb->getActivationState() != DISABLE_DEACTIVATION) rb->forceActivationState(ACTIVE_TAG);
            }
        } else {
            world->addCollisionObject(h.object, h.group, h.mask);
        }
    }
    for (auto& j : joints) {
        if (j->dead || !j->joint) continue;
        if (j->constraint) world->addConstraint(j->constraint.get(), !j->collide);
        if (j->limit) world->addConstraint(j->limit.get(), !j->collide);
    }
    pairs.clear();
    points.clear();
    ++pairsSerial;
    previousPairs.clear();
}

// Objects that stop moving settle into the broadphase's second tree one insertion at a time, which
// leaves that tree deep after many arrive together (a level being built): every moved box, new pair
// search and ray then walks far down it. A large one is built again, top down, each time it has grown
// by a quarter since it was last built; the counts decide it, so runs stay alike.
void PhysicsWorld::Impl::rebuildRestingTree() {
    btDbvt& tree = broadphase->m_sets[btDbvtBroadphase::FIXED_SET];
    const int n = tree.m_leaves;
    restingTreeLeaves = std::min(restingTreeLeaves, n);
    if (n < kRestingTreeMin || n <= restingTreeLeaves + restingTreeLeaves / 4 + kRestingTreeSlack) return;
    tree.optimizeTopDown(kRestingTreeBottomUp);
    restingTreeLeaves = n;
}

void PhysicsWorld::Impl::step(float dt) {
    flush();
    const Vector3& g = ProjectSettings::current().gravity;
    if (g != gravity) {
        gravity = g;
        world->setGravity(toBt(g));
        for (auto& b : bodies)
            if (!b->dead && b->body && b->gravity && !b->kinematic) b->body->setGravity(toBt(g));
    }
    for (auto& up : bodies) {
        BodyRec& b = *up;
        if (b.dead || !b.body) continue;
        btRigidBody& body = *b.body;
        b.wasAwake = body.isActive();
        if (b.kinematic || !b.wasAwake) {
            b.preVelocity = b.kinematic ? btVector3(0, 0, 0) : body.getLinearVelocity();
            continue;
        }
        RigidBody& rb = *b.rb;
        btVector3 v = body.getLinearVelocity();
        b.preVelocity = v;
        if (rb.drag > 0) body.setLinearVelocity(v * (1.0f / (1.0f + rb.drag * dt)));
        btVector3 w = body.getAngularVelocity();
        if (rb.angularDrag > 0) w *= 1.0f / (1.0f + rb.angularDrag * dt);
        float maxW = std::max(0.0f, rb.maxAngularVelocity);
        btScalar len = w.length();
        if (len > maxW) w *= maxW / len;
        body.setAngularVelocity(w);
    }
    for (auto& j : joints)
        if (!j->dead) capDrives(*j);
    world->getSolverInfo().m_numIterations = std::clamp(owner.solverIterations, 1, 255);
    armBreaking(dt);
    stepping = true;
    world->stepSimulation(dt, 0, dt);
    stepping = false;
    ++steps;
    rebuildRestingTree();
    collectBroken();
    for (auto& b : bodies)
        if (!b->dead && b->body && b->kinematic) b->preVelocity = b->body->getLinearVelocity();
    writeBack();
    placeAttachedTriggers(true);
    std::vector<Pair>& previous = previousPairs;
    previous.swap(pairs);
    previous.erase(std::remove_if(previous.begin(), previous.end(),
                                  [](const Pair& p) { return p.gone || p.a->dead || p.b->dead; }),
                   previous.end());
    gatherPairs();
    if (deliver(previous)) previous.clear();
}

}  // namespace engine
