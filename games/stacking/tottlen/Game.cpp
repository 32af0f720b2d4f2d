/*
 * Registers the climber's, the box's and the controller's component types first and then the
 * scene; the tests call it before they load "tottlen/scene".
 */
#include "games/stacking/tottlen/Game.h"

#include "games/stacking/tottlen/BoxTrigger.h"
#include "games/stacking/tottlen/StackPerson.h"
#include "games/stacking/tottlen/TottlenMain.h"
#include "platform/core/SceneRegistry.h"

namespace tottlen {

void registerGame() {
    registerStackPersonTypes();
    registerBoxTriggerTypes();
    registerTottlenMainTypes();
    engine::registerScene({"stacking", "tottlen", "tottlen/scene", "Box-stacking climber"});
}

}  // namespace tottlen
