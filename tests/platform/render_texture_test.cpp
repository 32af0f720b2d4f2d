/*
 * Checks in-memory pixel storage, PNG encoding and decoding, loading by path, and the geometry of
 * sprites cut from a texture. Pixels are held as four bytes each with the bottom row first, and
 * most expectations rest on that layout. The pixel and PNG tests build small textures directly,
 * while those that load by path or read the log create a Harness first. Sprites hold a shared
 * texture, so loading the image and then a sprite of it must lead to the same object.
 */
#include <gtest/gtest.h>

#include "platform/core/Log.h"
#include "platform/render/Sprite.h"
#include "platform/render/Texture.h"
#include "platform/testing/Harness.h"

using namespace engine;

namespace {
// The default tolerance is one step of an 8-bit channel. A value such as 0.5 is 127.5 of 255, so
// it cannot be stored exactly and a plain comparison would fail.
bool near(const Color& a, const Color& b, float eps = 1.0f / 255) {
    return std::fabs(a.r - b.r) <= eps && std::fabs(a.g - b.g) <= eps && std::fabs(a.b - b.b) <= eps &&
           std::fabs(a.a - b.a) <= eps;
}
}  // namespace

TEST(TexturePixels, ReadWriteClampAndBilinear) {
    Texture t(4, 3, Color::black());
    t.setPixel(0, 0, Color::red());
    t.setPixel(3, 2, Color::blue());
    t.setPixel(1, 1, {0.5f, 0.25f, 1.5f, -1});  // channels clamp to [0, 1]
    EXPECT_EQ(t.getPixel(0, 0), Color::red());
    EXPECT_TRUE(near(t.getPixel(1, 1), {0.5f, 0.25f, 1, 0}));
    // Reads outside clamp to the nearest edge pixel.
    struct Read {
        int x, y;
        // On a 4x3 texture the last pixel is (3, 2): (9, 9) is clamped on both axes to reach it,
        // (3, 7) on y alone, and (-5, -5) ends at (0, 0).
        Color expect;
    } reads[] = {{-5, -5, Color::red()}, {-1, 0, Color::red()}, {9, 9, Color::blue()}, {3, 7, Color::blue()}};
    for (auto& r : reads) EXPECT_EQ(t.getPixel(r.x, r.y), r.expect) << r.x << "," << r.y;
    // Writes outside are ignored.
    auto before = t.data();
    // Without a range check, x = 4 in row 0 would land on index 4, which is pixel (0, 1). The
    // other two writes would fall just before and just after the buffer, so the whole buffer is
    // compared.
    t.setPixel(-1, 0, Color::green());
    t.setPixel(4, 0, Color::green());
    t.setPixel(0, 3, Color::green());
    EXPECT_EQ(t.data(), before);
    // Row 0 is the bottom row: byte 0 is pixel (0, 0).
    EXPECT_EQ(t.data()[0], 255);
    // Row 2 times width 4 plus column 3 is pixel 11, so its bytes start at 44 and the blue channel
    // is byte 46 of 48.
    EXPECT_EQ(t.data()[(2 * 4 + 3) * 4 + 2], 255);

    Texture g(2, 1, Color::black());
    g.setPixel(1, 0, Color::white());
    // With two pixels, the centres lie at u = 0.25 and u = 0.75, so u = 0.5 is an even mix of
    // black and white. The wider tolerance leaves room for rounding in the filter.
    EXPECT_TRUE(near(g.getPixelBilinear(0.5f, 0.5f), {0.5f, 0.5f, 0.5f, 1}, 0.01f));
    EXPECT_EQ(g.getPixelBilinear(0.0f, 0.5f), Color::black());
    EXPECT_EQ(g.getPixelBilinear(1.0f, 0.5f), Color::white());
    // In the clamping mode a coordinate far outside takes the edge pixel, here the left one. Any v
    // gives the same result because there is only one row.
    EXPECT_EQ(g.getPixelBilinear(-3.0f, 9.0f), Color::black());
    g.wrapMode = TextureWrapMode::Repeat;
    // Repeat turns 1.5 into 0.5, the even mix again; clamping would have given the white right
    // edge.
    EXPECT_TRUE(near(g.getPixelBilinear(1.5f, 0.5f), {0.5f, 0.5f, 0.5f, 1}, 0.01f));
}

