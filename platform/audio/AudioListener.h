#pragma once
// Marks the object that hears the scene (on the main camera); the listener volume is Audio::volume().
#include "platform/core/Component.h"

namespace engine {

class AudioListener : public Behaviour {};

// Registers the component types of this header; listed in registerPlatformTypes.
void registerAudioListenerTypes();

}  // namespace engine
