#pragma once
// A procedural tree: the first branch is the child "branch"; the tree steps every branch each frame,
// hands out free attraction points, keeps its highest and rightmost points (tree-local) and tells
// when every tip has stopped. Swipe cuts come through cutByTriangle.
#include <vector>

#include "games/growth/procedural/TBranch.h"
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"

namespace engine {
class Transform;
}

namespace procedural {

class TreeRandomPoint;

class TTtree : public engine::Behaviour {
public:
    std::vector<engine::Ref<TBranch>> branchs;
    int iteration = 5;
    int branchLimit = 60;
    float growingSpeed = 1;
    bool updateFlag = true;
    bool growFlag = true;
    float randomPointDistanceLimit = 0.1f;  // compared with the squared distance
    TBranch::enState stateWhenCantFoundPoint = TBranch::enState::growing;
    float x_grow_rate = 1;
    float z_grow_rate = 1;
    bool useColliderHighestValue = false;
    float sharpRate = 1;
    std::vector<engine::Ref<TreeRandomPoint>> randomPoints;
    float m_thickness = 0;
    engine::Vector3 highestY{0};
    engine::Vector3 highestX{0};
    bool isAllBranchStopped = false;
    bool _initialized = false;
    int _randerIndex = 0;

    void start() override { init(); }
    void update() override;

    void init();
    // The nearest active attraction point at squared distance below `distanceLimit`, or none.
    engine::Transform* getNearestPoint(const engine::Vector3& position, float distanceLimit) const;
    bool isAllBranchStoppedFunc() const;
    void shake(float value, bool random = true);
    // Cuts every branch the world-space triangle crosses; every branch starts swaying. The number of
    // branches that fell below the cut ones.
    int cutByTriangle(const engine::Vector3& a, const engine::Vector3& b, const engine::Vector3& c);
    // Raises the tree's extremes by two branch-local points of `branch`; the points' heights and
    // rightward reach in tree space.
    struct Extremes {
        float y = 0, x = 0;
    };
    Extremes raiseExtremes(const engine::Transform& branch, const engine::Vector3& localY, const engine::Vector3& localX);
    // The same with the branch's pose in the tree's space given.
    Extremes raiseExtremes(const engine::Matrix4x4& branchToTree, const engine::Vector3& localY,
                           const engine::Vector3& localX);
    // The matrix from `t`'s space to the tree's, by the local poses between them when `t` is below the tree.
    engine::Matrix4x4 toTreeSpace(const engine::Transform& t) const;
};

// Registers the component types of this header; listed in procedural::registerTreeTypes.
void registerTTtreeTypes();

}  // namespace procedural
