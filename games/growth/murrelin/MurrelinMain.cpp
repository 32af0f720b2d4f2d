/*
 * Runs one race as a chain of _mode values stepped by onState: SetUp builds the level, Ready waits
 * for a press, Racing counts the clock down, TimeOver starts the podium, and the podium's
 * callbacks settle on Won or Lost. initLevel fills _runners with the player at the front, and
 * createScoreList then builds _scoreLabels in the same order, so an index means the same runner in
 * both. Scores come from the runners themselves; this code only reads them for the bars and the
 * final order.
 */
#include "games/growth/murrelin/MurrelinMain.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "framework/helpers/Utils.h"
#include "framework/motion/AnimatorUpdate.h"
#include "framework/ui/Tips.h"
#include "games/growth/murrelin/DropCreator.h"
#include "games/growth/murrelin/FluidRunner.h"
#include "platform/assets/Resources.h"
#include "platform/core/GameObject.h"
#include "platform/core/Random.h"
#include "platform/core/TypeRegistry.h"
#include "platform/input/Input.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/Material.h"
#include "platform/render/Renderer.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

using namespace engine;

namespace murrelin {

std::string MurrelinMain::formatTime(float second) {
    // A time that is not finite shows as 0s, and the upper bound keeps the value within what the
    // cast to long can hold.
    const float clamped = std::isfinite(second) ? std::clamp(second, 0.0f, 1e9f) : 0.0f;
    const long s = static_cast<long>(clamped);
    if (s < 60) return std::to_string(s) + "s";
    return std::to_string(s / 60) + "m " + std::to_string(s % 60) + "s";
}

std::vector<FluidRunner*> MurrelinMain::sortList(std::vector<FluidRunner*> list) {
    // Runners with equal scores come out in no fixed order, as std::sort is not stable.
    std::sort(list.begin(), list.end(), [](FluidRunner* a, FluidRunner* b) { return a->score > b->score; });
    return list;
}

int MurrelinMain::pedestalOwner(int i, int pedestals, int runners) {
    if (runners <= 0) return -1;
    const int per = pedestals / runners;
    // With fewer pedestals than runners every pedestal goes to the last runner (no division by 0).
    if (per <= 0) return runners - 1;
    // 7 pedestals and 3 runners give groups of 2: pedestals 0 and 1 go to runner 0, 2 and 3 to
    // runner 1, 4 and 5 to runner 2, and 6 would give 3, which is capped to 2.
    return std::min(i / per, runners - 1);
}

FluidRunner* MurrelinMain::player() const { return _runners.empty() ? nullptr : _runners[0].get(); }

// Destroyed runners are left out, so a position in this list need not match the index in _runners.
std::vector<FluidRunner*> MurrelinMain::runners() const {
    std::vector<FluidRunner*> out;
    for (const auto& r : _runners)
        if (r) out.push_back(r.get());
    return out;
}

Transform* MurrelinMain::levelChild(const std::string& path) const {
    return world ? world->find("level_parent/level/" + path) : nullptr;
}

void MurrelinMain::afterStart() {
    for (FluidRunner* r : runners()) r->stopMove();
    if (Transform* t = transform().find("joystick_tip"))
        if (auto* tip = t->gameObject().getComponent<JoystickTip>()) tip->setTapCallback([] {});
}

bool MurrelinMain::onSettings(const std::string& name) {
    if (name != "btn_restart") return false;
    _mode = SetUp;
    return true;
}

bool MurrelinMain::onState(int mode) {
    switch (mode) {
        case SetUp:
            initLevel();
            _mode = Ready;
            updateUI();
            sendLevelStarted();
            return true;
        case Ready: stateReady(); return true;
        case Racing: stateRacing(_dt); return true;
        case TimeOver:
            // Set before the call, because podium itself moves on to Lost when there are no
            // runners, and its callbacks act only while the mode is Podium.
            _mode = Podium;
            podium();
            return true;
        default: return false;
    }
}

void MurrelinMain::stateReady() {
    if (!Input::getMouseButtonDown(0)) return;
    _mode = Racing;
    for (FluidRunner* r : runners()) r->beginMove();
    // The frame of the press already counts as race time.
    stateRacing(_dt);
}

void MurrelinMain::stateRacing(float dt) {
    _leftTime = std::max(_leftTime - dt, 0.0f);
    loop::setLabel(labelTime.get(), formatTime(_leftTime));
    // The clamp above ends on exactly 0, which makes this comparison reliable. The bars below are
    // still brought up to date in that last frame.
    if (_leftTime == 0) _mode = TimeOver;
    for (std::size_t i = 0; i < _scoreLabels.size() && i < _runners.size(); ++i) {
        Image* bar = _scoreLabels[i].get();
        FluidRunner* r = _runners[i].get();
        if (!bar || !r) continue;
        if (auto* rect = bar->getComponent<RectTransform>())
            rect->setSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, kBarPerSecond * r->score);
    }
}

