/*
 * Runs a branch's life through one step, UpdateManually(): it advances the curve's percent,
 * derives the thicknesses, rebuilds the curve and then places what hangs on it. A step does not
 * recurse into child branches, it just moves them to the tip. Branches share state through their
 * tree: the branchs list that limits spawning, m_thickness, and the extremes that cut() lowers
 * again. cut() copies the branch, hands the children to the copy and turns that copy into the
 * falling piece. Stamps taken from Transform::changeCounter() let an unmoved branch reuse its pose
 * and skip repeated work.
 */
#include "games/growth/procedural/TBranch.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "framework/ui/Actions.h"
#include "framework/helpers/Utils.h"
#include "games/growth/procedural/Bezier3D.h"
#include "games/growth/procedural/BranchBreakTrigger.h"
#include "games/growth/procedural/Leaf.h"
#include "games/growth/procedural/TTtree.h"
#include "platform/core/TypeRegistry.h"
#include "platform/assets/Resources.h"
#include "platform/core/GameObject.h"
#include "platform/core/ProjectSettings.h"
#include "platform/core/Random.h"
#include "platform/core/Time.h"
#include "platform/physics/RigidBody.h"

using namespace engine;

namespace procedural {

namespace {
// Moves `t` only when `p` differs, so an unmoved transform keeps its change stamp (and what was worked out
// from its pose, such as a collider's world pose, is kept).
void placeLocal(Transform& t, const Vector3& p) {
    if (t.localPosition() != p) t.setLocalPosition(p);
}
}  // namespace

// Visits this branch first, then its descendants depth first. It follows the childBranch lists and
// not the transform hierarchy, so a branch taken out of its parent's list is no longer reached
// from there.
template <class F>
void TBranch::forSubtree(F&& fn) {
    fn(*this);
    for (std::size_t i = 0; i < childBranch.size(); ++i)
        if (TBranch* c = childBranch[i].get()) c->forSubtree(fn);
}

// The size of the tree's list is compared with branchLimit before spawning, so leaving the list
// frees a place for new growth.
void TBranch::onDestroy() {
    if (TTtree* t = tree.get()) {
        auto& list = t->branchs;
        list.erase(std::remove_if(list.begin(), list.end(), [this](const Ref<TBranch>& r) { return r.get() == this; }),
                   list.end());
    }
}

// spawnChild() calls this directly after filling in iteration, length, tree and growLeaf, all of
// which are read here; the guard turns the later start() into a no-op. copyBranch() copies
// _initialized for the same reason, so the copy of an initialized branch neither joins the tree's
// list nor sprouts new leaves.
void TBranch::init() {
    if (_initialized) return;
    _initialized = true;
    // These world angles are the rest pose that the sway is added to, so the branch must already
    // be aimed when init() runs.
    _originalAngles = transform().eulerAngles();
    _vibeRate = 10;
    _timeRate = 1;
    if (TTtree* t = tree.get()) t->branchs.emplace_back(this);
    bezier = getComponent<Bezier3D>();
    if (Bezier3D* c = bezier.get()) {
        c->init();
        c->percent = 0;
        c->length = length;
    }
    // A list that is already filled is rebuilt from this object's own children named "leaf", so
    // its entries are leaves under this transform.
    if (!leafs.empty()) {
        leafs.clear();
        for (Transform* ch : transform().children())
            if (ch->gameObject().name() == "leaf")
                if (auto* l = ch->gameObject().getComponent<Leaf>()) leafs.emplace_back(l);
    } else if (growLeaf) {
        // At most one of the four becomes a flower. Below generation 5 the value -1 matches no k,
        // and from there on a draw above 3 matches none either, leaving four plain leaves.
        const int flower = iteration < 5 ? -1 : Random::range(0, 5);
        for (int k = 0; k < 4; ++k) {
            GameObject* g = instantiate(k == flower ? FLOWER_TEMPLATE : LEAF_TEMPLATE, &transform());
            if (!g) continue;
            Leaf* l = g->getComponent<Leaf>();
            if (!l) continue;
            l->type = k == flower ? 1 : 0;
            l->delay = k == flower ? 2.0f : 0.0f;
            l->branchPosition = Random::range(0.5f, 1.0f);
            l->branch = this;
            leafs.emplace_back(l);
            g->setName("leaf");
            // Leaves start at scale zero and stay so until UpdateManually() sees the curve pass
            // their branchPosition and calls beginGrow().
            g->transform().setLocalScale(Vector3(0));
            g->transform().setLocalEulerAngles(Vector3(0, static_cast<float>(Random::range(0, 360)), 0));
        }
    }
    // Children are recognised by the object name "branch", which spawnChild() sets.
    childBranch.clear();
    for (Transform* ch : transform().children())
        if (ch->gameObject().name() == "branch")
            if (auto* b = ch->gameObject().getComponent<TBranch>()) childBranch.emplace_back(b);
}

// The curve is rebuilt before colliders, extremes, leaves and children are handled, because they
// all take their positions from it. With grow false the step leaves percent, thicknesses,
// colliders and extremes alone and spawns nothing, which is what cut() needs while it sets those
// values itself.
void TBranch::UpdateManually(bool grow) {
    Bezier3D* c = bezier.get();
    if (!c) return;
    TTtree* t = tree.get();
    const float dt = Time::deltaTime();
    if (grow && t) {
        if (t->growFlag) c->percent = std::min(1.0f, c->percent + dt * t->growingSpeed);
        // For example, percent 1, thicknessRate 1, m_thickness 0.4 and radiusReduction 0.5 at
        // iteration 2 give 0.4 * 0.25 = 0.1. A sharpRate of 1 puts the lower bound at 0.025.
        const float mn = t->sharpRate * 0.025f;
        const float th1 = math::clamp(
            c->percent * thicknessRate * t->m_thickness * std::pow(radiusReduction, static_cast<float>(iteration)), mn,
            0.5f);
        c->thickness1 = th1;
        // The tip stays at the minimum until the curve is complete, then swells a little per call
        // once there are children. A base of 0.1 with radiusReduction 0.5 ends at 0.1 * 0.55 =
        // 0.055, just above the 0.05 base of a full-grown first child. If the tip had already
        // begun to swell before a cut, neither arm runs on the childless stump, and it keeps the
        // thickness2 that cut() set.
        if (c->percent < 1 && _secondThicknessGrowPercent == 0) {
            c->thickness2 = mn;
        } else if (!childBranch.empty()) {
            _secondThicknessGrowPercent = std::min(_secondThicknessGrowPercent + t->growingSpeed * 0.01f, 1.0f);
            c->thickness2 = std::max(mn, _secondThicknessGrowPercent * th1 * (radiusReduction + 0.05f));
        }
    }
    // The curve is given the branch's pose in tree space when treePose() can supply it; otherwise
    // it updates without one.
    if (t && transform().parent()) {
        Bezier3D::TipSpace space{&t->transform(), Matrix4x4(1.0f)};
        if (treePose(*t, space.ownerToRoot)) c->UpdateManually(&space);
        else c->UpdateManually();
    } else {
        c->UpdateManually();
    }
    if (grow) updateColliders();
    // The trunk, iteration 0, does not sway. Dividing by the thickness makes thin branches swing
    // wider: a _vibeRate of 10 on a thickness of 0.05 gives up to 10 * 0.01 / 0.05 = 2 degrees.
    // The rate falls by 2 per second, so that kick dies out after 5 seconds.
    if (iteration >= 1 && canShake) {
        const float th = std::max(c->thickness1, MIN_SWAY_THICKNESS);
        const float z = std::sin(_currentTime * _timeRate) * _vibeRate * 0.01f / th;
        // The same world angles over an unmoved parent chain give the same local rotation: skipped.
        if (_swayStamp == 0 || z != _swayZ || transform().changedSince(_swayStamp)) {
            transform().setEulerAngles(_originalAngles + Vector3(0, 0, z));
            _swayZ = z;
            _swayStamp = Transform::changeCounter();
        }
        _currentTime += dt;
        _vibeRate = std::max(0.0f, _vibeRate - 2 * dt);
    }
    // With useColliderHighestValue set, updateColliders() raises the extremes from the collider
    // positions instead, so just one of the two sources feeds the tree.
    if (grow && t && !t->useColliderHighestValue) raiseTreeExtremes(*t, c->highestY, c->highestX);
    for (std::size_t i = 0; i < leafs.size(); ++i) {
        Leaf* l = leafs[i].get();
        if (!l) continue;
        placeLocal(l->transform(), c->calculateLocalPosition(l->branchPosition));
        if (l->branchPosition < c->percent) l->beginGrow(length);
    }
    // While a branch is still extending it raises the thickness of the whole tree, more so in
    // later generations: iteration 3 at percent 0.5 asks for (0.99 * 3 + 0.5) * 0.01 = 0.0347. The
    // max means a young branch cannot make the tree thinner.
    if (c->percent < _iterationPercent) {
        if (t)
            t->m_thickness =
                std::max(t->m_thickness, (_iterationPercent * static_cast<float>(iteration) + c->percent) * 0.01f);
        return;
    }
    // The limit is tested once for the pair, so a tree with 9 branches and a limit of 10 can end
    // up with 11.
    if (!_hasChildBranch && grow && t && static_cast<int>(t->branchs.size()) < t->branchLimit &&
        state != enState::growing_last)
        spawnChildren();
    // The children follow the curve's fourth control point, so they stay attached when the curve
    // changes shape. Without that point they sit at the branch's origin.
    const Vector3 tip = c->points.size() > 3 && c->points[3] ? c->points[3]->localPosition() : Vector3(0);
    for (std::size_t i = 0; i < childBranch.size(); ++i)
        if (TBranch* b = childBranch[i].get()) placeLocal(b->transform(), tip);
}

// Builds the pose by climbing from parent to parent until it meets the tree, multiplying the poses
// on the way back. Without rotation or scaling, a parent at (0, 2, 0) in the tree and a local
// position of (0, 1, 0) give (0, 3, 0). A stamp of 0 means nothing has been kept yet.
bool TBranch::treePose(const TTtree& t, Matrix4x4& out) {
    if (_pose.tree == &t && _pose.stamp != 0 && !transform().changedSince(_pose.stamp)) {
        out = _pose.m;
        return true;
    }
    Transform* parent = transform().parent();
    if (!parent) return false;
    const Matrix4x4 local = localPose(transform());
    if (parent == &t.transform()) {
        _pose = {&t, Transform::changeCounter(), local};
    } else {
        // A branch's parent is a branch of the tree, whose pose is kept the same way.
        Matrix4x4 above;
        TBranch* pb = parent->gameObject().getComponent<TBranch>();
        if (pb ? !pb->treePose(t, above) : !poseIn(*parent, t.transform(), above)) return false;
        _pose = {&t, Transform::changeCounter(), above * local};
    }
    out = _pose.m;
    return true;
}

void TBranch::raiseTreeExtremes(TTtree& t, const Vector3& localY, const Vector3& localX) {
    // Raising again with the same points over an unmoved chain changes nothing, unless the tree's
    // extremes were lowered (a cut resets them) below what this branch gave last time.
    const bool same = _raise.tree == &t && _raise.stamp != 0 && localY == _raise.localY && localX == _raise.localX &&
                      !transform().changedSince(_raise.stamp) && t.highestY.y >= _raise.treeY &&
                      t.highestX.x >= _raise.treeX;
    if (same) return;
    Matrix4x4 m;
    const TTtree::Extremes e =
        treePose(t, m) ? t.raiseExtremes(m, localY, localX) : t.raiseExtremes(transform(), localY, localX);
    // The returned tree-space values are kept for the test above. If this branch gave a height of
    // 3 and a cut then sets the tree's height to 0, 0 >= 3 fails and the branch raises it again.
    _raise = {&t, Transform::changeCounter(), localY, localX, e.y, e.x};
}

// The flag is set before the attempt, so a failed instantiate is not retried on every step.
void TBranch::spawnChildren() {
    _hasChildBranch = true;
    if (TBranch* a = spawnChild(false)) childBranch.emplace_back(a);
    if (TBranch* b = spawnChild(true)) childBranch.emplace_back(b);
}

// The first child carries on in the curve's last direction with the same thickness rate. The
// second leans toward the tree's up axis with slight randomness and is thinner by lengthReduction.
// The caller must have checked that the tree and curve exist, as both are used here without a
// test.
TBranch* TBranch::spawnChild(bool second) {
    TTtree* t = tree.get();
    Bezier3D* c = bezier.get();
    GameObject* g = instantiate(BRANCH_TEMPLATE, &transform());
    if (!g) return nullptr;
    TBranch* b = g->getComponent<TBranch>();
    if (!b) {
        destroyImmediate(g);
        return nullptr;
    }
    Transform& tr = g->transform();
    tr.setLocalScale(Vector3(1));
    const Vector3 last = c->getLastDirection();
    // A direction of almost zero length cannot orient the branch, so the current rotation is kept.
    auto aim = [&tr](const Vector3& up) {
        if (math::sqrMagnitude(up) > 1e-12f) tr.setUp(up);
    };
    if (!second) aim(last);
    g->setName("branch");
    tr.setLocalPosition(c->calculateLocalPosition(_iterationPercent));
    if (second) aim(last + Random::insideUnitSphere() * 0.1f + t->transform().up());
    b->iteration = iteration + 1;
    // With lengthReduction 0.9, a trunk of length 1 has children of 0.9 and grandchildren of 0.81.
    b->length = length * lengthReduction;
    b->thicknessRate = second ? thicknessRate * lengthReduction : thicknessRate;
    b->lengthReduction = lengthReduction;
    b->radiusReduction = radiusReduction;
    b->tree = t;
    b->canShake = canShake;
    b->growLeaf = growLeaf;
    // init() has to run before the curve is used, because it is what fills in b->bezier.
    b->init();
    if (Bezier3D* bc = b->bezier.get()) {
        if (!bc->createRandomPoints(*t)) b->setBranchState(t->stateWhenCantFoundPoint);
        bc->resolution = c->resolution;
    }
    return b;
}

// Each collider stands at the end of its quarter but breaks at the start of it: with four, k = 1
// is placed at 0.5 and has breakPoint 0.25. It is active once the curve has grown past that start,
// so at percent 0.6 the first three are on.
void TBranch::updateColliders() {
    Bezier3D* c = bezier.get();
    // This flag is shared by all branches: after one failed instantiate, no branch without
    // colliders tries again.
    static bool s_missingTemplate = false;
    if (colliders.empty() && !s_missingTemplate) {
        for (int k = 0; k < 4; ++k) {
            GameObject* g = instantiate(BREAK_COLLIDER_TEMPLATE, &transform());
            if (!g) {
                s_missingTemplate = true;
                break;
            }
            g->setName("collider");
            colliders.emplace_back(g->getComponent<BranchBreakTrigger>());
        }
    }
    _colliderHighestX.x = 0;
    _colliderHighestY.y = 0;
    const std::size_t n = colliders.size();
    for (std::size_t k = 0; k < n; ++k) {
        BranchBreakTrigger* trig = colliders[k].get();
        if (!trig) continue;
        const float at = static_cast<float>(k) / static_cast<float>(n);
        if (trig->branch.get() != this) trig->branch = this;
        trig->breakPoint = at;
        Vector3 local = c->calculateLocalPosition(static_cast<float>(k + 1) / static_cast<float>(n));
        placeLocal(trig->transform(), local);
        const bool on = at < c->percent;
        if (trig->gameObject().activeSelf() != on) trig->gameObject().setActive(on);
        if (on) {
            if (local.x > _colliderHighestX.x) _colliderHighestX = local;
            if (local.y > _colliderHighestY.y) _colliderHighestY = local;
        }
    }
    TTtree* t = tree.get();
    if (t && t->useColliderHighestValue) t->raiseExtremes(transform(), _colliderHighestY, _colliderHighestX);
}

void TBranch::setBranchState(enState s) {
    forSubtree([s](TBranch& b) { b.state = s; });
}

// Restarting the clock at 0 makes the sway begin from the rest pose, since the sine of 0 is 0.
void TBranch::shake(float vibeRate, bool random) {
    _currentTime = 0;
    _vibeRate = vibeRate;
    _timeRate = random ? Random::range(1.0f, 3.0f) : 1.0f;
}

// Looks up one of 100 samples spaced a hundredth of pi apart, without interpolation: x = 1 gives
// index 31 and returns about 0.827. Infinite or NaN input returns 0, as it could not be turned
// into an index.
float TBranch::sin(float x) {
    static const std::array<float, 100> table = [] {
        std::array<float, 100> s{};
        for (int i = 0; i < 100; ++i) s[static_cast<std::size_t>(i)] = std::sin(static_cast<float>(i) * 0.03141593f);
        return s;
    }();
    if (!std::isfinite(x)) return 0;
    float i = math::clamp(std::fmod(x, math::PI) / 0.03141593f, 0.0f, 99.0f);
    return table[static_cast<std::size_t>(i)];
}

// Returns 0 and changes nothing when the branch has not grown as far as p. The thickness and pose
// are read first, because the steps below alter the curve and may turn the piece.
int TBranch::cut(float p) {
    TTtree* t = tree.get();
    Bezier3D* c = bezier.get();
    // Only a branch of a tree can be cut; a piece that has left its tree stays whole.
    if (!t || !c) return 0;
    if (c->percent < p) return 0;
    const float th = c->getThickness(p);
    const Vector3 pos = transform().position();
    const Quaternion rot = transform().rotation();
    TBranch* piece = copyBranch(false, nullptr);
    if (!piece || !piece->bezier) return 0;
    // This has to happen while the children are still listed here; after changeChildBranchTo() the
    // walk would reach just the stump.
    enabledAllRandomPoints();
    // The piece keeps only the leaves above the cut, where the stump loses them.
    auto& pl = piece->leafs;
    for (auto it = pl.begin(); it != pl.end();) {
        Leaf* l = it->get();
        if (l && l->branchPosition > p) {
            ++it;
            continue;
        }
        if (l) destroyImmediate(&l->gameObject());
        it = pl.erase(it);
    }
    c->percent = p;
    c->thickness2 = th;
    // Handing the children over first empties childBranch, so the next call destroys none of them
    // and merely strips the stump's leaves above p.
    changeChildBranchTo(*piece);
    removeChildrenBranchs(p, 1);
    UpdateManually(false);
    // Clearing the flag lets the stump spawn a new pair once it has grown back to
    // _iterationPercent.
    _hasChildBranch = false;
    Bezier3D* pc = piece->bezier.get();
    // The piece starts with the thickness the stump ends with, so the two cut faces match. The
    // clamp leaves the piece at least the last 5% of the curve.
    pc->thickness1 = th;
    pc->percentStart = math::clamp(p, 0.0f, 0.95f);
    pc->startWithUpFace = false;
    piece->setBranchState(enState::stop_growing);
    piece->UpdateManually(false);
    // The tree is detached after the piece's curve has been rebuilt; from here on the piece and
    // the branches it took over cannot be cut.
    piece->setBranchTreee(nullptr);
    piece->setColliderTriggerEnabled(false);
    // Rebuilding the piece may have swayed it, so the pose from before the cut is put back.
    piece->transform().setPosition(pos);
    piece->transform().setRotation(rot);
    pc->createCollider();
    destroy(&piece->gameObject(), PIECE_LIFETIME);
    // The old extremes may have come from the part that fell, so they are lowered and the
    // remaining branches raise them again as they update.
    t->highestY.y = 0;
    t->highestX.x = 0;
    Utils::makesureAddComponent<RigidBody>(&piece->gameObject());
    piece->setLayerAndCollider(std::max(0, LayerMask::nameToLayer(PIECE_LAYER)));
    return piece->subBranchCount();
}

// Returns null when the template cannot be instantiated or has no TBranch, after removing the
// useless object. The copy takes the world pose and growth state of this branch, but its colliders
// are not copied.
TBranch* TBranch::copyBranch(bool copyChildren, Transform* parent) {
    GameObject* g = instantiate(BRANCH_TEMPLATE, parent);
    if (!g) return nullptr;
    TBranch* b = g->getComponent<TBranch>();
    if (!b) {
        destroyImmediate(g);
        return nullptr;
    }
    g->transform().setPosition(transform().position());
    g->transform().setRotation(transform().rotation());
    g->transform().setLocalScale(transform().localScale());
    b->tree = tree;
    b->iteration = iteration;
    b->length = length;
    b->thicknessRate = thicknessRate;
    b->radiusReduction = radiusReduction;
    b->lengthReduction = lengthReduction;
    b->bezier = g->getComponent<Bezier3D>();
    if (copyChildren) {
        b->childBranch.clear();
        for (std::size_t i = 0; i < childBranch.size(); ++i)
            if (TBranch* ch = childBranch[i].get())
                if (TBranch* copy = ch->copyBranch(true, nullptr)) b->childBranch.emplace_back(copy);
    }
    b->leafs.clear();
    for (std::size_t i = 0; i < leafs.size(); ++i) {
        Leaf* l = leafs[i].get();
        if (!l) continue;
        GameObject* gl = instantiate(l->type == 1 ? FLOWER_TEMPLATE : LEAF_TEMPLATE, &g->transform());
        Leaf* nl = gl ? gl->getComponent<Leaf>() : nullptr;
        if (!nl) continue;
        gl->setName("leaf");
        gl->transform().setPosition(l->transform().position());
        gl->transform().setRotation(l->transform().rotation());
        gl->transform().setLocalScale(l->transform().localScale());
        // The copy stays where the leaf was and does not grow in again.
        nl->branchPosition = l->branchPosition;
        nl->delay = l->delay;
        nl->type = l->type;
        nl->hasGrown = l->hasGrown;
        nl->branch = b;
        b->leafs.emplace_back(nl);
    }
    b->state = state;
    b->_vibeRate = _vibeRate;
    b->_timeRate = _timeRate;
    b->canShake = canShake;
    b->canChangeLeafColor = canChangeLeafColor;
    b->growLeaf = growLeaf;
    b->_hasChildBranch = _hasChildBranch;
    b->_iterationPercent = _iterationPercent;
    b->_initialized = _initialized;
    b->_originalAngles = _originalAngles;
    b->_currentTime = _currentTime;
    b->_secondThicknessGrowPercent = _secondThicknessGrowPercent;
    if (b->bezier && bezier) b->bezier->copyFrom(*bezier);
    if (auto* a = g->getComponent<Actions>()) a->setEnabled(false);
    return b;
}

// The children keep their world pose when they change parent. Their local scale is noted before
// the move and put back after it.
void TBranch::changeChildBranchTo(TBranch& branch) {
    for (std::size_t i = 0; i < childBranch.size(); ++i) {
        TBranch* ch = childBranch[i].get();
        if (!ch) continue;
        const Vector3 scale = ch->transform().localScale();
        ch->transform().setParent(&branch.transform(), true);
        ch->transform().setLocalScale(scale);
        branch.childBranch.emplace_back(ch);
    }
    childBranch.clear();
}

// The limits apply to leaves alone, and strictly: with 0.6 and 1, a leaf at 0.7 goes and one at
// 0.55 stays. Child branches still in the list are destroyed whatever the limits.
void TBranch::removeChildrenBranchs(float limit1, float limit2) {
    for (std::size_t i = 0; i < childBranch.size(); ++i)
        if (TBranch* ch = childBranch[i].get()) destroy(&ch->gameObject());
    for (auto it = leafs.begin(); it != leafs.end();) {
        Leaf* l = it->get();
        if (l && limit1 < l->branchPosition && l->branchPosition < limit2) {
            destroy(&l->gameObject());
            it = leafs.erase(it);
        } else {
            ++it;
        }
    }
    childBranch.clear();
}

void TBranch::setBranchTreee(TTtree* t) {
    forSubtree([t](TBranch& b) { b.tree = t; });
}

void TBranch::setColliderTriggerEnabled(bool enabled) {
    forSubtree([enabled](TBranch& b) {
        for (auto& ref : b.colliders)
            if (BranchBreakTrigger* c = ref.get()) {
                c->enabledTrigger = enabled;
                c->setTrigger(false);
            }
    });
}

// The layer is set on the break collider objects of the subtree; the branch objects keep theirs.
void TBranch::setLayerAndCollider(int layer) {
    forSubtree([layer](TBranch& b) {
        for (auto& ref : b.colliders)
            if (BranchBreakTrigger* c = ref.get()) {
                c->gameObject().setLayer(layer);
                c->setTrigger(false);
            }
    });
}

void TBranch::enabledAllRandomPoints() {
    forSubtree([](TBranch& b) {
        if (Bezier3D* c = b.bezier.get())
            if (Transform* p = c->getRelativePoint()) p->gameObject().setActive(true);
    });
}

// The branch itself is not counted: two children with two children each give 6.
int TBranch::subBranchCount() const {
    int n = 0;
    for (const auto& ref : childBranch)
        if (const TBranch* ch = ref.get()) n += 1 + ch->subBranchCount();
    return n;
}

// Descends to the branches without children, each of which cuts its parent at the middle. A
// successful cut empties the parent's childBranch while its loop is running; the loop tests the
// size on every turn, so it then ends and the parent is cut once and not once per child.
void TBranch::cutLastBranch() {
    if (!childBranch.empty()) {
        for (std::size_t i = 0; i < childBranch.size(); ++i)
            if (TBranch* ch = childBranch[i].get()) ch->cutLastBranch();
        return;
    }
    if (Transform* parent = transform().parent())
        if (auto* b = parent->gameObject().getComponent<TBranch>()) b->cut(0.5f);
}

// A null leaf or one not on this branch is ignored. Taking it off the list first stops
// UpdateManually() from moving it back onto the curve while it falls.
void TBranch::dropLeaf(Leaf* l) {
    auto it = std::find_if(leafs.begin(), leafs.end(), [l](const Ref<Leaf>& r) { return l && r.get() == l; });
    if (it == leafs.end()) return;
    leafs.erase(it);
    auto* body = Utils::makesureAddComponent<RigidBody>(&l->gameObject());
    body->mass = 0.01f;
    l->transform().setParent(nullptr, true);
    destroy(&l->gameObject(), PIECE_LIFETIME);
}

// Swaps the first matching list entry in place; the transforms keep their parents.
void TBranch::replaceChildBranch(TBranch* b1, TBranch* b2) {
    for (auto& ref : childBranch)
        if (ref.get() == b1) {
            ref = b2;
            return;
        }
}

// Searches the object hierarchy, so the colliders of branches below go too. The colliders lists
// keep their size, and updateColliders() therefore does not create new ones.
void TBranch::removeAllColliders() {
    for (BranchBreakTrigger* c : gameObject().getComponentsInChildren<BranchBreakTrigger>(true)) destroy(&c->gameObject());
}

void registerTBranchTypes() {
    // The names must stay in the order of enState's values 0, 1 and 2.
    const std::vector<std::string> states = {"growing", "stop_growing", "growing_last"};
    engine::registerType<TBranch>("TBranch")
        .field("tree", &TBranch::tree)
        .field("iteration", &TBranch::iteration)
        .field("length", &TBranch::length)
        .field("thicknessRate", &TBranch::thicknessRate)
        .field("radiusReduction", &TBranch::radiusReduction)
        .field("lengthReduction", &TBranch::lengthReduction)
        .field("childBranch", &TBranch::childBranch)
        .field("leafs", &TBranch::leafs)
        .field("colliders", &TBranch::colliders)
        .enumField("state", &TBranch::state, states)
        .field("canShake", &TBranch::canShake)
        .field("canChangeLeafColor", &TBranch::canChangeLeafColor)
        .field("growLeaf", &TBranch::growLeaf)
        .field("_iterationPercent", &TBranch::_iterationPercent);
}

}  // namespace procedural
