/*
 * Builds WAV files byte by byte in memory and checks what AudioClip makes of them. The helpers
 * nest: a format body or sample list goes into chunk(), and the chunks go into riff(), which
 * yields bytes for fromWav(). Valid input is compared by shape and samples, malformed input by a
 * null result and the reason text. Later tests go through load() and the resource root, with real
 * assets and one broken file written to the harness directory, and through create().
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/assets/Resources.h"
#include "platform/audio/AudioClip.h"
#include "platform/core/Log.h"
#include "platform/testing/Harness.h"

using namespace engine;

namespace {

using Bytes = std::vector<unsigned char>;

// RIFF numbers are little-endian, so the low byte goes first: 0x1234 becomes 34 12.
void put16(Bytes& b, unsigned v) {
    b.push_back(static_cast<unsigned char>(v & 0xFF));
    b.push_back(static_cast<unsigned char>((v >> 8) & 0xFF));
}
void put32(Bytes& b, std::uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}
// Takes exactly four characters and no terminator, so a short id needs its trailing space, as in
// "fmt ".
void putTag(Bytes& b, const char* t) { b.insert(b.end(), t, t + 4); }

// Writes id, size and body. The size field normally holds the body's length; passing declared
// makes the header claim another, and 0xFFFFFFFF stands for no override.
Bytes chunk(const char* id, const Bytes& body, std::uint32_t declared = 0xFFFFFFFF) {
    Bytes b;
    putTag(b, id);
    put32(b, declared == 0xFFFFFFFF ? static_cast<std::uint32_t>(body.size()) : declared);
    b.insert(b.end(), body.begin(), body.end());
    // Chunks start at even offsets, and the pad byte is not counted in the size: a 3-byte body has
    // size 3 but fills 12 bytes with its header.
    if (body.size() & 1) b.push_back(0);
    return b;
}

Bytes fmtBody(unsigned format, unsigned channels, std::uint32_t rate, unsigned bits, int blockAlign = -1) {
    Bytes f;
    put16(f, format);
    put16(f, channels);
    put32(f, rate);
    // One frame takes channels * bits / 8 bytes, so 16-bit stereo gives 4. The default of -1 asks
    // for that value, which leaves 0 free to be passed as a bad one.
    unsigned align = blockAlign >= 0 ? static_cast<unsigned>(blockAlign) : channels * bits / 8;
    put32(f, rate * align);
    put16(f, align);
    put16(f, bits);
    return f;
}

Bytes riff(const std::vector<Bytes>& chunks) {
    Bytes inner;
    putTag(inner, "WAVE");
    for (auto& c : chunks) inner.insert(inner.end(), c.begin(), c.end());
    Bytes b;
    putTag(b, "RIFF");
    // The size counts the WAVE tag and the chunks but not the 8 bytes of tag and size in front.
    put32(b, static_cast<std::uint32_t>(inner.size()));
    b.insert(b.end(), inner.begin(), inner.end());
    return b;
}

Bytes samples16(std::initializer_list<int> v) {
    Bytes b;
    for (int s : v) put16(b, static_cast<unsigned>(s) & 0xFFFF);
    return b;
}

}  // namespace

TEST(AudioClipWav, DecodesEightAndSixteenBitMonoAndStereo) {
    auto mono8 = AudioClip::fromWav(riff({chunk("fmt ", fmtBody(1, 1, 8000, 8)), chunk("data", {0, 128, 255})}),
                                    "audio/beep");
    ASSERT_NE(mono8, nullptr);
    EXPECT_EQ(mono8->name(), "beep");
    EXPECT_EQ(mono8->path(), "audio/beep");
    EXPECT_EQ(mono8->channels(), 1);
    EXPECT_EQ(mono8->frequency(), 8000);
    EXPECT_EQ(mono8->samples(), 3);
    // Each byte becomes (b - 128) * 256, so 0 gives -32768 and 255 gives 127 * 256 = 32512.
    EXPECT_EQ(mono8->data(), (std::vector<std::int16_t>{-32768, 0, 32512}));  // unsigned bytes around 128

    auto stereo16 = AudioClip::fromWav(
        riff({chunk("fmt ", fmtBody(1, 2, 16000, 16)), chunk("data", samples16({100, -100, 32767, -32768}))}),
        "audio/two");
    ASSERT_NE(stereo16, nullptr);
    EXPECT_EQ(stereo16->channels(), 2);
    // samples() counts frames, not values: four values over two channels make 2.
    EXPECT_EQ(stereo16->samples(), 2);
    EXPECT_EQ(stereo16->data(), (std::vector<std::int16_t>{100, -100, 32767, -32768}));
    EXPECT_FLOAT_EQ(stereo16->length(), 2.0f / 16000.0f);
}

TEST(AudioClipWav, AcceptsTheVariationsRealFilesHave) {
    Bytes ext = fmtBody(0xFFFE, 1, 8000, 16);
    put16(ext, 22);  // extension size, valid bits, channel mask, sub-format GUID (PCM)
    put16(ext, 16);
    put32(ext, 4);
    // The GUID's first two bytes hold the real format code, 1 for PCM; with the 14 bytes after it
    // the body comes to 40 bytes.
    put16(ext, 1);
    for (int i = 0; i < 14; ++i) ext.push_back(0);
    struct Case {
        const char* what;
        Bytes wav;
        int samples;
    };
    // Counts come from whole frames actually present: 5 bytes of 4-byte frames give 1, and a chunk
    // that claims 1000 bytes but holds 4 gives 2 samples.
    const Case cases[] = {
        {"odd-sized chunk before fmt, padded", riff({chunk("LIST", {1, 2, 3}), chunk("fmt ", fmtBody(1, 1, 8000, 16)),
                                                     chunk("data", samples16({1, 2}))}), 2},
        {"data before fmt", riff({chunk("data", samples16({1, 2, 3})), chunk("fmt ", fmtBody(1, 1, 8000, 16))}), 3},
        {"extensible PCM", riff({chunk("fmt ", ext), chunk("data", samples16({5}))}), 1},
        {"part of a frame at the end", riff({chunk("fmt ", fmtBody(1, 2, 8000, 16)), chunk("data", {1, 0, 2, 0, 3})}), 1},
        {"data cut off before its declared size", riff({chunk("fmt ", fmtBody(1, 1, 8000, 16)),
                                                        chunk("data", samples16({1, 2}), 1000)}), 2},
        {"no samples", riff({chunk("fmt ", fmtBody(1, 1, 8000, 16)), chunk("data", {})}), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string why;
        auto clip = AudioClip::fromWav(c.wav, "audio/x", &why);
        ASSERT_NE(clip, nullptr) << why;
        EXPECT_EQ(clip->samples(), c.samples);
    }
}

TEST(AudioClipWav, MalformedInputGivesNoneAndTheReason) {
    Bytes fmt = fmtBody(1, 1, 8000, 16);
    Bytes data = chunk("data", samples16({1, 2}));
    Bytes shortRiff = riff({chunk("fmt ", fmt), data});
    shortRiff.resize(shortRiff.size() - 1);
    // Only the size in the header is false: it claims 400 bytes while the body is the usual 16, so
    // the chunk reaches beyond the whole file.
    Bytes overlong = riff({chunk("fmt ", fmt, 400), data});
    struct Case {
        const char* what;
        Bytes wav;
        const char* reason;
    };
    const Case cases[] = {
        {"empty", {}, "not a RIFF/WAVE file"},
        {"text", Bytes{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!'}, "not a RIFF/WAVE file"},
        {"RIFF but not WAVE", [] { Bytes b; putTag(b, "RIFF"); put32(b, 4); putTag(b, "AVI "); return b; }(), "not a RIFF/WAVE file"},
        {"no fmt", riff({data}), "no fmt chunk"},
        {"no data", riff({chunk("fmt ", fmt)}), "no data chunk"},
        {"float samples", riff({chunk("fmt ", fmtBody(3, 1, 8000, 32)), data}), "format 3 is not PCM"},
        {"three channels", riff({chunk("fmt ", fmtBody(1, 3, 8000, 16)), data}), "3 channels"},
        {"no channels", riff({chunk("fmt ", fmtBody(1, 0, 8000, 16)), data}), "0 channels"},
        {"24-bit", riff({chunk("fmt ", fmtBody(1, 1, 8000, 24)), data}), "24 bits per sample"},
        {"rate 0", riff({chunk("fmt ", fmtBody(1, 1, 0, 16)), data}), "sample rate 0"},
        {"huge rate", riff({chunk("fmt ", fmtBody(1, 1, 4000000000u, 16)), data}), "sample rate 4000000000"},
        {"block align 0", riff({chunk("fmt ", fmtBody(1, 1, 8000, 16, 0)), data}), "block align 0"},
        {"short fmt", riff({chunk("fmt ", Bytes(8, 1)), data}), "fmt chunk of 8 bytes"},
        {"fmt past the end", overlong, "runs past the end"},
        {"cut inside a chunk header", shortRiff, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string why;
        auto clip = AudioClip::fromWav(c.wav, "audio/bad", &why);
        if (*c.reason == '\0') continue;  // must only not crash
        EXPECT_EQ(clip, nullptr);
        EXPECT_NE(why.find(c.reason), std::string::npos) << why;
    }
}

TEST(AudioClipWav, EveryClipTheGamesPlayIsATinyMonoWav) {
    engine::testing::Harness h;
    const char* names[] = {"click", "bow_shoot", "arrow_hit", "balloon_explode", "cheer", "cheer_1", "beng_0",
                           "beng_1", "ripe_paper", "slap_sound_0", "slap_sound_1", "slap_sound_2", "soo",
                           "dance_music", "bgm", "ka_sound", "anime_wow", "coins_short"};
    for (const char* n : names) {
        SCOPED_TRACE(n);
        auto clip = AudioClip::load(std::string("audio/") + n);
        ASSERT_NE(clip, nullptr);
        EXPECT_EQ(clip->path(), std::string("audio/") + n);
        EXPECT_EQ(clip->channels(), 1);
        EXPECT_EQ(clip->frequency(), 11025);
        EXPECT_GT(clip->length(), 0.0f);
        EXPECT_LT(clip->length(), 0.5f);
    }
    EXPECT_EQ(AudioClip::load("audio/click"), AudioClip::load("audio/click"));  // read once
}

TEST(AudioClipWav, MissingOrMalformedFilesAreNoneWithALogLine) {
    engine::testing::Harness h;
    Log::clear();
    EXPECT_EQ(AudioClip::load("audio/no_such_clip"), nullptr);
    EXPECT_TRUE(Log::contains("audio clip not found: audio/no_such_clip"));

    // The root is set through a static call and outlives the test, so the old one is put back at
    // the end.
    std::filesystem::path saved = Resources::root();
    std::filesystem::path dir = h.dataDir() / "assets";
    std::filesystem::create_directories(dir / "audio");
    // The length is given because the text contains zero bytes, at which a plain C string would
    // end. After the 12-byte header only 4 bytes follow, too few for a chunk header, so no fmt
    // chunk is found.
    const std::string broken("RIFF\x10\0\0\0WAVEjunk", 16);
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before load() reads it.
    std::ofstream(dir / "audio" / "broken.wav", std::ios::binary).write(broken.data(), 16);
    Resources::setRoot(dir);
    Log::clear();
    EXPECT_EQ(AudioClip::load("audio/broken"), nullptr);
    EXPECT_TRUE(Log::contains("assets/audio/broken.wav: not a usable WAV file: no fmt chunk"));
    EXPECT_EQ(Log::lines().size(), 1u);
    Resources::setRoot(saved);
}

TEST(AudioClipWav, CreateRejectsUnusableShapes) {
    EXPECT_EQ(AudioClip::create("x", 3, 8000, {1, 2, 3}), nullptr);
    EXPECT_EQ(AudioClip::create("x", 1, 0, {1}), nullptr);
    auto c = AudioClip::create("gen/tone", 2, 8000, {1, 2, 3});
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->samples(), 1);  // the odd sample is dropped
    EXPECT_EQ(c->name(), "tone");
}