void MurrelinMain::initLevel() {
    Utils::s_offset_index = Random::range(0, 10);
    _leftTime = kRaceSeconds;
    readLevel();
    Transform* parent = world ? world->find("level_parent") : nullptr;
    Utils::DestroyAllChildren(parent, true);
    _runners.clear();
    GameObject* level = parent ? instantiate(loop::levelResource(kLevelFolder, _level, kLevelCount), parent) : nullptr;
    if (!level) return;
    // levelChild finds the stages through this name.
    level->setName("level");
    if (Transform* t = level->transform().find("ui/title")) labelTime = t->gameObject().getComponent<Text>();
    for (FluidRunner* r : level->getComponentsInChildren<FluidRunner>(false)) {
        // The player's runner goes to the front wherever it stands in the level: computer A,
        // player P, computer B end up as P, A, B. player() and the "You" label rely on this.
        if (r->autoRun) _runners.emplace_back(r);
        else _runners.insert(_runners.begin(), Ref<FluidRunner>(r));
    }
    for (FluidRunner* r : runners()) {
        // The colour must be in place before init, which copies it to the nozzle, the tank and the
        // body and does its work only once.
        r->injecterColor = Utils::colorByIndex(r->colorType);
        r->init();
    }
    // pedestalOwner hands out consecutive groups, so the order of this list decides which
    // pedestals share a colour.
    std::vector<DropCreator*> pedestals = Utils::randomArray(level->getComponentsInChildren<DropCreator>(false));
    const int count = static_cast<int>(pedestals.size()), n = static_cast<int>(_runners.size());
    for (int i = 0; i < count; ++i) {
        const int owner = pedestalOwner(i, count, n);
        // Also before init, which creates the first drop in this colour. Without runners the owner
        // is -1 and the pedestal keeps its own setting.
        if (owner >= 0) pedestals[static_cast<std::size_t>(i)]->colorType = _runners[static_cast<std::size_t>(owner)]->colorType;
        pedestals[static_cast<std::size_t>(i)]->init();
    }
    createScoreList();
    if (FollowCamera* cam = followCamera.get())
        if (FluidRunner* p = player()) cam->setCameraTarget(&p->transform());
    updateUI();
}

void MurrelinMain::updateUI() {
    templateUpdateUI(Idle);
    loop::setLabel(labelTime.get(), formatTime(_leftTime));
}

void MurrelinMain::createScoreList() {
    Transform* list = scoreList.get();
    if (!list) return;
    // The row "player" serves as the pattern for the others. It is taken out of the list the first
    // time, since the clearing below would destroy it, and is kept inactive for later levels.
    if (!_scoreListItem)
        if (Transform* t = list->find("player")) {
            t->setParent(nullptr, false);
            t->gameObject().setActive(false);
            _scoreListItem = &t->gameObject();
        }
    Utils::DestroyAllChildren(list, true);
    _scoreLabels.clear();
    GameObject* item = _scoreListItem.get();
    if (!item) return;
    for (std::size_t i = 0; i < _runners.size(); ++i) {
        GameObject* bar = instantiate(*item, list);
        if (!bar) break;
        bar->setActive(true);
        bar->transform().setLocalPosition(Vector3(0, -kBarSpacing * static_cast<float>(i), 0));
        auto* image = bar->getComponent<Image>();
        if (image && _runners[i]) image->color = _runners[i]->injecterColor;
        // Added even when the image is missing, so that later bars keep the index of their runner.
        _scoreLabels.emplace_back(image);
        if (Transform* t = bar->transform().find("title"))
            loop::setLabel(t->gameObject().getComponent<Text>(), i == 0 ? "You" : "Player" + std::to_string(i));
    }
}

void MurrelinMain::stopAllRunners(const std::vector<FluidRunner*>& list) {
    for (FluidRunner* r : list) {
        // At the end of the podium each runner that reached a stage is its child, so zero position
        // and no rotation place it squarely on that stage.
        r->transform().setLocalPosition(Vector3(0));
        r->transform().setLocalRotation(Quaternion(1, 0, 0, 0));
        r->stopMove();
    }
    // The list comes sorted by score, so the first runner is the winner and dances.
    if (!list.empty())
        if (auto* a = list[0]->getComponent<AnimatorUpdate>()) a->dance(AnimatorUpdate::DANCE);
}

