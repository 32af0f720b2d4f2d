#pragma once
// Where audio sources send their voices: the null backend (records, no sound) or the sound device.
#include <memory>

namespace engine {

class AudioClip;

// How one voice plays; volume in [0, 1], pitch in [0, 3] (both clamped by the backend).
struct VoiceParams {
    float volume = 1;
    float pitch = 1;
    bool loop = false;
    bool muted = false;
    bool paused = false;
    bool operator==(const VoiceParams&) const = default;
};

class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    // Starts voice `voice` (an id unique for the process) from the clip's beginning.
    virtual void start(int voice, const std::shared_ptr<const AudioClip>& clip, const VoiceParams& params,
                       bool oneShot, float volumeScale) = 0;
    // Changes a voice; an id that has ended or is unknown is ignored.
    virtual void set(int voice, const VoiceParams& params) = 0;
    virtual void stop(int voice) = 0;
    virtual void setMasterVolume(float volume) = 0;
};

}  // namespace engine
