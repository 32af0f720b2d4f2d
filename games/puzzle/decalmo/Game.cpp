#include "games/puzzle/decalmo/Game.h"

#include "framework/Framework.h"
#include "games/puzzle/decalmo/DecalmoMain.h"
#include "games/puzzle/decalmo/Sticker.h"
#include "platform/core/SceneRegistry.h"

namespace decalmo {

void registerGame() {
    static bool done = false;
    if (done) return;
    done = true;
    registerFrameworkTypes();
    registerStickerType();
    registerDecalmoMainType();
    engine::registerScene({"puzzle", "decalmo", "decalmo/scene", "Sticker-peeling puzzle"});
}

}  // namespace decalmo
