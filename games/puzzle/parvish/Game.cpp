/*
 * Makes the puzzle known to the engine: first the ball and controller types, then the scene entry.
 */
#include "games/puzzle/parvish/Game.h"

#include "games/puzzle/parvish/DivideBall.h"
#include "games/puzzle/parvish/ParvishMain.h"
#include "platform/core/SceneRegistry.h"

namespace parvish {

void registerGame() {
    registerDivideBallTypes();
    registerParvishMainTypes();
    engine::registerScene({"puzzle", "parvish", "parvish/scene", "Ball-dividing chain puzzle"});
}

}  // namespace parvish
