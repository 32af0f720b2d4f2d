#pragma once
// The cup-flipping stack: the hopping cup collects the cups of the course into a stack and lands at the
// end beside a ladder of bonus steps; the stack's height picks the step, whose index multiplies the coins
// of the cups again. There is no way to lose. Sits on "Canvas", where the cups report.
#include "framework/loop/LevelLoop.h"
#include "platform/core/Ref.h"
#include "platform/ui/Text.h"

namespace engine {
class Text;
class Transform;
}  // namespace engine

namespace quibbet {

class FlipCup;
class EndTrigger;

// Steps of a ladder for a course whose cup heights sum to s: max(int((s + 1) * 2) + 1, 10).
int ladderStepCount(float s);

class Quibbet : public LevelLoop<Quibbet> {
public:
    static constexpr float kStepSpacing = 0.5f;
    static constexpr float kEndMove = 0.2f;
    static constexpr float kWinWait = 2;
    static constexpr LoopOptions kLoop{.levelAtStart = LevelAtStart::LastTemplateIfDebug,
                                       .cacheCameraTarget = false,
                                       .settings = SettingsHook::ActiveChildren,
                                       .debugButtons = false};

    engine::Ref<engine::Transform> world;
    engine::Ref<engine::Text> levelLabel;
    engine::Ref<FollowCamera> followCamera;
    int levelCount = 1;
    int _addCoins = 0;

    void initLevel();
    void createBonusItems(engine::Transform* level);
    // "onAddCoins" and "onPerfect", sent to "Canvas" by the cups.
    void onAddCoins();
    void onPerfect();
    void setCameraState(int) {}
    void updateUI() { templateUpdateUI(); }

    // The level's hopping cup, or none.
    FlipCup* flipCup() const;
    // The end sequence with the hopping cup that reached the trigger.
    void onEnd(FlipCup& cup, EndTrigger& trigger);
    // The step index the last end sequence lit; -1 before one.
    int _litStep = -1;
    // The level built by the last set-up, or none.
    engine::Transform* levelRoot() const { return _levelRoot.get(); }

private:
    engine::Ref<engine::Transform> _levelRoot;

public:
    static constexpr LoopHooks<Quibbet> kHooks{.initLevel = &Quibbet::initLevel,
                                               .updateUI = &Quibbet::updateUI,
                                               .levelLabel = &Quibbet::levelLabel,
                                               .followCamera = &Quibbet::followCamera,
                                               .levelCount = &Quibbet::levelCount};
};

void registerQuibbetTypes();

}  // namespace quibbet
