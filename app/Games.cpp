#include "app/Games.h"

#include "demos/Demos.h"

void registerAllGames() {
    demos::registerDemos();
}
