/*
 * Registers the component types of the balloons, racers, pickups and race loop, then the scene
 * entry, so the types are already known when the scene is.
 */
#include "games/runners/fistrel/Game.h"

#include "games/runners/fistrel/Balloon.h"
#include "games/runners/fistrel/BalloonTrigger.h"
#include "games/runners/fistrel/FistrelMain.h"
#include "games/runners/fistrel/Runner.h"
#include "platform/core/SceneRegistry.h"

namespace fistrel {

void registerGame() {
    registerBalloonTypes();
    registerRunnerTypes();
    registerBalloonTriggerTypes();
    registerFistrelMainTypes();
    engine::registerScene({"runners", "fistrel", "fistrel/scene", "Balloon-flight duel"});
}

}  // namespace fistrel
