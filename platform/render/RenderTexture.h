#pragma once
// Textures the renderer draws into, and full-screen passes with shaders of our own. A RenderTexture is a
// Texture, so a material can show it as it stands; its pixels live in the backend in force (an OpenGL
// texture, or a float copy kept by the null backend), and its Texture bytes are kept only by the null
// backend (an 8-bit picture of the content). Everything else goes through the backend:
//   Graphics::backend().clearRenderTexture / writeRenderTexture / readRenderTexture / readRenderTexturePixel
//   / copyTexture / blit / drawPass / buildPass / finish (see RenderBackend.h).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Math.h"
#include "platform/render/Texture.h"

namespace engine {

enum class RenderTextureFormat { RGBA8, RHalf, RGHalf, RGBAHalf, RFloat, RGFloat, RGBAFloat };

// 1, 2 or 4.
int channelCount(RenderTextureFormat f);
bool isHalfFormat(RenderTextureFormat f);
const char* formatName(RenderTextureFormat f);
// The value a channel of that format holds for `v`: rounded to half precision, to 8 bits (clamped to
// [0, 1]) or kept.
float storedValue(RenderTextureFormat f, float v);
// Float to the nearest half-precision value (ties to even, overflow to infinity), as a float.
float roundToHalf(float v);

class RenderTexture : public Texture {
public:
    // Sizes are clamped to 1..Texture::maxSize. The content starts as zero.
    RenderTexture(int width, int height, RenderTextureFormat format);
    RenderTextureFormat format() const { return format_; }
    int channels() const { return channelCount(format_); }
    // width * height * channels.
    std::size_t valueCount() const;

    // The null backend's copy: valueCount() floats, bottom row first, channels interleaved; made anew
    // (zero) when the texture has been resized.
    std::vector<float>& cpuValues();

private:
    RenderTextureFormat format_;
    std::vector<float> cpu_;
    int cpuWidth_ = 0, cpuHeight_ = 0;
};

// A full-screen fragment pass. `fragment` is GLSL after the version line, which the backend adds (with a
// default float precision on OpenGL ES); it gets `in vec2 vUv;` (0..1 over the target) and writes
// `out vec4 fragColor;`, whose first channels land in the target. gl_FragCoord.xy is the texel centre.
class PassShader {
public:
    PassShader(std::string name, std::string fragment) : name_(std::move(name)), fragment_(std::move(fragment)) {}
    const std::string& name() const { return name_; }
    const std::string& fragment() const { return fragment_; }

private:
    std::string name_, fragment_;
};

// The uniforms of one pass: floats, vectors, ints and textures (sampler2D) by name. Names the shader
// does not use are ignored.
class PassInputs {
public:
    struct Value {
        std::string name;
        enum Kind { Float, Int, Texture } kind = Float;
        int size = 1;  // floats: 1..4
        float f[4] = {0, 0, 0, 0};
        int i = 0;
        std::shared_ptr<RenderTexture> texture;
    };
    PassInputs& set(const std::string& name, float v);
    PassInputs& set(const std::string& name, Vector2 v);
    PassInputs& set(const std::string& name, Vector4 v);
    PassInputs& set(const std::string& name, int v);
    PassInputs& set(const std::string& name, std::shared_ptr<RenderTexture> t);
    const std::vector<Value>& values() const { return values_; }
    void clear() { values_.clear(); }

private:
    Value& slot(const std::string& name);
    std::vector<Value> values_;
};

}  // namespace engine