TEST(TexturePixels, BulkAccessResizeAndVersion) {
    engine::testing::Harness h;
    Texture t(2, 2, Color::white());
    std::uint64_t v = t.version();
    t.apply();
    // The version has to rise on apply() even though no pixel was changed since it was read.
    EXPECT_GT(t.version(), v);
    auto px = t.getPixels();
    ASSERT_EQ(px.size(), 4u);
    // Bulk pixels run along each row from the bottom, so index 3 is 1 * 2 + 1. The array is a
    // copy, and the texture changes only when setPixels hands it back.
    px[3] = Color::green();  // (1, 1), the top-right
    t.setPixels(px);
    EXPECT_EQ(t.getPixel(1, 1), Color::green());
    Log::clear();
    t.setPixels({Color::red()});  // wrong count: ignored
    EXPECT_TRUE(Log::contains("1 colours for a 2x2 texture"));
    EXPECT_EQ(t.getPixel(0, 0), Color::white());

    // Resizing keeps the pixels that both sizes share and leaves new ones transparent: column 2
    // did not exist in the 2x2 texture.
    t.resize(3, 1);
    EXPECT_EQ(t.width(), 3);
    EXPECT_EQ(t.getPixel(0, 0), Color::white());
    EXPECT_EQ(t.getPixel(2, 0), Color::clear());
    // Sizes below one are raised to one, so a texture has at least one pixel.
    Texture tiny(0, -4);
    EXPECT_EQ(tiny.width(), 1);
    EXPECT_EQ(tiny.height(), 1);
}

TEST(TexturePng, EncodeDecodeKeepsTheBottomRow) {
    Texture t(3, 2, Color::black());
    t.setPixel(0, 0, Color::red());    // bottom-left
    t.setPixel(2, 1, {0, 0, 1, 0.5f});  // top-right
    auto back = Texture::decode(t.encodePng());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->width(), 3);
    EXPECT_EQ(back->height(), 2);
    // PNG stores the top row first, so matching bytes need the rows turned round on the way out
    // and again on the way in. The half-transparent blue pixel also shows that colour is not
    // multiplied by alpha.
    EXPECT_EQ(back->data(), t.data());
    std::string err;
    EXPECT_EQ(Texture::decode({1, 2, 3, 4}, &err), nullptr);
    EXPECT_FALSE(err.empty());
    // Headers claiming too many pixels are refused before anything is allocated for them.
    auto chunk = [](std::vector<unsigned char>& out, const char* type, const std::vector<unsigned char>& data) {
        // A PNG chunk is a big-endian length, a four-letter type, the data and a checksum. The
        // length counts the data alone.
        for (int shift : {24, 16, 8, 0}) out.push_back(static_cast<unsigned char>(data.size() >> shift));
        // The checksum covers the type and the data but not the length, so its start is noted only
        // after the length is written.
        std::size_t start = out.size();
        out.insert(out.end(), type, type + 4);
        out.insert(out.end(), data.begin(), data.end());
        std::uint32_t crc = 0xFFFFFFFFu;
        for (std::size_t i = start; i < out.size(); ++i) {
            crc ^= out[i];
            // One step of the bitwise CRC-32. Subtracting the low bit from zero gives all ones or
            // all zeros, so the polynomial is applied only when that bit is set.
            for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
        crc ^= 0xFFFFFFFFu;
        for (int shift : {24, 16, 8, 0}) out.push_back(static_cast<unsigned char>(crc >> shift));
    };
    // The first size has one very long side but few pixels; the second has shorter sides but 81
    // million pixels.
    for (auto [w, h] : {std::pair<unsigned, unsigned>{16385, 1}, {9000, 9000}}) {
        std::vector<unsigned char> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
        std::vector<unsigned char> ihdr;
        for (unsigned v : {w, h})
            for (int shift : {24, 16, 8, 0}) ihdr.push_back(static_cast<unsigned char>(v >> shift));
        // The rest of the 13-byte header: 8 bits per channel, colour type 6 (RGBA), then the
        // standard compression and filter methods and no interlacing.
        ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});
        chunk(png, "IHDR", ihdr);
        chunk(png, "IDAT", {});
        EXPECT_EQ(Texture::decode(png, &err), nullptr);
        // The message must name the claimed size. This tells a refusal for size from one caused by
        // the empty IDAT chunk.
        EXPECT_NE(err.find(std::to_string(w) + "x" + std::to_string(h)), std::string::npos) << err;
    }
    // Only PNG is an image: other formats are refused by their first bytes, whatever the file's name.
    const std::vector<std::vector<unsigned char>> others = {
        {'P', '6', '\n', '1', ' ', '1', '\n', '6', '5', '5', '3', '5', '\n', 0, 1, 0, 2, 0, 3},  // 16-bit PPM
        {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0},
        {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0},
        {'B', 'M', 30, 0, 0, 0, 0, 0, 0, 0, 26, 0, 0, 0, 12, 0, 0, 0, 1, 0, 1, 0, 1, 0, 24, 0, 0, 0, 255, 0},
    };
    for (const auto& bytes : others) {
        EXPECT_EQ(Texture::decode(bytes, &err), nullptr);
        EXPECT_EQ(err, "not a PNG image");
    }
    // A PNG cut short is an error, not a crash.
    auto good = t.encodePng();
    // Eight bytes are the signature alone, twenty end inside the IHDR data just after the width,
    // and the last cut falls halfway through the file.
    for (std::size_t n : {std::size_t{8}, std::size_t{20}, good.size() / 2}) {
        std::vector<unsigned char> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
        EXPECT_EQ(Texture::decode(cut, &err), nullptr) << n;
        EXPECT_FALSE(err.empty());
    }
}

