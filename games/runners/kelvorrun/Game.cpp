#include "games/runners/kelvorrun/Game.h"

#include "framework/Framework.h"
#include "framework/ui/Tips.h"
#include "games/runners/kelvorrun/BonusWall.h"
#include "games/runners/kelvorrun/BridgeCreatorTrigger.h"
#include "games/runners/kelvorrun/DeathArea.h"
#include "games/runners/kelvorrun/KelvorRunMain.h"
#include "games/runners/kelvorrun/KelvorRunner.h"
#include "games/runners/kelvorrun/OneEnemyCreator.h"
#include "games/runners/kelvorrun/PolePile.h"
#include "platform/core/SceneRegistry.h"
#include "platform/core/TypeRegistry.h"
#include "platform/render/Material.h"
#include "platform/ui/Text.h"

using engine::registerType;

void kelvorrun::registerGame() {
    static bool done = false;
    if (done) return;
    done = true;
    registerFrameworkTypes();

    registerType<KelvorRunner>("KelvorRunner")
        .field("isEnemy", &KelvorRunner::isEnemy)
        .field("poleCount", &KelvorRunner::poleCount)
        .field("isDead", &KelvorRunner::isDead)
        .field("isTouchWall", &KelvorRunner::isTouchWall)
        .field("materials", &KelvorRunner::materials)
        .method("begin", &KelvorRunner::begin)
        .method("stop", &KelvorRunner::stop)
        .method("dance", &KelvorRunner::dance)
        .method("die", &KelvorRunner::die)
        .method("updatePoles", &KelvorRunner::updatePoles);

    registerType<BridgeCreatorTrigger>("BridgeCreatorTrigger");

    registerType<PolePile>("PolePile").field("poleNumber", &PolePile::poleNumber).field("used", &PolePile::used);

    auto main = registerType<KelvorRunMain>("KelvorRunMain")
                    .field("world", &KelvorRunMain::world)
                    .field("runner", &KelvorRunMain::runner)
                    .field("levelLabel", &KelvorRunMain::levelLabel)
                    .field("followCamera", &KelvorRunMain::followCamera)
                    .field("slideTip", &KelvorRunMain::slideTip)
                    .method("onCoinsAdd", &KelvorRunMain::onCoinsAdd)
                    .method("onCoinsRate", &KelvorRunMain::onCoinsRate);
    KelvorRunMain::registerLoop(main);

    registerType<BonusWall>("BonusWall")
        .field("rate", &BonusWall::rate)
        .field("_isDown", &BonusWall::_isDown)
        .method("runAction", &BonusWall::runAction);
    registerType<ColliderCallback>("ColliderCallback").field("tag", &ColliderCallback::tag);
    registerType<OneEnemyCreator>("OneEnemyCreator").field("maxPoleCount", &OneEnemyCreator::maxPoleCount);
    registerType<DeathArea>("DeathArea");

    engine::registerScene({"runners", "kelvorrun", "kelvorrun/scene", "Lance-duel runner"});
}
