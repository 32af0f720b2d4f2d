/*
 * Runs a level as a state machine: onState acts on the current mode and sets the next one,
 * directly or through a callback when a drive, turn or fade ends. SetUp builds the level, a tap
 * leads to Playing, and statePlaying compares the pieces in the truck with the houses' total to
 * decide completion, bonus or loss. Callbacks that change the mode carry the _serial of their
 * level, so those left from an earlier level do nothing.
 */
#include "games/management/haulden/HauldenMain.h"

#include <algorithm>
#include <map>
#include <string>

#include "framework/helpers/Utils.h"
#include "framework/loop/GlobalData.h"
#include "framework/ui/Actions.h"
#include "framework/ui/SetButtons.h"
#include "framework/ui/TipsProgress.h"
#include "games/management/haulden/HauldenRules.h"
#include "games/management/haulden/House.h"
#include "games/management/haulden/Mall.h"
#include "games/management/haulden/ShoppingBus.h"
#include "games/management/haulden/YellowWorker.h"
#include "platform/assets/Resources.h"
#include "platform/core/Random.h"
#include "platform/core/Transform.h"
#include "platform/core/TypeRegistry.h"
#include "platform/input/Input.h"
#include "platform/packages/SplineFollower.h"
#include "platform/render/ParticleSystem.h"
#include "platform/ui/Text.h"

using namespace engine;

