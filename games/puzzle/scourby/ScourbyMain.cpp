/*
 * Runs a level of the saw game: it builds the wall from a block map, fills the tile grids,
 * connects the saw and turns tile reports into progress. Set-up in onState() leads to Playing,
 * where a press starts the saw. From there onTileCollided() moves to Won once the reports reach
 * the tile count, and the saw's callback moves to Lost through lose().
 */
#include "games/puzzle/scourby/ScourbyMain.h"

#include <string>

#include "framework/helpers/Utils.h"
#include "framework/ui/TipsProgress.h"
#include "games/puzzle/scourby/MakeTiles.h"
#include "games/puzzle/scourby/QVTileObject.h"
#include "platform/assets/Resources.h"
#include "platform/core/Random.h"
#include "platform/core/TypeRegistry.h"
#include "platform/input/Input.h"
#include "platform/ui/Text.h"

using engine::Transform;
using engine::Vector3;

namespace scourby {

// Rows run from the top of the wall to the bottom. A cell of 0 is empty, 1 is the start block, 3
// the end block, and 2 a middle block picked at random.
const std::array<BlockMap, 5>& blockMaps() {
    static const std::array<BlockMap, 5> maps{{
        {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {1, 2, 2, 2, 3, 0, 0, 0, 0, 0}},
        {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 2, 2, 2, 0, 0, 0, 0, 0, 0}, {1, 0, 0, 2, 3, 0, 0, 0, 0, 0}},
        {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 2, 2, 0, 0, 0, 0, 0, 0}, {1, 2, 0, 2, 3, 0, 0, 0, 0, 0}},
        {{0, 0, 0, 2, 0, 0, 0, 0, 0, 0}, {0, 0, 2, 2, 0, 0, 0, 0, 0, 0}, {1, 2, 0, 2, 3, 0, 0, 0, 0, 0}},
        {{1, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         {2, 2, 0, 0, 0, 0, 0, 0, 0, 0},
         {0, 2, 0, 0, 0, 0, 0, 0, 0, 0},
         {0, 2, 2, 0, 0, 0, 0, 0, 0, 0},
         {0, 0, 2, 0, 0, 0, 0, 0, 0, 0},
         {0, 0, 2, 3, 0, 0, 0, 0, 0, 0}},
    }};
    return maps;
}

// The bottom row lies at y 4 and each row above it 4.5 higher, while each row down also shifts
// half a block along z. For rows = 3, i = 2, j = 1: y = 9 - 9 + 4 = 4 and z = (1 + 1) * 5.19 =
// 10.38.
Vector3 blockPosition(int rows, int i, int j) {
    return Vector3(0, static_cast<float>(rows - 1) * 4.5f - static_cast<float>(i) * 4.5f + 4.0f,
                   (0.5f * static_cast<float>(i) + static_cast<float>(j)) * 5.19f);
}

void ScourbyMain::awake() {
    if (Transform* bar = transform().find("progress_bar"))
        _progress = engine::Ref<XProgress>(bar->gameObject().getComponent<XProgress>());
}

void ScourbyMain::initLevel() {
    _tileCollided = 0;
    _startSent = false;
    readLevel();
    // Seeded from the level number, so a retry picks the same middle blocks. It has to come after
    // readLevel() and before the blocks are created.
    engine::Random::initState(static_cast<std::uint32_t>(static_cast<long long>(_level) + kSeedBase));
    Transform* parent = world ? world->find("level_parent") : nullptr;
    if (!parent) return;
    Utils::DestroyAllChildren(parent, true);
    engine::GameObject* level =
        engine::instantiate(loop::levelResource("scourby", _level, levelCount), parent);
    if (!level) return;
    createLevelByBlocks(&level->transform());
    // The grids are filled now instead of in their own start(), because the tile count below must
    // include their tiles.
    for (MakeTiles* tiles : level->getComponentsInChildren<MakeTiles>(false)) tiles->init();
    _saw = engine::Ref<QVSaw>(level->getComponentInChildren<QVSaw>(false));
    if (_saw) {
        // The callback holds a Ref instead of this, so it does nothing if the component is gone
        // when the saw calls it.
        engine::Ref<ScourbyMain> me(this);
        _saw->setCallback([me] {
            if (me) me->lose();
        });
    }
    if (followCamera) followCamera->init();
    if (_cameraTarget) _cameraTarget->target = engine::Ref<Transform>(_saw ? &_saw->transform() : nullptr);
    // Only tiles that are part of the wall count: a model tile kept inactive for a grid is none.
    _tileObjectCount = static_cast<int>(level->getComponentsInChildren<QVTileObject>(false).size());
    // Comes after the target is set, since the camera is placed by it.
    if (followCamera) followCamera->resetCameraPositionByTarget();
    updateUI();
}

