/*
 * Runs a level as a chain of modes: SetUp builds the tree and ruler and leaves Waiting, two
 * delayed calls start growth and then Playing, and the tree's height or stall leads through Won to
 * WonShown or through Lost to LostShown. Swipes are turned into cuts before the state step, which
 * also moves the camera target, the height line and the best score along with the tree. The
 * buttons only set a mode and a wait time; initLevel does the rebuilding. The finish height
 * survives from one set-up to the next unless it was reset to a value of zero or less.
 */
#include "games/growth/sapworth/SapworthMain.h"

#include <cstdio>

#include "framework/ui/Actions.h"
#include "framework/loop/GlobalData.h"
#include "framework/helpers/Utils.h"
#include "games/growth/procedural/TTtree.h"
#include "platform/animation/Animation.h"
#include "platform/assets/Resources.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/input/Input.h"
#include "platform/core/TypeRegistry.h"
#include "platform/render/Camera.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

using namespace engine;
using procedural::TTtree;

namespace sapworth {

namespace {
Text* textOf(Transform* t) { return t ? t->gameObject().getComponent<Text>() : nullptr; }
void setText(Transform* t, const std::string& s) { loop::setLabel(textOf(t), s); }
}  // namespace

// Both thresholds are strict: 49 of 60 (0.82) is "Perfect!", 48 of 60 is still "Great!", and
// exactly half earns nothing. A limit of zero or less is caught before the division.
std::string SapworthMain::rating(int cut, int limit) {
    if (limit <= 0) return "";
    const float r = static_cast<float>(cut) / static_cast<float>(limit);
    if (r > 0.8f) return "Perfect!";
    if (r > 0.5f) return "Great!";
    return "";
}

// The upper bound is exclusive. Level 0 draws 8 or 9, and from level 5 on the range stays 8 to 14.
// The inner max keeps the range from being empty for a negative level: -7 gives top 3, so the
// bound becomes 9 and the result is 8.
float SapworthMain::drawHeight(int level) {
    const int top = std::min(level, 5) + 10;
    return static_cast<float>(Random::range(8, std::max(top, 9)));
}

// The longest finite float has 39 digits before the point, so with sign, point, decimal and
// terminator it still fits the 48 bytes.
std::string SapworthMain::heightText(float metres) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.1f", static_cast<double>(metres));
    return std::string(buf) + " M";
}

Transform* SapworthMain::worldChild(const char* path) const { return world ? world->find(path) : nullptr; }

// Caches what later steps rely on: initLevel and setCameraState put the camera target back to the
// position read here, so this has to run before the first set-up moves it.
void SapworthMain::onStart() {
    ui = worldChild("ui");
    _redLine = ui ? ui->find("red_line") : nullptr;
    if (_redLine) _redLineTitle = textOf(_redLine->find("title"));
    if (Transform* t = worldChild("camera_target")) _originalCameraTargetPosition = t->position();
    if (Camera* cam = Camera::main()) _originalCameraPosition = cam->transform().position();
    refreshMute();
}

bool SapworthMain::onSettings(const std::string& name) {
    if (name == "btn_sound") refreshMute();
    return false;
}

void SapworthMain::refreshMute() {
    // The stored value 1 means silent. A missing key reads as 0, so sound is on by default.
    const bool off = GlobalData::intByKey("play_sound", 0) == 1;
    if (world)
        for (AudioSource* s : world->gameObject().getComponentsInChildren<AudioSource>(true)) s->mute = off;
    if (auto* own = getComponent<AudioSource>()) own->mute = off;
}

// Moves the hand picture to the pointer, converted from screen pixels into the local space of this
// object's own rect.
void SapworthMain::beforeWait(float) {
    if (Transform* h = hand.get()) {
        auto* rect = gameObject().getComponent<RectTransform>();
        Vector3 p = Input::mousePosition();
        Vector2 local = Utils::ScreenPtToRectPoint(Vector2(p.x, p.y), rect);
        h->setLocalPosition(Vector3(local, 0));
    }
}

// The two won modes are included, so cutting, the height line and the best score stay live behind
// the win panel. After a loss and during set-up they stand still.
void SapworthMain::beforeState(float) {
    if (_mode == Playing || _mode == Won || _mode == WonShown) swipeBlock();
}

