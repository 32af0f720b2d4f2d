#include "games/growth/murrelin/Game.h"

#include "games/growth/murrelin/DropCreator.h"
#include "games/growth/murrelin/FluidDrop.h"
#include "games/growth/murrelin/FluidRunner.h"
#include "games/growth/murrelin/MurrelinMain.h"
#include "games/growth/murrelin/SplashDrop.h"
#include "games/growth/procedural/FluidJelly.h"
#include "platform/core/SceneRegistry.h"

// The game's component types (the dye surface's with them) and its scene, one flat list.
void murrelin::registerGame() {
    StableFluids::registerFluidTypes();
    registerMurrelinMainTypes();
    registerFluidRunnerTypes();
    registerFluidDropTypes();
    registerDropCreatorTypes();
    registerSplashDropTypes();
    engine::registerScene({"growth", "murrelin", "murrelin/scene", "Dye-the-jelly race: pour your colour into the pool"});
}
