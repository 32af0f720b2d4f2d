/*
 * Makes the game known to the engine through one registerGame call, which registers both component
 * types before the scene entry.
 */
#include "games/stacking/plonkit/Game.h"

#include "games/stacking/plonkit/Bottle.h"
#include "games/stacking/plonkit/PlonkitMain.h"
#include "platform/core/SceneRegistry.h"

namespace plonkit {

void registerGame() {
    registerBottleTypes();
    registerPlonkitMainTypes();
    engine::registerScene({"stacking", "plonkit", "plonkit/scene", "Bottle dropping with ghost preview"});
}

}  // namespace plonkit
