/*
 * Takes a one-time snapshot of a piece's body, world height and delay, and registers its editable
 * fields by name.
 */
#include "games/stacking/quibbet/AutoMoveUpDown.h"

#include "platform/core/GameObject.h"
#include "platform/core/TypeRegistry.h"
#include "platform/physics/RigidBody.h"

namespace quibbet {

void AutoMoveUpDown::start() {
    _rigidbody = engine::Ref<engine::RigidBody>(getComponent<engine::RigidBody>());
    _origalY = transform().position().y;
    // A copy, so changing delay after start leaves _waitTime as it was.
    _waitTime = delay;
}

void registerAutoMoveUpDownTypes() {
    engine::registerType<AutoMoveUpDown>("quibbet.AutoMoveUpDown")
        .field("height", &AutoMoveUpDown::height)
        .field("delay", &AutoMoveUpDown::delay)
        .field("_mode", &AutoMoveUpDown::_mode)
        .field("trans1", &AutoMoveUpDown::trans1)
        .field("trans2", &AutoMoveUpDown::trans2);
}

}  // namespace quibbet
