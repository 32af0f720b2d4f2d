/*
 * Runs the merge box as a state machine: onState handles set-up, play, loss and win, while button
 * taps, merge callbacks and delayed restore calls also change _mode. A set-up keeps the blocks
 * still in the box or, if there are none, rebuilds the stored board; play then drops blocks at
 * intervals and turns the box with the drag. Drops, merges and saves share the list _elements,
 * which is pruned before it is counted or stored.
 */
#include "games/stacking/numbrel/NumbrelMain.h"

#include <algorithm>
#include <memory>

#include "framework/helpers/Utils.h"
#include "games/stacking/numbrel/Board.h"
#include "platform/assets/Resources.h"
#include "platform/core/Log.h"
#include "platform/core/ProjectSettings.h"
#include "platform/core/TypeRegistry.h"
#include "platform/input/Input.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RigidBody.h"
#include "platform/ui/Text.h"

using engine::Input;
using engine::Log;
using engine::Ref;
using engine::Transform;
using engine::Vector3;

namespace numbrel {

namespace {
constexpr const char* kBoardKey = "level_elements";
constexpr const char* kElementTemplate = "prefabs/numbrel/element";
constexpr float kRestoreInterval = 0.2f;

template <class T>
Ref<T> componentAt(Transform* root, const char* path) {
    Transform* t = root ? root->find(path) : nullptr;
    return Ref<T>(t ? t->gameObject().getComponent<T>() : nullptr);
}
}  // namespace

void NumbrelMain::awake() {
    _tip = Ref<Transform>(transform().find("tip"));
    Transform* w = world.get();
    if (!w) return;
    _createPoint = Ref<Transform>(w->find("create_point"));
    _preview = Ref<Transform>(w->find("create_point/element"));
    _previewTitle = componentAt<engine::Text>(w, "create_point/element/ui/title");
    _btnPlay = Ref<Transform>(w->find("ui/btn_play"));
    _btnPlayTitle = componentAt<engine::Text>(w, "ui/btn_play/title");
    _levelText = componentAt<engine::Text>(w, "level/ui/level");
    _targetText = componentAt<engine::Text>(w, "level/ui/target");
}

// initLevel shows the tip, so it is hidden again here until set-up runs initLevel once more.
void NumbrelMain::afterStart() {
    initLevel();
    setActive(_tip.get(), false);
}

// Leaves _elements alone, so blocks carry over from a won level. The level must be read before the
// target is worked out, and both before updateUI prints them. Resetting _maxNumber to 32 limits
// the spawn choices to 2 to 16 until a larger number comes up.
void NumbrelMain::initLevel() {
    _nextNumber = 2;
    readLevel();
    _maxNumber = 32;
    _targetNumber = targetNumber(_level);
    updateUI();
    setActive(_tip.get(), true);
    setActive(_preview.get(), true);
}

Element* NumbrelMain::createElement(std::int64_t n) {
    engine::GameObject* proto = engine::Resources::loadTemplate(kElementTemplate);
    if (!proto) return nullptr;
    Vector3 at = _createPoint ? _createPoint->position() : transform().position();
    engine::GameObject* g = engine::instantiate(*proto, at, engine::math::identity);
    Element* e = g ? g->getComponent<Element>() : nullptr;
    if (!e) return nullptr;
    e->number = n;
    e->updateColor();
    e->updateUI();
    // The block's callback holds a Ref, not a bare pointer, so a merge reported after the
    // controller is gone does nothing.
    Ref<NumbrelMain> me(this);
    e->setCallback([me](Element& survivor, Element& removed) {
        if (me) me->onMerged(survivor, removed);
    });
    _elements.emplace_back(e);
    return e;
}

void NumbrelMain::deleteElement(Element& e) {
    std::erase_if(_elements, [&](const Ref<Element>& r) { return !r || r.get() == &e; });
}

void NumbrelMain::destroyAllElements() {
    for (auto& e : _elements)
        if (e) engine::destroy(&e->gameObject());
    _elements.clear();
}

void NumbrelMain::pruneElements() {
    // A block marked for destruction can still have a live Ref, and counting it would bring the
    // 22-block limit too early.
    std::erase_if(_elements, [](const Ref<Element>& r) { return !r || r->gameObject().destroying(); });
}

std::vector<Element*> NumbrelMain::elements() {
    pruneElements();
    std::vector<Element*> out;
    out.reserve(_elements.size());
    for (auto& e : _elements) out.push_back(e.get());
    return out;
}

void NumbrelMain::updateUI() {
    if (_btnPlay) _btnPlay->gameObject().setActive(_mode == WaitPlay || _mode == LossShown || _mode == WinShown);
    setText(_levelText, loop::levelLabelText(_level));
    setText(_targetText, "Target:" + std::to_string(_targetNumber));
    setText(_previewTitle, std::to_string(_nextNumber));
}

std::string NumbrelMain::writeElements() {
    std::vector<std::int64_t> numbers;
    for (Element* e : elements()) numbers.push_back(e->number);
    std::string text = encodeBoard(numbers);
    GlobalData::setString(kBoardKey, text);
    return text;
}

// Each block gets its own delayed call, and the last one to finish reports true: "2,4,8," creates
// blocks after 0, 0.2 and 0.4 s and then calls back. With nothing to rebuild, false comes after
// 0.1 s.
void NumbrelMain::readElements(std::function<void(bool)> callback) {
    // The stored text is outside input: decodeBoard keeps only well-formed blocks, at most kMaxBlocks.
    std::vector<std::int64_t> numbers = decodeBoard(GlobalData::stringByKey(kBoardKey, ""));
    Log::info("nums:" + encodeBoard(numbers));
    unsigned serial = ++_restoreSerial;
    _restoreMergedToTarget = false;
    if (numbers.empty()) {
        Utils::runDelay(this, [this, serial, callback] {
            if (serial == _restoreSerial && callback) callback(false);
        }, 0.1f);
        return;
    }
    auto pending = std::make_shared<std::size_t>(numbers.size());
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        std::int64_t n = numbers[i];
        _maxNumber = std::max(_maxNumber, n);
        Utils::runDelay(this, [this, serial, n, pending, callback] {
            if (serial != _restoreSerial) return;
            createElement(n);
            if (--*pending == 0 && callback) callback(true);
        }, static_cast<float>(i) * kRestoreInterval);
    }
}

