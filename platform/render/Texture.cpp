/*
 * Stores images as RGBA bytes with the bottom row first, and reads, samples, edits, resizes and
 * encodes them. PNG keeps its top row first, so decoding and encoding both flip the rows with a
 * negative stride. Methods that touch pixels call settle() first, so that pixels still pending are
 * made before they are read or changed. setPixel() and setPixels() leave the version alone, so
 * apply() has to follow a batch of edits before the renderer uploads them; resize() raises it
 * itself.
 */
#include "platform/render/Texture.h"

#include <png.h>
#include <stb_image_write.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <fstream>

#include "platform/assets/Resources.h"
#include "platform/core/Log.h"

namespace engine {

namespace {

int clampSize(int v) { return v < 1 ? 1 : (v > Texture::maxSize ? Texture::maxSize : v); }

// Rounds to the nearest step instead of cutting off: 0.5 * 255 = 127.5 becomes 128.
std::uint8_t toByte(float v) { return static_cast<std::uint8_t>(std::lround(math::clamp01(v) * 255.0f)); }

// Appends rather than assigns, so output that arrives in several pieces is kept in order.
void appendBytes(void* ctx, void* data, int size) {
    auto* out = static_cast<std::vector<unsigned char>*>(ctx);
    auto* p = static_cast<unsigned char*>(data);
    out->insert(out->end(), p, p + size);
}

}  // namespace

Texture::Texture(int width, int height, Color fill) : width_(clampSize(width)), height_(clampSize(height)) {
    data_.resize(static_cast<std::size_t>(width_) * height_ * 4);
    const std::uint8_t px[4] = {toByte(fill.r), toByte(fill.g), toByte(fill.b), toByte(fill.a)};
    for (std::size_t i = 0; i < data_.size(); i += 4) std::memcpy(&data_[i], px, 4);
}

std::shared_ptr<Texture> Texture::decode(const std::vector<unsigned char>& bytes, std::string* error) {
    auto fail = [&](const std::string& why) -> std::shared_ptr<Texture> {
        if (error) *error = why;
        return nullptr;
    };
    // Only PNG is an image here, known by its signature whatever the file is called.
    if (bytes.size() < 8 || png_sig_cmp(bytes.data(), 0, 8) != 0) return fail("not a PNG image");
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return fail(image.message);
    // Capped before the cast, since a width above INT32_MAX would not fit an int; the size test
    // then refuses it.
    const int w = static_cast<int>(std::min<png_uint_32>(image.width, INT32_MAX));
    const int h = static_cast<int>(std::min<png_uint_32>(image.height, INT32_MAX));
    // The size is checked before decoding, so a huge image is refused without allocating it.
    if (w < 1 || h < 1 || w > maxSize || h > maxSize || static_cast<long long>(w) * h > 64LL * 1024 * 1024) {
        // Both limits count: 8192x8192 is exactly 64 * 1024 * 1024 pixels and passes, while
        // 16384x8192 is refused although each side is within maxSize. The header read has
        // succeeded by now, so libpng's state must be freed on this way out.
        png_image_free(&image);
        return fail("image size " + std::to_string(image.width) + "x" + std::to_string(image.height) + " out of range");
    }
    // Makes libpng convert grey, palette and other layouts to four 8-bit channels, which the
    // buffer size and the stride count on.
    image.format = PNG_FORMAT_RGBA;
    auto tex = std::make_shared<Texture>(w, h, Color::clear());
    // Signed, so that it can be negated. libpng still wants the start of the buffer with a
    // negative stride, unlike the PNG writer in encodePng().
    const auto row = static_cast<png_int_32>(w) * 4;
    // Image files store the top row first; ours is bottom row first, which a negative row stride asks for.
    if (!png_image_finish_read(&image, nullptr, tex->data_.data(), -row, nullptr)) {
        std::string why = image.message;
        png_image_free(&image);
        return fail(why);
    }
    return tex;
}

std::shared_ptr<Texture> Texture::load(const std::string& path) {
    return Resources::cached<Texture>(path, [&]() -> std::shared_ptr<Texture> {
        auto bytes = Resources::readBytes(path, ".png");
        if (!bytes) {
            Log::warning("texture not found: " + path);
            return nullptr;
        }
        std::string err;
        auto tex = decode(*bytes, &err);
        if (!tex) {
            Log::error("assets/" + path + ".png: cannot read image: " + err);
            return nullptr;
        }
        tex->path_ = path;
        return tex;
    });
}

std::shared_ptr<Texture> Texture::white() {
    // One object shared by all callers, so changing its pixels or modes changes it for each of
    // them.
    static std::shared_ptr<Texture> t = std::make_shared<Texture>(1, 1, Color::white());
    return t;
}

Color Texture::getPixel(int x, int y) const {
    settle();
    x = math::clamp(x, 0, width_ - 1);
    y = math::clamp(y, 0, height_ - 1);
    // Four bytes per pixel: in a texture 4 wide, pixel (1, 2) starts at byte (2 * 4 + 1) * 4 = 36.
    const std::uint8_t* p = &data_[(static_cast<std::size_t>(y) * width_ + x) * 4];
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

void Texture::setPixel(int x, int y, const Color& c) {
    settle();
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    std::uint8_t* p = &data_[(static_cast<std::size_t>(y) * width_ + x) * 4];
    p[0] = toByte(c.r);
    p[1] = toByte(c.g);
    p[2] = toByte(c.b);
    p[3] = toByte(c.a);
}

Color Texture::getPixelBilinear(float u, float v) const {
    // NaN and infinity have no integer pixel position, so they give the bottom-left pixel.
    if (!std::isfinite(u) || !std::isfinite(v)) return getPixel(0, 0);
    if (wrapMode == TextureWrapMode::Repeat) {
        u -= std::floor(u);
        v -= std::floor(v);
    }
    // Pixel centres lie at half positions, hence the - 0.5. With width 4, u = 0.5 gives fx = 1.5,
    // an even mix of pixels 1 and 2. u = 0 gives -0.5, which mixes pixels -1 and 0: clamping reads
    // pixel 0 twice, Repeat blends in pixel 3 from the far edge.
    float fx = u * width_ - 0.5f, fy = v * height_ - 0.5f;
    float x0f = std::floor(fx), y0f = std::floor(fy);
    float tx = fx - x0f, ty = fy - y0f;
    // Keep the integer conversion in range before it happens.
    x0f = math::clamp(x0f, -1.0f, static_cast<float>(width_));
    y0f = math::clamp(y0f, -1.0f, static_cast<float>(height_));
    int x0 = static_cast<int>(x0f), y0 = static_cast<int>(y0f);
    auto at = [&](int x, int y) {
        if (wrapMode == TextureWrapMode::Repeat) {
            // % keeps the sign in C++, so the width is added before the second %: -1 in a width of
            // 4 becomes 3.
            x = ((x % width_) + width_) % width_;
            y = ((y % height_) + height_) % height_;
        }
        return getPixel(x, y);
    };
    Color a = math::lerp(at(x0, y0), at(x0 + 1, y0), tx);
    Color b = math::lerp(at(x0, y0 + 1), at(x0 + 1, y0 + 1), tx);
    return math::lerp(a, b, ty);
}

std::vector<Color> Texture::getPixels() const {
    settle();
    std::vector<Color> out;
    out.reserve(static_cast<std::size_t>(width_) * height_);
    for (std::size_t i = 0; i < data_.size(); i += 4)
        out.push_back({data_[i] / 255.0f, data_[i + 1] / 255.0f, data_[i + 2] / 255.0f, data_[i + 3] / 255.0f});
    return out;
}

void Texture::setPixels(const std::vector<Color>& pixels) {
    // Needed even though all pixels are replaced: a source left pending would run later, after
    // these colours are in place.
    settle();
    if (pixels.size() != static_cast<std::size_t>(width_) * height_) {
        Log::error("Texture::setPixels: " + std::to_string(pixels.size()) + " colours for a " + std::to_string(width_) +
                   "x" + std::to_string(height_) + " texture");
        return;
    }
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        data_[i * 4] = toByte(pixels[i].r);
        data_[i * 4 + 1] = toByte(pixels[i].g);
        data_[i * 4 + 2] = toByte(pixels[i].b);
        data_[i * 4 + 3] = toByte(pixels[i].a);
    }
}

void Texture::resize(int width, int height) {
    settle();
    width = clampSize(width);
    height = clampSize(height);
    std::vector<std::uint8_t> next(static_cast<std::size_t>(width) * height * 4, 0);
    // The kept part is anchored at the bottom-left. From 4x4 to 2x8, the left two pixels of the
    // four old rows survive and rows 4 to 7 stay zero. Rows are copied singly because the two
    // widths may differ.
    int cw = std::min(width, width_), ch = std::min(height, height_);
    for (int y = 0; y < ch; ++y)
        std::memcpy(&next[static_cast<std::size_t>(y) * width * 4], &data_[static_cast<std::size_t>(y) * width_ * 4],
                    static_cast<std::size_t>(cw) * 4);
    data_ = std::move(next);
    width_ = width;
    height_ = height;
    ++version_;
}

std::vector<unsigned char> Texture::encodePng() const {
    settle();
    std::vector<unsigned char> out;
    const int stride = width_ * 4;
    // Bottom row first in memory: start at the last row and step backwards to write top row first.
    const unsigned char* last = data_.data() + static_cast<std::size_t>(height_ - 1) * stride;
    // stb steps from the pointer it is given, so it needs the last row's address together with the
    // negative stride.
    stbi_write_png_to_func(appendBytes, &out, width_, height_, 4, last, -stride);
    return out;
}

bool Texture::savePng(const std::string& file) const {
    std::vector<unsigned char> png = encodePng();
    // Encoding comes before opening because trunc empties an existing file; when there are no
    // bytes to write, the old file stays.
    if (png.empty()) return false;
    std::ofstream f(file, std::ios::binary | std::ios::trunc);
    if (!f) return false;
    f.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    return static_cast<bool>(f);
}

}  // namespace engine
