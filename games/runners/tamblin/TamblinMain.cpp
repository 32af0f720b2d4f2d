/*
 * Runs the game as a chain of loop states. onStart builds a level and leaves the robots idle; the
 * first press leads to SetUp, then Playing, and from there to Won or Lost. Robots and hero report
 * their deaths through callbacks installed by initLevel, and a throw reports through OnShoot,
 * which opens the window whose kills are graded. Coins, kills and perfect throws gather in shared
 * counters that initLevel resets, so they hold for one level only.
 */
#include "games/runners/tamblin/TamblinMain.h"

#include "framework/helpers/Utils.h"
#include "framework/loop/GlobalData.h"
#include "framework/ui/Tips.h"
#include "games/runners/tamblin/FRunner.h"
#include "games/runners/tamblin/ForcePower.h"
#include "games/runners/tamblin/MoveController.h"
#include "games/runners/tamblin/RobotCreator.h"
#include "games/runners/tamblin/RobotEnemy.h"
#include "games/runners/tamblin/TamblinRules.h"
#include "games/runners/tamblin/TouchDot.h"
#include "platform/assets/Resources.h"
#include "platform/core/ProjectSettings.h"
#include "platform/core/TypeRegistry.h"
#include "platform/input/Input.h"
#include "platform/ui/Text.h"

using namespace engine;

