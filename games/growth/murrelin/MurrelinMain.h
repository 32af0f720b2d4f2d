#pragma once
// The dye race's controller: coloured runners pick up drops of their colour and pour them into the
// jelly pool for 60 seconds; a runner's score is the seconds it poured. Then the runners are lined up
// on the podium by score, and the level is won when the player's runner is first.
#include <string>
#include <vector>

#include "framework/loop/LevelLoop.h"
#include "platform/core/Ref.h"

namespace engine {
class Image;
class Text;
class Transform;
}  // namespace engine

namespace murrelin {

class FluidRunner;

class MurrelinMain : public LevelLoop<MurrelinMain> {
public:
    enum State : int { Ready = -1, Racing = Playing, TimeOver = 21, Podium = -21 };
    static constexpr LoopOptions kLoop{.levelAtStart = LevelAtStart::Keep,
                                       .cacheCameraTarget = false,
                                       .settings = SettingsHook::ActiveChildren,
                                       .debugButtons = false};
    static constexpr const char* kLevelFolder = "murrelin";
    static constexpr int kLevelCount = 3;
    static constexpr float kRaceSeconds = 60;
    static constexpr float kBarPerSecond = 10;
    static constexpr float kBarSpacing = 60;

    engine::Ref<engine::Transform> world;
    engine::Ref<engine::Text> levelLabel;
    engine::Ref<engine::Text> labelTime;
    engine::Ref<FollowCamera> followCamera;
    engine::Ref<engine::Transform> scoreList;
    std::vector<engine::Ref<FluidRunner>> _runners;  // the player's first
    std::vector<engine::Ref<engine::Image>> _scoreLabels;
    engine::Ref<engine::GameObject> _scoreListItem;
    float _leftTime = kRaceSeconds;

    void initLevel();
    void updateUI();
    void createScoreList();
    void stopAllRunners(const std::vector<FluidRunner*>& runners);
    void setCameraState(int state);

    // "45s" below a minute, else "1m 15s" (whole seconds).
    static std::string formatTime(float second);
    // A copy sorted by score, highest first.
    static std::vector<FluidRunner*> sortList(std::vector<FluidRunner*> list);
    // The runner whose colour pedestal i of `pedestals` takes: consecutive groups of pedestals /
    // runners, the rest to the last runner (all to it when there are fewer pedestals than runners);
    // -1 without runners.
    static int pedestalOwner(int i, int pedestals, int runners);

    FluidRunner* player() const;
    std::vector<FluidRunner*> runners() const;

private:
    void afterStart();
    bool onState(int mode);
    bool onSettings(const std::string& name);
    void stateReady();
    void stateRacing(float dt);
    void podium();
    engine::Transform* levelChild(const std::string& path) const;
    float _dt = 0;
    int _podiumCount = 0;
    void beforeState(float dt) { _dt = dt; }

public:
    static constexpr LoopHooks<MurrelinMain> kHooks{.initLevel = &MurrelinMain::initLevel,
                                                    .updateUI = &MurrelinMain::updateUI,
                                                    .onState = &MurrelinMain::onState,
                                                    .beforeState = &MurrelinMain::beforeState,
                                                    .onSettings = &MurrelinMain::onSettings,
                                                    .afterStart = &MurrelinMain::afterStart,
                                                    .levelLabel = &MurrelinMain::levelLabel,
                                                    .followCamera = &MurrelinMain::followCamera};
};

void registerMurrelinMainTypes();

}  // namespace murrelin
