#include "app/Games.h"

#include "demos/Demos.h"
#include "games/growth/sapworth/Game.h"
#include "games/runners/fistrel/Game.h"
#include "games/runners/kelvorrun/Game.h"
#include "games/stacking/numbrel/Game.h"

void registerAllGames() {
    demos::registerDemos();
    fistrel::registerGame();
    kelvorrun::registerGame();
    numbrel::registerGame();
    sapworth::registerGame();
}
