#include "games/runners/fistrel/Game.h"

#include "framework/Framework.h"
#include "games/runners/fistrel/Balloon.h"
#include "games/runners/fistrel/BalloonTrigger.h"
#include "games/runners/fistrel/FistrelMain.h"
#include "games/runners/fistrel/Runner.h"
#include "platform/core/SceneRegistry.h"

namespace fistrel {

void registerGame() {
    static bool done = false;
    if (done) return;
    done = true;
    registerFrameworkTypes();
    registerBalloonType();
    registerRunnerType();
    registerBalloonTriggerType();
    registerFistrelMainType();
    engine::registerScene({"runners", "fistrel", "fistrel/scene", "Balloon-flight duel"});
}

}  // namespace fistrel
