/*
 * Registers the runner's component types, then the scene that is listed under "kelvorrun".
 */
#include "games/runners/kelvorrun/Game.h"

#include "games/runners/kelvorrun/BonusWall.h"
#include "games/runners/kelvorrun/BridgeCreatorTrigger.h"
#include "games/runners/kelvorrun/DeathArea.h"
#include "games/runners/kelvorrun/KelvorRunMain.h"
#include "games/runners/kelvorrun/KelvorRunner.h"
#include "games/runners/kelvorrun/OneEnemyCreator.h"
#include "games/runners/kelvorrun/PolePile.h"
#include "platform/core/SceneRegistry.h"

// The game's component types and its scene, one flat list.
void kelvorrun::registerGame() {
    // Each component source has one register function called here; a new component type needs its
    // own call in this list, or the registry will not learn of it.
    registerKelvorRunnerTypes();
    registerBridgeCreatorTriggerTypes();
    registerPolePileTypes();
    registerKelvorRunMainTypes();
    registerBonusWallTypes();
    registerOneEnemyCreatorTypes();
    registerDeathAreaTypes();
    engine::registerScene({"runners", "kelvorrun", "kelvorrun/scene", "Lance-duel runner"});
}
