#pragma once
// The sound device backend: an SDL audio device whose callback runs the mixer.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/audio/AudioBackend.h"
#include "platform/audio/AudioMixer.h"

namespace engine {

class SdlAudioBackend : public AudioBackend {
public:
    // Opens the default output device; none with the reason in `error` when it cannot.
    static std::unique_ptr<SdlAudioBackend> open(std::string* error);
    ~SdlAudioBackend() override;
    SdlAudioBackend(const SdlAudioBackend&) = delete;
    SdlAudioBackend& operator=(const SdlAudioBackend&) = delete;

    void start(int voice, const std::shared_ptr<const AudioClip>& clip, const VoiceParams& params, bool oneShot,
               float volumeScale) override;
    void set(int voice, const VoiceParams& params) override;
    void stop(int voice) override;
    void setMasterVolume(float volume) override;

private:
    SdlAudioBackend(std::uint32_t device, int rate);
    static void callback(void* self, std::uint8_t* stream, int bytes);
    std::uint32_t device_;
    AudioMixer mixer_;
};

}  // namespace engine
