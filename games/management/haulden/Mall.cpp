/*
 * Finds the point where the truck throws its load, looking the child up anew on each call.
 */
#include "games/management/haulden/Mall.h"

#include "platform/core/Transform.h"
#include "platform/core/TypeRegistry.h"

namespace haulden {

engine::Transform& Mall::garbagePos() const {
    engine::Transform* t = transform().find("garbage_pos");
    return t ? *t : transform();
}

void registerMallTypes() { engine::registerType<Mall>("haulden.Mall"); }

}  // namespace haulden
