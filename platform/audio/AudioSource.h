#pragma once
// A sound emitter: one main clip (play, pause, stop, loop) plus any number of one-shots layered on
// top of it. Playback runs in real time (unaffected by the time scale); a disabled or inactive source
// is silent and stops what it played.
#include <memory>
#include <vector>

#include "platform/audio/AudioBackend.h"
#include "platform/audio/AudioClip.h"
#include "platform/core/Component.h"

namespace engine {

class AudioSource : public Behaviour {
public:
    std::shared_ptr<AudioClip> clip;
    float volume = 1;  // [0, 1]
    float pitch = 1;   // playback rate, [0, 3]
    bool loop = false;
    // A muted source keeps playing (its time runs on) without sound.
    bool mute = false;
    bool playOnAwake = true;  // play `clip` each time the source is enabled

    // Plays `clip` from its start on the main voice (replacing what the main voice played).
    void play();
    // Stops the main voice and every one-shot.
    void stop();
    void pause();
    void unPause();
    // The main voice plays (started, not paused, not at the end of a clip that does not loop).
    bool isPlaying() const;
    // Plays `oneShot` once at volume * volumeScale without touching the main voice or its loop.
    void playOneShot(const std::shared_ptr<AudioClip>& oneShot, float volumeScale = 1);
    // Seconds into the main clip.
    float time() const { return main_.time; }
    // One-shots still sounding.
    int oneShotCount() const { return static_cast<int>(shots_.size()); }

    void onEnable() override;
    void onDisable() override;
    void update() override;

private:
    struct Voice {
        int id = 0;
        std::shared_ptr<AudioClip> clip;
        float time = 0;
        float scale = 1;
        VoiceParams sent;
    };
    VoiceParams params(const Voice& v, bool isLoop) const;
    bool canPlay();
    void stopMain();
    // Sends changed volume, pitch, loop, mute and pause to the voices.
    void sync();
    bool playing_ = false;
    bool paused_ = false;
    bool warnedInactive_ = false;
    Voice main_;
    std::vector<Voice> shots_;
};

// Registers the component types of this header; listed in registerPlatformTypes.
void registerAudioSourceTypes();

}  // namespace engine
