#pragma once
// The ball-dividing puzzle: ten balls (five numbers, five division signs) drop into a tray at the first
// tap; the player drags across touching balls to chain number, sign, number, ... as an integer division,
// and on release the chain becomes one ball carrying the result (none when it is 1). Fewer than two
// balls left wins; there is no loss.
#include <array>
#include <vector>

#include "framework/loop/LevelLoop.h"
#include "games/puzzle/parvish/DivideBall.h"
#include "platform/core/Ref.h"

namespace engine {
class Text;
}

namespace parvish {

class ParvishMain : public LevelLoop<ParvishMain> {
public:
    // State of its own: the chain puzzle.
    enum State : int { Puzzle = 21 };
    static constexpr int kBallCount = 10;
    static constexpr float kBallInterval = 0.1f;
    static constexpr float kRayLength = 10;
    static constexpr float kTouchDistance = 0.5f;

    engine::Ref<engine::Transform> world;
    engine::Ref<engine::Text> levelLabel;
    engine::Ref<FollowCamera> followCamera;
    int levelCount = 1;

    engine::Ref<engine::Transform> ball_parent;
    bool _touchDownFlag = false;
    std::vector<engine::Ref<DivideBall>> _selectedBalls;
    engine::Ref<engine::Text> _formulaText;
    std::array<int, 6> _presetNumbers{2, 4, 8, 16, 32, 64};

    void initLevel();
    engine::GameObject* createBall(int number);
    long long caluclateResult();
    void updateFormula();
    static bool isSameSign(const DivideBall& a, const DivideBall& b);
    int findBall(const DivideBall& ball) const;
    void removeBalls(int begin);
    void destroyAllBalls();
    void setCameraState(int) {}

    // The chain's balls, in order (the ones still alive).
    std::vector<DivideBall*> chain();
    // Balls in the tray.
    std::vector<DivideBall*> balls();

    void awake() override;


private:
    bool onState(int mode);
    void dropBalls();
    void stepPuzzle();
    void addToChain(DivideBall& ball);
    void releaseChain();
    std::vector<int> chainNumbers();

public:
    static constexpr LoopHooks<ParvishMain> kHooks{.initLevel = &ParvishMain::initLevel,
                                                   .onState = &ParvishMain::onState,
                                                   .levelLabel = &ParvishMain::levelLabel,
                                                   .followCamera = &ParvishMain::followCamera,
                                                   .levelCount = &ParvishMain::levelCount};
};

void registerParvishMainTypes();

}  // namespace parvish
