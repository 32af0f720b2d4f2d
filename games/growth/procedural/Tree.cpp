#include "games/growth/procedural/Tree.h"

#include "framework/Framework.h"
#include "games/growth/procedural/Bezier3D.h"
#include "games/growth/procedural/BranchBreakTrigger.h"
#include "games/growth/procedural/Leaf.h"
#include "games/growth/procedural/PointCreator.h"
#include "games/growth/procedural/TBranch.h"
#include "games/growth/procedural/TTtree.h"
#include "games/growth/procedural/TreePrototypes.h"
#include "games/growth/procedural/TreeRandomPoint.h"
#include "platform/core/TypeRegistry.h"

using engine::registerType;

void procedural::registerTreeTypes() {
    static bool done = false;
    if (done) return;
    done = true;
    registerFrameworkTypes();

    const std::vector<std::string> states = {"growing", "stop_growing", "growing_last"};

    registerType<Bezier3D>("Bezier3D")
        .field("points", &Bezier3D::points)
        .field("startWithUpFace", &Bezier3D::startWithUpFace)
        .field("resolution", &Bezier3D::resolution)
        .field("length", &Bezier3D::length)
        .field("highestY", &Bezier3D::highestY)
        .field("highestX", &Bezier3D::highestX)
        .field("percentStart", &Bezier3D::percentStart)
        .field("percentEnd", &Bezier3D::percentEnd)
        .field("thickness1", &Bezier3D::thickness1)
        .field("thickness2", &Bezier3D::thickness2)
        .field("percent", &Bezier3D::percent);

    registerType<TTtree>("TTtree")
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

    registerType<TBranch>("TBranch")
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

    // A component's "type" key names its class in scene files, so the leaf kind is "leafType" there.
    registerType<Leaf>("Leaf")
        .field("branchPosition", &Leaf::branchPosition)
        .field("hasGrown", &Leaf::hasGrown)
        .field("delay", &Leaf::delay)
        .field("leafType", &Leaf::type)
        .field("branch", &Leaf::branch);

    registerType<TreeRandomPoint>("TreeRandomPoint").field("treeIndex", &TreeRandomPoint::treeIndex);

    registerType<PointCreator>("PointCreator")
        .field("step", &PointCreator::step)
        .field("step_count", &PointCreator::step_count)
        .field("radius", &PointCreator::radius)
        .field("radiusAddition", &PointCreator::radiusAddition)
        .field("offset", &PointCreator::offset)
        .field("index", &PointCreator::index)
        .field("counterPartIndex", &PointCreator::counterPartIndex);

    registerType<BranchBreakTrigger>("BranchBreakTrigger")
        .field("enabledTrigger", &BranchBreakTrigger::enabledTrigger)
        .field("branch", &BranchBreakTrigger::branch)
        .field("breakPoint", &BranchBreakTrigger::breakPoint);

    registerType<TreeBranch>("TreeBranch")
        .field("_nbAttractors", &TreeBranch::_nbAttractors)
        .field("_radius", &TreeBranch::_radius)
        .field("_radialSubdivisions", &TreeBranch::_radialSubdivisions)
        .field("_extremitiesSize", &TreeBranch::_extremitiesSize);
    registerType<CreatePoints>("CreatePoints").field("randomPointCount", &CreatePoints::randomPointCount);
    registerType<CreateMesh>("CreateMesh");
}
