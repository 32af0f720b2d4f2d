/*
 * Routes each voice call to one active backend: the custom one if set, else the open SDL device,
 * else a null backend that only records starts. One shared state holds these backends, hands out
 * voice ids and keeps the listener volume. The volume is stored here rather than read back from a
 * backend, so it is sent again when a device opens or setBackend changes the target.
 */
#include "platform/audio/Audio.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/AudioClip.h"
#include "platform/audio/SdlAudioBackend.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"

namespace engine {

namespace {

constexpr std::size_t kMaxRecords = 4096;

float clamp01(float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; }

// Plays nothing; remembers what was started.
class NullAudioBackend : public AudioBackend {
public:
    std::vector<AudioRecord> records;

    void start(int, const std::shared_ptr<const AudioClip>& clip, const VoiceParams& p, bool oneShot,
               float volumeScale) override {
        // At 4096 records the oldest 2048 go in one step, so the vector is shifted once per 2048
        // starts rather than on each one.
        if (records.size() >= kMaxRecords) records.erase(records.begin(), records.begin() + kMaxRecords / 2);
        AudioRecord r;
        r.clip = clip ? clip->path() : std::string();
        // AudioSource has already multiplied its scale into p.volume, so the scale is recorded
        // beside it and not applied again.
        r.volume = clamp01(p.volume);
        r.volumeScale = volumeScale;
        r.oneShot = oneShot;
        r.loop = p.loop;
        r.muted = p.muted;
        r.time = Time::time();
        r.frame = Time::frameCount();
        records.push_back(std::move(r));
    }
    void set(int, const VoiceParams&) override {}
    void stop(int) override {}
    void setMasterVolume(float) override {}
};

struct AudioState {
    NullAudioBackend null;
    std::unique_ptr<SdlAudioBackend> device;
    AudioBackend* custom = nullptr;
    float volume = 1;
    // Ids start at 1 because AudioSource uses 0 for a voice that was never started.
    int nextVoice = 1;
    // Chosen anew on every call, so voices started before a switch get no further changes or stops
    // from here while another backend is active.
    AudioBackend& active() {
        if (custom) return *custom;
        return device ? static_cast<AudioBackend&>(*device) : null;
    }
};

AudioState& state() {
    static AudioState s;
    return s;
}

}  // namespace

bool Audio::openDevice() {
    AudioState& s = state();
    if (s.device) return true;
    std::string error;
    s.device = SdlAudioBackend::open(&error);
    if (!s.device) {
        Log::warning("no sound device, audio stays silent: " + error);
        return false;
    }
    s.device->setMasterVolume(s.volume);
    return true;
}

void Audio::closeDevice() { state().device.reset(); }

bool Audio::deviceOpen() { return state().device != nullptr; }

void Audio::setBackend(AudioBackend* backend) {
    AudioState& s = state();
    s.custom = backend;
    s.active().setMasterVolume(s.volume);
}

const std::vector<AudioRecord>& Audio::recorded() { return state().null.records; }

void Audio::clearRecorded() { state().null.records.clear(); }

void Audio::setVolume(float volume) {
    AudioState& s = state();
    s.volume = clamp01(volume);
    s.active().setMasterVolume(s.volume);
}

float Audio::volume() { return state().volume; }

int Audio::startVoice(const std::shared_ptr<const AudioClip>& clip, const VoiceParams& params, bool oneShot,
                      float volumeScale) {
    AudioState& s = state();
    int id = s.nextVoice++;
    if (s.nextVoice <= 0) s.nextVoice = 1;
    s.active().start(id, clip, params, oneShot, volumeScale);
    return id;
}

void Audio::setVoice(int voice, const VoiceParams& params) { state().active().set(voice, params); }

void Audio::stopVoice(int voice) { state().active().stop(voice); }

}  // namespace engine
