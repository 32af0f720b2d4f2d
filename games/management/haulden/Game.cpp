/*
 * Makes the garbage-truck game known to the engine. registerGame registers the component types
 * first, with the loop's own type as the last of them, and then the scene with its names and
 * description.
 */
#include "games/management/haulden/Game.h"

#include "games/management/haulden/HauldenMain.h"
#include "games/management/haulden/House.h"
#include "games/management/haulden/Mall.h"
#include "games/management/haulden/ShoppingBus.h"
#include "games/management/haulden/WalkMan.h"
#include "games/management/haulden/YellowWorker.h"
#include "platform/core/SceneRegistry.h"

// The game's component types and its scene, one flat list.
void haulden::registerGame() {
    registerWalkManTypes();
    registerHouseTypes();
    registerMallTypes();
    registerYellowWorkerTypes();
    registerShoppingBusTypes();
    registerHauldenMainTypes();
    engine::registerScene({"management", "haulden", "haulden/scene", "Garbage truck: throw workers to clear the debris"});
}
