/*
 * Runs one level as a state machine: onState picks the step for _mode, and steps move the game on
 * by writing _mode. StageSetUp moves the player and gathers _killers, PlayingStage aims and shoots
 * until isStageClear, and StageCleared leads to the next stage or to LevelWon. A contact with an
 * attacker reaches LevelLost through the callback stored in me. A win or a loss ends in Idle,
 * where the main panel offers the next run. Delayed stage and win steps keep the setUpSerial()
 * they started with and give up when it has changed.
 */
#include "games/shooting/popwick/Popwick.h"

#include <algorithm>

#include "framework/helpers/Utils.h"
#include "framework/loop/GlobalData.h"
#include "framework/ui/Actions.h"
#include "framework/ui/SetButtons.h"
#include "games/runners/fistrel/Balloon.h"
#include "games/shooting/popwick/BallBullet.h"
#include "games/shooting/popwick/Bow.h"
#include "games/shooting/popwick/CageSensor.h"
#include "games/shooting/popwick/Killer.h"
#include "games/shooting/popwick/Me.h"
#include "games/shooting/popwick/PopwickRules.h"
#include "platform/assets/Resources.h"
#include "platform/core/ProjectSettings.h"
#include "platform/core/Random.h"
#include "platform/core/Scene.h"
#include "platform/input/Input.h"
#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

using namespace engine;

