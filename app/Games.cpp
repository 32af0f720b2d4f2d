/*
 * Calls one registration function after another, for the demo library first and then for four
 * games, in fixed order.
 */
#include "app/Games.h"

#include "demos/Demos.h"
#include "games/runners/fistrel/Game.h"
#include "games/shooting/popwick/Game.h"
#include "games/runners/kelvorrun/Game.h"
#include "games/stacking/numbrel/Game.h"

void registerAllGames() {
    demos::registerDemos();
    fistrel::registerGame();
    popwick::registerGame();
    kelvorrun::registerGame();
    numbrel::registerGame();
}
