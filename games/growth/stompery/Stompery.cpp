/*
 * Runs a race between robots on parallel roads, where the player's robot walks along a shape drawn
 * on a canvas. onStart builds a level behind the main panel; the play button moves the mode to
 * SetUp, and onState then leads from Playing to Won or Lost and on to the shown result. initLevel
 * fills _robots and _roads side by side, so one index names one lane, with the player in lane 0
 * and the rival in lane 1. onDrawing turns a finished stroke into the player's path and sets the
 * robots walking. What is visible is derived from _mode by updateUI, so a change of mode is stored
 * before that call.
 */
#include "games/growth/stompery/Stompery.h"

#include <algorithm>
#include <cmath>

#include "framework/helpers/Utils.h"
#include "framework/loop/GlobalData.h"
#include "framework/motion/XLiner.h"
#include "framework/ui/Actions.h"
#include "framework/ui/SetButtons.h"
#include "games/growth/procedural/DrawableImage.h"
#include "games/growth/procedural/Robot.h"
#include "games/growth/stompery/StomperyRules.h"
#include "platform/assets/Resources.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/ProjectSettings.h"
#include "platform/core/Scene.h"
#include "platform/core/Screen.h"
#include "platform/core/Time.h"
#include "platform/render/Camera.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/RectTransformUtility.h"
#include "platform/ui/Text.h"

using namespace engine;
using procedural::Robot;

