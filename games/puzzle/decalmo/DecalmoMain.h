#pragma once
// The sticker-peeling puzzle: three to six folded stickers lie stacked, each printing part of a picture;
// a tap opens a sticker (it goes on top) or folds it back, a tap on the board folds the last one opened.
// All open in the right order completes the picture: the stickers peel off, confetti shows and the next
// level starts by itself. There is no loss.
#include <vector>

#include "framework/loop/LevelLoop.h"
#include "games/puzzle/decalmo/Sticker.h"
#include "platform/core/Ref.h"

namespace engine {
class Text;
}

namespace decalmo {

class DecalmoMain : public LevelLoop<DecalmoMain> {
public:
    // States of its own: the peel-off, and the wait for it.
    enum State : int { PeelOff = 21, PeelingOff = -21 };
    static constexpr LoopOptions kLoop{.levelAtStart = LevelAtStart::Keep};
    static constexpr float kTapRay = 10000;

    engine::Ref<engine::Transform> world;
    engine::Ref<engine::Text> levelLabel;
    engine::Ref<FollowCamera> followCamera;
    int levelCount = 1;
    engine::Ref<CameraTarget> _cameraTarget;

    int pictureCount = 7;
    std::vector<engine::Ref<Sticker>> _stickers;
    engine::Ref<engine::Transform> _grayShape;

    void initLevel();
    int getPieceCountByLevel();
    void createStickers(engine::Transform* level);
    void bringStickerToTop(Sticker& sticker);
    void updateStickerYPosition();
    Sticker* getFirstOpenSticker();
    bool isCompleteGame();
    void setCameraState(int) {}

    // The live stickers, top of the stack first.
    std::vector<Sticker*> stickers();
    // The sticker a press at the screen point hits (the nearest hit), or none.
    Sticker* stickerAt(const engine::Vector2& screen, bool& hitSomething);

private:
    bool onState(int mode);
    void onTap();
    void peelOff();

public:
    static constexpr LoopHooks<DecalmoMain> kHooks{.initLevel = &DecalmoMain::initLevel,
                                                   .onState = &DecalmoMain::onState,
                                                   .levelLabel = &DecalmoMain::levelLabel,
                                                   .followCamera = &DecalmoMain::followCamera,
                                                   .cameraTarget = &DecalmoMain::_cameraTarget,
                                                   .levelCount = &DecalmoMain::levelCount};
};

void registerDecalmoMainTypes();

}  // namespace decalmo