namespace haulden {

namespace {
void setText(Transform* t, const std::string& s) {
    if (t)
        if (auto* label = t->gameObject().getComponent<Text>()) label->text = s;
}
// The index is the upgrade type that rules::upgradeKey and getUpgradeCoins take, so the order must
// match theirs; updateUpgradeButton and onButton both rely on it.
const char* const kUpgradeButtons[3] = {"btn_upgrade_speed", "btn_upgrade_amount", "btn_upgrade_capacity"};
}  // namespace

Transform* HauldenMain::levelRoot() const {
    Transform* parent = world ? world->find("level_parent") : nullptr;
    return parent && parent->childCount() > 0 ? parent->children().front() : nullptr;
}

int HauldenMain::getUpgradeCoins(int type) {
    const char* key = rules::upgradeKey(type);
    return key ? rules::upgradePrice(type, GlobalData::intByKey(key, 0)) : 0;
}

void HauldenMain::initLevel() {
    // Raised first, so arrival, turn and fade callbacks still pending from the last level fail
    // their check and cannot change the mode of this one.
    ++_serial;
    _isLevelCompeleted = false;
    _isPerfectCompleted = false;
    YellowWorker::removeAllWorkders();
    // A restart keeps _level, because completion has already raised the stored number: after
    // completing level 3 the store holds 4, yet a restart replays 3. The flag serves one build
    // only.
    if (!_restart) _level = std::max(0, GlobalData::intByKey(loop::kCurrentLevelKey, 0));
    _restart = false;
    _houses.clear();
    _bus.reset();
    _mall.reset();
    _houseDebrisCount = 0;
    Transform* parent = world ? world->find("level_parent") : nullptr;
    if (!parent) return;
    // The searches below cover the whole parent, so a level left here would add its houses' debris
    // to the total and could put the completion mark out of reach.
    Utils::DestroyAllChildren(parent, true);
    GameObject* level = instantiate(loop::levelResource(FOLDER, _level, kLevelTemplates), parent);
    if (!level) return;
    if (Transform* ground = level->transform().find("available_ground")) ground->gameObject().setActive(false);
    Utils::createAllCreators(level);
    for (House* house : parent->gameObject().getComponentsInChildren<House>(false)) {
        // init runs before the count is read. The sum is the denominator of the share: houses with
        // 40 and 60 pieces give 100, so the level completes at 70 stored.
        house->init();
        _houseDebrisCount += house->getGarbageCount();
        _houses.emplace_back(house);
    }
    ShoppingBus* bus = parent->gameObject().getComponentInChildren<ShoppingBus>(false);
    _bus = Ref<ShoppingBus>(bus);
    _mall = Ref<Mall>(parent->gameObject().getComponentInChildren<Mall>(false));
    if (bus) {
        bus->init();
        bus->updateUI();
        Transform* park = level->transform().find("truck_position");
        const Vector3 parkAt = park ? park->position() : bus->transform().position();
        // The point 30 behind the parking place is projected onto the road, and truck and follower
        // are both set to the result, so they agree. Parking at z 50 means projecting a point at z
        // 20.
        if (SplineFollower* f = bus->_follower.get()) {
            if (Spline* road = f->currentSpline())
                if (auto s = road->project(parkAt - Vector3(0, 0, kStartBehind))) {
                    bus->transform().setPosition(s->position);
                    f->startPosition = f->splineToClipPercent(s->percent);
                    f->setPercent(s->percent);
                }
        }
        if (FollowCamera* cam = followCamera.get()) {
            cam->setCameraTarget(&bus->transform());
            cam->resetCameraPositionByTarget();
        }
        const unsigned serial = _serial;
        Ref<HauldenMain> self(this);
        bus->moveToPosition(parkAt, [self, serial] {
            if (self && self->_serial == serial) self->_mode = AimShown;
        });
    }
    updateUI();
    showConfetti(false);
    if (Transform* bottom = child("normal/bottom")) bottom->gameObject().setActive(_level != 0);
}

float HauldenMain::getGarbageTakenPercent() const {
    return rules::share(_bus ? _bus->getGarbageCount() : 0, _houseDebrisCount);
}

void HauldenMain::updateUI() {
    if (XProgress* p = progress.get()) p->setProgress(getGarbageTakenPercent(), false);
    updateLevelLabel();
    switchResultPanels(WaitingForTap);
    updateUpgradeButton();
}

// Stored levels start at 0 but the label starts at 1: stored level 1 shows Lv.2 and a price of
// 200, white with 200 coins and red with 199. Run it again after coins or levels change, as
// updateUI does.
void HauldenMain::updateUpgradeButton() {
    Transform* bottom = child("normal/bottom");
    if (!bottom) return;
    const int coins = GlobalData::intByKey(loop::kCoinsKey, 0);
    for (int type = 0; type < 3; ++type) {
        Transform* b = bottom->find(kUpgradeButtons[type]);
        if (!b) continue;
        const int price = getUpgradeCoins(type);
        const int level = rules::clampLevel(GlobalData::intByKey(rules::upgradeKey(type), 0));
        if (Transform* c = b->find("coins")) {
            setText(c, std::to_string(price));
            // The colour says what a purchase would do: coins equal to the price buy.
            if (auto* label = c->gameObject().getComponent<Text>())
                label->color = coins >= price ? Color::white() : Color(1, 0, 0, 1);
        }
        setText(b->find("level"), "Lv." + std::to_string(level + 1));
        if (type == 1) {
            const int crew = _bus ? _bus->maxWorkerAmount
                                  : rules::crewSize(GlobalData::intByKey(rules::kAmountLevelKey, 0));
            setText(b->find("title"), "Worker\n(" + std::to_string(crew) + ")");
        }
    }
}

void HauldenMain::OnMessageAddCoins(int num) {
    GlobalData::addValue(loop::kCoinsKey, num);
    updateUI();
}

void HauldenMain::showConfetti(bool show) {
    Transform* confetti = world ? world->find("confetti") : nullptr;
    if (!confetti) return;
    confetti->gameObject().setActive(show);
    if (show)
        for (ParticleSystem* p : confetti->gameObject().getComponentsInChildren<ParticleSystem>(false)) p->play();
}

void HauldenMain::showCoinsTip(int count) {
    // Guards the division. The tips spread over three seconds: a count of 6 gives a step of 0.5,
    // so they appear from 0 up to 2.5.
    if (count <= 0) return;
    const float step = 3.0f / static_cast<float>(count);
    Ref<ShoppingBus> bus = _bus;
    for (int i = 0; i < count; ++i)
        Utils::runDelay(this, [bus] {
            if (!bus) return;
            const Vector3 at = bus->transform().position() + Random::insideUnitSphere() * 5.0f;
            if (GameObject* tip = Utils::tipTextWorldSpace(at, "+1", "coin", 1, 0.5f))
                tip->transform().setLocalScale(Vector3(0.8f));
        }, step * static_cast<float>(i));
}

void HauldenMain::playBlackScreenAnimation(bool changeToBlack, std::function<void()> callback) {
    Transform* black = child("black_screen");
    Actions* fade = black ? black->gameObject().getComponent<Actions>() : nullptr;
    // Without a fade the callback still has to run, or the loop would wait in GoingToNext and the
    // next level would not be built.
    if (!fade) {
        if (callback) callback();
        return;
    }
    black->gameObject().setActive(true);
    Transform* title = black->find("title");
    if (title) title->gameObject().setActive(false);
    Ref<Transform> titleRef(title);
    // The direction flag is inverted: going to black passes false. The title stays hidden during
    // the fade and appears only once the screen is black.
    fade->runAction(!changeToBlack, [titleRef, changeToBlack, callback](Actions&) {
        if (changeToBlack && titleRef) titleRef->gameObject().setActive(true);
        if (callback) callback();
    });
}

// Polled while the mode is Playing. The two latches make each mark act once, though the share
// stays above it on later steps; one step can pass both marks.
void HauldenMain::statePlaying() {
    ShoppingBus* bus = _bus.get();
    const float p = getGarbageTakenPercent();
    if (!_isLevelCompeleted && p >= rules::kCompleteShare) {
        _isLevelCompeleted = true;
        Utils::showSealText("Level Completed!", 0.25f, 2, 12, -100);
        updateUI();
        GlobalData::addValue(loop::kCurrentLevelKey, 1);
    }
    // Checked before the drive below can start, so the last piece brought in still earns the
    // bonus. It is half the coins earned, rounded down: 25 gives 12.
    if (!_isPerfectCompleted && p >= rules::kPerfectShare) {
        _isPerfectCompleted = true;
        const int bonus = bus ? bus->getEarnCoin() / 2 : 0;
        Utils::showSealText("Perfect Job! \n Reward " + std::to_string(bonus) + " Coins", 0.25f, 2, 12, -100);
        showCoinsTip(bonus);
        if (bus) bus->addEarnCoin(bonus);
        GlobalData::addValue(loop::kCoinsKey, bonus);
        updateUI();
        showConfetti(true);
    }
    // Workers still out keep the mode at Playing, so their pieces can still reach the perfect
    // mark. The loop walks a copy of s_workers, so a dismissal that changes the map cannot upset
    // the iteration.
    if (_isLevelCompeleted) {
        // A worker stuck after the mark would never come back and the level would never end: it lets go of
        // its piece and leaves.
        for (auto& [id, w] : std::map(YellowWorker::s_workers))
            if (w && w->isStuck()) w->dismiss();
        if (YellowWorker::liveCount() > 0) return;
        _mode = DrivingToDump;
        if (!bus) {
            _mode = Turning;
            return;
        }
        bus->setInteractionEnabled(false);
        bus->showProjectile(false);
        const Vector3 dump = _mall ? _mall->transform().position() : bus->transform().position();
        const unsigned serial = _serial;
        Ref<HauldenMain> self(this);
        bus->moveToPosition(dump, [self, serial] {
            // A restart during the drive changes the mode at once but _serial only in the next
            // initLevel, so both are checked.
            if (!self || self->_serial != serial || self->_mode != DrivingToDump) return;
            self->_waitTime = kDumpWait;
            self->_mode = Turning;
        });
    } else if (bus && bus->isAllWorkerStuck()) {
        // Reached only below the completion mark, so a level that has passed it can no longer be
        // lost.
        _mode = Lost;
    }
}

bool HauldenMain::onState(int mode) {
    ShoppingBus* bus = _bus.get();
    switch (mode) {
        case SetUp:
            // Set before initLevel, whose arrival callback sets AimShown; setting it afterwards
            // could overwrite an arrival.
            _mode = DrivingIn;
            initLevel();
            playBlackScreenAnimation(false, [] {});
            updateUI();
            sendLevelStarted();
            return true;
        case WaitingForTap:
            // A tap on the interface is ignored, so buying an upgrade here does not start the
            // level.
            if (Input::getMouseButtonDown(0) && !Utils::isPointerOverUI()) {
                _mode = Playing;
                if (bus) bus->setInteractionEnabled(true);
                updateUI();
                if (SetButtons* s = setButtons.get()) s->showPauseButton(true);
            }
            return true;
        case AimShown:
            _mode = WaitingForTap;
            if (bus) bus->showProjectile(true);
            updateUI();
            return true;
        case Playing:
            statePlaying();
            return true;
        case Turning: {
            // Leaves Turning before the turn starts, so the next step does not start a second one.
            _mode = Emptying;
            const unsigned serial = _serial;
            Ref<HauldenMain> self(this);
            auto empty = [self, serial] {
                if (!self || self->_serial != serial || self->_mode != Emptying) return;
                if (ShoppingBus* b = self->_bus.get())
                    b->popAllGarbage(self->_mall ? self->_mall->garbagePos().position() : b->transform().position());
                self->_waitTime = kEmptyWait;
                self->_mode = Won;
            };
            if (bus) Utils::RotateTo(&bus->gameObject(), kTurnTime, Vector3(0, 90, 0), true, [empty](Actions&) { empty(); });
            else empty();
            return true;
        }
        case Won:
            _mode = WonShown;
            updateUI();
            sendLevelFinished(true, static_cast<float>(bus ? bus->getEarnCoin() : 0));
            return true;
        case Lost: {
            _mode = LostShown;
            // Asked before the workers are stopped, so the text describes the state that ended the
            // level.
            const bool stuck = bus && bus->isAllWorkerStuck();
            setText(child("failed/image_label/title"),
                    stuck ? "Failed. All your worker is stuck." : "Failed. Garbage truck is overloaded.");
            updateUI();
            if (bus) {
                bus->setInteractionEnabled(false);
                bus->showProjectile(false);
            }
            YellowWorker::stopAllWorking();
            sendLevelFinished(false, static_cast<float>(bus ? bus->getEarnCoin() : 0));
            return true;
        }
        // The new level is built only behind a black screen: the end of the fade sets SetUp,
        // unless a restart has already changed the mode.
        case NextLevel: {
            _mode = GoingToNext;
            updateUI();
            if (bus) Utils::RotateTo(&bus->gameObject(), kTurnTime, Vector3(0), true);
            const unsigned serial = _serial;
            Ref<HauldenMain> self(this);
            playBlackScreenAnimation(true, [self, serial] {
                if (self && self->_serial == serial && self->_mode == GoingToNext) self->_mode = SetUp;
            });
            return true;
        }
        default: return true;
    }
}

void HauldenMain::buyUpgrade(int type) {
    // A refused purchase changes nothing here. After a successful one the truck's values are reset
    // now, not at the next level.
    if (!loop::buyUpgrade(rules::upgradeKey(type), getUpgradeCoins(type), rules::kMaxUpgradeLevel)) return;
    if (ShoppingBus* bus = _bus.get()) bus->resetCapacityAndWorkerAmount();
    updateUI();
}

// btn_play and btn_restart both lead to SetUp, but only a restart keeps the current level;
// btn_next fades out first and then reads the stored level.
bool HauldenMain::onButton(const std::string& name, GameObject&) {
    if (name == "btn_play") {
        _mode = SetUp;
    } else if (name == "btn_restart") {
        _restart = true;
        _mode = SetUp;
    } else if (name == "btn_next") {
        _mode = NextLevel;
    } else {
        for (int type = 0; type < 3; ++type)
            if (name == kUpgradeButtons[type]) buyUpgrade(type);
    }
    return true;
}

// Takes the same path as the restart in onButton and may come in the middle of a drive or fade,
// which the callbacks' checks allow for.
bool HauldenMain::onSettings(const std::string& name) {
    if (name == "btn_restart") {
        _restart = true;
        _mode = SetUp;
    }
    return true;
}

void registerHauldenMainTypes() {
    auto t = registerType<HauldenMain>("haulden.HauldenMain")
                 .field("world", &HauldenMain::world)
                 .field("levelLabel", &HauldenMain::levelLabel)
                 .field("followCamera", &HauldenMain::followCamera)
                 .field("progress", &HauldenMain::progress)
                 .field("setButtons", &HauldenMain::setButtons)
                 .method("OnMessageAddCoins", &HauldenMain::OnMessageAddCoins);
    HauldenMain::registerLoop(t);
}

}  // namespace haulden
