/*
 * Gathers the registration of the framework's component types into one call that runs each
 * module's own function in turn. The order is part of the contract: a module whose types derive
 * from another module's types has to come after it, so place a new call below those of its bases.
 */
#include "framework/Framework.h"

#include "framework/cameras/FollowCamera.h"
#include "framework/helpers/SmallBehaviours.h"
#include "framework/helpers/TriggerCallback.h"
#include "framework/loop/XXXMain.h"
#include "framework/motion/AnimatorUpdate.h"
#include "framework/motion/PersonController.h"
#include "framework/motion/Projectile.h"
#include "framework/motion/XLiner.h"
#include "framework/ui/Actions.h"
#include "framework/ui/SetButtons.h"
#include "framework/ui/Tips.h"
#include "framework/ui/TipsCoins.h"
#include "framework/ui/TipsProgress.h"

// Every component type of the framework, a base before the types derived from it.
void registerFrameworkTypes() {
    registerXXXMainTypes();
    registerFollowCameraTypes();
    registerXLinerTypes();
    registerTipsTypes();
    registerTipsCoinsTypes();
    registerTipsProgressTypes();
    registerAnimatorUpdateTypes();
    registerTriggerCallbackTypes();
    registerSmallBehavioursTypes();
    registerPersonControllerTypes();
    registerProjectileTypes();
    registerActionsTypes();
    registerSetButtonsTypes();
}
