/*
 * Gathers the game's set-up in one call, which makes its component types and its scene known to
 * the engine.
 */
#include "games/stacking/quibbet/Game.h"

#include "games/stacking/quibbet/AutoMoveUpDown.h"
#include "games/stacking/quibbet/BonusItem.h"
#include "games/stacking/quibbet/EndTrigger.h"
#include "games/stacking/quibbet/FlipCup.h"
#include "games/stacking/quibbet/ModelInfo.h"
#include "games/stacking/quibbet/Quibbet.h"
#include "games/stacking/quibbet/SingleCup.h"
#include "platform/core/SceneRegistry.h"

namespace quibbet {

// The test fixture calls this before each of its tests, so it runs many times in one process and
// has to stand repetition.
void registerGame() {
    registerFlipCupTypes();
    registerSingleCupTypes();
    registerEndTriggerTypes();
    registerBonusItemTypes();
    registerAutoMoveUpDownTypes();
    registerModelInfoTypes();
    registerQuibbetTypes();
    engine::registerScene({"stacking", "quibbet", "quibbet/scene", "Cup-flipping stack"});
}

}  // namespace quibbet
