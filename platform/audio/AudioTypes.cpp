/*
 * Registers both audio components with the type registry, tying the source's field and method
 * names to its members. The source's list repeats the one in registerAudioSourceTypes, so a change
 * to one does not reach the other.
 */
#include "platform/Platform.h"
#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/TypeRegistry.h"

namespace engine {

void registerAudioTypes() {
    registerType<AudioSource>("AudioSource")
        .field("clip", &AudioSource::clip)
        .field("volume", &AudioSource::volume)
        .field("pitch", &AudioSource::pitch)
        .field("loop", &AudioSource::loop)
        .field("mute", &AudioSource::mute)
        .field("playOnAwake", &AudioSource::playOnAwake)
        .method("play", &AudioSource::play)
        .method("stop", &AudioSource::stop)
        .method("pause", &AudioSource::pause)
        .method("unPause", &AudioSource::unPause);

    registerType<AudioListener>("AudioListener");
}

}  // namespace engine
