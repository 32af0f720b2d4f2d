/*
 * Keeps the runner's model, walk and steering in step with the follower count. On each frame
 * update() compares the count's rank with _prevStage and hands a difference to changePerson, where
 * a promotion runs on in two tweens and a demotion in a delayed call. These continuations share
 * _changeSerial: one that finds a newer number leaves the models and the animation alone. init
 * must run first, since update does nothing before it, and stopSteering settles whatever is still
 * under way.
 */
#include "games/runners/pondrel/Streamer.h"

#include <vector>

#include "framework/helpers/Utils.h"
#include "framework/motion/AnimatorUpdate.h"
#include "framework/motion/PersonController.h"
#include "games/runners/pondrel/PondrelRules.h"
#include "platform/animation/Animator.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/core/TypeRegistry.h"
#include "platform/physics/Collider.h"
#include "platform/render/ParticleSystem.h"

using namespace engine;

namespace pondrel {

const std::array<const char*, 5> Streamer::s_names{"Nano", "Micro", "Mid-tier", "Macro", "Mega"};

void popScale(GameObject* obj, float duration) {
    if (Actions* a = Utils::ScaleTo(obj, duration, Vector3(1), false)) a->sinOffset = Vector3(1);
}

Transform* Streamer::characters() const { return transform().find("characters"); }

Transform* Streamer::person(int rank) const {
    Transform* c = characters();
    return c ? c->find("person_" + std::to_string(rank)) : nullptr;
}

void Streamer::attachWear(Transform& model) {
    // "on_<bone>" holds what the model wears on that bone: it follows the bone from now on.
    std::vector<Transform*> wear;
    // Collected first and moved afterwards, because setParent changes the very child list walked
    // here. "on_head" goes to the bone "head"; a piece without a matching bone stays where it is.
    for (Transform* c : model.children())
        if (c->gameObject().name().rfind("on_", 0) == 0) wear.push_back(c);
    for (Transform* w : wear)
        if (Transform* bone = model.findInDescendants(w->gameObject().name().substr(3))) w->setParent(bone, true);
}

void Streamer::init() {
    if (_initialized) return;
    _initialized = true;
    personContrller = getComponent<PersonController>();
    animatorUpdate = getComponent<AnimatorUpdate>();
    Transform* shown = person(_prevStage);
    _prevPerson = shown ? &shown->gameObject() : nullptr;
    // 100 is still rank 0, equal to the initial _prevStage, so the first update starts no change.
    follower = rules::kStartFollowers;
    // The figures' own shapes only draw: the runner's capsule is what passes through the gates.
    if (Transform* c = characters()) {
        for (Collider* col : c->gameObject().getComponentsInChildren<Collider>(true)) col->setEnabled(false);
        for (int i = 0; i < rules::kRankCount; ++i)
            if (Transform* model = person(i)) attachWear(*model);
    }
    if (AnimatorUpdate* au = animatorUpdate.get()) au->walk(rules::walkState(_prevStage));
}

int Streamer::getStage() const { return rules::rankOf(follower); }

std::string Streamer::getStageName() const { return s_names[static_cast<std::size_t>(getStage())]; }

void Streamer::update() {
    if (!_initialized) return;
    const int rank = getStage();
    if (rank == _prevStage) return;
    // Must come before the assignment below: changePerson reads the old rank from _prevStage,
    // while its later continuations read the new one.
    changePerson(rank);
    _prevStage = rank;
}

void Streamer::showEffect() {
    Transform* t = transform().find("particle");
    if (!t) return;
    if (!t->gameObject().activeSelf()) t->gameObject().setActive(true);
    if (auto* ps = t->gameObject().getComponent<ParticleSystem>()) ps->play();
}

void Streamer::hideAll() {
    for (int i = 0; i < rules::kRankCount; ++i)
        if (Transform* t = person(i)) t->gameObject().setActive(false);
}

void Streamer::showPerson(int rank) {
    hideAll();
    Transform* t = person(rank);
    _prevPerson = t ? &t->gameObject() : nullptr;
    // Without a model for the rank the others stay hidden and the driver keeps its former
    // animator.
    if (!t) return;
    t->gameObject().setActive(true);
    if (AnimatorUpdate* au = animatorUpdate.get()) au->animator = t->gameObject().getComponent<Animator>();
}

void Streamer::cancelTurn() {
    Transform* c = characters();
    if (!c) return;
    for (Actions* a : c->gameObject().getComponents<Actions>())
        if (a->type == Actions::enType::RotateTo) {
            // Off at once: the tween must not turn the models again later in this frame.
            a->setEnabled(false);
            engine::destroy(a);
        }
    // A stopped tween leaves the models at some angle in between, so they are put straight here.
    c->setLocalRotation(math::identity);
}

// An equal rank starts nothing, but still takes a new serial and so outdates a change under way.
void Streamer::changePerson(int state, std::function<void()>) {
    const int from = _prevStage;
    const unsigned serial = ++_changeSerial;
    Ref<Streamer> me(this);
    AnimatorUpdate* au = animatorUpdate.get();
    if (state > from) {
        if (au) au->setState(kPromotionState);
        if (PersonController* pc = personContrller.get())
            if (Transform* plate = pc->pathProjector.get())
                if (Transform* level = plate->find("ui/level")) popScale(&level->gameObject(), kPlatePop);
        Transform* c = characters();
        if (!c) return;
        // The second half shows the rank of its own time: a later change may have moved it on.
        auto secondHalf = [me, serial](Actions&) {
            if (!me || me->_changeSerial != serial) return;
            me->showPerson(me->_prevStage);
            if (AnimatorUpdate* a = me->animatorUpdate.get()) a->setState(kPromotionState);
            Transform* ch = me->characters();
            if (!ch) return;
            Actions* turn = Utils::RotateTo(&ch->gameObject(), kTurnTime, Vector3(0, 360, 0), false, [me, serial](Actions&) {
                if (!me || me->_changeSerial != serial) return;
                // Back to zero, so that the next promotion again starts its half turn from 0 and
                // not from 360 degrees.
                if (Transform* chars = me->characters()) chars->setLocalRotation(math::identity);
                if (AnimatorUpdate* a = me->animatorUpdate.get()) {
                    a->walk(rules::walkState(me->_prevStage));
                    a->resumeAutoUpdate();
                }
            });
            if (turn) turn->useEulerAngle = true;
        };
        // Two quarter-second halves, 0 to 180 and 180 to 360, with the models swapped in between.
        // As a plain rotation 360 degrees equals 0, hence the Euler angles.
        if (Actions* turn = Utils::RotateTo(&c->gameObject(), kTurnTime, Vector3(0, 180, 0), false, secondHalf))
            turn->useEulerAngle = true;
    } else if (state < from) {
        cancelTurn();
        showPerson(state);
        if (au) au->defeat();
        // Only steering that was on is paused. A second demotion within the pause finds it off
        // already and leaves _resumeSteering set, so the first timer ends the pause for both.
        if (PersonController* pc = personContrller.get(); pc && pc->enabledInteraction) {
            pc->enabledInteraction = false;
            _resumeSteering = true;
        }
        Utils::runDelay(this, [me, serial] {
            if (!me) return;
            // Comes before the serial check: a newer rank change must not leave the runner without
            // steering. stopSteering clears the flag, which keeps it off after the run.
            if (me->_resumeSteering) {
                me->_resumeSteering = false;
                if (PersonController* pc = me->personContrller.get()) pc->enabledInteraction = true;
            }
            if (me->_changeSerial != serial) return;
            if (AnimatorUpdate* a = me->animatorUpdate.get()) {
                a->walk(rules::walkState(me->_prevStage));
                a->resumeAutoUpdate();
            }
        }, kSteeringPause);
    }
}

void Streamer::stopSteering() {
    ++_changeSerial;
    _resumeSteering = false;
    if (PersonController* pc = personContrller.get()) pc->enabledInteraction = false;
    if (_initialized) {
        cancelTurn();
        // A promotion cut short before its half would still show the old model.
        showPerson(_prevStage);
    }
}

void registerStreamerTypes() {
    engine::registerType<Streamer>("pondrel.Streamer")
        .field("follower", &Streamer::follower)
        .field("personContrller", &Streamer::personContrller)
        .field("animatorUpdate", &Streamer::animatorUpdate);
}

}  // namespace pondrel
