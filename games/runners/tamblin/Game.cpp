/*
 * Makes the game known to the engine in one call: component types first, then the scene. Each
 * register function sits beside its component and passes a name string such as "tamblin.Bullet",
 * so renaming a C++ class does not change the registered name. A new component type of this game
 * needs its own call in this list.
 */
#include "games/runners/tamblin/Game.h"

#include "games/runners/tamblin/Bullet.h"
#include "games/runners/tamblin/ChamferBoxCreator.h"
#include "games/runners/tamblin/DeathTrigger.h"
#include "games/runners/tamblin/ElementFurniture.h"
#include "games/runners/tamblin/FRunner.h"
#include "games/runners/tamblin/ForceElement.h"
#include "games/runners/tamblin/ForcePower.h"
#include "games/runners/tamblin/MoveController.h"
#include "games/runners/tamblin/ObstacleCrash.h"
#include "games/runners/tamblin/ObstacleTrigger.h"
#include "games/runners/tamblin/RobotCreator.h"
#include "games/runners/tamblin/RobotEnemy.h"
#include "games/runners/tamblin/TamblinMain.h"
#include "games/runners/tamblin/TouchDot.h"
#include "games/runners/tamblin/TouchSlowDown.h"
#include "platform/core/SceneRegistry.h"

// The game's component types and its scene, one flat list.
void tamblin::registerGame() {
    registerForceElementTypes();
    registerElementFurnitureTypes();
    registerBulletTypes();
    registerObstacleTriggerTypes();
    registerForcePowerTypes();
    registerRobotEnemyTypes();
    registerRobotCreatorTypes();
    registerDeathTriggerTypes();
    registerObstacleCrashTypes();
    registerFRunnerTypes();
    registerMoveControllerTypes();
    registerTouchDotTypes();
    registerTouchSlowDownTypes();
    registerChamferBoxCreatorTypes();
    registerTamblinMainTypes();
    // Kept last, so the component types above are registered by the time the scene is announced.
    engine::registerScene({"runners", "tamblin", "tamblin/scene", "Orbit-and-throw runner"});
}
