#pragma once
// An RGBA8 image with pixel access; the renderer uploads it when its version changes.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/Object.h"

namespace engine {

enum class FilterMode { Point, Bilinear };
enum class TextureWrapMode { Clamp, Repeat };

class Texture;

// Makes a texture's pixels later (a step still running elsewhere): the texture asks for them before
// anything reads or writes its pixels or version.
class PendingPixels {
public:
    virtual void settle(Texture& texture) = 0;

protected:
    ~PendingPixels() = default;
};

class Texture : public Object {
public:
    // Sizes are clamped to 1..maxSize.
    Texture(int width, int height, Color fill = Color::white());
    // Loads "textures/x" (PNG) from the assets; nullptr and a log line when missing or unreadable.
    static std::shared_ptr<Texture> load(const std::string& path);
    // Decodes PNG bytes (PNG only, by its signature); nullptr and the reason when they cannot be read.
    static std::shared_ptr<Texture> decode(const std::vector<unsigned char>& bytes, std::string* error = nullptr);
    // A 1x1 white texture.
    static std::shared_ptr<Texture> white();
    static constexpr int maxSize = 16384;

    int width() const { return width_; }
    int height() const { return height_; }
    const std::string& path() const { return path_; }
    const std::string& name() const { return path_; }
    // Pixel (0,0) is the bottom-left. Reads outside the image clamp to the edge; writes outside are ignored.
    Color getPixel(int x, int y) const;
    void setPixel(int x, int y, const Color& c);
    // Bilinear sample at uv in [0, 1] (clamped, or wrapped when wrapMode is Repeat).
    Color getPixelBilinear(float u, float v) const;
    std::vector<Color> getPixels() const;
    // Ignored (with a log line) unless it holds width * height colours.
    void setPixels(const std::vector<Color>& pixels);
    // Raw RGBA8 rows, bottom row first.
    const std::vector<std::uint8_t>& data() const {
        settle();
        return data_;
    }
    std::vector<std::uint8_t>& mutableData() {
        settle();
        return data_;
    }
    // Marks the pixels changed so the renderer uploads them again.
    void apply() { ++version_; }
    std::uint64_t version() const {
        settle();
        return version_;
    }
    // The pixels (and their version) are `source`'s to make, before they are next read or written; none
    // to drop it.
    void setPendingPixels(PendingPixels* source) { pending_ = source; }
    // Has the pending pixels made now.
    void settle() const {
        if (PendingPixels* s = pending_) {
            pending_ = nullptr;
            s->settle(const_cast<Texture&>(*this));
        }
    }
    // New size; the pixels that fit are kept, new ones are clear.
    void resize(int width, int height);

    // PNG bytes of the image (top row first, as PNG stores it).
    std::vector<unsigned char> encodePng() const;
    // Writes a PNG file; false when it cannot be written.
    bool savePng(const std::string& file) const;

    FilterMode filterMode = FilterMode::Bilinear;
    TextureWrapMode wrapMode = TextureWrapMode::Clamp;

    // Filled by the renderer: its handle and the version it last uploaded.
    std::uint32_t gpuHandle = 0;
    std::uint64_t gpuVersion = 0;

    // True for a RenderTexture: its pixels are the backend's, not data().
    bool isRenderTarget() const { return renderTarget_; }

protected:
    void markRenderTarget() { renderTarget_ = true; }

private:
    bool renderTarget_ = false;
    int width_, height_;
    std::vector<std::uint8_t> data_;
    std::uint64_t version_ = 1;
    mutable PendingPixels* pending_ = nullptr;
    std::string path_;
};

}  // namespace engine
