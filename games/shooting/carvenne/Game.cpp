/*
 * Gathers the game's registration in one call, component types first and the scene last. Each
 * component's own file supplies its register function, so a new component type also needs a call
 * added to this list.
 */
#include "games/shooting/carvenne/Game.h"

#include "games/shooting/carvenne/BonusBox.h"
#include "games/shooting/carvenne/BrickTrigger.h"
#include "games/shooting/carvenne/CarvenneMain.h"
#include "games/shooting/carvenne/CuttingBoard.h"
#include "games/shooting/carvenne/GroundTrigger.h"
#include "games/shooting/carvenne/Knife.h"
#include "games/shooting/carvenne/Multiplier.h"
#include "platform/core/SceneRegistry.h"

namespace carvenne {

void registerGame() {
    registerKnifeTypes();
    registerCuttingBoardTypes();
    registerMultiplierTypes();
    registerBonusBoxTypes();
    registerBrickTriggerTypes();
    registerGroundTriggerTypes();
    registerCarvenneMainTypes();
    engine::registerScene({"shooting", "carvenne", "carvenne/scene", "Knife throwing through multiplier gates"});
}

}  // namespace carvenne
