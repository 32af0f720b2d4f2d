// Trigger and collision events: touching pairs after each step, compared with the step before.
#include <algorithm>

#include "platform/physics/PhysicsInternal.h"

namespace engine {

using namespace physics;

namespace {

// Contacts closer than this count as touching.
constexpr btScalar kContactOffset = 0.01f;

// The cast is unchecked: a collision object's user pointer must be an ObjectTag or null.
// gatherPairs skips objects with a null tag.
const ObjectTag* tagOf(const btCollisionObject* o) { return static_cast<const ObjectTag*>(o->getUserPointer()); }

// Tells whether an event noted earlier still applies. The pointer alone is not enough: a callback
// may take a collider out and put it back, and the new record then has another seq, so the old
// event is dropped. alive() is asked before the record is read.
bool stillIn(const Collider* c, std::uint64_t seq, const PhysicsWorld* world) {
    return c && c->alive() && c->rec_ && c->world_ == world && c->rec_->seq == seq;
}

// Used for the exits of a leaving collider, where objects may be inactive or in the middle of
// being destroyed and should then hear nothing.
bool receives(const GameObject& g) { return g.alive() && g.activeInHierarchy() && !g.destroying(); }

enum class Kind { Enter, Stay, Exit };

// `col` is not read for trigger events, so callers may pass one that was not filled in.
void call(Component& c, Kind kind, bool trigger, Collider& other, const Collision& col) {
    if (trigger) {
        if (kind == Kind::Enter) c.onTriggerEnter(other);
        else if (kind == Kind::Stay) c.onTriggerStay(other);
        else c.onTriggerExit(other);
    } else {
        if (kind == Kind::Enter) c.onCollisionEnter(col);
        else if (kind == Kind::Stay) c.onCollisionStay(col);
        else c.onCollisionExit(col);
    }
}

// Components of the collider's object, then of its body's object when that is another object; with a
// hook bit, only those whose type overrides that hook.
void collectRecipients(const GameObject* own, const GameObject* bodyObject, std::vector<Component*>& out,
                       unsigned hook = 0) {
    // Recipients are listed before any hook runs, because a hook may add or remove components and
    // would upset a loop over components(). Callers must therefore recheck alive() on each entry.
    out.clear();
    auto add = [&](const GameObject& g) {
        for (auto& c : g.components())
            if (!hook || (c->hooks() & hook)) out.push_back(c.get());
    };
    if (own) add(*own);
    if (bodyObject && bodyObject != own) add(*bodyObject);
}

// A collider without a body never counts as asleep, so a sleeping body that rests on one still
// gets Stay events.
bool asleep(const ColliderRec* r) { return r->body && r->body->body && !r->body->body->isActive(); }

}  // namespace

// Finds which collider a contact point belongs to, since one body can carry several. The index is
// believed just when its record is the tag's own collider or a non-trigger collider of the tag's
// body. An index such as -1, or one that leads to another object's record, falls back to the tag's
// collider, which may be null, so callers check.
ColliderRec* PhysicsWorld::Impl::slotRec(int slot, const ObjectTag* tag) const {
    if (slot >= 0 && slot < static_cast<int>(slots.size())) {
        ColliderRec* r = slots[static_cast<std::size_t>(slot)];
        if (r && (r == tag->collider || (r->body && r->body == tag->body && !r->trigger))) return r;
    }
    return tag->collider;
}

// Builds `pairs`, the sorted list of touching colliders, with their contacts in `points`. Manifold
// points are first grouped into runs, then runs of the same pair are merged. deliver relies on the
// sorted order, and sendExits on the serial stamped here.
void PhysicsWorld::Impl::gatherPairs() {
    runs.clear();
    rawPoints.clear();
    const int n = dispatcher->getNumManifolds();
    for (int i = 0; i < n; ++i) {
        btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
        const int k = m->getNumContacts();
        if (k == 0) continue;
        const ObjectTag* t0 = tagOf(m->getBody0());
        const ObjectTag* t1 = tagOf(m->getBody1());
        if (!t0 || !t1) continue;
        int cur = -1;
        for (int j = 0; j < k; ++j) {
            const btManifoldPoint& pt = m->getContactPoint(j);
            // Manifolds also keep points that are near but apart. A gap of 0.02 is skipped; a gap
            // of 0.005 or a penetration, which is negative, counts.
            if (pt.getDistance() > kContactOffset) continue;
            ColliderRec* r0 = slotRec(pt.m_index0, t0);
            ColliderRec* r1 = slotRec(pt.m_index1, t1);
            // r0 == r1 guards against a pair of one collider with itself, and a record whose
            // collider is gone can receive no event.
            if (!r0 || !r1 || r0 == r1 || !r0->collider || !r1->collider) continue;
            // The lower seq becomes `a`, whichever order the manifold has, so the same two
            // colliders give the same key in each step and can be matched with the step before.
            bool swap = r1->seq < r0->seq;
            ColliderRec* a = swap ? r1 : r0;
            ColliderRec* b = swap ? r0 : r1;
            // Neighbouring points of one pair share a run. When pairs alternate within a manifold,
            // a pair gets several runs, which are merged below.
            if (cur < 0 || runs[static_cast<std::size_t>(cur)].a != a || runs[static_cast<std::size_t>(cur)].b != b) {
                Pair p;
                p.a = a;
                p.b = b;
                p.seqA = a->seq;
                p.seqB = b->seq;
                p.trigger = a->trigger || b->trigger;
                p.firstPoint = static_cast<int>(rawPoints.size());
                runs.push_back(p);
                cur = static_cast<int>(runs.size()) - 1;
            }
            // The manifold normal points from its second object toward its first.
            btVector3 towardA = swap ? -pt.m_normalWorldOnB : pt.m_normalWorldOnB;
            rawPoints.push_back({(pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * btScalar(0.5), towardA,
                                 pt.getDistance()});
            Pair& p = runs[static_cast<std::size_t>(cur)];
            ++p.pointCount;
            // Sums the impulse along the normal on `a`; the side of `b` later takes the negative.
            p.impulseOnA += towardA * pt.getAppliedImpulse();
        }
    }
    // Sort by collider pair and merge runs of one pair; points follow their pair.
    std::vector<int>& order = runOrder;
    // Indices are sorted instead of the runs, and equal pairs fall back to the index, since
    // std::sort does not keep the order of equals. Points thus stay in the order they were found.
    order.resize(runs.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
    std::sort(order.begin(), order.end(), [&](int x, int y) {
        const Pair& a = runs[static_cast<std::size_t>(x)];
        const Pair& b = runs[static_cast<std::size_t>(y)];
        return a < b || (!(b < a) && x < y);
    });
    pairs.clear();
    points.clear();
    // A new serial makes all older pairedIn stamps out of date at once, without visiting the
    // colliders.
    ++pairsSerial;
    for (int idx : order) {
        const Pair& r = runs[static_cast<std::size_t>(idx)];
        if (pairs.empty() || !pairs.back().sameKey(r)) {
            r.a->pairedIn = r.b->pairedIn = pairsSerial;
            // The copy starts with no points and no impulse, because each run, this first one
            // included, is added below. Runs AB with 2 points, AC with 1 and AB with 1 become AB
            // with firstPoint 0 and 3 points, then AC with firstPoint 3 and 1 point.
            Pair p = r;
            p.firstPoint = static_cast<int>(points.size());
            p.pointCount = 0;
            p.impulseOnA = btVector3(0, 0, 0);
            pairs.push_back(p);
        }
        Pair& p = pairs.back();
        for (int i = 0; i < r.pointCount; ++i) points.push_back(rawPoints[static_cast<std::size_t>(r.firstPoint + i)]);
        p.pointCount += r.pointCount;
        p.impulseOnA += r.impulseOnA;
    }
}

// Compares the last step's pairs with the current ones and calls the hooks. Both lists must be
// sorted alike, as they are walked side by side. Returns false when the world went away during a
// callback; the caller must then not touch it.
bool PhysicsWorld::Impl::deliver(std::vector<Pair>& previous) {
    events.clear();
    laterEvents.clear();
    std::size_t i = 0, j = 0;
    // Colliders and their seqs are copied into the event so that it can be checked later without
    // its pair. An index of -1 marks an exit, which has no contacts.
    auto eventOf = [](Kind k, const Pair& p, int index) {
        return PairEvent{static_cast<int>(k), p.trigger, p.a->collider, p.b->collider, p.seqA, p.seqB, index};
    };
    std::vector<PairEvent>& later = laterEvents;
    // With AB and AC before and AC and AD now, AB exits, AC stays and AD enters.
    while (i < previous.size() || j < pairs.size()) {
        if (j >= pairs.size() || (i < previous.size() && previous[i] < pairs[j])) {
            events.push_back(eventOf(Kind::Exit, previous[i], -1));
            ++i;
        } else if (i >= previous.size() || pairs[j] < previous[i]) {
            later.push_back(eventOf(Kind::Enter, pairs[j], static_cast<int>(j)));
            ++j;
        } else {
            // Two resting bodies touch without news.
            if (!(asleep(pairs[j].a) && asleep(pairs[j].b)))
                later.push_back(eventOf(Kind::Stay, pairs[j], static_cast<int>(j)));
            ++i;
            ++j;
        }
    }
    // Exits go out first, so an object hears what it left before what it newly touches. Enter and
    // Stay follow mixed, in pair order.
    events.insert(events.end(), later.begin(), later.end());
    if (events.empty()) return true;

    // This copy keeps the flag readable even if a callback destroys the world that owns it.
    std::shared_ptr<bool> token = alive;
    // Counts nested deliveries. Each level has its own recipient list, so a hook that removes a
    // collider and so triggers sendExits does not overwrite the list being walked here.
    ++delivering;
    if (recipientScratch.size() < static_cast<std::size_t>(delivering)) recipientScratch.resize(delivering);
    std::vector<Component*>& recipients = recipientScratch[static_cast<std::size_t>(delivering - 1)];
    // One Collision is refilled for each side and event, so a hook that wants its data later must
    // copy it.
    Collision& col = scratch;
    for (const PairEvent& e : events) {
        for (int side = 0; side < 2; ++side) {
            Collider* self = side == 0 ? e.a : e.b;
            Collider* other = side == 0 ? e.b : e.a;
            std::uint64_t selfSeq = side == 0 ? e.seqA : e.seqB;
            std::uint64_t otherSeq = side == 0 ? e.seqB : e.seqA;
            // Checked again for each side, since the hooks of the first side may have removed
            // either collider. The rest of the event is then dropped.
            if (!stillIn(self, selfSeq, &owner) || !stillIn(other, otherSeq, &owner)) break;
            RigidBody* selfBody = self->attachedRigidbody();
            unsigned hook = 0;
            // Stay repeats each step, so when no component overrides that hook the contact data is
            // not built at all. Enter and Exit keep hook 0 and go to all components.
            if (static_cast<Kind>(e.kind) == Kind::Stay) {
                hook = e.trigger ? kHookTriggerStay : kHookCollisionStay;
                collectRecipients(&self->gameObject(), selfBody ? &selfBody->gameObject() : nullptr, recipients, hook);
                if (recipients.empty()) continue;
            }
            if (!e.trigger) {
                RigidBody* otherBody = other->attachedRigidbody();
                col.collider = other;
                col.gameObject = &other->gameObject();
                col.transform = &other->transform();
                col.rigidbody = otherBody;
                col.thisCollider = self;
                col.contacts.clear();
                col.impulse = Vector3(0);
                // A side without a body counts as standing still. The result is other minus self:
                // a body falling at (0,-5,0) onto such a collider sees (0,5,0).
                btVector3 vSelf = selfBody && selfBody->rec_ ? selfBody->rec_->preVelocity : btVector3(0, 0, 0);
                btVector3 vOther = otherBody && otherBody->rec_ ? otherBody->rec_->preVelocity : btVector3(0, 0, 0);
                col.relativeVelocity = toGlm(vOther - vSelf);
                if (e.pair >= 0) {
                    const Pair& p = pairs[static_cast<std::size_t>(e.pair)];
                    // Normals and impulse are stored as seen from `a`, so they are turned round
                    // for `b`.
                    float sign = side == 0 ? 1.0f : -1.0f;
                    for (int k = 0; k < p.pointCount; ++k) {
                        const PairPoint& pp = points[static_cast<std::size_t>(p.firstPoint + k)];
                        col.contacts.push_back({toGlm(pp.point), toGlm(pp.normalTowardA) * sign, pp.separation, self, other});
                    }
                    col.impulse = toGlm(p.impulseOnA) * sign;
                }
            }
            collectRecipients(&self->gameObject(), selfBody ? &selfBody->gameObject() : nullptr, recipients, hook);
            for (Component* c : recipients) {
                // An earlier recipient's hook may have destroyed this component.
                if (!c->alive()) continue;
                if (!stillIn(self, selfSeq, &owner) || !stillIn(other, otherSeq, &owner)) break;
                call(*c, static_cast<Kind>(e.kind), e.trigger, *other, col);
                // Nothing of this object may be touched from here on, not even the counter.
                if (!*token) return false;
            }
        }
    }
    --delivering;
    return true;
}

// Sends the exits of a collider that leaves between steps, to both sides, while its objects can
// still be named. The pairs are marked gone first, so a nested or repeated call does not report
// them again.
void PhysicsWorld::Impl::sendExits(ColliderRec* r, Collider& c, RigidBody* body) {
    // Most colliders that leave touch nothing.
    if (r->pairedIn != pairsSerial ||
        std::none_of(pairs.begin(), pairs.end(), [r](const Pair& p) { return !p.gone && (p.a == r || p.b == r); }))
        return;
    // Taken before the counter rises, so a call from inside a hook of deliver at depth 1 uses slot
    // 1 while deliver uses slot 0.
    const auto depth = static_cast<std::size_t>(delivering);
    if (exitScratch.size() <= depth) exitScratch.resize(depth + 1);
    if (recipientScratch.size() <= depth) recipientScratch.resize(depth + 1);
    std::vector<Exit>& exits = exitScratch[depth];
    exits.clear();
    // Exits are copied out before any hook runs, because hooks may bring further colliders here
    // that change the pairs.
    for (Pair& p : pairs) {
        if (p.gone || (p.a != r && p.b != r)) continue;
        p.gone = true;
        ColliderRec* o = p.a == r ? p.b : p.a;
        if (o->collider) exits.push_back({o->collider, o->seq, p.trigger});
    }
    if (exits.empty()) return;
    std::shared_ptr<bool> token = alive;
    ++delivering;
    std::vector<Component*>& recipients = recipientScratch[depth];
    // Held as a Ref and asked again for each exit, since a hook may destroy the body in between.
    Ref<RigidBody> bodyRef(body);
    GameObject& own = c.gameObject();
    for (const Exit& x : exits) {
        // To the other collider's side, with the leaving collider as the other one.
        if (stillIn(x.other, x.seq, &owner)) {
            RigidBody* ob = x.other->attachedRigidbody();
            // Just the identities are filled in; an exit carries no contact points.
            Collision col;
            col.collider = &c;
            col.gameObject = &own;
            col.transform = &c.transform();
            col.rigidbody = bodyRef.get();
            col.thisCollider = x.other;
            GameObject* og = &x.other->gameObject();
            GameObject* obg = ob ? &ob->gameObject() : nullptr;
            collectRecipients(receives(*og) ? og : nullptr, obg && receives(*obg) ? obg : nullptr, recipients);
            for (Component* comp : recipients) {
                // Continues instead of stopping, so one dead component does not cost the others
                // their exit.
                if (!comp->alive() || !c.alive()) continue;
                call(*comp, Kind::Exit, x.trigger, c, col);
                if (!*token) return;
            }
        }
        // To the leaving collider's own side, where its objects still receive events.
        if (!c.alive() || !x.other->alive()) continue;
        Collision col;
        col.collider = x.other;
        col.gameObject = &x.other->gameObject();
        col.transform = &x.other->transform();
        col.rigidbody = x.other->attachedRigidbody();
        col.thisCollider = &c;
        GameObject* bg = bodyRef ? &bodyRef->gameObject() : nullptr;
        collectRecipients(receives(own) ? &own : nullptr, bg && receives(*bg) ? bg : nullptr, recipients);
        for (Component* comp : recipients) {
            if (!comp->alive() || !x.other->alive()) continue;
            call(*comp, Kind::Exit, x.trigger, *x.other, col);
            // Returns without lowering the counter, as it belongs to a world that is gone.
            if (!*token) return;
        }
    }
    --delivering;
}

}  // namespace engine
