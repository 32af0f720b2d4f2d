/*
 * Feeds short, known clips to an AudioMixer and compares the floats it mixes, with no sound
 * device. Voices are added under ids the test picks, changed with set(), and moved forward only by
 * calls to mix(), so the count of frames asked for fixes each voice's position. Mixer and clips
 * share one rate unless a test sets otherwise, which makes one source frame per output frame.
 */
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioMixer.h"

using namespace engine;

namespace {

constexpr int kRate = 8000;

std::shared_ptr<const AudioClip> clip(std::vector<std::int16_t> s, int channels = 1, int rate = kRate) {
    return AudioClip::create("audio/test", channels, rate, std::move(s));
}

// Left channel of `frames` mixed frames, in sample units (x 32768).
std::vector<float> mixLeft(AudioMixer& m, int frames) {
    // Output is interleaved stereo, two floats per frame, with the left channel at even indices.
    std::vector<float> out(2 * static_cast<std::size_t>(frames));
    m.mix(out.data(), frames);
    std::vector<float> left;
    for (int i = 0; i < frames; ++i) left.push_back(out[2 * static_cast<std::size_t>(i)] * 32768.0f);
    return left;
}

VoiceParams params(float volume = 1, bool loop = false) {
    VoiceParams p;
    p.volume = volume;
    p.loop = loop;
    return p;
}

}  // namespace

TEST(AudioMixer, PlaysAClipOnceAtItsVolumeThenEnds) {
    AudioMixer m(kRate);
    m.add(1, clip({1000, 2000, 3000}), params(0.5f));
    EXPECT_EQ(mixLeft(m, 5), (std::vector<float>{500, 1000, 1500, 0, 0}));
    EXPECT_FALSE(m.playing(1));
    EXPECT_EQ(m.voiceCount(), 0);
}

TEST(AudioMixer, LoopingVoiceWrapsAround) {
    AudioMixer m(kRate);
    m.add(1, clip({100, 200, 300}), params(1, true));
    EXPECT_EQ(mixLeft(m, 7), (std::vector<float>{100, 200, 300, 100, 200, 300, 100}));
    EXPECT_TRUE(m.playing(1));
}

TEST(AudioMixer, MutedAndPausedVoicesAreSilentAndPausedOnesHoldTheirPlace) {
    AudioMixer m(kRate);
    m.add(1, clip({100, 200, 300, 400}), params(1, true));
    VoiceParams p = params(1, true);
    p.muted = true;
    m.set(1, p);
    EXPECT_EQ(mixLeft(m, 2), (std::vector<float>{0, 0}));  // muted: time runs on
    p.muted = false;
    p.paused = true;
    m.set(1, p);
    EXPECT_EQ(mixLeft(m, 2), (std::vector<float>{0, 0}));
    p.paused = false;
    m.set(1, p);
    // The two muted frames moved the loop past 100 and 200, the two paused ones moved nothing, so
    // index 2 is next.
    EXPECT_EQ(mixLeft(m, 2), (std::vector<float>{300, 400}));  // resumes where muting left it
}

TEST(AudioMixer, ResamplesByRateAndPitch) {
    AudioMixer m(kRate);
    m.add(1, clip({0, 1000, 2000, 3000, 4000}, 1, kRate / 2), params());  // half the rate: in-between frames
    // Each output frame advances 4000 / 8000 = 0.5 source frames, and position 0.5 blends 0 and
    // 1000 into 500.
    EXPECT_EQ(mixLeft(m, 4), (std::vector<float>{0, 500, 1000, 1500}));
    AudioMixer fast(kRate);
    VoiceParams p = params();
    p.pitch = 2;
    fast.add(1, clip({0, 1000, 2000, 3000, 4000}), p);
    // Pitch 2 reads frames 0, 2 and 4; the next would be 6, past the last of five, so the voice
    // has ended.
    EXPECT_EQ(mixLeft(fast, 4), (std::vector<float>{0, 2000, 4000, 0}));
}

TEST(AudioMixer, StereoKeepsChannelsAndMonoFeedsBoth) {
    AudioMixer m(kRate);
    m.add(1, clip({1000, -1000}, 2), params());
    m.add(2, clip({500}), params());
    std::vector<float> out(2);
    m.mix(out.data(), 1);
    EXPECT_FLOAT_EQ(out[0] * 32768.0f, 1500);
    EXPECT_FLOAT_EQ(out[1] * 32768.0f, -500);
}

TEST(AudioMixer, SumIsClampedAndMasterVolumeScalesAll) {
    AudioMixer m(kRate);
    m.add(1, clip({30000, 30000}), params());
    m.add(2, clip({30000, 30000}), params());
    std::vector<float> out(4);
    m.mix(out.data(), 1);
    EXPECT_EQ(out[0], 1.0f);
    m.setMasterVolume(0.25f);
    m.mix(out.data(), 1);
    // The second frame sums to 60000, and a quarter of it is 15000. Clamping before the master
    // volume would give 8192 instead.
    EXPECT_FLOAT_EQ(out[0] * 32768.0f, 15000);
}

TEST(AudioMixer, StopEndsOneVoiceAndUnknownIdsAreIgnored) {
    AudioMixer m(kRate);
    m.add(1, clip({100, 100, 100}, 1), params(1, true));
    m.add(2, clip({10, 10, 10}, 1), params(1, true));
    m.stop(1);
    m.stop(99);
    m.set(42, params());
    EXPECT_FALSE(m.playing(1));
    EXPECT_TRUE(m.playing(2));
    EXPECT_EQ(mixLeft(m, 1), (std::vector<float>{10}));
    m.add(3, nullptr, params());
    m.add(4, clip({}), params());
    // A null clip and an empty one add no voice, so only id 2 is left.
    EXPECT_EQ(m.voiceCount(), 1);
}

TEST(AudioMixer, OutOfRangeParametersAreClamped) {
    AudioMixer m(kRate);
    VoiceParams p = params(7);  // volume above 1
    p.pitch = std::numeric_limits<float>::quiet_NaN();
    m.add(1, clip({1000, 2000}), p);
    // Volume 7 acts as 1 and the NaN pitch as 1, so the clip comes out unchanged.
    EXPECT_EQ(mixLeft(m, 2), (std::vector<float>{1000, 2000}));
}
