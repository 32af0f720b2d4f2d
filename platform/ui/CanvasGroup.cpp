/*
 * Registers the canvas group's four fields by name; the event system's graphics walk reads them to
 * work out alpha and hits.
 */
#include "platform/ui/CanvasGroup.h"

#include "platform/core/TypeRegistry.h"

namespace engine {

void registerCanvasGroupTypes() {
    registerType<CanvasGroup>("CanvasGroup")
        .field("alpha", &CanvasGroup::alpha)
        .field("interactable", &CanvasGroup::interactable)
        .field("blocksRaycasts", &CanvasGroup::blocksRaycasts)
        .field("ignoreParentGroups", &CanvasGroup::ignoreParentGroups);
}

}  // namespace engine
