#pragma once
// One branch of a procedural tree: grows along its curve, thickens with its generation and the whole
// tree, spawns two children at its tip, carries leaves and flowers, sways after a kick, arms its four
// break colliders, and can be cut: the part above the cut falls away as a piece and the stump regrows.
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"

namespace engine {
class Transform;
}

namespace procedural {

class TTtree;
class Bezier3D;
class Leaf;
class BranchBreakTrigger;

class TBranch : public engine::Behaviour {
public:
    enum class enState { growing = 0, stop_growing = 1, growing_last = 2 };

    static constexpr const char* BRANCH_TEMPLATE = "sapworth/prefabs/branch";
    static constexpr const char* LEAF_TEMPLATE = "sapworth/prefabs/leaf";
    static constexpr const char* FLOWER_TEMPLATE = "sapworth/prefabs/flower";
    static constexpr const char* BREAK_COLLIDER_TEMPLATE = "limbrel/prefabs/branch_break_collider";
    // Layer of falling pieces and the solid colliders they carry.
    static constexpr const char* PIECE_LAYER = "debris";
    // Seconds a cut-off piece lives.
    static constexpr float PIECE_LIFETIME = 3;
    // Thinnest branch the sway divides by, so a zero minimum thickness keeps the angles finite.
    static constexpr float MIN_SWAY_THICKNESS = 0.005f;

    engine::Ref<TTtree> tree;
    int iteration = 0;
    float length = 1;
    float thicknessRate = 1;
    float radiusReduction = 0.5f;
    float lengthReduction = 0.9f;
    engine::Ref<Bezier3D> bezier;
    std::vector<engine::Ref<TBranch>> childBranch;
    std::vector<engine::Ref<Leaf>> leafs;
    std::vector<engine::Ref<BranchBreakTrigger>> colliders;
    enState state = enState::growing;
    float _vibeRate = 0;
    float _timeRate = 0;
    bool canShake = false;
    bool canChangeLeafColor = false;
    bool growLeaf = false;
    bool _hasChildBranch = false;
    float _iterationPercent = 0.99f;
    bool _initialized = false;
    engine::Vector3 _originalAngles{0};
    float _currentTime = 0;
    float _secondThicknessGrowPercent = 0;
    engine::Vector3 _colliderHighestX{0};
    engine::Vector3 _colliderHighestY{0};

    void start() override { init(); }
    void onDestroy() override;

    void init();
    // One growth step; the tree calls it with true every frame, a cut with false.
    void UpdateManually(bool grow = true);
    void setBranchState(enState s);
    void shake(float vibeRate, bool random = true);
    bool isStopGrowing() const { return state == enState::stop_growing; }
    // Half-wave table sine: 0 for negative x.
    static float sin(float x);

    // Cuts at fraction p of the branch: the number of branches below the branch that fell with the piece.
    int cut(float p);
    TBranch* copyBranch(bool copyChildren = true, engine::Transform* parent = nullptr);
    void changeChildBranchTo(TBranch& branch);
    void removeChildrenBranchs(float limit1, float limit2);
    void setBranchTreee(TTtree* t);
    void setColliderTriggerEnabled(bool enabled);
    void setLayerAndCollider(int layer);
    void enabledAllRandomPoints();
    int subBranchCount() const;
    void cutLastBranch();
    void dropLeaf(Leaf* l);
    void replaceChildBranch(TBranch* b1, TBranch* b2);
    void removeAllColliders();

private:
    // What the last raise of the tree's extremes was worked out from, so an unchanged one is skipped.
    struct RaiseMemo {
        const TTtree* tree = nullptr;
        unsigned long stamp = 0;
        engine::Vector3 localY{0}, localX{0};
        float treeY = 0, treeX = 0;  // the branch's points in tree space
    };
    RaiseMemo _raise;
    // This branch's pose in its tree's space, kept until it or a branch above it moves.
    struct PoseMemo {
        const TTtree* tree = nullptr;
        unsigned long stamp = 0;
        engine::Matrix4x4 m{1.0f};
    };
    PoseMemo _pose;
    float _swayZ = 0;
    unsigned long _swayStamp = 0;

    void raiseTreeExtremes(TTtree& t, const engine::Vector3& localY, const engine::Vector3& localX);
    // False when the branch is not below `t`.
    bool treePose(const TTtree& t, engine::Matrix4x4& out);
    void spawnChildren();
    TBranch* spawnChild(bool second);
    void updateColliders();
    template <class F>
    void forSubtree(F&& fn);
};

// Registers the component types of this header; listed in procedural::registerTreeTypes.
void registerTBranchTypes();

}  // namespace procedural
