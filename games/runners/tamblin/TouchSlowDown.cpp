/*
 * Acts on press and release edges only, so a time scale set in mid-hold is left alone until the
 * finger lifts.
 */
#include "games/runners/tamblin/TouchSlowDown.h"

#include "platform/core/Time.h"
#include "platform/core/TypeRegistry.h"
#include "platform/input/Input.h"

namespace tamblin {

void TouchSlowDown::update() {
    if (engine::Input::getMouseButtonDown(0) || engine::Input::getMouseButtonUp(0)) engine::Time::setTimeScale(1);
}

void registerTouchSlowDownTypes() { engine::registerType<TouchSlowDown>("tamblin.TouchSlowDown"); }

}  // namespace tamblin
