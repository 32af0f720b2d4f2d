/*
 * Registers AudioListener by name alone, with no fields or methods.
 */
#include "platform/audio/AudioListener.h"

#include "platform/core/TypeRegistry.h"

namespace engine {

void registerAudioListenerTypes() {
    registerType<AudioListener>("AudioListener");
}

}  // namespace engine
