#include "platform/core/TypeRegistry.h"
#include "platform/ui/PointerHandler.h"

namespace engine {

unsigned PointerHandler::handledEvents() const {
    unsigned m = 0;
    if (onPointerDownHook) m |= PointerEvents::Down;
    if (onPointerUpHook) m |= PointerEvents::Up;
    if (onClickHook) m |= PointerEvents::Click;
    if (onBeginDragHook || onDragHook || onEndDragHook)
        m |= PointerEvents::InitializeDrag | PointerEvents::BeginDrag | PointerEvents::Drag | PointerEvents::EndDrag;
    if (onScrollHook) m |= PointerEvents::Scroll;
    // Up needs a receiver of the press: a handler with only an up hook takes the press too.
    if (onPointerUpHook) m |= PointerEvents::Down;
    return m;
}

void registerPointerHandlerTypes() {
    registerType<PointerHandler>("PointerHandler").field("dragWithoutThreshold", &PointerHandler::dragWithoutThreshold);
}

}  // namespace engine
