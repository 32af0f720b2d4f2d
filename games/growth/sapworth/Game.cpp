#include "games/growth/sapworth/Game.h"

#include "framework/Framework.h"
#include "games/growth/procedural/Tree.h"
#include "games/growth/sapworth/HandLine.h"
#include "games/growth/sapworth/SapworthMain.h"

#include "games/growth/procedural/TTtree.h"
#include "platform/ui/Text.h"
#include "platform/core/SceneRegistry.h"
#include "platform/core/TypeRegistry.h"

using engine::registerType;

void sapworth::registerGame() {
    static bool done = false;
    if (done) return;
    done = true;
    registerFrameworkTypes();
    procedural::registerTreeTypes();

    auto main = registerType<SapworthMain>("SapworthMain")
                    .field("world", &SapworthMain::world)
                    .field("levelLabel", &SapworthMain::levelLabel)
                    .field("followCamera", &SapworthMain::followCamera)
                    .field("tree", &SapworthMain::tree)
                    .field("hand", &SapworthMain::hand)
                    .method("onBeat", &SapworthMain::onBeat);
    SapworthMain::registerLoop(main);

    registerType<HandLine>("HandLine");

    engine::registerScene({"growth", "sapworth", "sapworth/scene", "Tree-pruning game: swipe to prune the tree up to the line"});
}
