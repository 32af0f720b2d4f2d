/*
 * Runs the course through its modes: SetUp builds a level and starts the runner, Playing watches
 * for a win or a death, Won and Lost show the result. initLevel clears the rewards, empties the
 * level parent, then creates the runner, the level and a row of bonus walls copied from the
 * level's own wall. The walls report back through onCoinsAdd and onCoinsRate, and statePlaying
 * turns the collected reward and rate into coins.
 */
#include "games/runners/kelvorrun/KelvorRunMain.h"

#include <string_view>

#include "framework/helpers/Utils.h"
#include "framework/loop/GlobalData.h"
#include "framework/ui/Tips.h"
#include "framework/ui/UtilsTips.h"
#include "games/runners/kelvorrun/BonusWall.h"
#include "games/runners/kelvorrun/KelvorRules.h"
#include "games/runners/kelvorrun/KelvorRunner.h"
#include "platform/assets/Resources.h"
#include "platform/core/TypeRegistry.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

using namespace engine;

namespace kelvorrun {

namespace {

// A descendant at `path` of a root, kept as the child indices down to it: in a copy of the root the
// same indices lead to the copy of that descendant.
struct ChildPath {
    // Both views borrow their text, so the path passed in must outlive this struct; the callers
    // here pass literals.
    std::string_view path;
    std::string_view name;  // the last part of the path
    bool indexed = false;  // false: looked up by path in each copy
    int depth = 0;
    int index[8] = {};
};

// A path that is missing, or lies more than 8 levels down, comes back unindexed, and follow then
// searches by name.
ChildPath childPath(const Transform& root, std::string_view path) {
    ChildPath out{path, path.substr(path.rfind('/') + 1)};
    const Transform* node = root.find(path);
    if (!node) return out;
    int reversed[8];
    for (const Transform* t = node; t != &root; t = t->parent()) {
        if (out.depth == 8) return ChildPath{path, out.name};
        reversed[out.depth++] = t->siblingIndex();
    }
    // The walk went upwards, so the order is turned round: title as child 1 of ui, itself child 0
    // of the wall, is collected as 1, 0 and stored as 0, 1.
    for (int i = 0; i < out.depth; ++i) out.index[i] = reversed[out.depth - 1 - i];
    out.indexed = true;
    return out;
}

// The descendant at the path in a copy of the root; by path when the copy's shape differs there.
Transform* follow(Transform& root, const ChildPath& path) {
    Transform* t = path.indexed ? &root : nullptr;
    for (int i = 0; i < path.depth && t; ++i) {
        const auto& kids = t->children();
        const auto at = static_cast<std::size_t>(path.index[i]);
        t = at < kids.size() ? kids[at] : nullptr;
    }
    // The name check catches a copy whose children are ordered differently, where the indices
    // would lead to another object.
    if (t && t->gameObject().name() == path.name) return t;
    return root.find(path.path);
}

}  // namespace

Transform* KelvorRunMain::levelParent() const { return world ? world->transform().find("level_parent") : nullptr; }

void KelvorRunMain::onStart() {
    initLevel();
    updateUI();
    // Set after the build above, so that the skip applies to a later initLevel call and the level
    // just made can be kept for the first SetUp.
    _ignoreInitLevelCount = 1;
    setCameraState(0);
    if (slideTip) slideTip->gameObject().setActive(false);
}

bool KelvorRunMain::onState(int mode) {
    switch (mode) {
        case Idle: return true;
        case SetUp: stateSetUp(); return true;
        case Playing: statePlaying(); return true;
        case Won: stateWon(); return true;
        case Lost: stateLost(); return true;
        default: return false;
    }
}

void KelvorRunMain::stateSetUp() {
    initLevel();
    // Must follow initLevel, which may have replaced the runner.
    if (runner) runner->begin();
    _mode = Playing;
    setCameraState(1);
    sendLevelStarted();
    if (slideTip) slideTip->gameObject().setActive(true);
    updateUI();
}

void KelvorRunMain::statePlaying() {
    KelvorRunner* r = runner.get();
    if (!r) return;
    // Touching a wall is not enough: a runner with poles left goes on to the next wall, which has
    // a higher rate.
    if (r->isTouchWall && r->poleCount <= 0) {
        _waitTime = 4;
        _mode = Won;
        // A runner that died in this frame has lost: it is paid nothing.
        if (!r->isDead) {
            r->dance();
            r->stop();
            // A reward of 7 at rate 1.5 is 10.5 and pays 10, shown as "Coins:7x1.5=10".
            _coinCount = rules::coinsFor(_rewardCount, _rewardRate);
            GlobalData::addValue(loop::kCoinsKey, _coinCount);
            UtilsTips::showSealText("Coins:" + rules::shortest(_rewardCount) + "x" + rules::shortest(_rewardRate) + "=" +
                                        std::to_string(_coinCount),
                                    0.25f, 4, 12, -100);
        } else {
            _coinCount = 0;
        }
    }
    // Stands after the win check so that a death in the same frame replaces Won with Lost.
    if (r->isDead) _mode = Lost;
    // The hidden template still marks where the first wall stands: with it at z 120, the view
    // widens once the runner is past 110.
    if (_bonusWall && r->transform().position().z > _bonusWall->transform().position().z - 10) setCameraState(0);
}

void KelvorRunMain::hideSlideTip() {
    // The result panels show alone, also when the player never touched and the hint is still up.
    if (slideTip) slideTip->gameObject().setActive(false);
}

void KelvorRunMain::stateWon() {
    hideSlideTip();
    templateWon(static_cast<float>(_coinCount));
}

void KelvorRunMain::stateLost() {
    hideSlideTip();
    if (runner) runner->stop();
    templateLost(0);
}

void KelvorRunMain::initLevel() {
    if (loop::consumeSkip(_ignoreInitLevelCount)) return;
    _rewardCount = 0;
    _rewardRate = 1;
    _coinCount = 0;
    // Comes before _level is used to choose the level resource below.
    readLevel();
    Transform* parent = levelParent();
    // This also removes the previous runner, which createRunner put under the same parent.
    Utils::DestroyAllChildren(parent, true);
    createRunner();

    GameObject* level = instantiate(loop::levelResource("kelvorrun", _level, kLevelCount), parent);
    // Cleared first, so a level without a wall does not keep the one from the level before.
    _bonusWall.reset();
    if (level) {
        Transform* wall = level->transform().find("final_stage/wall");
        if (!wall) wall = level->transform().find("wall");
        if (wall) {
            _bonusWall = &wall->gameObject();
            // The level's wall serves only as a template and stays hidden; the copies are what the
            // runner meets.
            wall->gameObject().setActive(false);
        }
    }
    if (GameObject* wall = _bonusWall.get()) {
        Transform* wallParent = wall->transform().parent();
        Vector3 origin = wall->transform().position();
        // Every copy has the wall's shape: its parts are found once, by their child indices.
        const ChildPath title = childPath(wall->transform(), "ui/title");
        const ChildPath backs[2] = {childPath(wall->transform(), "wall_0/ui/back"),
                                    childPath(wall->transform(), "wall_1/ui/back")};
        for (int i = 0; i < kWallCount; ++i) {
            GameObject* copy = instantiate(*wall, wallParent, true);
            if (!copy) break;
            // Copy 0 takes the template's place and each further one stands kWallSpacing beyond
            // the last.
            copy->transform().setPosition(origin + math::forward * (kWallSpacing * static_cast<float>(i)));
            // The template is inactive, so each copy is switched on explicitly.
            copy->setActive(true);
            // Wall 3 gets rate 1.3 and the label "x1.3"; BonusWall sends this same rate when it
            // breaks.
            float rate = rules::wallRate(i);
            if (Transform* t = follow(copy->transform(), title))
                if (auto* label = t->gameObject().getComponent<Text>()) label->text = "x" + rules::shortest(rate);
            if (auto* bonus = copy->getComponent<BonusWall>()) bonus->rate = rate;
            // The colour argument starts at 0.5 and rises by 0.01 per wall, so wall 20 uses 0.7.
            Color color = Utils::getGradulColor(static_cast<float>(i) / 100.0f + 0.5f);
            for (const ChildPath& back : backs)
                if (Transform* t = follow(copy->transform(), back))
                    if (auto* image = t->gameObject().getComponent<Image>()) image->color = color;
        }
    }
    updateUI();
}

void KelvorRunMain::createRunner() {
    GameObject* g = instantiate(kRunnerTemplate, levelParent());
    // Cleared before the null check: if the template fails to load, runner is empty and the state
    // methods skip it.
    runner.reset();
    if (!g) return;
    g->setName("runner");
    runner = g->getComponent<KelvorRunner>();
    if (followCamera) {
        followCamera->init();
        followCamera->setCameraTarget(&g->transform());
        // The target must be set first, since the camera position is derived from it.
        followCamera->resetCameraPositionByTarget();
    }
}

// State 0 is the wide view for the start and the walls, state 1 the close one for the run; other
// values change nothing.
void KelvorRunMain::setCameraState(int state) {
    FollowCamera* cam = followCamera.get();
    if (!cam) return;
    if (state == 0) {
        cam->targetOffset = Vector3(0);
        cam->distanceUp = 4;
        cam->distanceAway = 9;
    } else if (state == 1) {
        cam->targetOffset = Vector3(0, 4, 0);
        cam->distanceUp = 3;
        cam->distanceAway = 5;
    }
}

void KelvorRunMain::updateUI() {
    templateUpdateUI(Idle);
    if (Transform* t = transform().find("coins/title"))
        loop::setLabel(t->gameObject().getComponent<Text>(), std::to_string(GlobalData::intByKey(loop::kCoinsKey, 0)));
}

void registerKelvorRunMainTypes() {
    // BonusWall reaches onCoinsAdd and onCoinsRate by these strings, so a rename has to be made in
    // both places.
    auto main = engine::registerType<KelvorRunMain>("KelvorRunMain")
                    .field("world", &KelvorRunMain::world)
                    .field("runner", &KelvorRunMain::runner)
                    .field("levelLabel", &KelvorRunMain::levelLabel)
                    .field("followCamera", &KelvorRunMain::followCamera)
                    .field("slideTip", &KelvorRunMain::slideTip)
                    .method("onCoinsAdd", &KelvorRunMain::onCoinsAdd)
                    .method("onCoinsRate", &KelvorRunMain::onCoinsRate);
    KelvorRunMain::registerLoop(main);
}

}  // namespace kelvorrun