namespace tamblin {

Transform* TamblinMain::levelParent() const { return world ? world->transform().find("level_parent") : nullptr; }

void TamblinMain::onStart() {
    if (Transform* t = transform().find("touch_dot")) _touchDot = t->gameObject().getComponent<TouchDot>();
    initLevel();
    setEnemyStartShoot(false);
    // Set after the call above, so that it is the next initLevel, the one made at the first press,
    // that is skipped and the level already on show is played.
    _ignoreInitLevelCount = 1;
    updateUI();
    // Also a throw of nothing: the loop begins with a 1.2 s pause and a kill window.
    if (FRunner* r = runner.get()) r->setInteraction(false);
}

void TamblinMain::initLevel() {
    if (loop::consumeSkip(_ignoreInitLevelCount)) return;
    _countTimer = 0;
    _tmpKillCounter = 0;
    _coins = 0;
    _perfectCount = 0;
    // Comes before the level resource is chosen, which depends on _level.
    readLevel();

    Transform* parent = levelParent();
    Utils::DestroyAllChildren(parent, true);
    GameObject* level = instantiate(loop::levelResource("tamblin", _level, kLevelCount), parent);

    // The old hero goes at once, so that a search by path cannot find him beside the new one.
    if (FRunner* old = runner.get()) destroyImmediate(&old->gameObject());
    runner.reset();
    if (GameObject* g = instantiate(FRunner::kTemplate, world ? &world->transform() : nullptr)) {
        // Robots look for the hero at "world/person", so this name must match
        // RobotEnemy::kHeroPath.
        g->setName("person");
        runner = g->getComponent<FRunner>();
        if (FRunner* r = runner.get()) r->init();
        Transform* start = level ? level->transform().find("person_pos") : nullptr;
        g->transform().setPosition(start ? start->position() : Vector3(0));
        if (FollowCamera* cam = followCamera.get()) {
            cam->init();
            // The camera follows the hero's "objects/ui_obj" child, or his root if there is none.
            Transform* follow = g->transform().find("objects/ui_obj");
            cam->setCameraTarget(follow ? follow : &g->transform());
            cam->resetCameraPositionByTarget();
        }
    }

    _enemies.clear();
    if (level) {
        // Spawners are run here rather than left to their own start, so that their robots exist
        // when the next line collects them; later ones would be missing from the kill target.
        for (RobotCreator* c : level->getComponentsInChildren<RobotCreator>(true)) c->init();
        for (RobotEnemy* e : level->getComponentsInChildren<RobotEnemy>(true)) _enemies.emplace_back(e);
    }
    _enemyCount = static_cast<int>(_enemies.size());
    _killedCount = 0;
    updateUI();

    // The callbacks hold Refs and test them, so one that fires after the controller is gone does
    // nothing.
    Ref<TamblinMain> me(this);
    for (auto& e : _enemies) {
        Ref<RobotEnemy> robot = e;
        if (RobotEnemy* r = robot.get())
            r->setCallback([me, robot] {
                if (TamblinMain* m = me.get()) m->onKill(robot.get());
            });
    }
    if (FRunner* r = runner.get())
        r->setCallback([me] {
            if (TamblinMain* m = me.get()) m->onHeroDied();
        });
    updateUI();
}

// A kill counts only while the hero lives. Its 10 coins are paid at once and also added to _coins,
// the base of the win bonus. With three robots, the third kill makes 3 >= 3 and asks for Won after
// 2 s.
void TamblinMain::onKill(RobotEnemy* robot) {
    FRunner* hero = runner.get();
    if (!hero || hero->isDead()) return;
    ++_killedCount;
    ++_tmpKillCounter;
    _coins += kKillCoins;
    GlobalData::addValue(loop::kCoinsKey, kKillCoins);
    updateUI();
    if (robot) Utils::tipTextWorldSpace(robot->transform().position(), "+10", {}, 1, 0, {});
    // Only a level in play is won: kills after its end (or before its start) change nothing more.
    if (_killedCount >= _enemyCount) enter(Won, kWinWait, {Playing});
}

void TamblinMain::onHeroDied() {
    // A death after the win (a stray bullet, a fall) does not turn it into a loss.
    if (_mode == Playing) _mode = Lost;
}

// enableShoot gates the whole of RobotEnemy::update, so false also stops turning and walking.
void TamblinMain::setEnemyStartShoot(bool shoot) {
    for (auto& e : _enemies)
        if (RobotEnemy* r = e.get()) r->enableShoot = shoot;
}

// A new throw restarts the 3 s window and its count. Taking the larger wait keeps a longer pause,
// such as the 2 s before the win, from being cut to 1.2 s.
void TamblinMain::OnShoot() {
    _countTimer = kKillWindow;
    _tmpKillCounter = 0;
    _waitTime = std::max(kShotPause, _waitTime);
}

// Both buttons go to SetUp and clear the wait, so the rebuild is not held up by a pause still
// running.
bool TamblinMain::onButton(const std::string& name, GameObject&) {
    if (name == "btn_restart" || name == "btn_next") {
        _mode = SetUp;
        _waitTime = 0;
    }
    return true;
}

// Called when the window runs out: four kills show a text and raise the bonus factor, two or three
// only show a text, fewer show nothing.
void TamblinMain::closeKillWindow() {
    int g = rules::grade(_tmpKillCounter);
    if (g == 2) ++_perfectCount;
    if (g > 0) Utils::showSealText(rules::gradeText(g), 0.25f, 2, 12, -100);
}

void TamblinMain::beforeWait(float dt) {
    // A timer that lands exactly on 0 closes the window too.
    if (_countTimer > 0) {
        _countTimer -= dt;
        if (!(_countTimer > 0)) {
            _countTimer = 0;
            closeKillWindow();
        }
    }
    if (_mode == WaitFirstPress && Input::getMouseButtonDown(0)) _mode = SetUp;
}

bool TamblinMain::onState(int mode) {
    switch (mode) {
        case SetUp: stateSetUp(); return true;
        case Playing: statePlaying(); return true;
        case Won: stateWon(); return true;
        case Lost: stateLost(); return true;
        default: return true;
    }
}

// The build comes first because the steps after it act on the robots and hero it may have just
// replaced.
void TamblinMain::stateSetUp() {
    initLevel();
    setEnemyStartShoot(true);
    updateUI();
    if (FRunner* r = runner.get())
        if (auto* m = r->getComponent<MoveController>()) m->enabledInteraction = true;
    if (JoystickTip* t = tip.get()) t->gameObject().setActive(true);
    sendLevelStarted();
    _mode = Playing;
}

void TamblinMain::statePlaying() {
    FRunner* hero = runner.get();
    FollowCamera* cam = followCamera.get();
    const bool held = Input::getMouseButton(0);
    // The view widens by one degree for each body held, from 30 up to 40.
    if (held && cam)
        cam->setFieldOfView(rules::aimFieldOfView(hero && hero->getPowerComponent() ? hero->getPowerComponent()->getObjectsCount() : 0));
    if (Input::getMouseButtonUp(0)) {
        if (cam) cam->setFieldOfView(30);
        _waitTime = kReleaseWait;
    }
    if (held && hero && _touchDot) {
        // The touch direction's y becomes the world's z. Without a direction the unit vector is
        // zero and the target is the hero's own position.
        const Vector3 d = _touchDot->getDirection();
        hero->setForceTargetPosition(hero->transform().position() +
                                     rules::unitOrZero(Vector3(d.x, 0, d.y)) * kAimDistance);
    }
}

// The kill coins were paid as they came, so only the bonus is added here: five kills and two
// perfect throws give 50 * 2 = 100, and no perfect throw gives 0.
void TamblinMain::stateWon() {
    const int bonus = _coins * _perfectCount;
    GlobalData::addValue(loop::kCoinsKey, bonus);
    if (bonus > 0) Utils::showSealText("Coins:" + std::to_string(bonus), 0.25f, 2, 12, -100);
    templateWon(static_cast<float>(bonus));
    if (FRunner* r = runner.get()) r->setInteraction(false);
    updateUI();
}

void TamblinMain::stateLost() {
    // Leaving Lost first makes this a single pass, so the finish is sent once.
    _mode = LostShown;
    if (FRunner* r = runner.get()) r->setInteraction(false);
    sendLevelFinished(false, 0);
    updateUI();
    setEnemiesStill();
}

// Every robot's arrow is cleared before the dead are skipped, so at most one stays lit. The result
// is null without a hero or a fitting robot; at equal distance the earlier one in the list wins.
RobotEnemy* TamblinMain::findNearestEnemy(bool checkSee) {
    RobotEnemy* best = nullptr;
    float bestDistance = 65535;
    FRunner* hero = runner.get();
    for (auto& e : _enemies) {
        RobotEnemy* r = e.get();
        if (!r) continue;
        r->showArrow(false);
        if (!hero || r->getMode() != 0) continue;
        const Vector3 h = hero->transform().position();
        if (checkSee && !r->canSee(h)) continue;
        const float d = math::distance(r->transform().position(), h);
        if (d < bestDistance) {
            bestDistance = d;
            best = r;
        }
    }
    if (best) best->showArrow(true);
    return best;
}

void TamblinMain::updateUI() {
    templateUpdateUI(Idle);
    if (Transform* t = transform().find("coins/title"))
        loop::setLabel(t->gameObject().getComponent<Text>(), std::to_string(GlobalData::intByKey(loop::kCoinsKey, 0)));
    loop::setLabel(levelTarget.get(), std::to_string(_killedCount) + "/" + std::to_string(_enemyCount));
}

// OnShoot is registered by name because the throw reaches it as a named message.
void registerTamblinMainTypes() {
    auto main = engine::registerType<TamblinMain>("tamblin.TamblinMain")
                    .field("world", &TamblinMain::world)
                    .field("levelTarget", &TamblinMain::levelTarget)
                    .field("levelLabel", &TamblinMain::levelLabel)
                    .field("runner", &TamblinMain::runner)
                    .field("followCamera", &TamblinMain::followCamera)
                    .field("tip", &TamblinMain::tip)
                    .method("OnShoot", &TamblinMain::OnShoot);
    TamblinMain::registerLoop(main);
}

}  // namespace tamblin
