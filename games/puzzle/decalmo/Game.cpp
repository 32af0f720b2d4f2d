/*
 * Makes the puzzle known to the engine: first the component types of stickers and controller, then
 * the scene entry.
 */
#include "games/puzzle/decalmo/Game.h"

#include "games/puzzle/decalmo/DecalmoMain.h"
#include "games/puzzle/decalmo/Sticker.h"
#include "platform/core/SceneRegistry.h"

namespace decalmo {

void registerGame() {
    registerStickerTypes();
    registerDecalmoMainTypes();
    engine::registerScene({"puzzle", "decalmo", "decalmo/scene", "Sticker-peeling puzzle"});
}

}  // namespace decalmo
