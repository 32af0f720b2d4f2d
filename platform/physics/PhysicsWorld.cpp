#include "platform/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "platform/core/Log.h"
#include "platform/core/ProjectSettings.h"
#include "platform/core/Scene.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/PhysicsInternal.h"
#include "platform/render/Mesh.h"

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>

namespace engine {

using namespace physics;

namespace {

constexpr float kMinMass = 0.001f;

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

// Skips the narrow phase for pairs the layers or body kinds rule out, dropping their old contacts.
void nearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info) {
    const ObjectTag* a = tagOf(static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject));
    const ObjectTag* b = tagOf(static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject));
    if (a && b && !objectsMayTouch(*a, *b)) {
        if (pair.m_algorithm) {
            btManifoldArray manifolds;
            pair.m_algorithm->getAllContactManifolds(manifolds);
            for (int i = 0; i < manifolds.size(); ++i) manifolds[i]->clearManifold();
        }
        return;
    }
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

int shapeKind(const Collider& c) {
    if (dynamic_cast<const BoxCollider*>(&c)) return 0;
    if (dynamic_cast<const SphereCollider*>(&c)) return 1;
    if (dynamic_cast<const CapsuleCollider*>(&c)) return 2;
    if (dynamic_cast<const MeshCollider*>(&c)) return 3;
    return -1;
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

BodyRec* PhysicsWorld::Impl::findBody(const GameObject& g) const {
    for (const Transform* t = &g.transform(); t; t = t->parent())
        for (auto& c : t->gameObject().components())
            if (auto* rb = componentCast<RigidBody>(c.get()))
                if (rb->rec_ && rb->world_ == &owner && !rb->rec_->dead) return rb->rec_;
    return nullptr;
}

void PhysicsWorld::Impl::moveCollider(ColliderRec* c, BodyRec* to) {
    if (c->body == to) return;
    attachedTriggersDirty = true;
    if (c->body) {
        auto& list = c->body->colliders;
        list.erase(std::remove(list.begin(), list.end(), c), list.end());
        c->body->shapeDirty = true;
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
    }
}

void PhysicsWorld::Impl::addCollider(Collider& c) {
    if (c.rec_) return;
    auto rec = std::make_unique<ColliderRec>();
    rec->world = this;
    rec->collider = &c;
    rec->seq = nextSeq++;
    rec->kind = shapeKind(c);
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
    ColliderRec* raw = rec.get();
    colliders.push_back(std::move(rec));
    moveCollider(raw, findBody(c.gameObject()));
}

void PhysicsWorld::Impl::removeCollider(Collider& c) {
    ColliderRec* rec = c.rec_;
    if (!rec) return;
    c.rec_ = nullptr;
    c.world_ = nullptr;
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
    writeOrderDirty = true;
    ++bodyEpoch;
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
        bool ownBody = false;
        for (auto& comp : g.components())
            if (auto* other = componentCast<RigidBody>(comp.get()))
                if (other->rec_ && other->world_ == &owner) ownBody = true;
        if (ownBody) continue;
        adoptFrom(g);
        const auto& kids = g.transform().children();
        for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back(*it);  // first child on top
    }
}

void PhysicsWorld::Impl::removeBody(RigidBody& rb) {
    BodyRec* b = rb.rec_;
    if (!b) return;
    rb.rec_ = nullptr;
    rb.world_ = nullptr;
    b->rb = nullptr;
    b->dead = true;
    anyDead = true;
    writeOrderDirty = true;
    ++bodyEpoch;
    auto list = b->colliders;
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
    wakeTouching(b.body.get());
    world->removeRigidBody(b.body.get());
    b.inWorld = false;
}

void PhysicsWorld::Impl::createBody(BodyRec& b) {
    btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, nullptr, btVector3(1, 1, 1));
    info.m_friction = 0.6f;
    b.body = std::make_unique<btRigidBody>(info);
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
    if (b.synced) body.activate(true);
    if (b.inWorld) world->updateSingleAabb(&body);
    b.lastPose = cur;
    b.synced = true;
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

