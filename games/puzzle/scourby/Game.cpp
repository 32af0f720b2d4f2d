/*
 * Registers the saw game's component types under their names and then its scene, so that the
 * scene's components can be created by name when it loads.
 */
#include "games/puzzle/scourby/Game.h"

#include "games/puzzle/scourby/MakeTiles.h"
#include "games/puzzle/scourby/QVSaw.h"
#include "games/puzzle/scourby/QVTileObject.h"
#include "games/puzzle/scourby/ScourbyMain.h"
#include "platform/core/SceneRegistry.h"

namespace scourby {

void registerGame() {
    registerQVSawTypes();
    registerQVTileObjectTypes();
    registerMakeTilesTypes();
    registerScourbyMainTypes();
    engine::registerScene({"puzzle", "scourby", "scourby/scene", "Saw clearing a tiled wall"});
}

}  // namespace scourby
