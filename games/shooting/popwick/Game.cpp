#include "games/shooting/popwick/Game.h"

#include "framework/Framework.h"
#include "games/runners/fistrel/Balloon.h"
#include "games/shooting/popwick/BallBullet.h"
#include "games/shooting/popwick/BallGun.h"
#include "games/shooting/popwick/Bow.h"
#include "games/shooting/popwick/CageSensor.h"
#include "games/shooting/popwick/Killer.h"
#include "games/shooting/popwick/Me.h"
#include "games/shooting/popwick/Popwick.h"
#include "platform/core/SceneRegistry.h"

namespace popwick {

void registerGame() {
    static bool done = false;
    if (done) return;
    done = true;
    registerFrameworkTypes();
    fistrel::registerBalloonType();
    registerBowType();
    registerBallBulletType();
    registerKillerType();
    registerCageSensorType();
    registerMeType();
    registerBallGunType();
    registerPopwickType();
    engine::registerScene({"shooting", "popwick", "popwick/scene", "Bow-and-balloon shooter"});
}

}  // namespace popwick
