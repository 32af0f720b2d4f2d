#pragma once
// A sound held in memory as interleaved 16-bit samples, loaded from a WAV file (PCM, 8 or 16 bit,
// mono or stereo) or made in code.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class AudioClip {
public:
    // "audio/click" is assets/audio/click.wav, read once; none and a log line when missing or malformed.
    static std::shared_ptr<AudioClip> load(const std::string& path);
    // Decodes WAV bytes; none when they are not a usable WAV, with the reason in `error`.
    static std::shared_ptr<AudioClip> fromWav(const std::vector<unsigned char>& bytes, const std::string& path,
                                              std::string* error = nullptr);
    // A clip from samples (interleaved when stereo); none for an unusable channel count or rate.
    static std::shared_ptr<AudioClip> create(const std::string& path, int channels, int frequency,
                                             std::vector<std::int16_t> samples);

    // The last segment of the path ("click").
    const std::string& name() const { return name_; }
    // The resource path ("audio/click").
    const std::string& path() const { return path_; }
    int channels() const { return channels_; }
    int frequency() const { return frequency_; }
    // Sample frames (one sample per channel each).
    int samples() const { return static_cast<int>(data_.size() / static_cast<std::size_t>(channels_)); }
    // Seconds.
    float length() const { return static_cast<float>(samples()) / static_cast<float>(frequency_); }
    const std::vector<std::int16_t>& data() const { return data_; }

private:
    std::string name_, path_;
    int channels_ = 1;
    int frequency_ = 1;
    std::vector<std::int16_t> data_;
};

}  // namespace engine
