/*
 * Runs the ball-dividing puzzle as states of the level loop. initLevel empties the board, the
 * first press in Playing schedules the ball drops, and Puzzle then follows the pointer frame by
 * frame. While the press is held, touched balls join or shorten _selectedBalls; on release the
 * chain is replaced by one ball carrying its quotient. Chain reads go through chain(), which first
 * drops dead references, so value, formula and highlights rest on live balls. With fewer than two
 * balls left, the level is won.
 */
#include "games/puzzle/parvish/ParvishMain.h"

#include <algorithm>
#include <limits>

#include "framework/helpers/Utils.h"
#include "games/puzzle/parvish/Chain.h"
#include "platform/assets/Resources.h"
#include "platform/core/ProjectSettings.h"
#include "platform/core/Random.h"
#include "platform/core/TypeRegistry.h"
#include "platform/input/Input.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"
#include "platform/ui/Text.h"

using engine::Input;
using engine::Ref;
using engine::Transform;

namespace parvish {

namespace {
constexpr const char* kBallTemplate = "parvish/prefabs/ball";
}

void ParvishMain::awake() {
    if (world) ball_parent = Ref<Transform>(world->find("level_parent/level/ball_parent"));
}

void ParvishMain::initLevel() {
    // The chain is emptied before the balls are destroyed, so it holds no references to balls of
    // the previous level.
    _selectedBalls.clear();
    _touchDownFlag = false;
    Utils::DestroyAllChildren(ball_parent.get(), true);
    _level = GlobalData::intByKey("current_level", 0);
    Transform* title = world ? world->find("level_parent/level/frame/ui/title") : nullptr;
    _formulaText = Ref<engine::Text>(title ? title->gameObject().getComponent<engine::Text>() : nullptr);
    if (_formulaText) _formulaText->text.clear();
    if (Transform* tip = transform().find("tap_tip")) tip->gameObject().setActive(true);
    callUpdateUI();
}

engine::GameObject* ParvishMain::createBall(int number) {
    if (!ball_parent) return nullptr;
    engine::GameObject* g = engine::instantiate(kBallTemplate, ball_parent.get());
    if (!g) return nullptr;
    g->transform().setLocalPosition(engine::Vector3(0));
    if (auto* ball = g->getComponent<DivideBall>()) {
        // The number has to be set before init, which writes the label. The extra updateUI covers
        // a ball whose init had already run and now returns early.
        ball->number = number;
        ball->init();
        ball->updateUI();
        ball->setSelected(false);
    }
    return g;
}

std::vector<DivideBall*> ParvishMain::chain() {
    // This changes _selectedBalls itself, so an index from findBall matches the returned list only
    // when chain() has run first.
    std::erase_if(_selectedBalls, [](const Ref<DivideBall>& b) { return !b || b->gameObject().destroying(); });
    std::vector<DivideBall*> out;
    out.reserve(_selectedBalls.size());
    for (auto& b : _selectedBalls) out.push_back(b.get());
    return out;
}

std::vector<DivideBall*> ParvishMain::balls() {
    std::vector<DivideBall*> out;
    if (!ball_parent) return out;
    for (Transform* c : ball_parent->children())
        if (auto* b = c->gameObject().getComponent<DivideBall>(); b && !c->gameObject().destroying()) out.push_back(b);
    return out;
}

std::vector<int> ParvishMain::chainNumbers() {
    std::vector<int> numbers;
    for (DivideBall* b : chain()) numbers.push_back(b->number);
    return numbers;
}

long long ParvishMain::caluclateResult() { return chainValue(chainNumbers()); }

void ParvishMain::updateFormula() {
    for (DivideBall* b : chain()) b->setSelected(true);
    if (_formulaText) _formulaText->text = formulaText(chainNumbers());
}

bool ParvishMain::isSameSign(const DivideBall& a, const DivideBall& b) { return sameKind(a.number, b.number); }

int ParvishMain::findBall(const DivideBall& ball) const {
    // Balls are compared by identity, because several can carry the same number.
    for (std::size_t i = 0; i < _selectedBalls.size(); ++i)
        if (_selectedBalls[i].get() == &ball) return static_cast<int>(i);
    return -1;
}

void ParvishMain::removeBalls(int begin) {
    if (begin < 0) return;
    // The ball at begin stays: with four in the chain and begin = 1, the last two are dropped and
    // lose their highlight. A negative begin, which findBall gives for a ball not in the chain,
    // changes nothing.
    while (static_cast<int>(_selectedBalls.size()) > begin + 1) {
        if (_selectedBalls.back()) _selectedBalls.back()->setSelected(false);
        _selectedBalls.pop_back();
    }
}

// Destroys just the balls in the chain, not the whole board, and leaves their references in the
// list; releaseChain clears it right after.
void ParvishMain::destroyAllBalls() {
    for (auto& b : _selectedBalls)
        if (b) engine::destroyImmediate(&b->gameObject());
}

bool ParvishMain::onState(int mode) {
    if (mode == Playing) {
        // A press on the UI does not start the drop, so buttons can be used before play.
        if (Input::getMouseButtonDown(0) && !Utils::isPointerOverUI()) {
            dropBalls();
            _mode = Puzzle;
            _waitTime = 2;
        }
        return true;
    }
    if (mode == Puzzle) {
        stepPuzzle();
        return true;
    }
    return false;
}

void ParvishMain::dropBalls() {
    // The calls belong to this set-up: a restart before they all ran drops the rest.
    const unsigned serial = setUpSerial();
    for (int i = 0; i < kBallCount; ++i) {
        // Even positions give signs and odd ones numbers, so the two kinds alternate. The number
        // is drawn now and captured by value, and the creations are spread kBallInterval apart.
        int number = kSign;
        if (i % 2 == 1) number = _presetNumbers[static_cast<std::size_t>(engine::Random::range(0, 6))];
        Utils::runDelay(this, [this, serial, number] {
            if (serial == setUpSerial()) createBall(number);
        }, static_cast<float>(i) * kBallInterval);
    }
}

void ParvishMain::addToChain(DivideBall& ball) {
    _selectedBalls.emplace_back(&ball);
    updateFormula();
}

void ParvishMain::stepPuzzle() {
    if (Input::getMouseButtonDown(0) && !Utils::isPointerOverUI()) {
        _touchDownFlag = true;
        // A new press starts over: the highlights have to go before the list is cleared, since
        // afterwards the balls can't be reached through it.
        for (DivideBall* b : chain()) b->setSelected(false);
        _selectedBalls.clear();
    }
    if (_touchDownFlag) {
        engine::Camera* cam = engine::Camera::main();
        engine::RaycastHit hit;
        engine::Vector3 p = Input::mousePosition();
        DivideBall* b = nullptr;
        if (cam && engine::Physics::raycast(cam->screenPointToRay({p.x, p.y}), hit, kRayLength,
                                            engine::LayerMask::getMask({"snake"})))
            if (hit.collider) b = hit.collider->gameObject().getComponentInParent<DivideBall>();
        if (b) {
            std::vector<DivideBall*> c = chain();
            if (c.empty()) {
                addToChain(*b);
            } else {
                int at = findBall(*b);
                // Sliding back onto a ball already in the chain undoes everything after it: from
                // a, b, c, touching a leaves only a.
                if (at >= 0) {
                    removeBalls(at);
                    updateFormula();
                }
                // The chain can't be empty here: it wasn't before, and removeBalls keeps the
                // touched ball.
                DivideBall* last = chain().back();
                // A ball joins only if it is new, of the other kind than the last, close enough to
                // it, and the value so far is at least 1. So 4, sign, 8 (value 0) takes no further
                // ball, and a chain that begins with a sign never grows.
                if (b != last && at < 0 && !isSameSign(*last, *b) &&
                    engine::math::distance(last->transform().position(), b->transform().position()) < kTouchDistance &&
                    caluclateResult() >= 1)
                    addToChain(*b);
            }
        }
        // This is checked only while a press is tracked and before the release is handled, so a
        // merge that leaves one ball is noticed on the next press.
        if (ball_parent && static_cast<int>(balls().size()) < 2) {
            _waitTime = 1;
            _mode = Won;
        }
    }
    if (Input::getMouseButtonUp(0)) releaseChain();
}

void ParvishMain::releaseChain() {
    long long r = caluclateResult();
    std::vector<DivideBall*> c = chain();
    // A value of 0 leaves the balls on the board. With 8, sign, 2 a ball of 4 takes their place;
    // with 4, sign, 4 the value is 1 and they vanish without a successor. A trailing sign is used
    // up too: 8, sign turns into a single 8.
    if (r > 0 && !c.empty()) {
        if (r != 1) {
            // The position is read before the chain is destroyed, and applied afterwards in world
            // space because createBall puts new balls at the parent's origin.
            engine::Vector3 at = c.back()->transform().position();
            int number = static_cast<int>(std::min<long long>(r, std::numeric_limits<int>::max()));
            if (engine::GameObject* g = createBall(number)) g->transform().setPosition(at);
        }
        destroyAllBalls();
    }
    _selectedBalls.clear();
    _touchDownFlag = false;
    // With the list now empty, this blanks the formula line.
    updateFormula();
    // Balls of a chain worth 0 are still there and highlighted, so the whole board goes back to
    // the normal colour.
    for (DivideBall* b : balls()) b->setSelected(false);
}

void registerParvishMainTypes() {
    auto t = engine::registerType<ParvishMain>("ParvishMain")
                 .field("world", &ParvishMain::world)
                 .field("levelLabel", &ParvishMain::levelLabel)
                 .field("followCamera", &ParvishMain::followCamera)
                 .field("levelCount", &ParvishMain::levelCount)
                 .field("ball_parent", &ParvishMain::ball_parent)
                 .field("_touchDownFlag", &ParvishMain::_touchDownFlag)
                 .method("createBall", &ParvishMain::createBall)
                 .method("updateFormula", &ParvishMain::updateFormula)
                 .method("destroyAllBalls", &ParvishMain::destroyAllBalls);
    ParvishMain::registerLoop(t);
}

}  // namespace parvish
