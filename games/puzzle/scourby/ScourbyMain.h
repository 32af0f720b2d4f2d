#pragma once
// The tiled-wall game: a saw tumbles end over end along a wall of blocks; each tap moves its pivot to the
// other anchor (a tap with that anchor in the air loses); every tile it touches breaks and fills the
// progress bar, and breaking them all wins. Sits on "Canvas", where the tiles report.
#include <array>
#include <vector>

#include "framework/loop/LevelLoop.h"
#include "games/puzzle/scourby/QVSaw.h"
#include "platform/core/Ref.h"

class XProgress;
namespace engine {
class Text;
}

namespace scourby {

// Block maps: rows from top to bottom, ten columns; 0 none, 1 "block_start", 2 a random "block_0".."block_4",
// 3 "block_end".
using BlockMap = std::vector<std::array<int, 10>>;
const std::array<BlockMap, 5>& blockMaps();
// Where a block of row i, column j of a map of `rows` rows stands under the level.
engine::Vector3 blockPosition(int rows, int i, int j);

class ScourbyMain : public LevelLoop<ScourbyMain> {
public:
    static constexpr int kSeedBase = 2133;
    static constexpr int kMapIndex = 3;
    static constexpr LoopOptions kLoop{.levelAtStart = LevelAtStart::Keep};

    engine::Ref<engine::Transform> world;
    engine::Ref<engine::Text> levelLabel;
    engine::Ref<FollowCamera> followCamera;
    int levelCount = 1;
    engine::Ref<CameraTarget> _cameraTarget;

    engine::Ref<QVSaw> _saw;
    engine::Ref<XProgress> _progress;
    int _tileObjectCount = 0;
    int _tileCollided = 0;

    void initLevel();
    void createLevelByBlocks(engine::Transform* level);
    // "onTileCollided", sent to "Canvas" by a tile the saw broke.
    void onTileCollided();
    void updateUI();
    void setCameraState(int) {}
    // The broken share of the tiles; 0 for a wall without tiles.
    float progress() const;

    void awake() override;

private:
    bool onState(int mode);
    void lose();

    // Level-started goes out at the first press of a level only.
    bool _startSent = false;

public:
    static constexpr LoopHooks<ScourbyMain> kHooks{.initLevel = &ScourbyMain::initLevel,
                                                   .updateUI = &ScourbyMain::updateUI,
                                                   .onState = &ScourbyMain::onState,
                                                   .levelLabel = &ScourbyMain::levelLabel,
                                                   .followCamera = &ScourbyMain::followCamera,
                                                   .cameraTarget = &ScourbyMain::_cameraTarget,
                                                   .levelCount = &ScourbyMain::levelCount};
};

void registerScourbyMainTypes();

}  // namespace scourby
