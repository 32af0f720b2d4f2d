#pragma once
// Fades, disables or lets the pointer through a whole UI subtree.
#include "platform/core/Component.h"

namespace engine {

// Alpha, interactable and ray-cast switches for a subtree.
class CanvasGroup : public Behaviour {
public:
    float alpha = 1;             // multiplies the colour alpha of every graphic below
    bool interactable = true;    // selectables below ignore the pointer when false
    bool blocksRaycasts = true;  // graphics below are not hit by UI ray casts when false
    bool ignoreParentGroups = false;
};

// Registers the component types of this header; listed in registerPlatformTypes.
void registerCanvasGroupTypes();

}  // namespace engine
