/*
 * Implements render textures whose pixels the null backend keeps as floats on the CPU, plus the
 * named inputs of a shader pass. A write in NullBackend gets the float copy through cpuValues(),
 * rounds values with storedValue() to what the format can hold, then calls refreshBytes() so the
 * 8-bit Texture bytes match. copyTexture() skips the rounding, since source and target must share
 * a format. The RenderBackend versions just return false, so callers have to check the result
 * before using any output.
 */
#include "platform/render/RenderTexture.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/render/RenderBackend.h"

namespace engine {

int channelCount(RenderTextureFormat f) {
    switch (f) {
        case RenderTextureFormat::RHalf:
        case RenderTextureFormat::RFloat: return 1;
        case RenderTextureFormat::RGHalf:
        case RenderTextureFormat::RGFloat: return 2;
        default: return 4;
    }
}

bool isHalfFormat(RenderTextureFormat f) {
    return f == RenderTextureFormat::RHalf || f == RenderTextureFormat::RGHalf || f == RenderTextureFormat::RGBAHalf;
}

const char* formatName(RenderTextureFormat f) {
    switch (f) {
        case RenderTextureFormat::RGBA8: return "RGBA8";
        case RenderTextureFormat::RHalf: return "RHalf";
        case RenderTextureFormat::RGHalf: return "RGHalf";
        case RenderTextureFormat::RGBAHalf: return "RGBAHalf";
        case RenderTextureFormat::RFloat: return "RFloat";
        case RenderTextureFormat::RGFloat: return "RGFloat";
        case RenderTextureFormat::RGBAFloat: return "RGBAFloat";
    }
    return "?";
}

float roundToHalf(float v) {
    if (!std::isfinite(v)) return v;
    const float a = std::fabs(v);
    // 65520 lies halfway between 65504, the largest finite half, and 65536; the tie goes to
    // infinity.
    if (a >= 65520.0f) return std::copysign(std::numeric_limits<float>::infinity(), v);
    // The spacing of half values around a: 2^(e - 10) for normals, 2^-24 below 2^-14.
    int e = 0;
    std::frexp(a, &e);
    // frexp gives a = m * 2^e with m in [0.5, 1), so the exponent of the 1.x form is e - 1 and the
    // step 2^(e - 11). For 0.1, e is -3 and the step 2^-14: 0.1 / step = 1638.4 rounds to 1638,
    // which gives about 0.099976. nearbyint takes ties to even in the default rounding mode.
    const float step = std::ldexp(1.0f, std::max(e - 11, -24));
    return std::copysign(std::nearbyint(a / step) * step, v);
}

float storedValue(RenderTextureFormat f, float v) {
    if (f == RenderTextureFormat::RGBA8) {
        // NaN and both infinities store as 0, so +infinity doesn't saturate to 1. An input of 0.5
        // becomes 128 / 255, about 0.502.
        v = std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f;
        return std::round(v * 255.0f) / 255.0f;
    }
    return isHalfFormat(f) ? roundToHalf(v) : v;
}

// The float copy stays empty until cpuValues() is first called, so a texture whose copy is never
// asked for spends no memory on it.
RenderTexture::RenderTexture(int width, int height, RenderTextureFormat format)
    : Texture(width, height, Color::clear()), format_(format) {
    markRenderTarget();
}

std::size_t RenderTexture::valueCount() const {
    return static_cast<std::size_t>(width()) * static_cast<std::size_t>(height()) * static_cast<std::size_t>(channels());
}

std::vector<float>& RenderTexture::cpuValues() {
    // Width and height are compared as well as the count: a resize from 4x2 to 2x4 leaves the
    // count equal but changes the row length.
    if (cpuWidth_ != width() || cpuHeight_ != height() || cpu_.size() != valueCount()) {
        cpu_.assign(valueCount(), 0.0f);
        cpuWidth_ = width();
        cpuHeight_ = height();
    }
    return cpu_;
}

// Holds one entry per name, so setting a name again replaces its value. The reference is good only
// until the next new name, when push_back may move the entries.
PassInputs::Value& PassInputs::slot(const std::string& name) {
    for (Value& v : values_)
        if (v.name == name) return v;
    values_.push_back(Value{});
    values_.back().name = name;
    return values_.back();
}

PassInputs& PassInputs::set(const std::string& name, float v) {
    set(name, Vector4(v, 0, 0, 0));
    // Has to follow the Vector4 overload, which sets size to 4; the other way round the size would
    // stay 4.
    slot(name).size = 1;
    return *this;
}

PassInputs& PassInputs::set(const std::string& name, Vector2 v) {
    set(name, Vector4(v.x, v.y, 0, 0));
    slot(name).size = 2;
    return *this;
}

PassInputs& PassInputs::set(const std::string& name, Vector4 v) {
    Value& s = slot(name);
    s.kind = Value::Float;
    s.size = 4;
    s.f[0] = v.x;
    s.f[1] = v.y;
    s.f[2] = v.z;
    s.f[3] = v.w;
    s.texture.reset();
    return *this;
}

PassInputs& PassInputs::set(const std::string& name, int v) {
    Value& s = slot(name);
    s.kind = Value::Int;
    s.i = v;
    // Lets go of a texture set earlier under this name. f and size keep their old contents, so
    // readers must go by kind.
    s.texture.reset();
    return *this;
}

PassInputs& PassInputs::set(const std::string& name, std::shared_ptr<RenderTexture> t) {
    Value& s = slot(name);
    s.kind = Value::Texture;
    s.texture = std::move(t);
    return *this;
}

// The backend defaults: nothing can be done.
bool RenderBackend::clearRenderTexture(const std::shared_ptr<RenderTexture>&, Vector4) { return false; }
bool RenderBackend::writeRenderTexture(const std::shared_ptr<RenderTexture>&, const std::vector<float>&) { return false; }
bool RenderBackend::readRenderTexture(const std::shared_ptr<RenderTexture>&, std::vector<float>&) { return false; }
bool RenderBackend::readRenderTexturePixel(const std::shared_ptr<RenderTexture>&, int, int, Vector4&) { return false; }
bool RenderBackend::copyTexture(const std::shared_ptr<RenderTexture>&, const std::shared_ptr<RenderTexture>&) {
    return false;
}
bool RenderBackend::blit(const std::shared_ptr<RenderTexture>&, const std::shared_ptr<RenderTexture>&) { return false; }
bool RenderBackend::buildPass(const std::shared_ptr<const PassShader>&, std::string* error) {
    if (error) *error = std::string("the ") + name() + " backend runs no shader passes";
    return false;
}
bool RenderBackend::drawPass(const std::shared_ptr<const PassShader>&, const PassInputs&,
                             const std::shared_ptr<RenderTexture>&) {
    return false;
}

namespace {

std::vector<float>& values(RenderTexture& t) { return t.cpuValues(); }

// Keeps the Texture bytes an 8-bit picture of the float copy (missing channels 0, alpha 1).
void refreshBytes(RenderTexture& t) {
    // A two-channel pixel (0.5, 1) becomes the bytes 128, 255, 0, 255. In half and float formats a
    // value above 1 shows as 255 here, while the float copy keeps it.
    const std::vector<float>& v = values(t);
    std::vector<std::uint8_t>& px = t.mutableData();
    const int ch = t.channels();
    const std::size_t n = static_cast<std::size_t>(t.width()) * static_cast<std::size_t>(t.height());
    auto byte = [](float f) {
        f = std::isfinite(f) ? std::clamp(f, 0.0f, 1.0f) : 0.0f;
        return static_cast<std::uint8_t>(std::lround(f * 255.0f));
    };
    for (std::size_t k = 0; k < n && 4 * k + 3 < px.size(); ++k)
        for (int c = 0; c < 4; ++c) px[4 * k + c] = c < ch ? byte(v[k * ch + c]) : (c == 3 ? 255 : 0);
    t.apply();
}

}  // namespace

bool NullBackend::clearRenderTexture(const std::shared_ptr<RenderTexture>& t, Vector4 value) {
    if (!t) return false;
    std::vector<float>& v = values(*t);
    const int ch = t->channels();
    // k % ch picks the component for each interleaved channel: a two-channel format cycles through
    // x and y and ignores z and w.
    for (std::size_t k = 0; k < v.size(); ++k) v[k] = storedValue(t->format(), value[static_cast<int>(k % ch)]);
    refreshBytes(*t);
    return true;
}

bool NullBackend::writeRenderTexture(const std::shared_ptr<RenderTexture>& t, const std::vector<float>& in) {
    // The size must match exactly; a mismatch leaves the content as it was.
    if (!t || in.size() != t->valueCount()) return false;
    std::vector<float>& v = values(*t);
    for (std::size_t k = 0; k < v.size(); ++k) v[k] = storedValue(t->format(), in[k]);
    refreshBytes(*t);
    return true;
}

bool NullBackend::readRenderTexture(const std::shared_ptr<RenderTexture>& t, std::vector<float>& out) {
    if (!t) return false;
    out = values(*t);
    return true;
}

bool NullBackend::readRenderTexturePixel(const std::shared_ptr<RenderTexture>& t, int x, int y, Vector4& out) {
    if (!t || x < 0 || y < 0 || x >= t->width() || y >= t->height()) return false;
    const std::vector<float>& v = values(*t);
    const int ch = t->channels();
    const std::size_t at = (static_cast<std::size_t>(y) * t->width() + x) * ch;
    // Channels the format lacks read as 0, alpha too, whereas blit() fills a missing alpha with 1.
    out = Vector4(0);
    for (int c = 0; c < ch; ++c) out[c] = v[at + c];
    return true;
}

bool NullBackend::copyTexture(const std::shared_ptr<RenderTexture>& src, const std::shared_ptr<RenderTexture>& dst) {
    if (!src || !dst || src == dst || src->width() != dst->width() || src->height() != dst->height() ||
        src->format() != dst->format())
        return false;
    values(*dst) = values(*src);
    refreshBytes(*dst);
    return true;
}

// Resamples bilinearly, so sizes and formats may differ. The same texture on both sides is
// refused, because later pixels would read ones already overwritten.
bool NullBackend::blit(const std::shared_ptr<RenderTexture>& src, const std::shared_ptr<RenderTexture>& dst) {
    if (!src || !dst || src == dst) return false;
    const std::vector<float>& s = values(*src);
    std::vector<float>& d = values(*dst);
    const int sw = src->width(), sh = src->height(), dw = dst->width(), dh = dst->height();
    const int sc = src->channels(), dc = dst->channels();
    for (int y = 0; y < dh; ++y) {
        // Maps target texel centres onto source ones. From 4 rows to 2, row 0 gives 0.5 * 4 / 2 -
        // 0.5 = 0.5, an even mix of rows 0 and 1. The clamp keeps edges inside the source: from 2
        // rows to 4, row 0 gives -0.25 and becomes 0. At most two rows are mixed, so when
        // shrinking 8 rows to 2, target row 0 draws on rows 1 and 2 alone.
        const float py = std::clamp((static_cast<float>(y) + 0.5f) * static_cast<float>(sh) / static_cast<float>(dh) - 0.5f,
                                    0.0f, static_cast<float>(sh - 1));
        const int j0 = static_cast<int>(py), j1 = std::min(j0 + 1, sh - 1);
        const float fy = py - static_cast<float>(j0);
        for (int x = 0; x < dw; ++x) {
            const float px = std::clamp(
                (static_cast<float>(x) + 0.5f) * static_cast<float>(sw) / static_cast<float>(dw) - 0.5f, 0.0f,
                static_cast<float>(sw - 1));
            const int i0 = static_cast<int>(px), i1 = std::min(i0 + 1, sw - 1);
            const float fx = px - static_cast<float>(i0);
            auto at = [&](int i, int j, int c) { return s[(static_cast<std::size_t>(j) * sw + i) * sc + c]; };
            for (int c = 0; c < dc; ++c) {
                float v = c == 3 ? 1.0f : 0.0f;
                if (c < sc) {
                    const float a = at(i0, j0, c) + (at(i1, j0, c) - at(i0, j0, c)) * fx;
                    const float b = at(i0, j1, c) + (at(i1, j1, c) - at(i0, j1, c)) * fx;
                    v = a + (b - a) * fy;
                }
                d[(static_cast<std::size_t>(y) * dw + x) * dc + c] = storedValue(dst->format(), v);
            }
        }
    }
    refreshBytes(*dst);
    return true;
}

// Fails here as well, with the base's message in `error`.
bool NullBackend::buildPass(const std::shared_ptr<const PassShader>& s, std::string* error) {
    return RenderBackend::buildPass(s, error);
}

}  // namespace engine
