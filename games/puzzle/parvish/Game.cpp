#include "games/puzzle/parvish/Game.h"

#include "framework/Framework.h"
#include "games/puzzle/parvish/DivideBall.h"
#include "games/puzzle/parvish/ParvishMain.h"
#include "platform/core/SceneRegistry.h"

namespace parvish {

void registerGame() {
    static bool done = false;
    if (done) return;
    done = true;
    registerFrameworkTypes();
    registerDivideBallType();
    registerParvishMainType();
    engine::registerScene({"puzzle", "parvish", "parvish/scene", "Ball-dividing chain puzzle"});
}

}  // namespace parvish
