#include "games/growth/sapworth/Game.h"

#include "games/growth/procedural/Tree.h"
#include "games/growth/sapworth/HandLine.h"
#include "games/growth/sapworth/SapworthMain.h"
#include "platform/core/SceneRegistry.h"

// The game's component types (the tree's with them) and its scene, one flat list.
void sapworth::registerGame() {
    procedural::registerTreeTypes();
    registerSapworthMainTypes();
    registerHandLineTypes();
    engine::registerScene({"growth", "sapworth", "sapworth/scene", "Tree-pruning game: swipe to prune the tree up to the line"});
}
