/*
 * Gathers the registration calls of the tree's component types behind one function, so a caller
 * needs a single call; a new component type takes part once its own register function is added to
 * the list.
 */
#include "games/growth/procedural/Tree.h"

#include "games/growth/procedural/Bezier3D.h"
#include "games/growth/procedural/BranchBreakTrigger.h"
#include "games/growth/procedural/Leaf.h"
#include "games/growth/procedural/PointCreator.h"
#include "games/growth/procedural/TBranch.h"
#include "games/growth/procedural/TTtree.h"
#include "games/growth/procedural/TreePrototypes.h"
#include "games/growth/procedural/TreeRandomPoint.h"

// The tree's component types, one flat list.
void procedural::registerTreeTypes() {
    registerBezier3DTypes();
    registerTTtreeTypes();
    registerTBranchTypes();
    registerLeafTypes();
    registerTreeRandomPointTypes();
    registerPointCreatorTypes();
    registerBranchBreakTriggerTypes();
    registerTreePrototypesTypes();
}
