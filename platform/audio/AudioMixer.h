#pragma once
// Mixes playing voices into interleaved stereo float frames at the output rate, resampling each clip
// linearly. Not thread-safe: the device backend calls it under the device lock.
#include <memory>
#include <vector>

#include "platform/audio/AudioBackend.h"

namespace engine {

class AudioMixer {
public:
    explicit AudioMixer(int outputRate);

    // Starts voice `id` at the clip's first frame (an empty clip starts nothing).
    void add(int id, const std::shared_ptr<const AudioClip>& clip, const VoiceParams& params);
    void set(int voice, const VoiceParams& params);
    void stop(int voice);
    void setMasterVolume(float volume);
    // True while the voice has not ended or been stopped.
    bool playing(int voice) const;
    int voiceCount() const;
    // Writes `frames` stereo frames (2 * frames floats) to `out`, each in [-1, 1]. Voices that end are
    // marked and freed by the next add/set/stop, so no memory is released on the device's thread.
    void mix(float* out, int frames);

private:
    struct Voice {
        int id;
        std::shared_ptr<const AudioClip> clip;
        VoiceParams params;
        double position = 0;  // in clip frames
        bool done = false;
    };
    void purge();
    Voice* find(int id);
    std::vector<Voice> voices_;
    int outputRate_;
    float master_ = 1;
};

}  // namespace engine
