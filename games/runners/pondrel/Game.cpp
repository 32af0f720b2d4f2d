#include "games/runners/pondrel/Game.h"

#include "games/runners/pondrel/GroupChecker.h"
#include "games/runners/pondrel/ObstacleObject.h"
#include "games/runners/pondrel/Pondrel.h"
#include "games/runners/pondrel/Streamer.h"
#include "platform/core/SceneRegistry.h"

namespace pondrel {

// The game's component types and its scene, one flat list.
void registerGame() {
    registerStreamerTypes();
    registerObstacleObjectTypes();
    registerGroupCheckerTypes();
    registerPondrelTypes();
    engine::registerScene({"runners", "pondrel", "pondrel/scene", "Influencer runner"});
}

}  // namespace pondrel
