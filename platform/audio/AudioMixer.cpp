/*
 * Keeps a list of voices and adds each one, resampled and scaled, into a stereo buffer. mix only
 * marks finished voices as done; add, set and stop remove them through purge, which may release
 * clips. The caller must keep these calls from overlapping, since they share the voice list and
 * master volume.
 */
#include "platform/audio/AudioMixer.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/AudioClip.h"

namespace engine {

namespace {
float clampVolume(float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; }
// A NaN or infinite pitch falls back to normal speed, while a bad volume falls back to silence.
float clampPitch(float p) { return std::isfinite(p) ? std::clamp(p, 0.0f, 3.0f) : 1.0f; }
}  // namespace

AudioMixer::AudioMixer(int outputRate) : outputRate_(outputRate > 0 ? outputRate : 44100) { voices_.reserve(64); }

void AudioMixer::purge() {
    voices_.erase(std::remove_if(voices_.begin(), voices_.end(), [](const Voice& v) { return v.done; }), voices_.end());
}

// The pointer is good only until voices_ changes, so set and stop finish with it before they
// purge.
AudioMixer::Voice* AudioMixer::find(int id) {
    for (auto& v : voices_)
        if (v.id == id && !v.done) return &v;
    return nullptr;
}

void AudioMixer::add(int id, const std::shared_ptr<const AudioClip>& clip, const VoiceParams& params) {
    purge();
    // mix relies on each voice having a clip with at least one frame: it dereferences the clip and
    // wraps loops with fmod by its length.
    if (!clip || clip->samples() == 0) return;
    voices_.push_back({id, clip, params});
}

void AudioMixer::set(int voice, const VoiceParams& params) {
    if (Voice* v = find(voice)) v->params = params;
    purge();
}

void AudioMixer::stop(int voice) {
    if (Voice* v = find(voice)) v->done = true;
    purge();
}

void AudioMixer::setMasterVolume(float volume) { master_ = clampVolume(volume); }

bool AudioMixer::playing(int voice) const {
    for (auto& v : voices_)
        if (v.id == voice) return !v.done;
    return false;
}

int AudioMixer::voiceCount() const {
    return static_cast<int>(std::count_if(voices_.begin(), voices_.end(), [](const Voice& v) { return !v.done; }));
}

void AudioMixer::mix(float* out, int frames) {
    std::fill(out, out + 2 * static_cast<std::size_t>(std::max(frames, 0)), 0.0f);
    for (auto& v : voices_) {
        if (v.done || v.params.paused) continue;
        const AudioClip& c = *v.clip;
        const auto& d = c.data();
        const int ch = c.channels();
        const long n = c.samples();
        // Clip frames to advance per output frame: a 22050 Hz clip on a 44100 Hz output at pitch 1
        // moves by 0.5.
        const double step = static_cast<double>(c.frequency()) / outputRate_ * clampPitch(v.params.pitch);
        // Dividing by 32768 maps 16-bit samples to [-1, 1). A muted voice gets zero gain but still
        // advances, so unmuting picks it up further on.
        const float gain = v.params.muted ? 0.0f : clampVolume(v.params.volume) * master_ / 32768.0f;
        for (int f = 0; f < frames; ++f) {
            if (v.position >= static_cast<double>(n)) {
                if (!v.params.loop) {
                    v.done = true;
                    break;
                }
                // fmod keeps the fraction past the end, so a loop has no timing jump: position
                // 100.5 in a 100-frame clip becomes 0.5.
                v.position = std::fmod(v.position, static_cast<double>(n));
            }
            long i = static_cast<long>(v.position);
            // The last frame blends towards frame 0 when looping, and otherwise towards itself,
            // which avoids reading past the data.
            long j = i + 1 < n ? i + 1 : (v.params.loop ? 0 : i);
            float t = static_cast<float>(v.position - static_cast<double>(i));
            float l0 = d[static_cast<std::size_t>(i * ch)], l1 = d[static_cast<std::size_t>(j * ch)];
            float r0 = ch == 2 ? d[static_cast<std::size_t>(i * ch + 1)] : l0;
            float r1 = ch == 2 ? d[static_cast<std::size_t>(j * ch + 1)] : l1;
            out[2 * f] += (l0 + (l1 - l0) * t) * gain;
            out[2 * f + 1] += (r0 + (r1 - r0) * t) * gain;
            v.position += step;
        }
    }
    // Clamping waits until all voices are summed, so a loud positive and a loud negative sample
    // can still cancel.
    for (int k = 0; k < 2 * frames; ++k) out[k] = std::clamp(out[k], -1.0f, 1.0f);
}

}  // namespace engine
