/*
 * Runs a level as a cycle of aiming, throwing and judging. Set-up instantiates the level, collects
 * its boards and points the camera at a knife; a release in Playing throws the nearest board's
 * knives and enters Settling, after which the board nearest the follow point decides between
 * another throw and a loss. A bonus box can end the cycle with a win from either state. The follow
 * point matters throughout: its position selects the board and its Projectile supplies the throw
 * velocity.
 */
#include "games/shooting/carvenne/CarvenneMain.h"

#include <functional>
#include <limits>
#include <string>

#include "framework/helpers/Utils.h"
#include "framework/motion/Projectile.h"
#include "games/shooting/carvenne/BonusBox.h"
#include "games/shooting/carvenne/Knife.h"
#include "games/shooting/carvenne/Multiplier.h"
#include "platform/assets/Resources.h"
#include "platform/core/TypeRegistry.h"
#include "platform/input/Input.h"
#include "platform/packages/RichTextMesh.h"
#include "platform/ui/Text.h"

using engine::Ref;
using engine::Transform;

namespace carvenne {

namespace {

// Depth first: a child's whole subtree is searched before its next sibling, and root's own name is
// not tested. Among several matches the first in that order is returned.
Transform* findDeep(Transform* root, const std::string& name) {
    if (!root) return nullptr;
    for (Transform* child : root->children()) {
        if (child->gameObject().name() == name) return child;
        if (Transform* t = findDeep(child, name)) return t;
    }
    return nullptr;
}

}  // namespace

Transform* CarvenneMain::levelRoot() const {
    Transform* parent = world ? world->find("level_parent") : nullptr;
    return parent ? parent->find("level") : nullptr;
}

void CarvenneMain::initLevel() {
    // The knife list and the pending count are static and would carry over from the previous
    // level, so both are reset before the new one is instantiated.
    Knife::clearAll();
    Multiplier::s_pending = 0;
    _bonusTaken = false;
    _cuttingBoards.clear();
    readLevel();
    Transform* parent = world ? world->find("level_parent") : nullptr;
    if (!parent) return;
    Utils::DestroyAllChildren(parent, true);
    engine::GameObject* level = engine::instantiate(loop::levelResource("carvenne", _level, kLevelTemplates), parent);
    if (!level) return;
    // levelRoot looks the instance up by this name.
    level->setName("level");
    for (CuttingBoard* b : level->getComponentsInChildren<CuttingBoard>(false)) _cuttingBoards.emplace_back(b);
    if (_cameraTarget) _cameraTarget->target = Ref<Transform>(findDeep(&level->transform(), "knife"));
    if (followCamera) followCamera->resetCameraPositionByTarget();
    updateUI();
    initEndLevel(&level->transform());
}

void CarvenneMain::initEndLevel(Transform* level) {
    Transform* end = level ? level->find("end_level") : nullptr;
    if (!end) return;
    // The callback keeps the serial of this set-up, so onBonus can tell a box of an earlier level
    // from a current one.
    const unsigned serial = setUpSerial();
    Ref<CarvenneMain> me(this);
    int i = 0;
    for (Transform* child : end->children()) {
        // Every child counts, with or without a title or box: the third child's title reads X3
        // even if the first two have none.
        ++i;
        if (Transform* title = child->find("title"))
            if (auto* text = title->gameObject().getComponent<engine::RichTextMesh>()) text->setText("X" + std::to_string(i));
        if (auto* box = child->gameObject().getComponent<BonusBox>())
            box->setCallback([me, serial](BonusBox&) {
                if (me) me->onBonus(serial);
            });
    }
}

void CarvenneMain::onBonus(unsigned serial) {
    // Once per level and only in play: a late knife neither wins twice nor turns a loss into a win.
    if (serial != setUpSerial() || _bonusTaken) return;
    // Knives usually arrive during Settling, which begins at the throw; Playing covers one still
    // in flight after the board was judged.
    if (_mode != Playing && _mode != Settling) return;
    _bonusTaken = true;
    _mode = Won;
    _waitTime = kWinWait;
}

void CarvenneMain::updateUI() { templateUpdateUI(); }

CuttingBoard* CarvenneMain::findNearestCuttingBoard() const {
    const Transform* point = followCamera ? followCamera->cameraTarget.get() : nullptr;
    if (!point) return nullptr;
    CuttingBoard* best = nullptr;
    // Starting from infinity lets the first existing board win any comparison; distances 4, 2, 2
    // then select the second board.
    float bestDistance = std::numeric_limits<float>::infinity();
    for (const Ref<CuttingBoard>& b : _cuttingBoards) {
        if (!b) continue;
        const float d = engine::math::distance(b->transform().position(), point->position());
        if (d < bestDistance) {
            bestDistance = d;
            best = b.get();
        }
    }
    return best;
}

// Lets go of a target below y = 0, so the camera point does not follow a knife down. The knife
// itself is left alone, and settle sets a new target if play goes on.
void CarvenneMain::dropFallenTarget(float) {
    if (_cameraTarget && _cameraTarget->target && _cameraTarget->target->position().y < 0)
        _cameraTarget->target = Ref<Transform>();
}

void CarvenneMain::throwKnives() {
    CuttingBoard* board = findNearestCuttingBoard();
    if (!board) return;
    const Transform* point = followCamera ? followCamera->cameraTarget.get() : nullptr;
    Projectile* aim = point ? point->gameObject().getComponent<Projectile>() : nullptr;
    // Without a board or an aim the mode stays Playing, so the next release tries again.
    if (!aim) return;
    board->flyAllKnifes(aim->getCurrentVelocity());
    _waitTime = kSettleWait;
    _mode = Settling;
}

void CarvenneMain::settle() {
    // A level without a board to come back to is lost, not a crash.
    CuttingBoard* board = findNearestCuttingBoard();
    // Only live knives stuck in this board count: with one still in the air and none in the board,
    // the level is lost.
    std::vector<Knife*> knives = board ? board->knives() : std::vector<Knife*>{};
    if (knives.empty()) {
        _mode = Lost;
        return;
    }
    if (_cameraTarget) _cameraTarget->target = Ref<Transform>(&knives.front()->transform());
    _mode = Playing;
}

bool CarvenneMain::onState(int mode) {
    if (mode == Playing) {
        // A release over the UI belongs to a button and must not throw.
        if (engine::Input::getMouseButtonUp(0) && !Utils::isPointerOverUI()) throwKnives();
        return true;
    }
    if (mode == Settling) {
        settle();
        return true;
    }
    // False marks the mode as not handled here; Won and Lost end up on this path.
    return false;
}

void registerCarvenneMainTypes() {
    auto t = engine::registerType<CarvenneMain>("CarvenneMain")
                 .field("world", &CarvenneMain::world)
                 .field("levelLabel", &CarvenneMain::levelLabel)
                 .field("followCamera", &CarvenneMain::followCamera);
    CarvenneMain::registerLoop(t);
}

}  // namespace carvenne
