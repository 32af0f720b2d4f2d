/*
 * Holds the null backend and the OpenGL backend to the same rules for render textures: what a
 * write stores, what reads, clears, copies and blits give back, and which calls are refused. The
 * fixture installs the backend named by the test parameter before a test and removes it
 * afterwards, and the tests reach it through b(). Expected values come from storedValue(), which
 * tells what a format keeps of a number, so one test body serves all formats. Shader passes and
 * drawn frames need OpenGL; there the null backend is either expected to refuse with a reason or
 * the test is skipped.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>

#include "platform/render/GlBackend.h"
#include "platform/render/OffscreenContext.h"
#include "platform/render/RenderBackend.h"
#include "platform/render/RenderTexture.h"

using namespace engine;

namespace {

using RT = std::shared_ptr<RenderTexture>;

// Runs each test on the null backend and on OpenGL in the headless context (skipped where there is none).
class RenderTargets : public ::testing::TestWithParam<const char*> {
protected:
    // A skip or a fatal failure in here keeps the test body from running, but TearDown still runs,
    // so it has to cope with a context that was never made.
    void SetUp() override {
        if (std::strcmp(GetParam(), "opengl") == 0) {
            std::string err;
            context_ = OffscreenContext::create(&err);
            if (!context_) GTEST_SKIP() << "no offscreen OpenGL here: " << err;
            auto gl = GlBackend::create(GlBackend::Target::Offscreen, &err);
            ASSERT_TRUE(gl) << err;
            Graphics::setBackend(std::move(gl));
        } else {
            // Passing null still leaves a backend to call: the "null" runs of these tests work on
            // it through b().
            Graphics::setBackend(nullptr);
        }
    }
    void TearDown() override {
        // The OpenGL backend must go before its context, because its objects can only be released
        // while the context exists.
        Graphics::setBackend(nullptr);
        context_.reset();
    }
    bool gl() const { return std::strcmp(GetParam(), "opengl") == 0; }
    static RenderBackend& b() { return Graphics::backend(); }

    static RT make(int w, int h, RenderTextureFormat f) { return std::make_shared<RenderTexture>(w, h, f); }
    // w * h * channels values: a ramp with negatives, fractions and large values.
    static std::vector<float> pattern(const RT& t) {
        std::vector<float> v(t->valueCount());
        // The first value is 0 - 0.5 + 300.3 = 299.8, the second 0.37 - 0.5 = -0.13. The cycles of
        // 7 and 5 repeat together only after 35 values, so shifted rows or channels show up as
        // differences.
        for (std::size_t k = 0; k < v.size(); ++k) v[k] = static_cast<float>(k % 7) * 0.37f - 0.5f + (k % 5 == 0 ? 300.3f : 0);
        return v;
    }

    std::unique_ptr<OffscreenContext> context_;
};

// The write and pass tests loop over this list, so a format missing here is not covered by them.
const RenderTextureFormat kFormats[] = {RenderTextureFormat::RGBA8,  RenderTextureFormat::RHalf,
                                        RenderTextureFormat::RGHalf, RenderTextureFormat::RGBAHalf,
                                        RenderTextureFormat::RFloat, RenderTextureFormat::RGFloat,
                                        RenderTextureFormat::RGBAFloat};

// A pass that writes a known pattern from the texel position.
const char* kPatternPass = R"(
in vec2 vUv;
out vec4 fragColor;
uniform float uScale;
uniform vec4 uAdd;
void main() {
    vec2 p = floor(gl_FragCoord.xy);
    fragColor = vec4(p.x * uScale, p.y * uScale, vUv.x, 0.25) + uAdd;
}
)";

}  // namespace

TEST(RenderTargetValues, HalfRoundingAndStoredValues) {
    struct Case {
        float in, half;
    } cases[] = {
        {0.0f, 0.0f},          {1.0f, 1.0f},          {0.1f, 0.0999755859375f}, {-2.5f, -2.5f},
        {1000.3f, 1000.5f},    {65504.0f, 65504.0f},  {65519.0f, 65504.0f},     {1e-8f, 0.0f},
        {6e-8f, 5.9604645e-8f}, {2049.0f, 2048.0f},   {2051.0f, 2052.0f},  // ties go to even
    };
    // Between 2048 and 4096 a half can only step by 2, so 2049 and 2051 are ties and go to 2048
    // and 2052, whose last bit is even. 65519 lies just below 65520, the point from which rounding
    // gives infinity, and so stays at the largest half, 65504. 1e-8 is less than half the smallest
    // half and becomes 0.
    for (const Case& c : cases) EXPECT_FLOAT_EQ(roundToHalf(c.in), c.half) << c.in;
    EXPECT_TRUE(std::isinf(roundToHalf(70000.0f)));
    EXPECT_TRUE(std::isnan(roundToHalf(NAN)));
    // Eight-bit channels clamp to 0..1 and turn NaN into 0. For 0.5 the product 127.5 rounds up to
    // 128, hence 128 / 255.
    EXPECT_FLOAT_EQ(storedValue(RenderTextureFormat::RGBA8, 2.0f), 1.0f);
    EXPECT_FLOAT_EQ(storedValue(RenderTextureFormat::RGBA8, -1.0f), 0.0f);
    EXPECT_FLOAT_EQ(storedValue(RenderTextureFormat::RGBA8, NAN), 0.0f);
    EXPECT_FLOAT_EQ(storedValue(RenderTextureFormat::RGBA8, 0.5f), 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(storedValue(RenderTextureFormat::RFloat, 0.1f), 0.1f);
    // Sizes are clamped: a zero or negative size is one texel, never an empty texture.
    RenderTexture t(0, -3, RenderTextureFormat::RGHalf);
    EXPECT_EQ(t.width(), 1);
    EXPECT_EQ(t.height(), 1);
    EXPECT_EQ(t.valueCount(), 2u);
    EXPECT_TRUE(t.isRenderTarget());
}

TEST_P(RenderTargets, WriteReadEveryFormatAsStored) {
    for (RenderTextureFormat f : kFormats) {
        SCOPED_TRACE(formatName(f));
        // Width and height differ, so swapped rows and columns cannot pass unnoticed.
        RT t = make(5, 3, f);
        std::vector<float> in = pattern(t), out;
        ASSERT_TRUE(b().writeRenderTexture(t, in));
        ASSERT_TRUE(b().readRenderTexture(t, out));
        ASSERT_EQ(out.size(), t->valueCount());
        for (std::size_t k = 0; k < in.size(); ++k) {
            const float want = storedValue(f, in[k]);
            // The wanted value already includes the format's rounding, such as 299.8 kept as
            // 299.75 in a half. The margin is half a step for eight bits and a thousandth of the
            // value otherwise.
            EXPECT_NEAR(out[k], want, f == RenderTextureFormat::RGBA8 ? 0.5f / 255 : std::fabs(want) * 1e-3f) << k;
        }
        // One texel: its channels, the missing ones 0.
        Vector4 px;
        ASSERT_TRUE(b().readRenderTexturePixel(t, 4, 2, px));
        // Texel (4, 2) is the last of the 15, number 14 counting from 0; with four channels its
        // values start at 56.
        const std::size_t at = (2 * 5 + 4) * static_cast<std::size_t>(t->channels());
        for (int c = 0; c < 4; ++c) EXPECT_FLOAT_EQ(px[c], c < t->channels() ? out[at + c] : 0.0f) << c;
        // A wrong-sized write changes nothing.
        EXPECT_FALSE(b().writeRenderTexture(t, std::vector<float>(in.size() - 1, 9.0f)));
        std::vector<float> again;
        ASSERT_TRUE(b().readRenderTexture(t, again));
        EXPECT_EQ(again, out);
    }
}

TEST_P(RenderTargets, ReadsOutsideAndNullTexturesAreRefused) {
    RT t = make(4, 2, RenderTextureFormat::RGBAFloat);
    // Filled with 7 beforehand, so the check after the loop shows that a refused read leaves the
    // output alone.
    Vector4 px(7);
    // One step past each edge, and then an x so large that its offset times four channels no
    // longer fits in 32 bits. The range check must therefore come before the index is computed.
    for (auto [x, y] : {std::pair{-1, 0}, {4, 0}, {0, 2}, {0, -1}, {1 << 30, 1}}) {
        EXPECT_FALSE(b().readRenderTexturePixel(t, x, y, px)) << x << "," << y;
    }
    EXPECT_EQ(px, Vector4(7));
    std::vector<float> out;
    EXPECT_FALSE(b().readRenderTexture(nullptr, out));
    EXPECT_FALSE(b().clearRenderTexture(nullptr, Vector4(0)));
    EXPECT_FALSE(b().copyTexture(t, nullptr));
    EXPECT_FALSE(b().blit(nullptr, t));
    // A new texture reads zero.
    ASSERT_TRUE(b().readRenderTexture(t, out));
    // This also shows that the refused blit into t wrote nothing.
    EXPECT_EQ(out, std::vector<float>(t->valueCount(), 0.0f));
}

TEST_P(RenderTargets, ClearSetsTheFirstChannels) {
    RT t = make(3, 3, RenderTextureFormat::RGHalf);
    // The texture has two channels, so both nines are dropped and read back as 0.
    ASSERT_TRUE(b().clearRenderTexture(t, Vector4(0.5f, -2, 9, 9)));
    Vector4 px;
    ASSERT_TRUE(b().readRenderTexturePixel(t, 2, 1, px));
    EXPECT_EQ(px, Vector4(0.5f, -2, 0, 0));
}

TEST_P(RenderTargets, CopyNeedsTheSameSizeAndFormat) {
    RT a = make(6, 4, RenderTextureFormat::RGBAHalf), c = make(6, 4, RenderTextureFormat::RGBAHalf);
    ASSERT_TRUE(b().writeRenderTexture(a, pattern(a)));
    ASSERT_TRUE(b().copyTexture(a, c));
    std::vector<float> va, vc;
    ASSERT_TRUE(b().readRenderTexture(a, va));
    ASSERT_TRUE(b().readRenderTexture(c, vc));
    EXPECT_EQ(va, vc);
    EXPECT_FALSE(b().copyTexture(a, a));
    // This target differs in height alone and the next one in format alone, so each condition is
    // tested by itself.
    EXPECT_FALSE(b().copyTexture(a, make(6, 5, RenderTextureFormat::RGBAHalf)));
    EXPECT_FALSE(b().copyTexture(a, make(6, 4, RenderTextureFormat::RGBAFloat)));
    // A resized texture is a new, cleared one of the new size (here with as many texels as before).
    c->resize(4, 6);
    ASSERT_TRUE(b().readRenderTexture(c, vc));
    EXPECT_EQ(vc, std::vector<float>(c->valueCount(), 0.0f));
    RT d = make(4, 6, RenderTextureFormat::RGBAHalf);
    ASSERT_TRUE(b().writeRenderTexture(d, pattern(d)));
    // Accepted because c now counts as 4 x 6; its old size would have made this copy fail.
    EXPECT_TRUE(b().copyTexture(d, c));
}

TEST_P(RenderTargets, BlitSamplesBilinearlyAtTexelCentres) {
    // 2 x 1 texels 0 and 1 stretched over 4 x 1: centres at -0.25, 0.25, 0.75, 1.25 source texels.
    RT src = make(2, 1, RenderTextureFormat::RFloat), wide = make(4, 1, RenderTextureFormat::RGBAFloat);
    ASSERT_TRUE(b().writeRenderTexture(src, {0.0f, 1.0f}));
    ASSERT_TRUE(b().blit(src, wide));
    std::vector<float> v;
    ASSERT_TRUE(b().readRenderTexture(wide, v));
    // Target texel x samples the source at (x + 0.5) * 2 / 4 - 0.5. For x = 1 that is 0.25, a
    // quarter of the way from 0 to 1; the outer two fall beyond the end texels and take their
    // values.
    const float want[4] = {0, 0.25f, 0.75f, 1};
    for (int x = 0; x < 4; ++x) {
        EXPECT_NEAR(v[static_cast<std::size_t>(4 * x)], want[x], 1e-5f) << x;
        EXPECT_EQ(v[static_cast<std::size_t>(4 * x + 1)], 0.0f) << "a channel the source lacks";
        EXPECT_EQ(v[static_cast<std::size_t>(4 * x + 3)], 1.0f) << "alpha the source lacks";
    }
    // Shrinking 4 x 4 to 2 x 2 takes the mean of each 2 x 2 block (centres fall between texels).
    RT big = make(4, 4, RenderTextureFormat::RHalf), small = make(2, 2, RenderTextureFormat::RHalf);
    std::vector<float> in(16);
    for (int k = 0; k < 16; ++k) in[static_cast<std::size_t>(k)] = static_cast<float>(k);
    ASSERT_TRUE(b().writeRenderTexture(big, in));
    ASSERT_TRUE(b().blit(big, small));
    ASSERT_TRUE(b().readRenderTexture(small, v));
    // The first block is (0 + 1 + 4 + 5) / 4 = 2.5, and the last is (10 + 11 + 14 + 15) / 4 =
    // 12.5.
    const float block[4] = {2.5f, 4.5f, 10.5f, 12.5f};
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(v[static_cast<std::size_t>(k)], block[k], 1e-3f) << k;
    EXPECT_FALSE(b().blit(big, big));
}

TEST_P(RenderTargets, PassesDrawAPatternOrSayWhyNot) {
    auto shader = std::make_shared<PassShader>("pattern", kPatternPass);
    RT t = make(8, 4, RenderTextureFormat::RGBAFloat);
    PassInputs in;
    // The shader declares no uUnused, and an input it does not know must not make the pass fail.
    // uAdd raises alpha from 0.25 to 0.75.
    in.set("uScale", 0.5f).set("uAdd", Vector4(0, 0, 0, 0.5f)).set("uUnused", 3);
    std::string why;
    // The null backend cannot run shaders. It has to say so in the reason and refuse the draw
    // instead of reporting success.
    if (!gl()) {
        EXPECT_FALSE(b().buildPass(shader, &why));
        EXPECT_NE(why.find("null"), std::string::npos) << why;
        EXPECT_FALSE(b().drawPass(shader, in, t));
        return;
    }
    ASSERT_TRUE(b().buildPass(shader, &why)) << why;
    for (RenderTextureFormat f : kFormats) {
        SCOPED_TRACE(formatName(f));
        RT target = make(8, 4, f);
        ASSERT_TRUE(b().drawPass(shader, in, target));
        for (auto [x, y] : {std::pair{0, 0}, {7, 3}, {3, 1}}) {
            Vector4 px;
            ASSERT_TRUE(b().readRenderTexturePixel(target, x, y, px));
            // At (7, 3) this gives 3.5, 1.5, 7.5 / 8 = 0.9375 and 0.75. storedValue() then clamps
            // the first two to 1 for RGBA8.
            const float want[4] = {x * 0.5f, y * 0.5f, (x + 0.5f) / 8, 0.75f};
            for (int c = 0; c < target->channels(); ++c)
                EXPECT_NEAR(px[c], storedValue(f, want[c]), f == RenderTextureFormat::RGBA8 ? 0.5f / 255 : 1e-3f)
                    << x << "," << y << " channel " << c;
        }
    }
    // A pass never reads the texture it writes.
    in.set("uSelf", t);
    EXPECT_FALSE(b().drawPass(shader, in, t));
    // A shader that does not compile is refused with the compiler's reason.
    auto broken = std::make_shared<PassShader>("broken", "out vec4 fragColor; void main() { fragColor = nope; }");
    EXPECT_FALSE(b().buildPass(broken, &why));
    // The reason must carry the shader's name, so that a failed build can be traced to its pass.
    EXPECT_NE(why.find("broken"), std::string::npos) << why;
    EXPECT_FALSE(b().drawPass(broken, PassInputs{}, make(2, 2, RenderTextureFormat::RGBA8)));
}

// A material's texture may be a render texture, and work done between frames leaves the frame's state
// right: the next frame shows the render texture's current content and plain textures as they are.
TEST_P(RenderTargets, FramesShowRenderTexturesAfterPasses) {
    if (!gl()) GTEST_SKIP() << "drawing needs OpenGL";
    RT rt = make(4, 4, RenderTextureFormat::RGBAHalf);
    auto plain = std::make_shared<Texture>(2, 2, Color(0, 0, 1, 1));
    ASSERT_TRUE(b().clearRenderTexture(rt, Vector4(1, 0, 0, 1)));
    RenderFrame f;
    f.width = 64;
    f.height = 32;
    // Corners go round the rectangle from (x0, 0) by way of (x0, 32), in pixels of the 64 x 32
    // frame.
    auto quad = [](float x0, float x1, std::shared_ptr<Texture> tex) {
        UiQuad q;
        q.corners[0] = Vector3(x0, 0, 0);
        q.corners[1] = Vector3(x0, 32, 0);
        q.corners[2] = Vector3(x1, 32, 0);
        q.corners[3] = Vector3(x1, 0, 0);
        q.texture = std::move(tex);
        return q;
    };
    // The middle quad shows a render texture the backend meets for the first time in this frame: the
    // quads after it still land in the frame (and it reads clear).
    RT fresh = make(2, 2, RenderTextureFormat::RGBA8);
    f.ui.quads = {quad(0, 32, rt), quad(32, 40, fresh), quad(40, 64, plain)};
    auto colourAt = [&](int x, int y) {
        // Captures the frame anew for each call, so the colour belongs to the latest draw.
        auto shot = b().capture();
        const auto* p = &shot->data()[(static_cast<std::size_t>(y) * shot->width() + x) * 4];
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    b().draw(f);
    EXPECT_EQ(colourAt(8, 8), (std::array<int, 3>{255, 0, 0}));
    EXPECT_EQ(colourAt(48, 8), (std::array<int, 3>{0, 0, 255}));
    auto shader = std::make_shared<PassShader>("green", "out vec4 fragColor; void main() { fragColor = vec4(0, 1, 0, 1); }");
    ASSERT_TRUE(b().drawPass(shader, PassInputs{}, rt));
    // This texture is never read. The blit into it is there to change the render target and its
    // size between the two frames.
    RT other = make(3, 3, RenderTextureFormat::RGBA8);
    ASSERT_TRUE(b().blit(rt, other));
    // The same frame is drawn again without being rebuilt. Its quad holds the render texture
    // itself, so the green from the pass must show, while the blue quad must stay blue.
    b().draw(f);
    EXPECT_EQ(colourAt(8, 8), (std::array<int, 3>{0, 255, 0}));
    EXPECT_EQ(colourAt(48, 8), (std::array<int, 3>{0, 0, 255}));
}

// The parameter doubles as the test name suffix, and GoogleTest accepts only letters, digits and
// underscores there.
INSTANTIATE_TEST_SUITE_P(Backends, RenderTargets, ::testing::Values("null", "opengl"),
                         [](const auto& info) { return std::string(info.param); });