namespace popwick {

namespace {
// A missing node or a node without a Text is skipped, so callers can pass the result of a lookup
// unchecked.
void setText(Transform* t, const std::string& s) {
    if (t)
        if (auto* label = t->gameObject().getComponent<Text>()) label->text = s;
}
void setActive(Transform* t, bool on) {
    if (t) t->gameObject().setActive(on);
}
}  // namespace

Bow* Popwick::bow() const { return me ? me->bow.get() : nullptr; }

// Type 0 is speed and type 1 is size; other types cost 0. A level that was never saved is priced
// as level 0.
int Popwick::getUpgradeCoins(int type) {
    const char* key = type == 0 ? rules::kSpeedLevelKey : rules::kSizeLevelKey;
    if (type != 0 && type != 1) return 0;
    return rules::upgradePrice(type, GlobalData::intByKey(key, 0));
}

// Banks the coins at once in the saved total and also counts them in _coinsCount, the level's own
// tally, which stateWon uses for the bonus and the flying coins.
void Popwick::onGetCoinsMessage(const Vector3& wpos, int coins) {
    Vector3 p = Utils::worldPositionToRectTransformPosition(wpos);
    Utils::tipText(p, "+" + std::to_string(coins), 1, 0, {}, {}, false);
    _coinsCount += coins;
    GlobalData::addValue(loop::kCoinsKey, coins);
    if (label_coins) label_coins->text = std::to_string(GlobalData::intByKey(loop::kCoinsKey, 0));
}

// Me drops its callback when it fires, so one hand-over allows one loss. The callback just
// switches the mode and refreshes the UI; the LevelLost step does the rest. self covers a contact
// that comes after this component is gone.
void Popwick::handOverLoseCallback() {
    if (!me) return;
    Ref<Component> self(this);
    me->setCallback([this, self] {
        if (!self) return;
        _mode = LevelLost;
        updateUI();
    });
}

void Popwick::setCameraSmooth(float s) {
    if (FollowCamera* cam = followCamera.get()) {
        cam->cameraSmooth = s;
        cam->targetSmooth = s;
    }
}

void Popwick::onStart() {
    _world = GameObject::find("world");
    // Must be saved before anything aims the bow, because afterState eases it back to this
    // rotation whenever no hold is on.
    if (Bow* b = bow()) _originalBowRotaion = b->transform().localRotation();
    if (FollowCamera* cam = followCamera.get()) {
        cam->init();
        if (me) cam->setCameraTarget(&me->transform());
        cam->resetCameraPositionByTarget();
    }
    if (Bow* b = bow()) b->draw();
    handOverLoseCallback();
    initLevel();
    // Set after initLevel so that the next call keeps the stages that exist: 1 skips createStages
    // and drops to 0, and the call after that builds again.
    _skipCreateStageCount = 1;
    updateUI();
    if (dark_screen) {
        dark_screen->gameObject().setActive(true);
        dark_screen->runAction(false);
    }
    showSetButtons(false, false);
    updateSetButtons();
}

// Clears what the last run left before the new one starts. The bullets go at once rather than
// after a delay, so none of them lives on into the new level.
void Popwick::initLevel() {
    explodeAllBalloons(true);
    _coinsCount = 0;
    _gameResult = 0;
    _levelIndex = GlobalData::intByKey(loop::kCurrentLevelKey, 0);
    if (_skipCreateStageCount <= 0) createStages();
    --_skipCreateStageCount;
    setCameraSmooth(1000);
    if (FollowCamera* cam = followCamera.get()) cam->resetCameraPositionByTarget();
    if (!_stages.empty() && _stages[0] && me)
        if (Transform* p = _stages[0]->find("me_point")) me->transform().setPosition(p->position());
    if (Bow* b = bow()) b->setArrowMode(0);
}

void Popwick::createStages() {
    // Seeded by the level index, so the random draws that follow repeat for the same level.
    Random::initState(_levelIndex);
    for (auto& s : _stages)
        if (s) {
            // Detached before it is destroyed, so that its attackers are no longer below _world
            // when the last stage gathers its attackers from there.
            s->setParent(nullptr, true);
            engine::destroy(&s->gameObject());
        }
    _stages.clear();
    _killers.clear();
    Transform* parent = _world ? _world->transform().find("stages") : nullptr;
    // A retry keeps stage_names: restart() sets the count to 1, this block is skipped, and the
    // decrement brings it to 0, ready for a new choice next time.
    if (_skipRandomStageCount < 1) {
        auto pair = rules::stagePair(_levelIndex);
        stage_names = {"stage_" + std::to_string(pair[0]), "stage_" + std::to_string(pair[1]),
                       "stage_boss_" + std::to_string(GlobalData::getIslandIdByLevel(rules::kIslandCount, _levelIndex)),
                       "stage_bonus"};
    }
    --_skipRandomStageCount;
    for (std::size_t i = 0; i < stage_names.size(); ++i) {
        const std::string& name = stage_names[i];
        float k = static_cast<float>(i);
        // Stages stand 10 apart in z and climb 3 per step, but the bonus stage stays level with
        // the one before it. The four names above get heights 3, 6, 9 and 9 at z 0, 10, 20 and 30.
        float height = name == "stage_bonus" && i > 0 ? 3 * (k - 1) + 3 : 3 * k + 3;
        GameObject* proto = Resources::loadTemplate(STAGE_FOLDER + name);
        GameObject* g = proto ? instantiate(*proto, parent) : nullptr;
        // A template that fails to load leaves a gap in the row, since k still counts it, while
        // _stages closes up; an index into _stages need not equal i.
        if (!g) continue;
        g->transform().setPosition(Vector3(0, height, 10 * k));
        _stages.emplace_back(&g->transform());
        replaceEnemy(&g->transform());
    }
    _currStageIndex = 0;
    // These point into the stages just destroyed. A new last stage that lacks one of the nodes
    // leaves its ref empty, and the code that uses them tests for that.
    cage.reset();
    label.reset();
    _progress.reset();
    _endPoint.reset();
    _endMePoint.reset();
    if (_stages.empty() || !_stages.back()) return;
    Transform* last = _stages.back().get();
    if (Transform* t = last->find("cage")) cage = t->gameObject().getComponent<CageSensor>();
    if (Transform* t = last->find("ui/title")) label = t->gameObject().getComponent<Text>();
    if (Transform* t = last->find("ui/progress")) _progress = t->gameObject().getComponent<Image>();
    if (Transform* t = last->find("end_point")) _endPoint = t;
    if (Transform* t = last->find("me_point_end")) _endMePoint = t;
}

// Swaps each direct child whose name begins with "enemy_1" for an instance of ENEMY_TEMPLATE with
// the same place, parent and active state. The placeholders are listed first because creating and
// destroying children changes the list being walked. They are removed even when the template can't
// be loaded.
void Popwick::replaceEnemy(Transform* stage) {
    if (!stage) return;
    GameObject* proto = Resources::loadTemplate(ENEMY_TEMPLATE);
    std::vector<Transform*> placeholders;
    for (Transform* c : stage->children())
        if (c->gameObject().name().rfind("enemy_1", 0) == 0) placeholders.push_back(c);
    for (Transform* p : placeholders) {
        if (proto) {
            GameObject* g = instantiate(*proto, p->position(), p->rotation(), p->parent());
            if (g) g->setActive(p->gameObject().activeSelf());
        }
        engine::destroyImmediate(&p->gameObject());
    }
}

// Gathers the current stage's attackers and sends the player to its me_point; the attackers are
// set walking 1 second after the arrival. A bad index or a lost stage changes nothing.
void Popwick::initStage() {
    if (_currStageIndex < 0 || _currStageIndex >= static_cast<int>(_stages.size())) return;
    Transform* stage = _stages[static_cast<std::size_t>(_currStageIndex)].get();
    if (!stage) return;
    bool last = isLastStage();
    _killers.clear();
    Transform* mePoint = stage->find("me_point");
    if (last) {
        // The last stage counts every attacker under _world, inactive ones and those of earlier
        // stages included, so one that flew away before can still be caught here. They keep the
        // moveTarget of their own stage.
        if (_world)
            for (Killer* k : _world->getComponentsInChildren<Killer>(true)) _killers.emplace_back(k);
    } else {
        for (Killer* k : stage->gameObject().getComponentsInChildren<Killer>(true)) {
            k->moveTarget = mePoint;
            _killers.emplace_back(k);
        }
    }
    // A negative value keeps the bonus clock stopped. It is put to 0 after the arrival on the last
    // stage, and PlayingStage adds time only from 0 up.
    _bonusTime = -1;
    setCameraSmooth(1000);
    Actions* move = me ? me->gameObject().getComponent<Actions>() : nullptr;
    unsigned serial = setUpSerial();
    Ref<Component> self(this);
    auto arrived = [this, self, serial, last] {
        if (!self) return;
        Utils::runDelay(this, [this, serial, last] {
            // A restart within that second must not set the new level's attackers walking or start
            // its bonus clock.
            if (serial != setUpSerial()) return;
            setCameraSmooth(3);
            for (auto& k : _killers)
                if (k) k->setMode(Killer::Walking);
            if (last) {
                if (Bow* b = bow()) b->setArrowMode(1);
                if (Transform* stageLast = _stages.empty() ? nullptr : _stages.back().get())
                    if (Transform* g = stageLast->find("global_collider"))
                        if (auto* a = g->gameObject().getComponent<Actions>()) a->runAction(false);
                _bonusTime = 0;
            }
        }, 1);
    };
    // Without an Actions component or a me_point there is no ride: the player is put straight on
    // the point if there is one, and arrived still runs, because nothing else sets the attackers
    // walking.
    if (move && mePoint) {
        move->type = Actions::enType::MoveTo;
        move->isWorldPositon = true;
        move->moveFrom.reset();
        move->moveTo.reset();
        move->moveFromPosition = me->transform().position();
        move->moveToPosition = mePoint->position();
        move->runAction(false, [arrived](Actions&) { arrived(); });
    } else {
        if (me && mePoint) me->transform().setPosition(mePoint->position());
        arrived();
    }
}

// cb runs between the two passes of the dark screen and cb1 after the second, so onButton swaps
// the level in cb and refreshes the UI in cb1. Without a dark screen both run at once, in that
// order. The move relies on the type and isWorldPositon that initStage set on the same Actions.
void Popwick::flyToNextLevel(std::function<void()> cb, std::function<void()> cb1) {
    setCameraSmooth(1000);
    if (Actions* move = me ? me->gameObject().getComponent<Actions>() : nullptr; move && _endMePoint) {
        move->moveFrom.reset();
        move->moveTo.reset();
        move->moveFromPosition = me->transform().position();
        move->moveToPosition = _endMePoint->position();
        move->runAction(false);
    }
    Actions* dark = dark_screen.get();
    if (!dark) {
        if (cb) cb();
        if (cb1) cb1();
        return;
    }
    dark->gameObject().setActive(true);
    dark->duration = 2;
    dark->runAction(true, [dark, cb, cb1](Actions&) {
        if (cb) cb();
        dark->duration = 3;
        dark->runAction(false, [cb1](Actions&) {
            if (cb1) cb1();
        });
    });
}

// With immediate false, bullets ahead of the player in z pop at random times within a second, and
// the rest go now. All are listed before the first is destroyed, so the walk over the scene is not
// disturbed.
void Popwick::explodeAllBalloons(bool immediate) {
    Scene* scene = gameObject().scene();
    if (!scene) return;
    float meZ = me ? me->transform().position().z : 0;
    std::vector<BallBullet*> bullets;
    // Every bullet is made active (shot from the bow), so with none woken the scene holds none.
    if (BallBullet::liveCount() > 0)
        for (GameObject* root : scene->rootObjects())
            for (BallBullet* b : root->getComponentsInChildren<BallBullet>(true))
                if (!b->gameObject().destroying()) bullets.push_back(b);
    for (BallBullet* b : bullets) {
        if (!immediate && b->transform().position().z > meZ) {
            // Held as a Ref because another call may destroy the bullet before the delay ends.
            Ref<BallBullet> later(b);
            Utils::runDelay(this, [later] {
                if (!later) return;
                if (fistrel::Balloon* balloon = later->getBalloon()) balloon->explode(true);
                engine::destroy(&later->gameObject());
            }, Random::range(0.0f, 1.0f));
        } else {
            if (fistrel::Balloon* balloon = b->getBalloon()) balloon->explode(false);
            engine::destroy(&b->gameObject());
        }
    }
    // The bow lets go even of a bullet that pops later, so that the next hold puts a new one on
    // it.
    if (Bow* bw = bow()) bw->_bullet.reset();
}

void Popwick::lookNearestEnemy() {
    if (_killers.empty() || !me) return;
    Transform& m = me->transform();
    if (isLastStage()) {
        // A point 10000 units out along the current forward leaves the heading all but unchanged,
        // so the last stage tracks no attacker.
        m.lookAt(m.forward() * 10000.0f);
        return;
    }
    Killer* best = nullptr;
    float bestD = 1000000;
    for (auto& k : _killers) {
        if (!k || !k->head) continue;
        float d = glm::length(k->head->position() - m.position());
        if (d < bestD) {
            bestD = d;
            best = k.get();
        }
    }
    if (!best) return;
    Vector3 at = best->head->position();
    // Aiming at the player's own height turns the body without tilting it. The length test skips a
    // point that coincides with the player, which would give no direction.
    at.y = m.position().y;
    if (glm::length(at - m.position()) > 1e-4f) m.lookAt(at);
}

int Popwick::getCatchedEnemyCount() const {
    int n = 0;
    for (const auto& k : _killers)
        if (k && k->isCatched) ++n;
    return n;
}

// An attacker is done once it is caught or its head has passed end_point in z; without an
// end_point only a catch counts. Flying away is not enough here, unlike in the earlier stages. An
// empty list counts as done.
bool Popwick::isAllEnemyDone() const {
    for (const auto& k : _killers) {
        if (!k || k->isCatched) continue;
        if (_endPoint && k->head && k->head->position().z > _endPoint->position().z) continue;
        return false;
    }
    return true;
}

// The last stage also clears when its time runs out, whoever is still uncaught. An earlier stage
// needs all its attackers flown away, so one without attackers is clear at once.
bool Popwick::isStageClear() const {
    if (isLastStage()) return isAllEnemyDone() || _bonusTime >= BONUS_TIME_LIMIT;
    for (const auto& k : _killers)
        if (k && !k->isFlyAway()) return false;
    return true;
}

// Only asks for a new set-up, which the SetUp step carries out. The time scale returns to 1
// because the option buttons may have stopped it at 0. A caller that wants newly chosen stages
// must set _skipRandomStageCount to 0 after this call, not before.
void Popwick::restart() {
    _mode = SetUp;
    updateUI();
    showSetButtons(false, false);
    Time::setTimeScale(1);
    _skipRandomStageCount = 1;
}

void Popwick::pauseGame(bool yes) { Time::setTimeScale(yes ? 0 : 1); }

// Leaves point untouched when it returns false. Triggers are ignored, so a trigger volume can't
// stop the aim short.
bool Popwick::pointerRay(Vector3& point) const {
    Camera* cam = Camera::main();
    if (!cam) return false;
    Vector3 mp = Input::mousePosition();
    RaycastHit hit;
    std::uint32_t mask = LayerMask::getMask({"ground", "enemy", "debris", "dots"});
    if (!Physics::raycast(cam->screenPointToRay(Vector2(mp.x, mp.y)), hit, RAY_LENGTH, mask,
                          QueryTriggerInteraction::Ignore))
        return false;
    point = hit.point;
    return true;
}

// The hold ends first, so aiming stops even when the ray meets nothing; no shot is fired then.
void Popwick::shootAtPointer() {
    _touchdown = false;
    Vector3 p;
    if (!pointerRay(p)) return;
    if (Bow* b = bow()) b->shootToPosition(p);
    _waitTime = 0.1f;
}

void Popwick::statePlaying() {
    bool clear = isStageClear();
    if (clear) _mode = StageCleared;
    if (Input::getMouseButtonDown(0) && !Utils::isPointerOverUI()) {
        _showHoldTip = false;
        _touchdown = true;
        updateUI();
    }
    // A clear forces the release, since PlayingStage does not run again until the next stage is
    // set up. shootAtPointer resets _touchdown, so the aiming below is skipped in that frame.
    if (clear || Input::getMouseButtonUp(0)) shootAtPointer();
    if (_touchdown) {
        Vector3 p;
        if (pointerRay(p))
            if (Bow* b = bow()) b->transform().lookAt(p);
        if (Bow* b = bow()) b->inflectTheBullet();
    }
}

void Popwick::stateWon() {
    sendLevelFinished(true, static_cast<float>(_coinsCount));
    _gameResult = 2;
    // Only the saved index moves on here. _levelIndex, and with it the level label, stays on the
    // won level until initLevel reads the saved value again.
    GlobalData::addValue(loop::kCurrentLevelKey, 1);
    explodeAllBalloons(false);
    int caught = getCatchedEnemyCount();
    int rate = rules::winRate(caught, static_cast<int>(_killers.size()));
    // The bonus comes on top of the coins banked during play: 5 collected add 15 more.
    if (rate == 3) {
        GlobalData::addValue(loop::kCoinsKey, 3 * _coinsCount);
        Utils::showSealText("WELL DONE!\nCOINS:" + std::to_string(_coinsCount) + "x3", 0.25f, 5, 12, -100);
    } else {
        Utils::showSealText("WELL DONE!", 0.25f, 3, 12, -100);
    }
    if (!_stages.empty() && _stages.back())
        if (Transform* c = _stages.back()->find("confetti")) c->gameObject().setActive(true);
    // Caps the coins shown in flight, not the coins paid: rate 3 with 12 collected gives 36, so 30
    // fly.
    int fly = std::min(rate * _coinsCount, 30);
    unsigned serial = setUpSerial();
    Utils::runDelay(this, [this, fly, serial] {
        if (serial != setUpSerial()) return;
        Utils::playAudio("audio/cheer", false, 1);
        Transform* panel = child("main");
        Transform* icon = label_coins && label_coins->transform().parent()
                              ? label_coins->transform().parent()->find("icon")
                              : nullptr;
        if (fly > 0 && panel && icon)
            Utils::coinsFlyToPosition(fly, panel->position(), icon->position(), [](int) {}, 1, 10);
        Utils::runDelay(this, [this, serial] {
            // The main panel returns 5 seconds after the win, 2 before the cheer and 3 after it.
            // The mode test leaves a game that has already moved on as it is.
            if (serial != setUpSerial() || _mode != WinEffects) return;
            _mode = Idle;
            updateUI();
        }, 3);
    }, 2);
    _mode = WinEffects;
    updateUI();
}

bool Popwick::onState(int mode) {
    switch (mode) {
        case SetUp:
            // Every set-up hands the lose callback over again, so that every level can be lost.
            handOverLoseCallback();
            _showHoldTip = true;
            templateSetUp();
            break;
        case StageSetUp:
            initStage();
            _mode = PlayingStage;
            break;
        case PlayingStage:
            statePlaying();
            // Counted after statePlaying, so a limit reached here clears the stage on the next
            // pass.
            if (_bonusTime >= 0) _bonusTime += Time::deltaTime();
            break;
        case StageCleared:
            if (isLastStage()) _mode = LevelWon;
            else {
                ++_currStageIndex;
                _mode = StageSetUp;
            }
            break;
        case LevelLost:
            sendLevelFinished(false, static_cast<float>(_coinsCount));
            _gameResult = 1;
            _mode = Idle;
            // In Idle, Killer::update no longer steers an attacker, so they stop chasing the
            // beaten player.
            for (auto& k : _killers)
                if (k) k->setMode(Killer::Idle);
            updateUI();
            break;
        case LevelWon:
            stateWon();
            break;
        default:
            break;
    }
    return true;
}

// Shows the cage's catches as a number and as a share of _killers: 3 of 12 fill 0.25. The test for
// an empty list also prevents a division by zero.
void Popwick::beforeWait(float) {
    if (label && !_killers.empty()) {
        int caught = cage ? cage->caughtCount() : 0;
        label->text = std::to_string(caught);
        if (_progress) _progress->setFillAmount(static_cast<float>(caught) / static_cast<float>(_killers.size()));
    }
}

// During a hold statePlaying aims the bow, so nothing may turn it here. Otherwise the bow covers a
// tenth of the remaining angle per call: 40 degrees off becomes 36, then 32.4.
void Popwick::afterState(float) {
    if (_touchdown) return;
    lookNearestEnemy();
    if (Bow* b = bow())
        b->transform().setLocalRotation(math::slerp(b->transform().localRotation(), _originalBowRotaion, 0.1f));
}

bool Popwick::onButton(const std::string& name, GameObject& button) {
    Utils::playAudio("audio/click", false, 1);
    if (name == "btn_play") {
        if (_gameResult == 2) {
            setActive(child("main"), false);
            Ref<Component> self(this);
            flyToNextLevel(
                [this, self] {
                    if (!self) return;
                    restart();
                    // Must follow restart(), which sets the count to 1 and would keep the won
                    // level's stages.
                    _skipRandomStageCount = 0;
                },
                [this, self] {
                    if (self) updateUI();
                });
        } else if (_gameResult == 1) {
            restart();
        } else {
            restart();
            _skipRandomStageCount = 0;
        }
    } else if (name == "btn_upgrade_speed" || name == "btn_upgrade_size") {
        int type = name == "btn_upgrade_speed" ? 0 : 1;
        const char* key = type == 0 ? rules::kSpeedLevelKey : rules::kSizeLevelKey;
        if (loop::buyUpgrade(key, getUpgradeCoins(type), rules::kMaxUpgradeLevel)) updateUI();
    } else if (name == "btn_set") {
        showSetButtons(!_isSetButtonShown, true);
        Transform* pause = button.transform().find("pause");
        // showSetButtons has already flipped _isSetButtonShown, so opening the options stops time
        // and closing them lets it run. This happens only while the button's "pause" child is
        // active.
        if (pause && pause->gameObject().activeSelf()) Time::setTimeScale(_isSetButtonShown ? 0 : 1);
    } else if (name == "btn_restart") {
        // Ignored in Idle, where btn_play starts the next run and decides whether the stages are
        // kept.
        if (_mode != Idle) restart();
    } else {
        SetButtons::flipSwitch(setButtonsParent.get(), name);
    }
    return true;
}

// Rebuilds the shown state from _mode, _gameResult and the saved values, so it can be called at
// any point after one of them changes.
void Popwick::updateUI() {
    if (label) label->text = std::to_string(getCatchedEnemyCount());
    setActive(child("main"), _mode == Idle);
    if (_mode == Idle)
        setText(child("main/bottom/btn_play/title"),
                _gameResult == 1 ? "Retry" : _gameResult == 2 ? "Next Level" : "Play");
    if (label_coins) label_coins->text = std::to_string(GlobalData::intByKey(loop::kCoinsKey, 0));
    setText(child("main/top/label_level"), loop::levelLabelText(_levelIndex));
    const std::pair<const char*, const char*> upgrades[] = {{"main/bottom/btn_upgrade_speed", rules::kSpeedLevelKey},
                                                            {"main/bottom/btn_upgrade_size", rules::kSizeLevelKey}};
    for (int type = 0; type < 2; ++type) {
        Transform* b = child(upgrades[type].first);
        if (!b) continue;
        setText(b->find("coins"), std::to_string(getUpgradeCoins(type)));
        // Saved levels count from 0 and are shown from 1, so a new player sees Lv.1.
        setText(b->find("level"), "Lv." + std::to_string(rules::clampLevel(GlobalData::intByKey(upgrades[type].second, 0)) + 1));
    }
    SetButtons::showOpenerFace(setButtonsParent.get(), _mode != Idle);
    setActive(child("hold_tip"), _showHoldTip);
}

// The wanted state is recorded here because btn_set both toggles from it and derives the pause
// from it.
void Popwick::showSetButtons(bool show, bool animated) {
    _isSetButtonShown = show;
    SetButtons::showOptionButtons(setButtonsParent.get(), *this, _setButtonsGeneration, show, animated);
}

void Popwick::updateSetButtons() { SetButtons::updateOptionButtons(setButtonsParent.get()); }

void registerPopwickTypes() {
    auto t = registerType<Popwick>("popwick.Popwick")
                 .field("me", &Popwick::me)
                 .field("followCamera", &Popwick::followCamera)
                 .field("label_coins", &Popwick::label_coins)
                 .field("dark_screen", &Popwick::dark_screen)
                 .field("setButtonsParent", &Popwick::setButtonsParent)
                 .method("updateUI", &Popwick::updateUI);
    Popwick::registerLoop(t);
}

}  // namespace popwick
