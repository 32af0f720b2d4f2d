/*
 * Remembers the child count of a group the first time it is needed and compares it with the live
 * count, so one departed gate ends fullness.
 */
#include "games/runners/pondrel/GroupChecker.h"

#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/core/TypeRegistry.h"

namespace pondrel {

void GroupChecker::countGates() {
    if (_counted) return;
    _counted = true;
    _count = transform().childCount();
}

bool GroupChecker::isGroupFull() {
    countGates();
    return transform().childCount() == _count;
}

void registerGroupCheckerTypes() { engine::registerType<GroupChecker>("pondrel.GroupChecker"); }

}  // namespace pondrel