void ScourbyMain::createLevelByBlocks(Transform* level) {
    if (!level) return;
    // The number of rows differs between maps, so it is taken from the map, while each row has ten
    // cells.
    const BlockMap& map = blockMaps()[kMapIndex];
    const int rows = static_cast<int>(map.size());
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < 10; ++j) {
            int cell = map[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)];
            if (cell == 0) continue;
            // Only middle blocks draw a random number, so changing a map also changes which blocks
            // follow for the same seed.
            std::string name = cell == 1 ? "block_start"
                               : cell == 3 ? "block_end"
                                           : "block_" + std::to_string(engine::Random::range(0, 5));
            if (engine::GameObject* block = engine::instantiate("scourby/prefabs/" + name, level))
                block->transform().setLocalPosition(blockPosition(rows, i, j));
        }
}

// Between 0 and 1, for example 3 of 12 tiles is 0.25. A level without tiles gives 0 instead of
// dividing by zero.
float ScourbyMain::progress() const {
    return _tileObjectCount > 0 ? static_cast<float>(_tileCollided) / static_cast<float>(_tileObjectCount) : 0.0f;
}

void ScourbyMain::onTileCollided() {
    // Tiles the falling saw breaks after a loss, or any after the level ended, do not count.
    if (_mode != Playing) return;
    // QVTileObject reports each tile once, so this count can be compared directly with the number
    // of tiles.
    _tileCollided += 1;
    if (_progress) _progress->setProgress(progress(), false);
    if (_tileCollided >= _tileObjectCount) _mode = Won;
}

void ScourbyMain::updateUI() {
    templateUpdateUI();
    if (_progress) _progress->setProgress(progress(), false);
}

void ScourbyMain::lose() {
    // The mode leaves Playing before the saw falls, so tiles it hits on the way down cannot turn
    // the loss into a win. The empty target keeps the camera target off the falling saw's anchors.
    _mode = Lost;
    if (_saw) _saw->die();
    if (_cameraTarget) _cameraTarget->target = engine::Ref<Transform>();
}

// Returns true for the modes handled here and false to leave the others to the level loop. Set-up
// goes straight on to Playing without waiting for a tap.
bool ScourbyMain::onState(int mode) {
    if (mode == SetUp) {
        initLevel();
        _mode = Playing;
        updateUI();
        return true;
    }
    if (mode == Playing) {
        // The first press starts the saw and reports the level as started, once per set-up. On
        // later presses beginRotate() changes nothing, and the saw reads them itself to move its
        // pivot.
        if (engine::Input::getMouseButtonDown(0) && !Utils::isPointerOverUI()) {
            if (_saw) _saw->beginRotate();
            if (!_startSent) sendLevelStarted();
            _startSent = true;
        }
        return true;
    }
    return false;
}

void registerScourbyMainTypes() {
    // Tiles send "onTileCollided" as a string, so the method must be registered under exactly that
    // name.
    auto t = engine::registerType<ScourbyMain>("ScourbyMain")
                 .field("world", &ScourbyMain::world)
                 .field("levelLabel", &ScourbyMain::levelLabel)
                 .field("followCamera", &ScourbyMain::followCamera)
                 .field("levelCount", &ScourbyMain::levelCount)
                 .field("_tileObjectCount", &ScourbyMain::_tileObjectCount)
                 .field("_tileCollided", &ScourbyMain::_tileCollided)
                 .method("onTileCollided", &ScourbyMain::onTileCollided);
    ScourbyMain::registerLoop(t);
}

}  // namespace scourby