namespace stompery {

namespace {
// A null transform, or one without a Text, is passed over, so callers can hand in the result of
// find unchecked.
void setText(Transform* t, const std::string& s) {
    if (t)
        if (auto* label = t->gameObject().getComponent<Text>()) label->text = s;
}
// Compares with the object's own flag first, so repeated calls from updateUI switch an object just
// when its state changes. A null transform is ignored.
void setActive(Transform* t, bool on) {
    if (t && t->gameObject().activeSelf() != on) t->gameObject().setActive(on);
}
// The main panel shows before the first race and after a result. Won and Lost themselves do not
// count: the panel comes back once stateWon or stateLost has moved the mode on.
bool shownState(int mode) { return mode == Idle || mode == WonShown || mode == LostShown; }
}  // namespace

// Reads the stored level that belongs to the type, 0 for speed and 1 for torque, and prices the
// next step from it: a stored 3 costs 130. The same price is shown by updateUI and charged by
// onButton.
int Stompery::getUpgradeCoins(int type) {
    if (type != 0 && type != 1) return 0;
    return rules::upgradePrice(type, GlobalData::intByKey(type == 0 ? rules::kSpeedLevelKey : rules::kTorqueLevelKey, 0));
}

float Stompery::getOpponentRobotSpeed(int level) { return rules::opponentSpeed(level); }

// Coins go into the store at pickup and are also counted for the level. stateWon pays that count
// again times the rate, so 5 coins at rate 3 bring 5 here and 15 more at the win.
void Stompery::onGetCoins(int coins) {
    _counsCount += coins;
    GlobalData::addValue(loop::kCoinsKey, coins);
    if (label_coins) label_coins->text = std::to_string(GlobalData::intByKey(loop::kCoinsKey, 0));
}

void Stompery::pauseGame(bool yes) { Time::setTimeScale(yes ? 0 : 1); }

Transform* Stompery::drawPanel() const {
    return drawableImage ? drawableImage->transform().parent() : nullptr;
}

void Stompery::onStart() {
    _mode = Idle;
    updateUI();
    initLevel();
    if (drawableImage) {
        // The canvas holds on to this callback, so the captured Ref is tested before the component
        // is used.
        Ref<Component> self(this);
        drawableImage->setCallback([this, self](int event) {
            if (self) onDrawing(event);
        });
    }
    showSetButtons(false, false);
    updateSetButtons();
    // initLevel has just switched the guide on. It is hidden again here and stays so until a later
    // initLevel shows it.
    showGuide(false);
}

// Builds the robots and roads unless the count asks to keep them. The steps after that run in both
// cases, so an upgrade bought on the main panel still reaches a robot that was built before the
// purchase.
void Stompery::initLevel() {
    _counsCount = 0;
    readLevel();
    const rules::LevelData& row = rules::levelData(_level);
    // Pressing Play in Idle sets the count to 1, which keeps the level that onStart built for the
    // first race. The decrement below then brings it to 0, and the following call builds anew.
    if (_ignoreInitLevelCount < 1) {
        destroyAll();
        GameObject* proto = Resources::loadTemplate(ROBOT_TEMPLATE);
        for (int i = 0; i < row.type; ++i) {
            // Lane 0 lies at x = 0 and lane 1 at x = -8.
            float x = -kLaneSpacing * static_cast<float>(i);
            Robot* robot = nullptr;
            if (proto)
                if (GameObject* g = instantiate(*proto, world.get())) {
                    g->transform().setLocalPosition(Vector3(x, kRobotHeight, 0));
                    robot = g->getComponent<Robot>();
                }
            if (robot) robot->init();
            // Stored even when null, so that a robot's index stays its lane number and matches the
            // road's.
            _robots.emplace_back(robot);
            Transform* road = createRoad(row.roads, i != 0);
            if (road) road->setLocalPosition(Vector3(x, 0, 0));
            _roads.emplace_back(road);
            if (road) {
                // Read after the road has moved to its lane, and overwritten by the later lane.
                // That does no harm to progress or result, which use z alone, while the lanes are
                // set apart along x.
                if (Transform* s = road->find("start")) _startLinePosition = s->position();
                if (Transform* e = road->find("end/finish_point")) _endLinePosition = e->position();
            }
            // The second lane is the rival. It runs by itself, at a speed that depends on the
            // level, for example 6.5 at level 35, and not on the player's upgrades.
            if (i == 1 && robot) {
                robot->autoRun = true;
                robot->speed = getOpponentRobotSpeed(_level);
            }
        }
        if (FollowCamera* cam = followCamera.get()) {
            cam->init();
            // destroyAll has dropped the former target, so the camera must get the new player
            // before it is moved to its target.
            cam->setCameraTarget(_robots.empty() || !_robots[0] ? nullptr : &_robots[0]->transform());
            cam->resetCameraPositionByTarget();
        }
    }
    --_ignoreInitLevelCount;
    Robot* player = _robots.empty() ? nullptr : _robots[0].get();
    if (FollowCamera* cam = renderCamera.get()) {
        cam->init();
        cam->setCameraTarget(player ? &player->transform() : nullptr);
        cam->resetCameraPositionByTarget();
    }
    // Needs the player's robot and both line positions, so it comes after the build.
    updateProgress();
    if (simpleRobot) simpleRobot->setSyncRobot(player);
    showGuide(true);
    if (player) {
        player->setDriveForce(rules::playerDriveForce(GlobalData::intByKey(rules::kTorqueLevelKey, 0)));
        player->speed = rules::playerSpeed(GlobalData::intByKey(rules::kSpeedLevelKey, 0));
    }
}

// Chains the named pieces, placing a piece where the one before it has its "end" child. The cursor
// holds world positions, so the road stays at zero during the build and the caller moves it to its
// lane afterwards. A piece that cannot be created is skipped and leaves no gap.
Transform* Stompery::createRoad(const std::vector<std::string>& names, bool removeCoins) {
    Scene* scene = gameObject().scene();
    if (!scene) return nullptr;
    GameObject* road = scene->createObject("road", world.get());
    road->transform().setPosition(Vector3(0));
    Vector3 cursor(0);
    for (const std::string& name : names) {
        GameObject* proto = Resources::loadTemplate(PIECE_FOLDER + name);
        GameObject* piece = proto ? instantiate(*proto, &road->transform()) : nullptr;
        if (!piece) continue;
        // initLevel looks up "start" and "end/finish_point" on the road, and stateWon
        // "end/confetti", so a piece has to carry its name from the table.
        piece->setName(name);
        piece->transform().setPosition(cursor);
        if (Transform* end = piece->transform().find("end")) cursor = end->position();
        if (removeCoins)
            if (Transform* coins = piece->transform().find("coins")) destroyImmediate(&coins->gameObject());
    }
    return &road->transform();
}

// Robots and roads are destroyed by shared index; the second loop takes roads beyond the number of
// robots. Both lists are cleared at the end so that a later call does not reach the same objects
// again.
void Stompery::destroyAll() {
    for (std::size_t i = 0; i < _robots.size(); ++i) {
        if (_robots[i]) engine::destroy(&_robots[i]->gameObject());
        if (i < _roads.size() && _roads[i]) engine::destroy(&_roads[i]->gameObject());
    }
    for (std::size_t i = _robots.size(); i < _roads.size(); ++i)
        if (_roads[i]) engine::destroy(&_roads[i]->gameObject());
    _robots.clear();
    _roads.clear();
}

void Stompery::updateProgress() {
    if (_robots.empty() || !_robots[0] || !progress) return;
    float span = _endLinePosition.z - _startLinePosition.z;
    // The share of the way from start to finish along z: with the start at 0 and the finish at
    // 200, a robot at 50 fills 0.25. A road of no length gives 0 instead of a division by zero.
    float fill = span != 0 ? (_robots[0]->transform().position().z - _startLinePosition.z) / span : 0;
    if (Transform* fore = progress->find("fore"))
        if (auto* img = fore->gameObject().getComponent<Image>()) img->setFillAmount(fill);
    // Levels are stored from 0 and shown from 1, so stored level 0 reads 1 on the left and 2 on
    // the right.
    setText(progress->find("left/title"), std::to_string(_level + 1));
    setText(progress->find("right/title"), std::to_string(_level + 2));
}

// Returns the lane of the first robot found past the finish, or -1 while there is none. The scan
// begins with lane 0, so the player wins when both are across in one frame. Standing exactly on
// the line does not count yet.
int Stompery::checkResult() const {
    for (std::size_t i = 0; i < _robots.size(); ++i)
        if (_robots[i] && _robots[i]->transform().position().z > _endLinePosition.z) return static_cast<int>(i);
    return -1;
}

void Stompery::setRobotStates(int state) {
    for (auto& r : _robots)
        if (r) r->setState(state);
}

// Starts the line's and the hand's actions together. The callback for the hand's actions calls
// this method again, which is what makes the hint loop, so the flag must be stored before anything
// else.
void Stompery::showGuide(bool show) {
    _guideShown = show;
    if (!guide) return;
    setActive(guide.get(), show);
    if (!show) return;
    if (Transform* line = guide->find("line"))
        if (auto* a = line->gameObject().getComponent<Actions>()) a->runAction(false);
    Transform* hand = guide->find("hand");
    Actions* a = hand ? hand->gameObject().getComponent<Actions>() : nullptr;
    if (!a) return;
    Ref<Component> self(this);
    a->runAllSiblingActionsNoDelay(false, [this, self](Actions&) {
        // The hint repeats only while it is still wanted: a stroke that hid it ends the loop.
        if (self && _guideShown) showGuide(true);
    });
}

void Stompery::setDrawableBackgroundType(int type) {
    // beforeWait passes the wanted type in again and again, so an unchanged value returns before
    // the lookups.
    if (type == _currentDrawablebackgroundType) return;
    _currentDrawablebackgroundType = type;
    Transform* panel = drawPanel();
    Transform* render = panel ? panel->find("render_texture") : nullptr;
    // Type 1 shows the live view and enables its camera; another value shows the preview robot and
    // switches that camera off.
    setActive(render, type == 1);
    if (simpleRobot) setActive(&simpleRobot->transform(), type != 1);
    if (renderCamera)
        if (auto* cam = renderCamera->gameObject().getComponent<Camera>()) cam->setEnabled(type == 1);
}

// The start of a stroke clears the canvas, and its end gives the same points to the player's robot
// and the preview, so both follow one shape. The rival keeps its own path but is set walking here
// too, which makes the first finished stroke the start of the race.
void Stompery::onDrawing(int event) {
    if (event == 0) {
        if (drawableImage) drawableImage->ResetCanvas();
        showGuide(false);
        return;
    }
    if (event != 1 || !drawableImage) return;
    Transform* panel = drawPanel();
    Transform* anchor = panel ? panel->find("anchor") : nullptr;
    std::vector<Vector3> points;
    points.reserve(drawableImage->getPoints().size());
    // Points are first taken into the anchor's space, so the path is measured from the anchor and
    // not from the canvas; without an anchor they are used as they come. A local point (120, -80,
    // 0) becomes (0, -0.8, 1.2).
    for (const Vector3& p : drawableImage->getPoints())
        points.push_back(rules::drawnToPath(anchor ? anchor->inverseTransformPoint(p) : p));
    Robot* player = _robots.empty() ? nullptr : _robots[0].get();
    if (player && player->path) player->path->createAllChildrenByPoints(points, 0);
    if (simpleRobot) {
        if (simpleRobot->path) simpleRobot->path->createAllChildrenByPoints(points, LayerMask::nameToLayer("UI"));
        simpleRobot->state = Robot::Walking;
    }
    setRobotStates(Robot::Walking);
}

bool Stompery::onState(int mode) {
    switch (mode) {
        case SetUp: templateSetUp(); break;
        case Playing: {
            updateProgress();
            // Lane 0 means Won and lane 1 Lost, while -1 lets the race run on. The mode is merely
            // stored here; the result is handled when onState is called with it.
            int r = checkResult();
            if (r == 0) _mode = Won;
            else if (r == 1) _mode = Lost;
            break;
        }
        case Won: stateWon(); break;
        case Lost: stateLost(); break;
        default: break;
    }
    return true;
}

// Shared by both results. The caller must have set _mode to WonShown or LostShown already, because
// updateUI picks the panel and the button's title from it.
void Stompery::endOfLevel() {
    updateUI();
    setRobotStates(Robot::Holding);
    if (simpleRobot) {
        simpleRobot->state = Robot::Idle;
        simpleRobot->updateOriginRotations();
    }
    if (drawableImage) drawableImage->ResetCanvas();
}

void Stompery::stateWon() {
    // Leaving Won at once makes the payout below happen a single time; onState would otherwise run
    // it again on its next call.
    _mode = WonShown;
    endOfLevel();
    for (std::size_t i = 1; i < _robots.size(); ++i)
        if (_robots[i]) _robots[i]->setDriveForce(0);
    // Moves the store on to the next level, while _level goes on naming the one just won until it
    // is read again.
    GlobalData::addValue(loop::kCurrentLevelKey, 1);
    Log::info("success");
    if (!_roads.empty() && _roads[0]) setActive(_roads[0]->find("end/confetti"), true);
    // The rate stays 1 when there is no rival to measure against. Otherwise it comes from the lead
    // along z: 7.5 units give rate 2.
    int rate = 1;
    if (_robots.size() > 1 && _robots[0] && _robots[1])
        rate = rules::winRate(_robots[0]->transform().position().z - _robots[1]->transform().position().z);
    std::string seal = rules::sealText(rate);
    if (!seal.empty()) Utils::showSealText(seal, 0.25f, 2, 12, -100);
    sendLevelFinished(true, static_cast<float>(rate));
    // Paid before the delay starts, so a player who goes on early misses the seal and the flying
    // coins but not the money.
    int count = _counsCount * rate;
    GlobalData::addValue(loop::kCoinsKey, count);
    unsigned serial = setUpSerial();
    Utils::runDelay(this, [this, serial, rate, count] {
        // A set-up during the two seconds changes the serial. Without this test the late seal and
        // coins would show over the next race.
        if (serial != setUpSerial()) return;
        Utils::showSealText(rules::coinsText(rate, count), 0.25f, 2, 12, -100);
        Utils::playAudio("audio/coins_short", false, 1);
        Transform* panel = child("main");
        Transform* icon = label_coins && label_coins->transform().parent()
                              ? label_coins->transform().parent()->find("icon")
                              : nullptr;
        // Limits the icons and not the payment: a count of 45 sends 30 coins flying, and the label
        // still shows the stored total.
        int fly = std::min(count, 30);
        Ref<Component> self(this);
        if (fly > 0 && panel && icon)
            Utils::coinsFlyToPosition(fly, panel->position(), icon->position(), [this, self](int) {
                if (self) updateUI();
            }, 1, 10);
        else
            updateUI();
    }, 2);
}

// The stored level is left as it was, so Retry plays the same one. Here the player's drive force
// is cut, where a win cuts the rival's.
void Stompery::stateLost() {
    _mode = LostShown;
    endOfLevel();
    if (!_robots.empty() && _robots[0]) _robots[0]->setDriveForce(0);
    Log::info("failed");
    sendLevelFinished(false, 0);
}

// The type is applied first because placing the camera depends on the current type.
void Stompery::beforeWait(float) {
    setDrawableBackgroundType(drawableBackgroundType);
    placePreviewCamera();
}

void Stompery::placePreviewCamera() {
    // The preview robot shows behind the drawing canvas: its camera draws into the canvas's place on screen.
    Camera* cam = previewCamera.get();
    if (!cam) return;
    Transform* panel = drawPanel();
    // The preview camera draws just while the panel is visible and the live view is not in use.
    bool shown = panel && panel->gameObject().activeInHierarchy() && _currentDrawablebackgroundType != 1;
    if (cam->enabled() != shown) cam->setEnabled(shown);
    if (!shown || !drawableImage) return;
    RectTransform* rt = drawableImage->gameObject().getComponent<RectTransform>();
    float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
    // The screen size is a divisor below, so a size of zero returns early. The result is a share
    // of the screen: on one 540 pixels wide, a canvas that begins at pixel 54 gives x = 0.1.
    if (!rt || w <= 0 || h <= 0) return;
    math::Rect px = RectTransformUtility::screenRect(*rt, nullptr);
    cam->rect = {px.x / w, px.y / h, px.width / w, px.height / h};
}

bool Stompery::onButton(const std::string& name, GameObject& button) {
    if (name == "btn_play" || name == "btn_restart") {
        // From Idle the level behind the panel is fresh and is kept. After a result or during a
        // race the count is left alone, so the level is built again.
        if (_mode == Idle) _ignoreInitLevelCount = 1;
        _mode = SetUp;
        updateUI();
        showSetButtons(false, false);
        // The settings button may have stopped time, and a restart from there has to run at normal
        // speed.
        Time::setTimeScale(1);
    } else if (name == "btn_upgrade_speed" || name == "btn_upgrade_size") {
        int type = name == "btn_upgrade_speed" ? 0 : 1;
        const char* key = type == 0 ? rules::kSpeedLevelKey : rules::kTorqueLevelKey;
        // Buttons and texts are refreshed after a purchase that went through; a refused one leaves
        // them as they are.
        if (loop::buyUpgrade(key, getUpgradeCoins(type), rules::kMaxUpgradeLevel)) updateUI();
    } else if (name == "btn_set") {
        // The call flips _isSetButtonShown, so the line that sets the time scale already reads the
        // new value. Time stops or resumes just when the button's "pause" child is active.
        showSetButtons(!_isSetButtonShown, true);
        Transform* pause = button.transform().find("pause");
        if (pause && pause->gameObject().activeSelf()) Time::setTimeScale(_isSetButtonShown ? 0 : 1);
    } else {
        SetButtons::flipSwitch(setButtonsParent.get(), name);
    }
    return true;
}

void Stompery::updateUI() {
    bool shown = shownState(_mode);
    setActive(child("main"), shown);
    if (shown) {
        setActive(child("main/bottom/btn_play"), true);
        setText(child("main/bottom/btn_play/title"),
                _mode == WonShown ? "Next Level" : _mode == LostShown ? "Retry" : "Play");
    }
    bool racing = _mode == Playing;
    setActive(drawPanel(), racing);
    // The preview robot follows the race when background type 0 is current; with type 1 it stays
    // as setDrawableBackgroundType left it.
    if (simpleRobot && _currentDrawablebackgroundType == 0) setActive(&simpleRobot->transform(), racing);
    if (label_coins) label_coins->text = std::to_string(GlobalData::intByKey(loop::kCoinsKey, 0));
    const std::pair<const char*, const char*> upgrades[] = {{"main/bottom/btn_upgrade_speed", rules::kSpeedLevelKey},
                                                            {"main/bottom/btn_upgrade_size", rules::kTorqueLevelKey}};
    for (int type = 0; type < 2; ++type) {
        Transform* b = child(upgrades[type].first);
        if (!b) continue;
        setText(b->find("coins"), std::to_string(getUpgradeCoins(type)));
        // The stored level is clamped as it is for the price and shown from 1, so 0 and negative
        // values both read "Lv.1".
        setText(b->find("level"),
                "Lv." + std::to_string(rules::clampLevel(GlobalData::intByKey(upgrades[type].second, 0)) + 1));
    }
    SetButtons::showOpenerFace(setButtonsParent.get(), !shown);
}

// The flag is stored before the buttons begin to move, so a second tap during an animation already
// toggles from the new state.
void Stompery::showSetButtons(bool show, bool animated) {
    _isSetButtonShown = show;
    SetButtons::showOptionButtons(setButtonsParent.get(), *this, _setButtonsGeneration, show, animated);
}

void Stompery::updateSetButtons() { SetButtons::updateOptionButtons(setButtonsParent.get()); }

// The strings are the names by which members are reached from outside C++. onGetCoins, for one, is
// called through a message with that name, so renaming a string breaks its users without a compile
// error.
void registerStomperyTypes() {
    auto t = registerType<Stompery>("stompery.Stompery")
                 .field("world", &Stompery::world)
                 .field("drawableImage", &Stompery::drawableImage)
                 .field("followCamera", &Stompery::followCamera)
                 .field("renderCamera", &Stompery::renderCamera)
                 .field("simpleRobot", &Stompery::simpleRobot)
                 .field("previewCamera", &Stompery::previewCamera)
                 .field("progress", &Stompery::progress)
                 .field("drawableBackgroundType", &Stompery::drawableBackgroundType)
                 .field("label_coins", &Stompery::label_coins)
                 .field("setButtonsParent", &Stompery::setButtonsParent)
                 .field("guide", &Stompery::guide)
                 .method("onGetCoins", &Stompery::onGetCoins)
                 .method("updateUI", &Stompery::updateUI);
    Stompery::registerLoop(t);
}

}  // namespace stompery