void PhysicsWorld::Impl::placeAttachedTriggers(bool updateAabb) {
    if (attachedTriggersDirty) {
        attachedTriggers.clear();
        for (auto& up : colliders)
            if (!up->dead && up->body && up->trigger) attachedTriggers.push_back(up.get());
        attachedTriggersDirty = false;
    }
    for (ColliderRec* rp : attachedTriggers) {
        ColliderRec& r = *rp;
        if (r.dead || !r.body || !r.trigger || !r.object || !r.body->body) continue;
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

// Whether a transform from `t` up to, not including, `top` changed after `stamp`; true when `top` is not
// above `t`.
bool changedBelow(const Transform& t, const Transform& top, unsigned long stamp) {
    for (const Transform* x = &t; x != &top; x = x->parent())
        if (!x || x->changedItselfSince(stamp)) return true;
    return false;
}

// Whether the pose of `t`, below the transform of body `b`, may have changed after `stamp`: with the
// body checked at that stamp in this flush, only the transforms in between are looked at.
bool movedBelowBody(const Transform& t, const BodyRec& b, unsigned long now, unsigned long stamp) {
    if (b.posedAt == now && b.prevPosedAt == stamp)
        return b.poseChanged || changedBelow(t, b.rb->transform(), stamp);
    return t.changedSince(stamp);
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
    for (BodyRec* b : writeOrder) {
        b->parentBody = nullptr;
        for (const Transform* t = b->rb->transform().parent(); t && !b->parentBody; t = t->parent())
            for (auto& c : t->gameObject().components())
                if (auto* rb = componentCast<RigidBody>(c.get()))
                    if (rb->rec_ && rb->world_ == &owner && !rb->rec_->dead) {
                        b->parentBody = rb->rec_;
                        break;
                    }
    }
    writeOrderDirty = false;
    orderedHierarchy = hierarchy;
    orderedBodyEpoch = bodyEpoch;
}

// Only poses whose transform (or an ancestor) changed since they were last read are computed again;
// when no transform changed at all since the last flush, none is looked at. Bodies go parents first, so
// a body below another starts from that body's pose and checks only the transforms in between. Layers
// and collision switches are read for the step only (queries read them live).
void PhysicsWorld::Impl::computePoses(bool forStep) {
    const unsigned long now = Transform::changeCounter();
    posesMoved = now != posesStamp;
    posesStamp = now;
    orderBodies();
    for (BodyRec* bp : writeOrder) {
        BodyRec& b = *bp;
        const Transform& t = b.rb->transform();
        // A parent body comes first: its pose is current, and whether it moved is known.
        const BodyRec* pb = b.parentBody;
        const bool parentCurrent = pb && pb->posedAt == now;
        const bool changed =
            !b.posed || (posesMoved && (parentCurrent ? movedBelowBody(t, *pb, now, b.poseStamp) : t.changedSince(b.poseStamp)));
        if (changed) b.pose = parentCurrent ? composeDown(pb->pose, t, pb->rb->transform()) : worldPose(t);
        b.poseChanged = changed;
        b.posed = true;
        b.prevPosedAt = b.poseStamp;
        b.poseStamp = now;
        b.posedAt = now;
        if (forStep) b.detect = b.rb->detectCollisions;
    }
    for (auto& up : colliders) {
        ColliderRec& r = *up;
        if (r.dead) continue;
        if (forStep) r.layer = r.collider->gameObject().layer();
        r.poseFresh = !r.body && (!r.posed || (posesMoved && r.collider->transform().changedSince(r.poseStamp)));
        if (r.poseFresh) r.pose = worldPose(r.collider->transform());
    }
}

// ---------------------------------------------------------------------------------------------
// Flush and step

void PhysicsWorld::Impl::flush(bool withJoints) {
    if (stepping) return;
    if (anyDead) {
        for (auto& j : joints)
            if (j->dead) dropConstraint(*j);
        for (auto& b : bodies) {
            if (!b->dead || !b->body) continue;
            for (auto& j : joints)
                if (j->own == b.get() || j->connected == b.get()) dropConstraint(*j);
            removeBodyFromWorld(*b);
        }
        for (auto& c : colliders)
            if (c->dead && c->object) removeOwnObject(*c);
    }
    computePoses(withJoints);

    // Colliders: shapes from their settings and scale; static ones placed.
    // Replaced shapes live until the bodies holding them are rebuilt (shapes go first, then their data).
    Retired retired = std::move(retiredLists);
    for (auto& up : colliders) {
        ColliderRec& r = *up;
        if (r.dead) continue;
        Collider& c = *r.collider;
        Vector3 scale = r.pose.scale;
        if (r.body) {
            if (!r.relativeSet || !r.posed ||
                (posesMoved && movedBelowBody(c.transform(), *r.body, posesStamp, r.poseStamp))) {
                Pose rel;
                const Transform& top = r.body->rb->transform();
                if (!relativePose(c.transform(), top, r.body->pose.scale, rel))
                    rel = {Vector3(0), math::identity, r.body->pose.scale};
                if (!r.relativeSet || !(rel == r.relative)) {
                    r.relative = rel;
                    r.relativeSet = true;
                    r.body->shapeDirty = true;
                }
            }
            scale = r.relative.scale;
        }
        r.posed = true;
        r.poseStamp = Transform::changeCounter();
        ShapeKey key;
        key.kind = r.kind;
        key.scale = scale;
        switch (r.kind) {
            case 0: key.size = static_cast<BoxCollider&>(c).size; break;
            case 1: key.radius = static_cast<SphereCollider&>(c).radius; break;
            case 2: {
                auto& cap = static_cast<CapsuleCollider&>(c);
                key.radius = cap.radius;
                key.height = cap.height;
                key.direction = std::clamp(cap.direction, 0, 2);
                break;
            }
            case 3: {
                auto& mc = static_cast<MeshCollider&>(c);
                key.mesh = mc.sharedMesh.get();
                key.meshVersion = key.mesh ? key.mesh->version() : 0;
                key.convex = mc.convex;
                key.hull = mc.convex || r.body != nullptr;
                break;
            }
            default: break;
        }
        bool changed = false;
        if (!r.built || !(key == r.key)) {
            if (r.shape) retired.shapes.push_back(std::move(r.shape));
            if (r.meshArray) retired.arrays.push_back(std::move(r.meshArray));
            retired.verts.push_back(std::move(r.meshVerts));
            retired.idx.push_back(std::move(r.meshIdx));
            buildShape(r, key);
            changed = true;
        }
        if (c.isTrigger != r.trigger || c.center != r.center) {
            if (r.trigger != c.isTrigger) attachedTriggersDirty = true;
            r.trigger = c.isTrigger;
            r.center = c.center;
            r.placed = false;
            changed = true;
        }
        if (changed && r.body) r.body->shapeDirty = true;
        // A static collider placed at a pose that was not computed again, as built, stays where it is.
        const bool settled = !r.body && !changed && !r.poseFresh && r.placed && r.inWorld && r.object &&
                             r.object->getCollisionShape() == r.shape.get() && !r.tag.body && r.tag.trigger == r.trigger;
        if (!settled && (r.object || (r.shape && (!r.body || r.trigger)))) placeOwnObject(r);
    }

    // Bodies: shape, settings, then the pose from the transform.
    for (auto& up : bodies) {
        BodyRec& b = *up;
        if (b.dead) continue;
        if (!b.body) createBody(b);
        else if (b.shapeDirty) rebuildBody(b);
        // Mass, kinematic and gravity do not change what a query finds: the step applies them, unless
        // the body is new or rebuilt (its mass is unset) or a move waits (it depends on the body kind).
        if (withJoints || b.movePending || b.mass < 0) applyBodySettings(b);
        // A synced body whose pose was not computed again has nothing to sync.
        if (!b.synced || b.movePending || b.poseChanged) syncBodyPose(b);
    }
    placeAttachedTriggers(true);
    freeDead();
    if (withJoints)
        for (auto& j : joints)
            if (!j->dead) updateJoint(*j);

    orderBodies();
    retired.clear();
    retiredLists = std::move(retired);
}

void PhysicsWorld::Impl::freeDead() {
    if (!anyDead || delivering > 0) return;
    pairs.erase(std::remove_if(pairs.begin(), pairs.end(),
                               [](const Pair& p) { return p.gone || p.a->dead || p.b->dead; }),
                pairs.end());
    joints.erase(std::remove_if(joints.begin(), joints.end(), [](const auto& j) { return j->dead; }), joints.end());
    bodies.erase(std::remove_if(bodies.begin(), bodies.end(), [](const auto& b) { return b->dead; }), bodies.end());
    for (auto& c : colliders)
        if (c->dead) {
            if (c->object) removeOwnObject(*c);
            slots[static_cast<std::size_t>(c->slot)] = nullptr;
            freeSlots.push_back(c->slot);
            if (!ignoredPairs.empty())
                for (auto it = ignoredPairs.begin(); it != ignoredPairs.end();)
                    it = (it->first == c->seq || it->second == c->seq) ? ignoredPairs.erase(it) : std::next(it);
        }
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
    previousPairs.clear();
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
