#include "framework/Framework.h"

#include "framework/ui/Actions.h"
#include "framework/motion/AnimatorUpdate.h"
#include "framework/cameras/FollowCamera.h"
#include "framework/motion/PersonController.h"
#include "framework/ui/SetButtons.h"
#include "framework/helpers/SmallBehaviours.h"
#include "framework/ui/Tips.h"
#include "framework/motion/XLiner.h"
#include "framework/loop/XXXMain.h"
#include "platform/Platform.h"
#include "platform/core/TypeRegistry.h"

using engine::registerType;

void registerFrameworkTypes() {
    static bool done = false;
    if (done) return;
    done = true;
    engine::registerPlatformTypes();
    registerLevelLoopTypes();
    registerCameraTypes();
    registerPathTypes();
    registerEffectTypes();
    registerAnimatorDriverTypes();
    registerSmallBehaviourTypes();
    registerDragInputTypes();

    const std::vector<std::string> kActionKinds{"Unknown", "MoveTo", "RotateTo", "ScaleTo", "ColorTo", "AlphaTo"};

    registerType<Actions>("Actions")
        .enumField("type", &Actions::type, kActionKinds)
        // A component's "type" key names its class in scene files, so files set the kind under this name.
        .enumField("actionType", &Actions::type, kActionKinds)
        .field("moveFrom", &Actions::moveFrom)
        .field("moveTo", &Actions::moveTo)
        .field("lookAtTarget", &Actions::lookAtTarget)
        .field("moveFromPosition", &Actions::moveFromPosition)
        .field("moveToPosition", &Actions::moveToPosition)
        .field("scaleFrom", &Actions::scaleFrom)
        .field("scaleTo", &Actions::scaleTo)
        .field("rotateFrom", &Actions::rotateFrom)
        .field("rotateTo", &Actions::rotateTo)
        .field("colorFrom", &Actions::colorFrom)
        .field("colorTo", &Actions::colorTo)
        .field("alphaFrom", &Actions::alphaFrom)
        .field("alphaTo", &Actions::alphaTo)
        .field("reverseLoop", &Actions::reverseLoop)
        .field("_action", &Actions::_action)
        .field("_runAfterLoad", &Actions::_runAfterLoad)
        .field("_callbackOnce", &Actions::_callbackOnce)
        .field("repeat", &Actions::repeat)
        .field("duration", &Actions::duration)
        .field("delay", &Actions::delay)
        .field("isWorldPositon", &Actions::isWorldPositon)
        .field("sinOffset", &Actions::sinOffset)
        .field("useRealTime", &Actions::useRealTime)
        .field("runWhenEnable", &Actions::runWhenEnable)
        .field("useEulerAngle", &Actions::useEulerAngle)
        .field("useOriginalColor", &Actions::useOriginalColor)
        .field("useSharedMaterial", &Actions::useSharedMaterial)
        .field("reverseLoopDelay", &Actions::reverseLoopDelay)
        .field("dontAffactChildren", &Actions::dontAffactChildren)
        .field("useRigidBody", &Actions::useRigidBody)
        .method("runAction", &Actions::runForward)
        .method("reverseLoopAnimation", &Actions::reverseLoopForward)
        .method("runAllSiblingActions", &Actions::runAllSiblingsForward);

    registerType<SetButtons>("SetButtons").method("onBtnClicked", &SetButtons::onBtnClicked);
}