// Turns a press and a release into a single cut, then brings everything that depends on the tree's
// height up to date. That second half runs on each call, with or without a swipe.
void SapworthMain::swipeBlock() {
    TTtree* t = tree.get();
    Camera* cam = Camera::main();
    if (!t || !cam) return;
    const Vector3 mp = Input::mousePosition();
    const Vector3 camPos = cam->transform().position();
    // Gives the point RAY_LENGTH units from the camera along the pointer's ray. The press point,
    // the release point and the camera span a triangle reaching into the scene, so a swipe cuts
    // what it appears to cross on screen, at whatever depth within that reach.
    auto farPoint = [&] {
        math::Ray ray = cam->screenPointToRay(Vector2(mp.x, mp.y));
        return camPos + math::normalized(ray.direction) * RAY_LENGTH;
    };
    if (Input::getMouseButtonDown(0) && !Utils::isPointerOverUI()) _mouseDown = farPoint();
    if (Input::getMouseButtonUp(0) && !Utils::isPointerOverUI()) {
        _cutBranchCount = t->cutByTriangle(_mouseDown, farPoint(), camPos);
        Utils::playAudio("audio/ka_sound");
        // The seal and the log entry are left out once the tree reports that all its branches have
        // stopped; the cut itself has already been made by then.
        if (!t->isAllBranchStoppedFunc()) {
            std::string seal = rating(_cutBranchCount, t->branchLimit);
            if (!seal.empty()) Utils::showSealText(seal);
            float r = t->branchLimit > 0 ? static_cast<float>(_cutBranchCount) / static_cast<float>(t->branchLimit) : 0;
            Log::info("p:" + std::to_string(r));
        }
    }
    // Read after the cut, so a shortened tree shows its new height in the same frame.
    const Vector3 hy = t->highestY;
    FollowCamera* fc = followCamera.get();
    Transform* target = fc ? fc->cameraTarget.get() : nullptr;
    if (target) {
        Vector3 at = target->position();
        // The target follows the top sideways but only climbs. If a cut drops the top from 6 to 4,
        // the target stays at 6 while the red line goes down to 4.
        target->setPosition(Vector3(hy.x, std::max(at.y, hy.y), hy.z));
    }
    if (Transform* u = ui.get()) {
        Vector3 p = u->position();
        u->setPosition(Vector3(cam->transform().position().x, p.y, p.z));
    }
    if (Transform* red = _redLine.get()) {
        Vector3 p = red->localPosition();
        red->setLocalPosition(Vector3(p.x, hy.y, p.z));
    }
    loop::setLabel(_redLineTitle.get(), heightText(hy.y));
    // Following is off while the button is held outside the UI. The press point is computed from
    // the camera as it was then and the triangle's apex from the camera at release, so a moving
    // view would skew the cut.
    if (fc) fc->setUse(!(Input::getMouseButton(0) && !Utils::isPointerOverUI()), false);
    if (Transform* line = _successLine.get()) {
        const Vector3 c = cam->transform().position();
        const float tz = target ? target->position().z : 0;
        // Keeps the finish line within view until the camera has climbed to it. With the camera at
        // z -7 and y 3 and the target at z 0, the line sits at 3.5 + 3 - 0.5 = 6 for a finish at
        // 9; once the camera reaches y 6 it rests at 9.
        line->setLocalPosition(math::up * std::min((tz - c.z) * 0.5f + c.y - 0.5f, _heigthOfLevel));
    }
    // The store call has to come first in the condition: the best height keeps rising after the
    // flag is set, and the flag merely limits the message to one per set-up.
    if (GlobalData::setFloatIfBigger("hight_score", hy.y) && !_newHighscoreFlag) {
        _newHighscoreFlag = true;
        Utils::showSealText("New High Score!!");
    }
}

bool SapworthMain::onState(int mode) {
    switch (mode) {
        case SetUp: stateSetUp(); return true;
        case Playing: statePlaying(); return true;
        case Won: stateWon(); return true;
        case Lost: stateLost(); return true;
        default: return false;
    }
}

