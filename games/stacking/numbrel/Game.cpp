#include "games/stacking/numbrel/Game.h"

#include "framework/Framework.h"
#include "games/stacking/numbrel/Element.h"
#include "games/stacking/numbrel/NumbrelMain.h"
#include "platform/core/SceneRegistry.h"

namespace numbrel {

void registerGame() {
    static bool done = false;
    if (done) return;
    done = true;
    registerFrameworkTypes();
    registerElementType();
    registerNumbrelMainType();
    engine::registerScene({"stacking", "numbrel", "numbrel/scene", "Physics number-merge box"});
}

}  // namespace numbrel
