#pragma once
// Clipping of a UI subtree to a rectangle (scroll views): children draw and take hits only inside it.
#include "platform/core/Component.h"

namespace engine {

// Clips the children to this object's rect; its own graphic draws unless showMaskGraphic is off.
class Mask : public Behaviour {
public:
    bool showMaskGraphic = true;
};

// Clips the children to this object's rect, with no graphic of its own.
class RectMask2D : public Behaviour {};

// Registers the component types of this header; listed in registerPlatformTypes.
void registerMaskTypes();

}  // namespace engine
