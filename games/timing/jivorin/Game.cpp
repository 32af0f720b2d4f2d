/*
 * Makes the dance game available to the engine, its component types first and then the scene that
 * uses them.
 */
#include "games/timing/jivorin/Game.h"

#include "games/timing/jivorin/DanceSong.h"
#include "games/timing/jivorin/JivorinMain.h"
#include "platform/core/SceneRegistry.h"

namespace jivorin {

void registerGame() {
    registerDanceSongTypes();
    registerJivorinMainTypes();
    engine::registerScene({"timing", "jivorin", "jivorin/scene", "Dance to the beat"});
}

}  // namespace jivorin