void NumbrelMain::endRestore(bool rebuilt) {
    if (_mode != Restoring) return;
    _mode = Play;
    _waitTime = rebuilt ? 2.0f : 0.0f;
    if (!rebuilt) return;
    // Merges during the restore neither saved nor won; the finished board is saved now, and a merge
    // that reached the target meanwhile wins as one in play would. A block saved at or above the
    // target has not been merged to it, so it does not win.
    writeElements();
    if (_restoreMergedToTarget) {
        _waitTime = 1;
        _mode = Win;
        setBoxSpin(0);
    }
}

int NumbrelMain::getMultiCount(std::int64_t n) { return halvingCount(n); }

// With a cap width of 7 the local points run from -3.5 to 2.8 across and from 3.5 down to -2.8, in
// steps of 0.7. Heights are compared after transformPoint, so the result is the highest in the
// world even when the box is turned, and the strict comparison keeps the first of equal points.
bool NumbrelMain::getAvailablePosition(Vector3& position) {
    position = Vector3(0, -100, 0);
    if (!boxFrame) return false;
    Transform& box = boxFrame->transform();
    Transform* cap = box.find("cap");
    float w = cap ? cap->localScale().x : 0;
    std::uint32_t mask = engine::LayerMask::getMask({"dots", "obstacle"});
    bool found = false;
    for (int row = 0; row < 10; ++row)
        for (int col = 0; col < 10; ++col) {
            Vector3 local(w / 10 * col - w / 2, w / 2 - w / 10 * row, 0);
            Vector3 p = box.transformPoint(local);
            if (!engine::Physics::overlapSphere(p, 0.5f, mask).empty()) continue;
            if (!found || p.y > position.y) position = p;
            found = true;
        }
    return found;
}

void NumbrelMain::onMerged(Element& survivor, Element& removed) {
    deleteElement(removed);
    // Only merges in play change the level; after a loss or during a restore the board is not saved
    // (the loss emptied it; the restore saves the whole board when it ends).
    if (_mode == Play || _mode == Restoring) _maxNumber = std::max(_maxNumber, survivor.number);
    if (_mode == Restoring && survivor.number >= _targetNumber) _restoreMergedToTarget = true;
    if (_mode == Play) {
        // At level 0 the target is 128, so two 64s joining win here. The mode changes at once,
        // which keeps stepPlay from dropping more.
        if (survivor.number >= _targetNumber) {
            _waitTime = 1;
            _mode = Win;
            setBoxSpin(0);
        }
        _mergeCount += 1;
        _waitPerfectTime = 1;
    }
    // Blocks can go on merging after a win, and the store must follow them because they carry into
    // the next level.
    if (_mode == Play || _mode == Win || _mode == WinShown) writeElements();
}

void NumbrelMain::beforeWait(float dt) {
    ++_stepIndex;
    judgeCombo(dt);
}

