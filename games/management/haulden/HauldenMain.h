#pragma once
// The garbage-truck game's loop. The truck drives in and parks; the first tap starts the level and holding
// the finger throws workers who carry the houses' debris into the truck. At 70 % of the pieces stored the
// level counts as completed, at 100 % a bonus is paid; once completed and every worker is back, the truck
// drives to the dump, empties its load and the level is won. The level is lost when the full crew is out
// and every worker is stuck. Coins buy three upgrades: worker speed, crew size and truck capacity.
#include <functional>
#include <string>
#include <vector>

#include "framework/loop/LevelLoop.h"
#include "platform/core/Ref.h"

namespace engine {
class Text;
class Transform;
}  // namespace engine
class XProgress;

namespace haulden {

class House;
class Mall;
class ShoppingBus;

class HauldenMain : public LevelLoop<HauldenMain> {
public:
    enum State : int {
        DrivingIn = -1,
        AimShown = 11,
        WaitingForTap = -11,
        DrivingToDump = -2,
        Turning = 21,
        Emptying = -21,
        NextLevel = 31,
        GoingToNext = -31,
    };
    static constexpr LoopOptions kLoop{.frameRate60 = false,
                                       .levelAtStart = LevelAtStart::None,
                                       .cacheCameraTarget = false,
                                       .settings = SettingsHook::FromField,
                                       .stepAtStart = false,
                                       .debugButtons = false};
    static constexpr const char* FOLDER = "haulden";
    static constexpr int kLevelTemplates = 8;
    // The truck starts this far behind its parking point along world z.
    static constexpr float kStartBehind = 30;
    static constexpr float kDumpWait = 1;
    static constexpr float kTurnTime = 0.5f;
    // The win waits until the last piece thrown at the dump has landed and been counted (the throws start
    // over ShoppingBus::kEmptyTime and each lasts kThrowTime), so the score sent holds every piece.
    static constexpr float kEmptyWait = 3.5f;

    engine::Ref<engine::Transform> world;
    engine::Ref<engine::Text> levelLabel;
    engine::Ref<FollowCamera> followCamera;
    engine::Ref<XProgress> progress;
    engine::Ref<SetButtons> setButtons;
    std::vector<engine::Ref<House>> _houses;
    engine::Ref<ShoppingBus> _bus;
    engine::Ref<Mall> _mall;
    bool _isLevelCompeleted = false;
    bool _isPerfectCompleted = false;
    bool _restart = false;
    int _houseDebrisCount = 0;

    void initLevel();
    float getGarbageTakenPercent() const;
    void updateUI();
    void updateUpgradeButton();
    // min(100 * stored level + 100, 2000) for types 0, 1 and 2; 0 for any other.
    static int getUpgradeCoins(int type);
    void OnMessageAddCoins(int num);
    void showConfetti(bool show);
    void showCoinsTip(int count);
    void playBlackScreenAnimation(bool changeToBlack, std::function<void()> callback);
    void setCameraState(int) {}
    // The level's root under "level_parent", or none.
    engine::Transform* levelRoot() const;

private:
    bool onState(int mode);
    bool onButton(const std::string& name, engine::GameObject& button);
    bool onSettings(const std::string& name);
    void statePlaying();
    void buyUpgrade(int type);
    engine::Transform* child(const char* path) const { return transform().find(path); }
    // Guards callbacks of an earlier level.
    unsigned _serial = 0;

public:
    static constexpr LoopHooks<HauldenMain> kHooks{.initLevel = &HauldenMain::initLevel,
                                                   .updateUI = &HauldenMain::updateUI,
                                                   .onState = &HauldenMain::onState,
                                                   .onButton = &HauldenMain::onButton,
                                                   .onSettings = &HauldenMain::onSettings,
                                                   .levelLabel = &HauldenMain::levelLabel,
                                                   .followCamera = &HauldenMain::followCamera,
                                                   .setButtons = &HauldenMain::setButtons};
};

void registerHauldenMainTypes();

}  // namespace haulden
