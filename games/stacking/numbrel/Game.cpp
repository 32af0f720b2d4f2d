/*
 * Registers the merge box's component types and its scene with the engine, all through one call to
 * registerGame.
 */
#include "games/stacking/numbrel/Game.h"

#include "games/stacking/numbrel/Element.h"
#include "games/stacking/numbrel/NumbrelMain.h"
#include "platform/core/SceneRegistry.h"

namespace numbrel {

void registerGame() {
    registerElementTypes();
    registerNumbrelMainTypes();
    engine::registerScene({"stacking", "numbrel", "numbrel/scene", "Physics number-merge box"});
}

}  // namespace numbrel
