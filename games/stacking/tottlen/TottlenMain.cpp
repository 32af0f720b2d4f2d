/*
 * Drives a level from building to payment. Set-up instantiates the level, prepares its climber,
 * lays out the bonus steps and hooks the contact relays to onRelay; the first press then starts
 * the run. While running, relays change the climber's flags and the multiplier, and stateRunning
 * watches him for a fall or for an empty stack on the bonus part. Either result is entered from
 * Running and shown after a wait. Coins are paid in two parts: one per box at once, and score
 * times multiplier at the win.
 */
#include "games/stacking/tottlen/TottlenMain.h"

#include <string>

#include "framework/helpers/TriggerCallback.h"
#include "framework/helpers/Utils.h"
#include "framework/motion/AnimatorUpdate.h"
#include "games/stacking/tottlen/StackPerson.h"
#include "games/stacking/tottlen/TottlenRules.h"
#include "platform/assets/Resources.h"
#include "platform/core/GameObject.h"
#include "platform/core/TypeRegistry.h"
#include "platform/input/Input.h"
#include "platform/packages/RichTextMesh.h"
#include "platform/physics/Collider.h"

using namespace engine;

namespace tottlen {

void TottlenMain::initLevel() {
    _score = 0;
    _bonusIndex = 1;
    readLevel();
    // References into the old level are dropped before its objects are destroyed, so a level that
    // fails to load leaves null here, not the former climber.
    _levelRoot.reset();
    _person.reset();
    _bonusItemParent.reset();
    Transform* parent = world ? world->find("level_parent") : nullptr;
    if (parent) {
        Utils::DestroyAllChildren(parent, true);
        if (GameObject* level = instantiate(loop::levelResource("tottlen", _level, levelCount), parent)) {
            level->setName("level");
            _levelRoot = Ref<Transform>(&level->transform());
        }
    }
    Transform* level = _levelRoot.get();
    if (level) {
        if (Transform* p = level->find("person")) _person = p->gameObject().getComponent<StackPerson>();
        if (StackPerson* person = _person.get()) person->init();
        // The steps are made before the relays are gathered below, otherwise the new steps'
        // triggers would have no callback.
        createBonusItems(level, kBonusSteps);
        Ref<TottlenMain> me(this);
        for (TriggerCallback* relay : level->gameObject().getComponentsInChildren<TriggerCallback>(false))
            relay->setCallback([me](TriggerCallback* r, Collider* other) {
                // The callback holds a Ref to the controller, not a bare this, and does nothing
                // when it is empty.
                if (me && r) me->onRelay(*r, other);
            });
    }
    if (FollowCamera* cam = followCamera.get()) {
        // person->init() above has already asked the main camera for the stack's own value, 35
        // with no box; on that camera 60 replaces it until the box count next changes.
        cam->setFieldOfView(60);
        if (cam->cameraTarget)
            if (auto* target = cam->cameraTarget->gameObject().getComponent<CameraTarget>())
                target->target = _person ? _person->_followPoint : Ref<Transform>();
    }
    setCameraState(0);
    if (FollowCamera* cam = followCamera.get()) cam->resetCameraPositionByTarget();
    if (Transform* hint = transform().find("hint")) hint->gameObject().setActive(true);
    updateUI();
}

// Step 3 lands at origin + (-6, 3, 0), reads "4X" and carries tag 4, which becomes the multiplier.
// Without a template no steps are made, but the staircase is still remembered and follows the
// climber.
void TottlenMain::createBonusItems(Transform* level, int count) {
    Transform* items = level ? level->find("bonus_stairs/item_parent") : nullptr;
    if (!items) return;
    _bonusItemParent = items;
    Transform* tmpl = items->find("item_template");
    if (!tmpl) return;
    tmpl->gameObject().setActive(false);
    const Vector3 origin = tmpl->position();
    for (int i = 0; i < count; ++i) {
        GameObject* step = instantiate(tmpl->gameObject(), items);
        if (!step) return;
        step->setName(std::to_string(i));
        step->transform().setLocalScale(Vector3(1));
        step->transform().setLocalEulerAngles(Vector3(0, 90, 0));
        step->transform().setPosition(origin + rules::stepOffset(i));
        step->setActive(true);
        if (Transform* title = step->transform().find("ui/title"))
            if (auto* label = title->gameObject().getComponent<RichTextMesh>())
                label->setText(std::to_string(i + 1) + "X");
        if (Transform* trigger = step->transform().find("trigger"))
            if (auto* relay = trigger->gameObject().getComponent<TriggerCallback>()) relay->user_tag = i + 1;
    }
    if (Transform* end = items->find("end_wall")) end->setPosition(origin + rules::stepOffset(count));
}

void TottlenMain::setCameraState(int state) {
    FollowCamera* cam = followCamera.get();
    if (!cam) return;
    if (state == 0) {
        cam->direction = Vector3(0.5f, -0.17f, -0.93f);
        cam->targetSmooth = cam->cameraSmooth = 100;
    } else if (state == 1) {
        cam->direction = Vector3(0.98f, -0.17f, -0.54f);
        cam->targetSmooth = cam->cameraSmooth = 5;
    }
}

void TottlenMain::onScore() {
    _score += 1;
    GlobalData::addValue(loop::kCoinsKey, 1);
}

void TottlenMain::onRelay(TriggerCallback& relay, Collider* other) {
    // The search below goes up through the parents, so a stacked box that touches a relay counts
    // as the climber too.
    StackPerson* person = _person.get();
    // Only the level's climber uses the relays, and a fallen one none of them: a sliding ragdoll that
    // reaches the end does not win the level it has lost.
    if (!person || person->isDead || !other || other->gameObject().getComponentInParent<StackPerson>() != person)
        return;
    const std::string& type = relay.type;
    if (type == "bonus") {
        person->canInteract = false;
        person->isBonusState = true;
        person->mode = 1;
        setCameraState(1);
    } else if (type == "end") {
        person->canInteract = false;
        // Both this and stop() are needed: canMove keeps update from driving him, and stop()
        // clears the remembered velocity along with the body's.
        person->canMove = false;
        person->stop();
        // The run is over: a lasting contact no longer knocks boxes off the dancing winner.
        person->_stopCheckCollision = true;
        person->danceFacingRight();
        enter(Won, kResultWait, {Running});
    } else if (type == "stop_wall") {
        person->canInteract = false;
        person->mode = 1;
    } else if (type == "bonus_item") {
        // Simply overwritten, so the step touched last sets the multiplier.
        _bonusIndex = relay.user_tag;
        if (Transform* parent = relay.transform().parent())
            if (Transform* confetti = parent->find("confetti")) confetti->gameObject().setActive(true);
    }
}

bool TottlenMain::onState(int mode) {
    switch (mode) {
        case SetUp:
            initLevel();
            _mode = Playing;
            updateUI();
            return true;
        case Playing:
            if (Input::getMouseButtonDown(0) && !Utils::isPointerOverUI()) {
                if (StackPerson* person = _person.get()) person->canMove = true;
                if (Transform* hint = transform().find("hint")) hint->gameObject().setActive(false);
                _mode = Running;
                sendLevelStarted();
            }
            return true;
        case Running: stateRunning(); return true;
        case Won: {
            // Ten boxes and the fourth step pay 10 * 4 = 40 here, on top of the 10 already paid by
            // onScore.
            const int paid = _score * _bonusIndex;
            templateWon(static_cast<float>(paid));
            GlobalData::addValue(loop::kCoinsKey, paid);
            return true;
        }
        // A loss shows the plain score and pays nothing more here; the coins from onScore are not
        // taken back.
        case Lost: templateLost(static_cast<float>(_score)); return true;
        default: return false;
    }
}

void TottlenMain::stateRunning() {
    StackPerson* person = _person.get();
    if (!person) return;
    if (Transform* items = _bonusItemParent.get()) {
        Vector3 p = items->position();
        // Just z is copied, so wherever he turns left the steps lie beside him at their own x and
        // height.
        p.z = person->transform().position().z;
        items->setPosition(p);
    }
    // The first result decided stands: each is entered from the run only.
    if (person->isDead) enter(Lost, kResultWait, {Running});
    else if (person->isBonusState && person->boxCount() == 0) enter(Won, kResultWait, {Running});
}

// Boxes send the message "onScore" by name, so the registered string must stay the same as theirs.
void registerTottlenMainTypes() {
    auto t = engine::registerType<TottlenMain>("tottlen.TottlenMain")
                 .field("world", &TottlenMain::world)
                 .field("levelLabel", &TottlenMain::levelLabel)
                 .field("followCamera", &TottlenMain::followCamera)
                 .field("levelCount", &TottlenMain::levelCount)
                 .field("_score", &TottlenMain::_score)
                 .field("_bonusIndex", &TottlenMain::_bonusIndex)
                 .method("onScore", &TottlenMain::onScore);
    TottlenMain::registerLoop(t);
}

}  // namespace tottlen
