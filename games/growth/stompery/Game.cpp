#include "games/growth/stompery/Game.h"

#include "games/growth/procedural/DrawableImage.h"
#include "games/growth/procedural/Robot.h"
#include "games/growth/stompery/Stompery.h"
#include "platform/core/SceneRegistry.h"

// The game's component types (the canvas's and the robot's with them) and its scene, one flat list.
void stompery::registerGame() {
    XXLib::registerDrawableImageTypes();
    procedural::registerRobotTypes();
    registerStomperyTypes();
    engine::registerScene({"growth", "stompery", "stompery/scene", "Robot race: draw the legs' path and outwalk the rival"});
}
