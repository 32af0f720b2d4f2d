/*
 * Turns WAV bytes into clips of interleaved 16-bit samples. load reads the file through Resources
 * and passes the bytes to fromWav, which walks the chunks, checks the format with readFormat,
 * converts the samples and hands them to create. Clips made in code enter at create, so its checks
 * hold for both routes. Failures return null, and fromWav also gives a reason, which load logs.
 */
#include "platform/audio/AudioClip.h"

#include "platform/assets/Resources.h"
#include "platform/core/Log.h"

namespace engine {

namespace {

// WAV numbers are little-endian. Building them byte by byte works on any host byte order and at
// unaligned addresses: 44 AC 00 00 (hex) gives 0xAC44, or 44100.
std::uint32_t u32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint16_t u16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
bool tag(const unsigned char* p, const char* t) {
    return p[0] == t[0] && p[1] == t[1] && p[2] == t[2] && p[3] == t[3];
}

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;
constexpr std::uint32_t kMaxRate = 384000;

// Returns false so that a check can set the reason and leave in one statement; callers that return
// a pointer ignore the result.
bool fail(std::string* error, const std::string& why) {
    if (error) *error = why;
    return false;
}

struct WavFormat {
    int channels = 0, rate = 0, bits = 0, blockAlign = 0;
};

// The caller has already checked that size bytes lie inside the file, so the minimum of 16 covers
// every fixed field read here, the last being bits at offset 14.
bool readFormat(const unsigned char* p, std::uint64_t size, WavFormat& f, std::string* error) {
    if (size < 16) return fail(error, "fmt chunk of " + std::to_string(size) + " bytes, expected at least 16");
    std::uint16_t format = u16(p);
    if (format == kFormatExtensible) {
        if (size < 40) return fail(error, "extensible fmt chunk shorter than 40 bytes");
        // An extensible header keeps the real format code in the first two bytes of its subformat
        // id, at offset 24.
        format = u16(p + 24);
    }
    if (format != kFormatPcm) return fail(error, "format " + std::to_string(format) + " is not PCM");
    f.channels = u16(p + 2);
    std::uint32_t rate = u32(p + 4);
    f.blockAlign = u16(p + 12);
    f.bits = u16(p + 14);
    if (f.channels != 1 && f.channels != 2)
        return fail(error, std::to_string(f.channels) + " channels, expected 1 or 2");
    if (f.bits != 8 && f.bits != 16) return fail(error, std::to_string(f.bits) + " bits per sample, expected 8 or 16");
    if (rate == 0 || rate > kMaxRate) return fail(error, "sample rate " + std::to_string(rate) + " out of range");
    f.rate = static_cast<int>(rate);
    // For 16-bit stereo this must be 2 * 16 / 8 = 4. fromWav divides by blockAlign and steps
    // through samples by bit depth, so both must agree on the size of a frame.
    if (f.blockAlign != f.channels * f.bits / 8)
        return fail(error, "block align " + std::to_string(f.blockAlign) + " does not match channels and bits");
    return true;
}

}  // namespace

std::shared_ptr<AudioClip> AudioClip::fromWav(const std::vector<unsigned char>& bytes, const std::string& path,
                                              std::string* error) {
    const std::uint64_t n = bytes.size();
    const unsigned char* b = bytes.data();
    if (n < 12 || !tag(b, "RIFF") || !tag(b + 8, "WAVE")) {
        fail(error, "not a RIFF/WAVE file");
        return nullptr;
    }
    WavFormat fmt;
    bool haveFmt = false, haveData = false;
    std::uint64_t dataPos = 0, dataSize = 0;
    std::uint64_t pos = 12;
    while (pos + 8 <= n) {
        const unsigned char* h = b + pos;
        // Held in 64 bits so that body + size cannot wrap when a chunk claims nearly 4 GB.
        std::uint64_t size = u32(h + 4);
        std::uint64_t body = pos + 8;
        bool isData = tag(h, "data");
        if (body + size > n) {
            if (!isData) {
                fail(error, "chunk at byte " + std::to_string(pos) + " runs past the end of the file");
                return nullptr;
            }
            size = n - body;  // a cut-off data chunk keeps the samples that are there
        }
        if (tag(h, "fmt ")) {
            if (!readFormat(b + body, size, fmt, error)) return nullptr;
            haveFmt = true;
        } else if (isData && !haveData) {
            // Only the place of the first data chunk is noted here. Decoding waits until the walk
            // ends, so the fmt chunk may come before or after it.
            dataPos = body;
            dataSize = size;
            haveData = true;
        }
        // RIFF chunks are padded to an even length that the size field leaves out: a 5-byte body
        // at 20 puts the next header at 26.
        pos = body + size + (size & 1);
    }
    if (!haveFmt) {
        fail(error, "no fmt chunk");
        return nullptr;
    }
    if (!haveData) {
        fail(error, "no data chunk");
        return nullptr;
    }
    // Integer division drops a partial last frame, as a cut-off file may have: 10 bytes at 4 per
    // frame give 2 frames.
    std::uint64_t frames = dataSize / static_cast<std::uint64_t>(fmt.blockAlign);
    std::vector<std::int16_t> samples(static_cast<std::size_t>(frames) * static_cast<std::size_t>(fmt.channels));
    const unsigned char* d = b + dataPos;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // 8-bit WAV samples are unsigned around 128, so 0 becomes -32768, 128 becomes 0 and 255
        // becomes 32512.
        if (fmt.bits == 8) samples[i] = static_cast<std::int16_t>((static_cast<int>(d[i]) - 128) * 256);
        else samples[i] = static_cast<std::int16_t>(u16(d + 2 * i));
    }
    return create(path, fmt.channels, fmt.rate, std::move(samples));
}

std::shared_ptr<AudioClip> AudioClip::create(const std::string& path, int channels, int frequency,
                                             std::vector<std::int16_t> samples) {
    // Channels and rate must be nonzero because samples() and length() divide by them.
    if ((channels != 1 && channels != 2) || frequency <= 0 || frequency > static_cast<int>(kMaxRate)) return nullptr;
    auto c = std::make_shared<AudioClip>();
    c->path_ = path;
    // With no slash, find_last_of gives npos and adding 1 wraps to 0, so the whole path becomes
    // the name.
    c->name_ = path.substr(path.find_last_of('/') + 1);
    c->channels_ = channels;
    c->frequency_ = frequency;
    c->data_ = std::move(samples);
    // Trims an incomplete last frame, so 5 stereo samples become 4 and the mixer can read a right
    // sample for every left one.
    c->data_.resize(c->data_.size() - c->data_.size() % static_cast<std::size_t>(channels));
    return c;
}

std::shared_ptr<AudioClip> AudioClip::load(const std::string& path) {
    return Resources::cached<AudioClip>(path, [&]() -> std::shared_ptr<AudioClip> {
        auto bytes = Resources::readBytes(path, ".wav");
        if (!bytes) {
            Log::warning("audio clip not found: " + path);
            return nullptr;
        }
        std::string why;
        auto clip = fromWav(*bytes, path, &why);
        if (!clip) Log::error("assets/" + path + ".wav: not a usable WAV file: " + why);
        return clip;
    });
}

}  // namespace engine
