#pragma once
// The sound output shared by every audio source. With no device open (tests, headless runs) a null
// backend records each sound started; the window program opens the SDL device with openDevice().
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/AudioBackend.h"

namespace engine {

// One sound started while no device was open.
struct AudioRecord {
    std::string clip;       // resource path of the clip
    float volume = 1;       // effective volume: source volume x volume scale, clamped to [0, 1]
    float volumeScale = 1;  // the one-shot's scale (1 for play)
    bool oneShot = false;
    bool loop = false;
    bool muted = false;
    float time = 0;  // Time::time() when it started
    long frame = 0;  // Time::frameCount() when it started
};

class Audio {
public:
    // Opens the default sound device; false and a log line when there is none. Only the window
    // program calls this: tests and headless runs never touch the sound card.
    static bool openDevice();
    // Closes the device (call before shutting SDL down); sounds playing on it stop.
    static void closeDevice();
    static bool deviceOpen();
    // Sends new voices to `backend` (not owned) in place of the device or the null backend; nullptr
    // goes back to them. For tests and tools that inspect the mixed signal.
    static void setBackend(AudioBackend* backend);

    // Sounds started on the null backend, oldest first (the most recent few thousand are kept).
    static const std::vector<AudioRecord>& recorded();
    static void clearRecorded();

    // Listener volume in [0, 1] applied to every voice.
    static void setVolume(float volume);
    static float volume();

    // Used by audio sources.
    static int startVoice(const std::shared_ptr<const AudioClip>& clip, const VoiceParams& params, bool oneShot,
                          float volumeScale);
    static void setVoice(int voice, const VoiceParams& params);
    static void stopVoice(int voice);
};

}  // namespace engine
