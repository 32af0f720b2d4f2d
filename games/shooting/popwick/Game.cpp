#include "games/shooting/popwick/Game.h"

#include "games/runners/fistrel/Balloon.h"
#include "games/shooting/popwick/BallBullet.h"
#include "games/shooting/popwick/BallGun.h"
#include "games/shooting/popwick/Bow.h"
#include "games/shooting/popwick/CageSensor.h"
#include "games/shooting/popwick/Killer.h"
#include "games/shooting/popwick/Me.h"
#include "games/shooting/popwick/Popwick.h"
#include "platform/core/SceneRegistry.h"

// The game's component types and its scene, one flat list. The balloon is the balloon-flight duel's.
void popwick::registerGame() {
    fistrel::registerBalloonTypes();
    registerBowTypes();
    registerBallBulletTypes();
    registerKillerTypes();
    registerCageSensorTypes();
    registerMeTypes();
    registerBallGunTypes();
    registerPopwickTypes();
    engine::registerScene({"shooting", "popwick", "popwick/scene", "Bow-and-balloon shooter"});
}
