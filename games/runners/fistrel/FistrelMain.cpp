/*
 * Runs a race between the player and a rival. The play button moves the mode from Idle to SetUp,
 * where initData() builds new runners and resets the road; Racing then polls the runners' states
 * each frame until one ends the race and the mode returns to Idle. Slot 0 of _runners is read as
 * the player and slot 1 as the rival, and input reaches the player only while racing.
 */
#include "games/runners/fistrel/FistrelMain.h"

#include "framework/helpers/Utils.h"
#include "games/runners/fistrel/FistrelRules.h"
#include "games/runners/fistrel/Runner.h"
#include "platform/assets/Resources.h"
#include "platform/core/Log.h"
#include "platform/input/Input.h"
#include "platform/ui/Text.h"

using namespace engine;

namespace fistrel {

Transform* FistrelMain::worldChild(const char* path) const { return _world ? _world->transform().find(path) : nullptr; }

Runner* FistrelMain::player() const { return !_runners.empty() ? _runners[0].get() : nullptr; }
Runner* FistrelMain::rival() const { return _runners.size() > 1 ? _runners[1].get() : nullptr; }

void FistrelMain::onStart() {
    _world = GameObject::find("world");
    if (Transform* w = worldChild("road/finish_wall_ui")) _finishWall = &w->gameObject();
    if (followCamera)
        if (Transform* p = worldChild("pos_1")) followCamera->setCameraTarget(p);
    updateUI();
    updateStairUIs();
    setCameraProperty(true);
    // These runners only stand in the waiting scene; initData() replaces them with enabled ones
    // when a race begins.
    createRunners(false);
}

bool FistrelMain::onButton(const std::string& name, GameObject&) {
    if (name == "btn_play") _mode = SetUp;
    return true;
}

void FistrelMain::updateUI() {
    if (Transform* b = transform().find("btn_play")) b->gameObject().setActive(_mode == Idle);
}

void FistrelMain::updateStairUIs() {
    for (int k = 1; k <= STAIR_COUNT; ++k) {
        std::string path = "road/stairs/" + std::to_string(k) + "/ui/title";
        if (Transform* t = worldChild(path.c_str()))
            if (auto* label = t->gameObject().getComponent<Text>()) label->text = rules::stairLabel(k);
    }
}

// The far, slow view serves the waiting scene and a won race, the near, quick one the race itself.
void FistrelMain::setCameraProperty(bool finish) {
    FollowCamera* cam = followCamera.get();
    if (!cam) return;
    cam->targetOffset = Vector3(1, 0, 0);
    cam->cameraOffset = finish ? Vector3(1, 0, 0) : Vector3(3, 0, 0);
    cam->distanceAway = finish ? 15.0f : 7.0f;
    cam->cameraSmooth = finish ? 1.0f : 10.0f;
}

void FistrelMain::createRunners(bool enabled) {
    for (auto& r : _runners)
        if (r) {
            // Balloons are let go while their runner still exists, since it is the runner that
            // releases them.
            r->releaseAllBalloons();
            engine::destroy(&r->gameObject());
        }
    _runners.clear();
    if (!_world) return;
    for (int i = 0; i < 2; ++i) {
        Transform* start = worldChild(i == 0 ? "pos_0" : "pos_1");
        GameObject* g = instantiate(RUNNER_TEMPLATE, &_world->transform());
        Runner* r = g ? g->getComponent<Runner>() : nullptr;
        if (!r) continue;
        g->setName(i == 0 ? "player" : "rival");
        if (start) g->transform().setPosition(start->position());
        r->init();
        r->setName(i == 0 ? "" : RIVAL_NAME);
        r->setSkin(SKIN);
        r->autoRun = enabled;
        r->setRunnerEnabled(enabled);
        _runners.emplace_back(r);
    }
}

void FistrelMain::enableAllTriggers() {
    if (Transform* balloons = worldChild("road/balloons"))
        for (Transform* c : balloons->children()) c->gameObject().setActive(true);
}

void FistrelMain::initData() {
    // A new number for each race lets a delayed celebration notice that its race is over.
    ++_raceSerial;
    createRunners(true);
    // Both runners were created running by themselves; the player's is turned off because presses
    // steer it.
    if (Runner* p = player()) p->autoRun = false;
    setCameraProperty(false);
    if (FollowCamera* cam = followCamera.get()) {
        if (Runner* p = player()) cam->setCameraTarget(&p->transform());
        // The first race leaves the camera where it stands; later ones put it straight back at the
        // start.
        if (!_firstTimeInit) cam->resetCameraPositionByTarget();
    }
    _firstTimeInit = false;
    updateUI();
    // Collected pickups have switched themselves off, so each race has to wake them.
    enableAllTriggers();
    if (Transform* c = worldChild("confetti")) c->gameObject().setActive(false);
}

int FistrelMain::updateRunnerCrowns() {
    int best = -1;
    float bestZ = 0;
    for (std::size_t i = 0; i < _runners.size(); ++i) {
        Runner* r = _runners[i].get();
        if (!r) continue;
        r->setCrownVisible(false);
        float z = r->transform().position().z;
        // The first runner found is taken whatever its z, even a negative one. After that only a
        // greater z wins, so at a tie of 12 and 12 the crown stays with the player.
        if (best < 0 || z > bestZ) {
            best = static_cast<int>(i);
            bestZ = z;
        }
    }
    if (best >= 0) _runners[static_cast<std::size_t>(best)]->setCrownVisible(true);
    return best;
}

int FistrelMain::findStoppedRunnerIndex() const {
    // The search starts at the player, so if both runners stop in the same frame the player's
    // result decides the race.
    for (std::size_t i = 0; i < _runners.size(); ++i)
        if (_runners[i] && _runners[i]->state != 0) return static_cast<int>(i);
    return -1;
}

bool FistrelMain::onState(int mode) {
    if (mode == SetUp) {
        initData();
        _mode = Racing;
    } else if (mode == Racing) {
        stateRacing();
    }
    return true;
}

void FistrelMain::finishRace() {
    // Leaving Racing also stops update() from passing on presses.
    _mode = Idle;
    // Input is no longer read: a finger held at the end must not keep the player flying for good.
    if (Runner* p = player()) p->stopFly();
    updateUI();
}

void FistrelMain::stateRacing() {
    updateRunnerCrowns();
    int i = findStoppedRunnerIndex();
    if (i == 0) {
        Runner* p = player();
        if (p->state == 1) {
            Log::info("success:" + rules::shortest(p->bonusRate));
            finishRace();
            setCameraProperty(true);
            // The number is copied now and compared a second later. If race 4 is won and play is
            // pressed at once, the counter reads 5 and the old message and confetti are dropped.
            unsigned serial = _raceSerial;
            Utils::runDelay(this, [this, serial] {
                if (serial != _raceSerial) return;
                Utils::showSealText("AMAZING!!!", 1, 2, 12, -100);
                if (Transform* c = worldChild("confetti")) c->gameObject().setActive(true);
            }, 1);
        } else {
            Log::info("failed1");
            finishRace();
        }
    } else if (i == 1 && rival()->state == 1) {
        Log::info("failed2");
        finishRace();
    }
    Runner* p = player();
    // This also runs in the frame that ends the race, and repeats in each racing frame while the
    // player is past the wall.
    if (p && _finishWall && p->transform().position().z > _finishWall->transform().position().z) p->runCompleteEffect();
}

void FistrelMain::update() {
    // The loop goes first because it may change the mode, and the check below must see the new
    // one.
    LevelLoop::update();
    if (_mode != Racing) return;
    Runner* p = player();
    if (!p) return;
    if (Input::getMouseButtonUp(0)) p->stopFly();
    if (Input::getMouseButton(0)) p->fly();
}

void registerFistrelMainTypes() {
    auto t = registerType<FistrelMain>("FistrelMain")
                 .field("followCamera", &FistrelMain::followCamera)
                 .method("updateUI", &FistrelMain::updateUI)
                 .method("initData", &FistrelMain::initData);
    FistrelMain::registerLoop(t);
}

}  // namespace fistrel
