#pragma once
// One-call tweens: each adds (or reuses) an Actions of the kind on the object, sets it up from the
// object's current pose, runs it, and removes the component again when the run finishes.
#include "framework/ui/Actions.h"
#include "platform/core/GameObject.h"

struct UtilsActions {
    // The first Actions of that kind on the object, or a new one added to it.
    static Actions* addOrGetActionsComponentByType(engine::GameObject* obj, Actions::enType kind);

    // The callbacks run after the tween has removed itself (the Actions passed is already destroyed).
    static Actions* MoveTo(engine::GameObject* obj, float duration, const engine::Vector3& position, bool worldSpace = true,
                           Actions::Callback callback = nullptr, float delay = 0);
    static Actions* ScaleTo(engine::GameObject* obj, float duration, const engine::Vector3& scale, bool worldSpace = true,
                            Actions::Callback callback = nullptr, float delay = 0);
    static Actions* RotateTo(engine::GameObject* obj, float duration, const engine::Vector3& eulerAngles,
                             bool worldSpace = true, Actions::Callback callback = nullptr, float delay = 0);
    static Actions* AlphaTo(engine::GameObject* obj, float duration, float alphaFrom, float alphaTo,
                            Actions::Callback callback = nullptr, float delay = 0);
};
