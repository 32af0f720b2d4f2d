/*
 * Registers the pile's count and its used flag, which KelvorRunner reads on contact.
 */
#include "games/runners/kelvorrun/PolePile.h"

#include "platform/core/TypeRegistry.h"

namespace kelvorrun {

void registerPolePileTypes() {
    engine::registerType<PolePile>("PolePile").field("poleNumber", &PolePile::poleNumber).field("used", &PolePile::used);
}

}  // namespace kelvorrun
