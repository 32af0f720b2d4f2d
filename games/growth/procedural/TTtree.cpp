/*
 * Steps a tree of branches and answers questions about its growth. init wakes the first branch and
 * settles the list of attraction points that getNearestPoint later searches. update walks the
 * shared branchs list, dropping dead entries and noting whether a tip still grows; shake and
 * cutByTriangle walk the same list to start branches swaying. raiseExtremes keeps running maxima
 * in tree space.
 */
#include "games/growth/procedural/TTtree.h"

#include "games/growth/procedural/Bezier3D.h"
#include "games/growth/procedural/PointCreator.h"
#include "games/growth/procedural/TreeRandomPoint.h"
#include "platform/core/TypeRegistry.h"
#include "platform/core/GameObject.h"
#include "platform/core/Random.h"

using namespace engine;

namespace procedural {

void TTtree::init() {
    if (_initialized) return;
    // Set before the work below, so a later start() or a call made from inside it returns at once.
    _initialized = true;
    Transform* first = transform().find("branch");
    TBranch* branch = first ? first->gameObject().getComponent<TBranch>() : nullptr;
    if (branch) branch->init();
    bool empty = true;
    for (auto& p : randomPoints)
        if (p) empty = false;
    // A list with at least one live point is kept as it is. Otherwise the creator runs before the
    // search, so that points it puts under this object are collected too.
    if (empty) {
        randomPoints.clear();
        if (Transform* c = transform().find("random_creator"))
            if (auto* creator = c->gameObject().getComponent<PointCreator>()) creator->init();
        for (TreeRandomPoint* p : gameObject().getComponentsInChildren<TreeRandomPoint>(false)) randomPoints.emplace_back(p);
    }
    if (branch && branch->bezier) branch->bezier->createRandomPoints(*this);
}

void TTtree::update() {
    if (!updateFlag) return;
    const int n = static_cast<int>(branchs.size());
    ++_randerIndex;
    isAllBranchStopped = true;
    // Without erasures at most one appended branch is stepped in this pass: with n = 3 and two
    // added by branch 0, indices 0 to 3 run and index 4 waits for the next update.
    for (int index = 0; index < std::min(n + 1, static_cast<int>(branchs.size())); ++index) {
        TBranch* b = branchs[static_cast<std::size_t>(index)].get();
        if (!b || !b->tree) {
            branchs.erase(branchs.begin() + index);
            // The erase moves the next branch into this slot; without the step back it would be
            // skipped.
            --index;
            continue;
        }
        if (b->state != TBranch::enState::stop_growing) {
            b->UpdateManually(true);
            // The state was read before the step, so a tip that stops inside UpdateManually still
            // holds the flag false until the next update.
            if (b->childBranch.empty()) isAllBranchStopped = false;
        }
    }
}

Transform* TTtree::getNearestPoint(const Vector3& position, float distanceLimit) const {
    Transform* best = nullptr;
    float bestD = 2147483648.0f;
    for (const auto& ref : randomPoints) {
        TreeRandomPoint* p = ref.get();
        if (!p) continue;
        float d = math::sqrMagnitude(position - p->transform().position());
        // The limit is squared too: 0.1 reaches about 0.316 units. On a tie the earlier point
        // stays.
        if (d < distanceLimit && d < bestD && p->gameObject().activeSelf()) {
            bestD = d;
            best = &p->transform();
        }
    }
    return best;
}

// Reads the states afresh, unlike the flag left by update. A branch with children does not count
// as a tip, and an empty list gives true.
bool TTtree::isAllBranchStoppedFunc() const {
    for (const auto& ref : branchs) {
        TBranch* b = ref.get();
        if (!b || !b->tree || b->state == TBranch::enState::stop_growing) continue;
        if (b->childBranch.empty()) return false;
    }
    return true;
}

void TTtree::shake(float value, bool random) {
    for (const auto& ref : branchs) {
        TBranch* b = ref.get();
        if (!b || !b->tree || b->state == TBranch::enState::stop_growing) continue;
        b->_currentTime = 0;
        b->_vibeRate = value;
        b->_timeRate = random ? Random::range(1.0f, 3.0f) : 1.0f;
    }
}

int TTtree::cutByTriangle(const Vector3& a, const Vector3& b, const Vector3& c) {
    int total = 0;
    for (std::size_t i = 0; i < branchs.size(); ++i) {
        TBranch* br = branchs[i].get();
        if (!br || !br->tree) continue;
        float at = -1;
        if (br->bezier && br->bezier->isIntersectWithTriangle(a, b, c, at)) total += br->cut(at);
        br->_currentTime = 0;
        br->_vibeRate = 9.424778f;
        br->_timeRate = Random::range(1.0f, 3.0f);
    }
    return total;
}

TTtree::Extremes TTtree::raiseExtremes(const Transform& branch, const Vector3& localY, const Vector3& localX) {
    return raiseExtremes(toTreeSpace(branch), localY, localX);
}

// Returns the coordinates of the two given points, not the maxima: with highestY.y at 2, a point
// at height 1.5 returns 1.5 and leaves highestY alone. The w of 1 makes the matrix's translation
// apply.
TTtree::Extremes TTtree::raiseExtremes(const Matrix4x4& m, const Vector3& localY, const Vector3& localX) {
    Vector3 y(m * Vector4(localY, 1.0f));
    if (y.y > highestY.y) highestY = y;
    Vector3 x(m * Vector4(localX, 1.0f));
    if (x.x > highestX.x) highestX = x;
    return {y.y, x.x};
}

Matrix4x4 TTtree::toTreeSpace(const Transform& t) const {
    Matrix4x4 m;
    if (poseIn(t, transform(), m)) return m;
    return transform().worldToLocalMatrix() * t.localToWorldMatrix();
}

void registerTTtreeTypes() {
    const std::vector<std::string> states = {"growing", "stop_growing", "growing_last"};
    engine::registerType<TTtree>("TTtree")
        .field("branchs", &TTtree::branchs)
        .field("iteration", &TTtree::iteration)
        .field("branchLimit", &TTtree::branchLimit)
        .field("growingSpeed", &TTtree::growingSpeed)
        .field("updateFlag", &TTtree::updateFlag)
        .field("growFlag", &TTtree::growFlag)
        .field("randomPointDistanceLimit", &TTtree::randomPointDistanceLimit)
        .enumField("stateWhenCantFoundPoint", &TTtree::stateWhenCantFoundPoint, states)
        .field("x_grow_rate", &TTtree::x_grow_rate)
        .field("z_grow_rate", &TTtree::z_grow_rate)
        .field("useColliderHighestValue", &TTtree::useColliderHighestValue)
        .field("sharpRate", &TTtree::sharpRate)
        .field("randomPoints", &TTtree::randomPoints)
        .field("m_thickness", &TTtree::m_thickness)
        .field("highestY", &TTtree::highestY)
        .field("highestX", &TTtree::highestX);
}

}  // namespace procedural