// Leaving SetUp at once makes this run a single time per request. Playing is set later by the
// delayed call that initLevel schedules.
void SapworthMain::stateSetUp() {
    initLevel();
    _mode = Waiting;
    updateUI();
    sendLevelStarted();
}

// The height must exceed the line, not just equal it. The stall check comes second so that it can
// overwrite a win from the same frame, and it holds the lost step back for a second.
void SapworthMain::statePlaying() {
    TTtree* t = tree.get();
    if (!t) return;
    if (_heigthOfLevel < t->highestY.y) _mode = Won;
    // A tree that stalls in the frame it reaches the line has lost.
    if (t->isAllBranchStopped) {
        _waitTime = 1;
        _mode = Lost;
    }
}

// The mode moves on first, so the level counter, the event and the sounds happen once per win.
// Raising the stored level here is what makes the next readLevel see a harder level.
void SapworthMain::stateWon() {
    _mode = WonShown;
    updateUI();
    GlobalData::addValue(loop::kCurrentLevelKey, 1);
    sendLevelFinished(true, 0);
    Utils::showSealText("WOW!!");
    Utils::playAudio("audio/anime_wow");
}

void SapworthMain::stateLost() {
    _mode = LostShown;
    if (ui) ui->gameObject().setActive(false);
    updateUI();
    sendLevelFinished(false, 0);
}

// Play and restart leave the finish height alone, so a retry has the same goal. Next sets it to
// -1, which makes initLevel draw a new one. All names return true, including those not handled
// here.
bool SapworthMain::onButton(const std::string& name, GameObject&) {
    if (name == "btn_play" || name == "btn_restart") {
        _mode = SetUp;
        return true;
    }
    if (name == "btn_next") {
        _heigthOfLevel = -1;
        if (FollowCamera* fc = followCamera.get()) fc->setUse(true, true);
        if (TTtree* t = tree.get()) t->shake(15, false);
        // The camera pulls back to show the tree as it shakes, and the four-second wait delays the
        // set-up that would destroy it.
        setCameraState(1);
        _waitTime = 4;
        _mode = SetUp;
        if (ui) ui->gameObject().setActive(false);
        updateUI();
        return true;
    }
    return true;
}

// Rebuilds the level in place. Raising the count first makes delayed calls still pending from an
// earlier set-up stale, and readLevel must come before the height is drawn because the draw
// depends on the level.
void SapworthMain::initLevel() {
    ++_setUps;
    _newHighscoreFlag = false;
    readLevel();
    if (_heigthOfLevel <= 0) _heigthOfLevel = drawHeight(_level);
    if (Transform* u = ui.get()) {
        u->gameObject().setActive(true);
        if (auto* tween = u->gameObject().getComponent<Actions>()) tween->runAction(false);
    }
    Transform* parent = worldChild("level_parent");
    // The old tree is removed before the new level is created under the same parent, and `tree` is
    // then pointed at the new one.
    Utils::DestroyAllChildren(parent, true);
    GameObject* level = instantiate(loop::levelResource(LEVEL_FOLDER, 0, 1), parent);
    tree = level ? level->getComponentInChildren<TTtree>(true) : nullptr;
    if (!tree) Log::error("sapworth: the level template has no tree");
    createRuler(_heigthOfLevel);
    Transform* target = worldChild("camera_target");
    // The target has to be back at its starting place before its position is handed to the camera
    // as the fixed target below.
    if (target) target->setPosition(_originalCameraTargetPosition);
    setCameraState(2);
    updateUI();
    if (FollowCamera* fc = followCamera.get()) {
        if (Transform* first = worldChild("first_camera_pos")) fc->setFixedCameraPosition(first->position(), true);
        if (target) fc->setFixedTargetPosition(target->position(), true);
    }
    if (Transform* a = worldChild("animation"))
        if (auto* anim = a->gameObject().getComponent<Animation>()) anim->play();
    // The calls of an earlier set-up (a restart within the first seconds) find a newer count and stop.
    const unsigned serial = _setUps;
    // Play opens two seconds after growth starts, so there is already something to cut. The camera
    // is released from its fixed positions at the same moment.
    Utils::runDelay(
        this,
        [this, serial] {
            if (serial != _setUps) return;
            _mode = Playing;
            if (FollowCamera* fc = followCamera.get()) fc->cancelFixedPositions();
            setCameraState(0);
        },
        PLAY_DELAY);
    Utils::runDelay(
        this,
        [this, serial] {
            if (serial != _setUps) return;
            if (TTtree* t = tree.get()) t->updateFlag = true;
        },
        GROW_DELAY);
    Utils::playAudio("audio/bgm", true);
}