// The podium: every runner moves to its place's stage in 1 s; when all are there the stages rise (the
// winner's highest) after 1 s, and when all have risen the race is decided.
void MurrelinMain::podium() {
    // Shared by all callbacks of one podium, which outlive this call. counter is used twice: first
    // for runners still on their way, then for stages still rising.
    struct Run {
        std::vector<Ref<FluidRunner>> sorted;
        std::vector<Ref<Transform>> stages;
        int counter = 0;
        unsigned serial = 0;
    };
    auto run = std::make_shared<Run>();
    for (FluidRunner* r : sortList(runners())) run->sorted.emplace_back(r);
    const int n = static_cast<int>(run->sorted.size());
    if (n == 0) {
        _mode = Lost;
        return;
    }
    for (int i = 0; i < n; ++i) run->stages.emplace_back(levelChild("stage_" + std::to_string(i)));
    run->counter = n;
    run->serial = setUpSerial();
    Ref<Component> me(this);
    const Vector3 back = world ? -world->forward() : -math::forward;
    // Callbacks of a podium that was left by a restart find another serial or mode and do nothing,
    // so they cannot end the new race.
    auto live = [this, me, run] { return me && run->serial == setUpSerial() && _mode == Podium; };
    auto risen = [this, live, run] {
        if (!live() || --run->counter > 0) return;
        std::vector<FluidRunner*> sorted;
        for (auto& r : run->sorted)
            if (r) sorted.push_back(r.get());
        stopAllRunners(sorted);
        // The place is compared with the player's runner itself; if the winner has been destroyed
        // meanwhile, the result is Lost.
        _mode = !run->sorted.empty() && run->sorted[0] && run->sorted[0].get() == player() ? Won : Lost;
    };
    auto rise = [live, risen, run, n] {
        if (!live()) return;
        // Refilled before the loop, because a missing stage reports itself as risen at once and
        // must count against the full number.
        run->counter = n;
        for (int i = 0; i < n; ++i) {
            Transform* stage = run->stages[static_cast<std::size_t>(i)].get();
            if (!stage) {
                risen();
                continue;
            }
            // The rise is n - i units: with three runners the stages go up by 3, 2 and 1.
            Utils::MoveTo(&stage->gameObject(), 1, stage->position() + math::up * static_cast<float>(n - i), true,
                          [risen](Actions&) { risen(); }, 1);
        }
    };
    auto arrived = [live, rise, run, back](int i) {
        if (!live()) return;
        FluidRunner* r = run->sorted[static_cast<std::size_t>(i)].get();
        Transform* stage = run->stages[static_cast<std::size_t>(i)].get();
        if (r && stage) {
            r->transform().setParent(stage, true);
            r->transform().setRotation(math::lookRotation(back));
        }
        // A missing runner or stage is counted too, otherwise the rest would wait for it forever.
        if (--run->counter == 0) rise();
    };
    for (int i = 0; i < n; ++i) {
        FluidRunner* r = run->sorted[static_cast<std::size_t>(i)].get();
        Transform* stage = run->stages[static_cast<std::size_t>(i)].get();
        // Keeps physics from moving the body while the action carries it to the stage.
        if (auto* body = r->getComponent<RigidBody>()) body->isKinematic = true;
        if (!stage) {
            // Called directly as there is no move to wait for. If no stage exists at all, the last
            // pass of this loop runs rise and risen, and the race is decided before podium
            // returns.
            arrived(i);
            continue;
        }
        if (Transform* b = stage->find("body"))
            if (auto* rend = b->gameObject().getComponent<Renderer>())
                if (auto m = rend->material()) m->setColor(r->injecterColor);
        Utils::MoveTo(&r->gameObject(), 1, stage->position(), true, [arrived, i](Actions&) { arrived(i); });
    }
}

void MurrelinMain::setCameraState(int state) {
    FollowCamera* cam = followCamera.get();
    // States other than 0 and 1 leave the camera as it is.
    if (!cam) return;
    if (state == 1) {
        cam->distanceAway = 5;
        cam->distanceUp = 5;
        cam->targetOffset = Vector3(0, 6, 0);
    } else if (state == 0) {
        cam->distanceAway = 9;
        cam->distanceUp = 4;
        cam->targetOffset = Vector3(0);
    }
}

void registerMurrelinMainTypes() {
    // labelTime is not listed here, because initLevel looks it up in each level under "ui/title".
    auto t = registerType<MurrelinMain>("MurrelinMain")
                 .field("world", &MurrelinMain::world)
                 .field("levelLabel", &MurrelinMain::levelLabel)
                 .field("followCamera", &MurrelinMain::followCamera)
                 .field("scoreList", &MurrelinMain::scoreList);
    MurrelinMain::registerLoop(t);
}

}  // namespace murrelin
