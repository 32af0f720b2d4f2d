#pragma once
// Draws the swipe on the UI: its children "point1" and "point2" mark the press and the pointer, and
// "line" stretches between them while the pointer is held.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace engine {
class RectTransform;
}

namespace sapworth {

class HandLine : public engine::Behaviour {
public:
    engine::Ref<engine::RectTransform> anchor1;
    engine::Ref<engine::RectTransform> anchor2;
    engine::Ref<engine::RectTransform> line;

    void start() override;
    void update() override;

private:
    void show(bool on);
};

// Registers the component types of this header; listed in sapworth::registerGame.
void registerHandLineTypes();

}  // namespace sapworth
