/*
 * Connects the mixer to an SDL output device. SDL calls callback on its own audio thread to fill
 * each buffer, while the other calls change voices under DeviceLock, which keeps the callback out
 * meanwhile. open returns a backend only once its device is running.
 */
#include "platform/audio/SdlAudioBackend.h"

#include <SDL.h>

namespace engine {

namespace {
// Holds the device lock for a scope.
class DeviceLock {
public:
    explicit DeviceLock(SDL_AudioDeviceID d) : d_(d) { SDL_LockAudioDevice(d_); }
    ~DeviceLock() { SDL_UnlockAudioDevice(d_); }
    DeviceLock(const DeviceLock&) = delete;
    DeviceLock& operator=(const DeviceLock&) = delete;

private:
    SDL_AudioDeviceID d_;
};
}  // namespace

std::unique_ptr<SdlAudioBackend> SdlAudioBackend::open(std::string* error) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        if (error) *error = SDL_GetError();
        return nullptr;
    }
    SDL_AudioSpec want{};
    want.freq = 44100;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = &SdlAudioBackend::callback;
    SDL_AudioSpec have{};
    // The backend is made before the device starts; the callback reads it through userdata.
    std::unique_ptr<SdlAudioBackend> b(new SdlAudioBackend(0, want.freq));
    want.userdata = b.get();
    // The final 0 allows no format changes, so SDL converts where needed and the callback can
    // count on stereo floats at 44100 Hz.
    SDL_AudioDeviceID dev = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (dev == 0) {
        if (error) *error = SDL_GetError();
        // device_ is still 0 here, so the destructor does nothing and the subsystem is released
        // just once, below.
        b.reset();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    b->device_ = dev;
    // SDL opens devices paused; playback starts only after device_ is set.
    SDL_PauseAudioDevice(dev, 0);
    return b;
}

SdlAudioBackend::SdlAudioBackend(std::uint32_t device, int rate) : device_(device), mixer_(rate) {}

SdlAudioBackend::~SdlAudioBackend() {
    if (device_ == 0) return;
    // Closing comes before mixer_ is destroyed, so no callback can run on a dead mixer.
    SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudioBackend::callback(void* self, std::uint8_t* stream, int bytes) {
    auto* b = static_cast<SdlAudioBackend*>(self);
    // A stereo float frame takes 8 bytes, so an 8192-byte buffer holds 1024 frames.
    b->mixer_.mix(reinterpret_cast<float*>(stream), bytes / static_cast<int>(2 * sizeof(float)));
}

// The one-shot flag and scale go unused because AudioSource has already put the scale into
// params.volume.
void SdlAudioBackend::start(int voice, const std::shared_ptr<const AudioClip>& clip, const VoiceParams& params, bool,
                            float) {
    DeviceLock lock(device_);
    mixer_.add(voice, clip, params);
}

void SdlAudioBackend::set(int voice, const VoiceParams& params) {
    DeviceLock lock(device_);
    mixer_.set(voice, params);
}

void SdlAudioBackend::stop(int voice) {
    DeviceLock lock(device_);
    mixer_.stop(voice);
}

void SdlAudioBackend::setMasterVolume(float volume) {
    DeviceLock lock(device_);
    mixer_.setMasterVolume(volume);
}

}  // namespace engine