void SapworthMain::updateUI() { templateUpdateUI(Idle); }

// State 0 is the view during play, 1 the distant view after "next" and 2 the view during set-up.
// States 0 and 2 differ just in the target offset.
void SapworthMain::setCameraState(int state) {
    FollowCamera* fc = followCamera.get();
    if (!fc) return;
    Transform* target = fc->cameraTarget.get();
    switch (state) {
        case 0:
            fc->distanceAway = 7;
            if (target) target->setPosition(_originalCameraTargetPosition);
            fc->targetSmooth = 0.5f;
            fc->cameraSmooth = 0.5f;
            fc->targetOffset = Vector3(0, -1.5f, 0);
            break;
        case 1:
            fc->distanceAway = 12;
            // Aims at half the target's height. Subtracting the offset cancels the one the camera
            // adds: from y 10 with offset -1.5 the target goes to 6.5, which is 5 once the offset
            // is applied. It uses the offset in force before the assignment below.
            if (target) target->setPosition(math::up * (target->position().y / 2) - fc->targetOffset);
            fc->targetSmooth = 5;
            fc->cameraSmooth = 5;
            fc->targetOffset = Vector3(0, -1.5f, 0);
            break;
        case 2:
            fc->distanceAway = 7;
            if (target) target->setPosition(_originalCameraTargetPosition);
            fc->targetSmooth = 0.5f;
            fc->cameraSmooth = 0.5f;
            fc->targetOffset = Vector3(0);
            break;
        default: break;
    }
}

// Copies the hidden template item for each mark, naming the copies "ruler" so the next set-up can
// remove them and leave the template in place.
void SapworthMain::createRuler(float meters) {
    Transform* u = ui.get();
    if (!u) return;
    if (!_rulerItem)
        if (Transform* item = u->find("items/item")) _rulerItem = &item->gameObject();
    GameObject* item = _rulerItem.get();
    if (item) {
        item->setActive(false);
        Transform* box = item->transform().parent();
        Utils::DestroyAllChildren(box, true, std::string_view("ruler"));
        // One mark per five metres, counting the one at zero: a height of 9 gives 2 marks (0 and
        // 5), and 14 gives 3 (0, 5 and 10). The loop stops at 1000 marks whatever the height.
        const int n = static_cast<int>(meters / 5 + 1);
        for (int i = 0; i < n && i < 1000; ++i) {
            GameObject* mark = instantiate(*item, box, true);
            if (!mark) break;
            mark->transform().setLocalPosition(math::up * (5.0f * static_cast<float>(i)));
            mark->setName("ruler");
            mark->setActive(true);
            setText(mark->transform().find("title"), std::to_string(5 * i) + "Meters");
        }
    }
    _successLine = u->find("success_line");
    if (Transform* s = _successLine.get()) {
        s->setLocalPosition(math::up * meters);
        setText(s->find("title"), "FINISH LINE - " + std::to_string(static_cast<int>(meters)) + " M");
    }
    // The best-height line is placed on each set-up but stays hidden on level 0.
    if (Transform* h = u->find("highscore_line")) {
        h->setLocalPosition(math::up * GlobalData::floatByKey("hight_score", 0));
        h->gameObject().setActive(_level > 0);
    }
}

void registerSapworthMainTypes() {
    auto main = engine::registerType<SapworthMain>("SapworthMain")
                    .field("world", &SapworthMain::world)
                    .field("levelLabel", &SapworthMain::levelLabel)
                    .field("followCamera", &SapworthMain::followCamera)
                    .field("tree", &SapworthMain::tree)
                    .field("hand", &SapworthMain::hand)
                    .method("onBeat", &SapworthMain::onBeat);
    SapworthMain::registerLoop(main);
}

}  // namespace sapworth
