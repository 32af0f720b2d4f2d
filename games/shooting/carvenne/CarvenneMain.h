#pragma once
// The knife-throwing game: drag to aim (the follow point's trajectory dots show the arc), release to throw
// every knife of the nearest cutting board. Gates multiply the knives, bricks stop the first one, the
// ground destroys them; knives landing on the next board are thrown again from there. A knife reaching
// a bonus box wins; an empty board where the camera comes to rest loses.
#include <vector>

#include "framework/loop/LevelLoop.h"
#include "games/shooting/carvenne/CuttingBoard.h"
#include "platform/core/Ref.h"

namespace engine {
class Text;
}

namespace carvenne {

class CarvenneMain : public LevelLoop<CarvenneMain> {
public:
    // After a throw, the knives settle before the board is judged.
    enum State : int { Settling = 21 };
    static constexpr float kSettleWait = 3;
    static constexpr float kWinWait = 1;
    // Authored level templates; later levels repeat them.
    static constexpr int kLevelTemplates = 3;
    static constexpr LoopOptions kLoop{.settings = SettingsHook::ActiveChildren, .debugButtons = false};

    engine::Ref<engine::Transform> world;
    engine::Ref<engine::Text> levelLabel;
    engine::Ref<FollowCamera> followCamera;
    engine::Ref<CameraTarget> _cameraTarget;
    std::vector<engine::Ref<CuttingBoard>> _cuttingBoards;

    void initLevel();
    void initEndLevel(engine::Transform* level);
    // The board nearest the camera's follow point (the first on ties); none without boards.
    CuttingBoard* findNearestCuttingBoard() const;
    void setCameraState(int) {}
    void updateUI();
    // The level's root under "level_parent", or none.
    engine::Transform* levelRoot() const;
    // Whether a bonus box already decided this level.
    bool bonusTaken() const { return _bonusTaken; }

private:
    bool onState(int mode);
    void dropFallenTarget(float dt);
    void throwKnives();
    void settle();
    void onBonus(unsigned serial);

    bool _bonusTaken = false;

public:
    static constexpr LoopHooks<CarvenneMain> kHooks{.initLevel = &CarvenneMain::initLevel,
                                                    .updateUI = &CarvenneMain::updateUI,
                                                    .onState = &CarvenneMain::onState,
                                                    .beforeState = &CarvenneMain::dropFallenTarget,
                                                    .levelLabel = &CarvenneMain::levelLabel,
                                                    .followCamera = &CarvenneMain::followCamera,
                                                    .cameraTarget = &CarvenneMain::_cameraTarget};
};

void registerCarvenneMainTypes();

}  // namespace carvenne