// Judges the merges once 1 s passes without another. Merges at 0 and 0.9 s are counted together at
// about 1.9 s and give "Good!"; with a gap of 1.1 s each is judged alone and shows nothing.
void NumbrelMain::judgeCombo(float dt) {
    _waitPerfectTime -= dt;
    if (_waitPerfectTime > 0) return;
    _waitPerfectTime = 1;
    std::string text = comboText(_mergeCount);
    if (!text.empty()) Utils::showSealText(text, 0.25f, 3, 12, -100);
    _mergeCount = 0;
}

bool NumbrelMain::onState(int mode) {
    switch (mode) {
        case SetUpBoard:
            initLevel();
            // Destroyed blocks must go first, or the list would look occupied and the restore
            // would be skipped. After a win the blocks are still there and play resumes directly;
            // after a loss onButton has cleared them.
            pruneElements();
            if (_elements.empty()) {
                readElements([this](bool rebuilt) { endRestore(rebuilt); });
                _mode = Restoring;
            } else {
                _mode = Play;
            }
            sendLevelStarted();
            break;
        case Play: stepPlay(engine::Time::fixedDeltaTime()); break;
        case Lose: lose(); break;
        case Win: win(); break;
        default: break;
    }
    return true;
}

void NumbrelMain::stepPlay(float dt) {
    bool held = Input::getMouseButton(0);
    _createTime -= dt;
    if (_createTime < 0) {
        // The timer restarts even while the pointer is held, so a hold puts off the drop, or the
        // loss, to a later tick.
        _createTime = kSpawnInterval;
        if (!held) {
            pruneElements();
            if (static_cast<int>(_elements.size()) < kMaxBlocks) {
                createElement(_nextNumber);
                _nextNumber = nextSpawnNumber(_maxNumber);
                updateUI();
                writeElements();
            } else {
                _mode = Lose;
            }
        }
    }
    setBoxSpin(0);
    if (held) {
        Vector3 p = Input::mousePosition();
        // A drag that is new at this step has not moved yet: the position of an earlier drag is stale.
        if (_lastHeldStep != _stepIndex - 1) _prevDown = p;
        // The speed is the sideways movement since the last step: 5 units to the right give 5
        // rad/s, and a still pointer gives 0.
        setBoxSpin(p.x - _prevDown.x);
        _prevDown = p;
        _lastHeldStep = _stepIndex;
    }
}

void NumbrelMain::lose() {
    Log::info("failed");
    _mode = LossShown;
    setText(_btnPlayTitle, "Retry");
    updateUI();
    sendLevelFinished(false, static_cast<float>(_maxNumber));
    // Emptying the stored board and level makes Retry, or a restart, begin at level 0 with an
    // empty box.
    GlobalData::setString(kBoardKey, "");
    GlobalData::setInt(loop::kCurrentLevelKey, 0);
}

void NumbrelMain::win() {
    Log::info("success");
    _mode = WinShown;
    // Only the stored level moves on; _level keeps the finished one until initLevel reads it
    // again.
    GlobalData::addValue(loop::kCurrentLevelKey, 1);
    setText(_btnPlayTitle, "Next Level");
    updateUI();
    sendLevelFinished(true, static_cast<float>(_maxNumber));
}

bool NumbrelMain::onButton(const std::string& name, engine::GameObject&) {
    if (name != "btn_play") return true;
    if (_mode != WaitPlay && _mode != LossShown && _mode != WinShown) return true;
    if (_mode == LossShown) destroyAllElements();
    _mode = SetUpBoard;
    return true;
}

void NumbrelMain::update() {
    LevelLoop::update();
    if (_mode != Play) return;
    if (Input::getMouseButtonDown(0)) {
        _prevDown = Input::mousePosition();
        // The tip stays hidden after the first press until the next initLevel, while the preview
        // comes back on release.
        setActive(_tip.get(), false);
        setActive(_preview.get(), false);
    }
    if (Input::getMouseButtonUp(0)) setActive(_preview.get(), true);
}

void NumbrelMain::setBoxSpin(float radiansPerSecond) {
    if (boxFrame) boxFrame->setAngularVelocity(engine::math::forward * radiansPerSecond);
}

void NumbrelMain::setActive(Transform* t, bool on) {
    if (t) t->gameObject().setActive(on);
}

void NumbrelMain::setText(const Ref<engine::Text>& t, const std::string& s) {
    if (t) t->text = s;
}

void registerNumbrelMainTypes() {
    auto t = engine::registerType<NumbrelMain>("NumbrelMain")
                 .field("boxFrame", &NumbrelMain::boxFrame)
                 .field("world", &NumbrelMain::world)
                 .method("initLevel", &NumbrelMain::initLevel)
                 .method("updateUI", &NumbrelMain::updateUI)
                 .method("destroyAllElements", &NumbrelMain::destroyAllElements);
    NumbrelMain::registerLoop(t);
}

}  // namespace numbrel
