/*
 * Starts move, scale, rotate and alpha tweens on a game object with a single call. Each tween
 * function fetches an Actions component of its kind, writes the start, end, duration and delay
 * into it, and only then hands it to one shared helper that starts the run and attaches the
 * clean-up. A null object gives a null result and nothing is started, so the callback is not
 * called either.
 */
#include "framework/ui/UtilsActions.h"

#include "platform/core/Scene.h"

using namespace engine;

namespace {

// Runs the tween; when it finishes the component destroys itself, then the caller's callback runs.
Actions* runSelfRemoving(Actions* a, Actions::Callback callback) {
    a->runAction(false, [callback = std::move(callback)](Actions& done) {
        // An object that belongs to no scene skips the removal, but the callback still runs.
        if (Scene* s = done.gameObject().scene()) s->destroyComponent(&done, true);
        if (callback) callback(done);
    });
    return a;
}

}  // namespace

Actions* UtilsActions::addOrGetActionsComponentByType(GameObject* obj, Actions::enType kind) {
    if (!obj) return nullptr;
    // One component per kind is enough: a second MoveTo call on the same object overwrites the
    // settings of the first, while a ScaleTo beside it keeps its own component.
    for (Actions* a : obj->getComponents<Actions>())
        if (a->type == kind) return a;
    Actions* a = obj->addComponent<Actions>();
    a->type = kind;
    return a;
}

Actions* UtilsActions::MoveTo(GameObject* obj, float duration, const Vector3& position, bool worldSpace,
                              Actions::Callback callback, float delay) {
    Actions* a = addOrGetActionsComponentByType(obj, Actions::enType::MoveTo);
    if (!a) return nullptr;
    // The start is read in the same space as the target, so both ends of the move are comparable.
    a->moveFromPosition = worldSpace ? obj->transform().position() : obj->transform().localPosition();
    a->moveToPosition = position;
    a->isWorldPositon = worldSpace;
    a->duration = duration;
    a->delay = delay;
    return runSelfRemoving(a, std::move(callback));
}

Actions* UtilsActions::ScaleTo(GameObject* obj, float duration, const Vector3& scale, bool worldSpace,
                               Actions::Callback callback, float delay) {
    Actions* a = addOrGetActionsComponentByType(obj, Actions::enType::ScaleTo);
    if (!a) return nullptr;
    a->scaleFrom = obj->transform().localScale();
    a->scaleTo = scale;
    a->isWorldPositon = worldSpace;
    a->duration = duration;
    a->delay = delay;
    return runSelfRemoving(a, std::move(callback));
}

Actions* UtilsActions::RotateTo(GameObject* obj, float duration, const Vector3& eulerAngles, bool worldSpace,
                                Actions::Callback callback, float delay) {
    Actions* a = addOrGetActionsComponentByType(obj, Actions::enType::RotateTo);
    if (!a) return nullptr;
    a->rotateFrom = worldSpace ? obj->transform().eulerAngles() : obj->transform().localEulerAngles();
    a->rotateTo = eulerAngles;
    a->isWorldPositon = worldSpace;
    a->duration = duration;
    a->delay = delay;
    return runSelfRemoving(a, std::move(callback));
}

Actions* UtilsActions::AlphaTo(GameObject* obj, float duration, float alphaFrom, float alphaTo,
                               Actions::Callback callback, float delay) {
    Actions* a = addOrGetActionsComponentByType(obj, Actions::enType::AlphaTo);
    if (!a) return nullptr;
    // Unlike the pose tweens, this one takes its start value from the caller instead of reading it
    // from the object.
    a->alphaFrom = alphaFrom;
    a->alphaTo = alphaTo;
    a->duration = duration;
    a->delay = delay;
    return runSelfRemoving(a, std::move(callback));
}
