#include "app/Games.h"

#include "demos/Demos.h"
#include "games/runners/kelvorrun/Game.h"

void registerAllGames() {
    demos::registerDemos();
    kelvorrun::registerGame();
}
