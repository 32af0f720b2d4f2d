/*
 * Registers both clipping components by name; showMaskGraphic is the one field listed.
 */
#include "platform/ui/Mask.h"

#include "platform/core/TypeRegistry.h"

namespace engine {

void registerMaskTypes() {
    registerType<Mask>("Mask").field("showMaskGraphic", &Mask::showMaskGraphic);
    registerType<RectMask2D>("RectMask2D");
}

}  // namespace engine