TEST(TextureFile, MissingTextureIsNoneWithALogLine) {
    engine::testing::Harness h;
    Log::clear();
    EXPECT_EQ(Texture::load("textures/no_such_texture"), nullptr);
    EXPECT_TRUE(Log::contains("texture not found: textures/no_such_texture"));
    // A path that climbs out with ".." gives null just as a missing texture does.
    EXPECT_EQ(Texture::load("../etc/passwd"), nullptr);
}

TEST(SpriteGeometry, RectPivotBoundsAndUv) {
    auto tex = std::make_shared<Texture>(200, 100);
    auto whole = Sprite::create(tex);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->rect(), (math::Rect{0, 0, 200, 100}));
    EXPECT_EQ(whole->pivot(), Vector2(100, 50));
    // Bounds are in world units: 200x100 pixels at the default 100 pixels per unit give 2x1. The
    // default pivot is the middle, so the bounds are centred on the origin.
    EXPECT_EQ(whole->bounds().size(), Vector3(2, 1, 0));
    EXPECT_EQ(whole->bounds().center, Vector3(0, 0, 0));

    // The pivot is given as a fraction of the rect and the last argument is pixels per unit: 100 /
    // 20 = 5 and 60 / 20 = 3. A pivot at the lower left moves the centre to half that size.
    auto part = Sprite::create(tex, {50, 20, 100, 60}, {0, 0}, 20);
    EXPECT_EQ(part->bounds().size(), Vector3(5, 3, 0));
    EXPECT_EQ(part->bounds().center, Vector3(2.5f, 1.5f, 0));
    // The rect divided by the texture size: 50 / 200, 20 / 100, 100 / 200 and 60 / 100.
    EXPECT_EQ(part->uvRect(), (math::Rect{0.25f, 0.2f, 0.5f, 0.6f}));

    // A rect past the texture is cut to it; a zero scale falls back to 100.
    auto cut = Sprite::create(tex, {150, 50, 100, 100}, {0.5f, 0.5f}, 0);
    // The requested rect would reach x = 250 and y = 150 on a 200x100 texture, so 50 pixels remain
    // on each axis.
    EXPECT_EQ(cut->rect(), (math::Rect{150, 50, 50, 50}));
    EXPECT_EQ(cut->pixelsPerUnit(), 100.0f);
    EXPECT_EQ(Sprite::create(nullptr), nullptr);
}

TEST(TextureFile, PngLoadsBottomRowFirstAndSpritesByPath) {
    engine::testing::Harness h;
    auto t = Texture::load("textures/tests/render_quadrants");
    ASSERT_TRUE(t);
    // A second load of the same path returns the same object, not another copy of the pixels.
    EXPECT_EQ(Texture::load("textures/tests/render_quadrants"), t);
    EXPECT_EQ(t->path(), "textures/tests/render_quadrants");
    EXPECT_EQ(t->getPixel(0, 0), Color::blue());  // the image's bottom-left
    EXPECT_EQ(t->getPixel(0, 1), Color::red());   // its top-left
    EXPECT_EQ(t->getPixel(3, 1), Color::green());
    EXPECT_NEAR(t->getPixel(3, 0).a, 128 / 255.0f, 1e-4f);

    auto s = Sprite::load("tests/render_sprite");
    ASSERT_TRUE(s);
    // The sprite shares the texture that loading by path already returned.
    EXPECT_EQ(s->texture(), t);
    EXPECT_EQ(s->rect(), (math::Rect{2, 0, 2, 2}));
    // Two pixels make one unit here, so the scale is 2 pixels per unit. The centre half a unit up
    // puts the pivot at the middle of the bottom edge.
    EXPECT_EQ(s->bounds().size(), Vector3(1, 1, 0));
    EXPECT_EQ(s->bounds().center, Vector3(0, 0.5f, 0));
    // A PNG alone is a sprite of the whole image.
    auto whole = Sprite::load("textures/tests/render_quadrants");
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->rect(), (math::Rect{0, 0, 4, 2}));
    Log::clear();
    EXPECT_EQ(Sprite::load("sprites/no_such_sprite"), nullptr);
    EXPECT_TRUE(Log::contains("sprite not found: sprites/no_such_sprite"));
}
