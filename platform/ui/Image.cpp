/*
 * Builds the quads for sprite images and raw textures. populateMesh takes its rect from drawRect,
 * which may narrow it to the sprite's proportions, and passes it by type to addSliced, addFilled
 * or a plain addRect. A fill cuts geometry and uv together, so the sprite is cropped and not
 * squeezed, while slicing stretches the middle between its borders. A new field that changes the
 * mesh must also go into appendDrawKey, or the UI draw list keeps reusing the old quads.
 */
#include "platform/ui/Image.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/core/TypeRegistry.h"
#include "platform/render/Sprite.h"
#include "platform/render/Texture.h"
#include "platform/ui/AccessorField.h"
#include "platform/ui/RectTransform.h"

namespace engine {

namespace {

// At this many pixels per unit one sprite pixel covers one canvas unit. At 200 the ratio is 2, so
// a 64-pixel sprite is 32 units wide.
constexpr float kReferencePixelsPerUnit = 100;

// Maps a point of `r` to the matching point of `uv`.
Vector2 uvAt(const math::Rect& r, const math::Rect& uv, Vector2 p) {
    // A rect with no extent on an axis maps to the start of the uv on that axis, which avoids a
    // division by zero.
    float u = r.width != 0 ? (p.x - r.x) / r.width : 0;
    float v = r.height != 0 ? (p.y - r.y) / r.height : 0;
    return {uv.x + u * uv.width, uv.y + v * uv.height};
}

// Where the ray from `c` (inside or on `r`) at `deg` leaves the rectangle.
Vector2 boundaryPoint(const math::Rect& r, Vector2 c, float deg) {
    float a = deg * math::Deg2Rad;
    Vector2 d{std::cos(a), std::sin(a)};
    // The cosine of 90 degrees comes out as a tiny non-zero float. With the centre on the rect's
    // edge, that stray part would give a distance of 0 and collapse the ray onto the centre, so it
    // is snapped to 0 and the axis ignored.
    if (std::fabs(d.x) < 1e-6f) d.x = 0;
    if (std::fabs(d.y) < 1e-6f) d.y = 0;
    float tx = d.x > 0 ? (r.xMax() - c.x) / d.x : d.x < 0 ? (r.xMin() - c.x) / d.x : INFINITY;
    float ty = d.y > 0 ? (r.yMax() - c.y) / d.y : d.y < 0 ? (r.yMin() - c.y) / d.y : INFINITY;
    // The nearer edge crossing is where the ray leaves. From the centre of a 100 by 100 rect at 0
    // degrees, tx is 50 and ty infinite, so t is 50.
    float t = std::max(0.0f, std::min(tx, ty));
    if (!std::isfinite(t)) t = 0;
    return c + d * t;
}

float wrap360(float a) {
    // fmod keeps the sign of its argument: -90 stays -90 and needs the extra turn to become 270.
    float m = std::fmod(a, 360.0f);
    return m < 0 ? m + 360.0f : m;
}

}  // namespace

void Image::setFillAmount(float v) { fillAmount_ = std::isnan(v) ? 0.0f : math::clamp01(v); }

Vector2 Image::nativeSize() const {
    if (!sprite) return Vector2(0);
    float ppu = sprite->pixelsPerUnit() / kReferencePixelsPerUnit;
    // Written as a negation so that NaN falls back to 1 along with zero and negative ratios.
    if (!(ppu > 0)) ppu = 1;
    return sprite->rect().size() / ppu;
}

void Image::setNativeSize() {
    auto* rt = rectTransform();
    if (!rt || !sprite) return;
    // The anchors are brought together first so that the size delta alone gives the rect's size.
    rt->setAnchorMax(rt->anchorMin());
    rt->setSizeDelta(nativeSize());
}

math::Rect Image::drawRect() const {
    auto* rt = rectTransform();
    math::Rect r = rt ? rt->rect() : math::Rect{};
    // preserveAspect has no effect on Sliced and Tiled images, which cover the whole rect.
    if (!preserveAspect || !sprite || (type != Type::Simple && type != Type::Filled)) return r;
    Vector2 size = sprite->rect().size();
    if (size.x <= 0 || size.y <= 0 || r.width == 0 || r.height == 0) return r;
    float spriteRatio = size.x / size.y, rectRatio = r.width / r.height;
    Vector2 pivot = rt->pivot();
    // The wider shape keeps the full width and loses height; the pivot shares out the spare space.
    // A 200 by 100 sprite in a 100 by 100 rect gets h = 50, and a pivot y of 0.5 moves it up by
    // 25.
    if (spriteRatio > rectRatio) {
        float h = r.width / spriteRatio;
        r.y += (r.height - h) * pivot.y;
        r.height = h;
    } else {
        float w = r.height * spriteRatio;
        r.x += (r.width - w) * pivot.x;
        r.width = w;
    }
    return r;
}

void Image::populateMesh(UiMesh& mesh, float) {
    math::Rect r = drawRect();
    math::Rect uv = sprite ? sprite->uvRect() : math::Rect{0, 0, 1, 1};
    std::shared_ptr<Texture> tex = sprite ? sprite->texture() : nullptr;
    Color c = drawColor();
    switch (type) {
        case Type::Filled: addFilled(mesh, r, uv, c, tex); break;
        case Type::Sliced:
            // addSliced uses the sprite without a null check, so this test has to come first. With
            // no sprite or no border the image is one plain rectangle.
            if (sprite && sprite->border() != Vector4(0)) {
                addSliced(mesh, r, uv, c);
                break;
            }
            mesh.addRect(r, uv, c, tex);
            break;
        case Type::Simple:
        case Type::Tiled: mesh.addRect(r, uv, c, tex); break;
    }
}

void Image::addSliced(UiMesh& mesh, const math::Rect& r, const math::Rect& uv, const Color& c) const {
    const Vector4& b = sprite->border();  // left, bottom, right, top in pixels
    float ppu = sprite->pixelsPerUnit() / kReferencePixelsPerUnit;
    if (!(ppu > 0)) ppu = 1;
    Vector2 size = sprite->rect().size();
    // Border thickness in canvas units. The uv cuts further down stay in sprite pixels, so a
    // border that shrinks shows its whole art at a smaller size.
    float l = b.x / ppu, bo = b.y / ppu, ri = b.z / ppu, t = b.w / ppu;
    // Borders wider than the rect shrink in proportion.
    if (l + ri > std::fabs(r.width) && l + ri > 0) {
        // Borders of 30 and 10 in a width of 20 give k = 0.5, so they become 15 and 5 and the
        // middle column has no width left.
        float k = std::fabs(r.width) / (l + ri);
        l *= k;
        ri *= k;
    }
    if (bo + t > std::fabs(r.height) && bo + t > 0) {
        float k = std::fabs(r.height) / (bo + t);
        bo *= k;
        t *= k;
    }
    float xs[4] = {r.xMin(), r.xMin() + l, r.xMax() - ri, r.xMax()};
    float ys[4] = {r.yMin(), r.yMin() + bo, r.yMax() - t, r.yMax()};
    // Each cut is the border's share of the sprite: a 10-pixel left border on a 40-pixel sprite
    // ends a quarter of the way across the uv rectangle.
    float us[4] = {uv.xMin(), uv.xMin() + (size.x > 0 ? b.x / size.x : 0) * uv.width,
                   uv.xMax() - (size.x > 0 ? b.z / size.x : 0) * uv.width, uv.xMax()};
    float vs[4] = {uv.yMin(), uv.yMin() + (size.y > 0 ? b.y / size.y : 0) * uv.height,
                   uv.yMax() - (size.y > 0 ? b.w / size.y : 0) * uv.height, uv.yMax()};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            if (i == 1 && j == 1 && !fillCenter) continue;
            math::Rect q{xs[i], ys[j], xs[i + 1] - xs[i], ys[j + 1] - ys[j]};
            // A border of 0, or a middle squeezed out by the borders, leaves an empty strip that
            // needs no quad.
            if (q.width == 0 || q.height == 0) continue;
            mesh.addRect(q, {us[i], vs[j], us[i + 1] - us[i], vs[j + 1] - vs[j]}, c, sprite->texture());
        }
}

void Image::addFilled(UiMesh& mesh, const math::Rect& r, const math::Rect& uv, const Color& c,
                      const std::shared_ptr<Texture>& tex) const {
    float amount = fillAmount_;
    if (amount <= 0) return;
    if (fillMethod == FillMethod::Horizontal || fillMethod == FillMethod::Vertical) {
        math::Rect q = r;
        if (fillMethod == FillMethod::Horizontal) {
            q.width = r.width * amount;
            // The far origin keeps the right edge fixed: a width of 200 at amount 0.25 leaves 50
            // units ending at xMax. Values other than 1 fill from the left.
            if (fillOrigin == 1) q.x = r.xMax() - q.width;
        } else {
            q.height = r.height * amount;
            if (fillOrigin == 1) q.y = r.yMax() - q.height;
        }
        // The uv is read off against the uncut rect, so the bar reveals the sprite as it grows
        // instead of stretching it.
        Vector2 a = uvAt(r, uv, {q.xMin(), q.yMin()}), b = uvAt(r, uv, {q.xMax(), q.yMax()});
        mesh.addRect(q, {a.x, a.y, b.x - a.x, b.y - a.y}, c, tex);
        return;
    }
    // A radial wipe: the part of the rect swept from the start direction around the centre, cut into
    // triangles from the centre to points on the rect's edge.
    int o = ((fillOrigin % 4) + 4) % 4;
    Vector2 centre = r.center();
    float start = 0, span = 360;
    Vector2 lo{r.xMin(), r.yMin()}, hi{r.xMax(), r.yMax()};
    if (fillMethod == FillMethod::Radial360) {
        // Degrees counter-clockwise from the positive x axis, indexed by origin: bottom, right,
        // top, left.
        static const float starts[4] = {-90, 0, 90, 180};
        start = starts[o];
    } else if (fillMethod == FillMethod::Radial180) {
        static const float starts[4] = {180, 90, 0, -90};
        // The wipe turns about the middle of the origin's edge. From the bottom, a clockwise sweep
        // starts at 180 (left), passes the top and ends at 0 (right).
        const Vector2 centres[4] = {{centre.x, lo.y}, {lo.x, centre.y}, {centre.x, hi.y}, {hi.x, centre.y}};
        start = starts[o];
        centre = centres[o];
        span = 180;
    } else {
        static const float starts[4] = {90, 0, -90, 180};
        // The wipe turns about the origin's corner. From bottom-left, a clockwise sweep starts at
        // 90, along the left edge, and ends at 0, along the bottom.
        const Vector2 centres[4] = {{lo.x, lo.y}, {lo.x, hi.y}, {hi.x, hi.y}, {hi.x, lo.y}};
        start = starts[o];
        centre = centres[o];
        span = 90;
    }
    float sweep = span * amount;
    float dir = fillClockwise ? -1.0f : 1.0f;
    // A counter-clockwise wipe of a half or quarter starts at the other end of its arc.
    if (!fillClockwise && fillMethod != FillMethod::Radial360) start -= span;
    // Holds the start, every corner the sweep passes, and the end. Without the corners, a triangle
    // spanning two edges would cut the corner off. In a square, a clockwise Radial360 from the
    // bottom at 0.25 runs from -90 to -180 and passes the corner at -135, giving two triangles.
    std::vector<float> angles{start};
    const Vector2 corners[4] = {{lo.x, lo.y}, {lo.x, hi.y}, {hi.x, hi.y}, {hi.x, lo.y}};
    std::vector<std::pair<float, float>> between;
    for (auto& k : corners) {
        Vector2 d = k - centre;
        // A quarter wipe is centred on a corner, and that corner has no direction from itself.
        if (glm::dot(d, d) < 1e-12f) continue;
        float phi = std::atan2(d.y, d.x) * math::Rad2Deg;
        float delta = wrap360(dir > 0 ? phi - start : start - phi);
        // Corners on the start or end ray are left out, as they would only add empty triangles.
        if (delta > 1e-4f && delta < sweep - 1e-4f) between.emplace_back(delta, phi);
    }
    // Corners are listed in a fixed order, so they are sorted by how far into the sweep they lie.
    std::sort(between.begin(), between.end());
    for (auto& b : between) angles.push_back(start + dir * b.first);
    angles.push_back(start + dir * sweep);
    Vector2 cuv = uvAt(r, uv, centre);
    for (std::size_t i = 0; i + 1 < angles.size(); ++i) {
        Vector2 p = boundaryPoint(r, centre, angles[i]), q = boundaryPoint(r, centre, angles[i + 1]);
        // Clockwise triangles keep the winding the quads use.
        if (dir < 0) mesh.addTriangle(centre, p, q, cuv, uvAt(r, uv, p), uvAt(r, uv, q), c, tex);
        else mesh.addTriangle(centre, q, p, cuv, uvAt(r, uv, q), uvAt(r, uv, p), c, tex);
    }
}

bool Image::appendDrawKey(std::string& key, float) const {
    key += 'I';
    appendKey(key, sprite.get());
    if (sprite) {
        const Texture* t = sprite->texture().get();
        appendKey(key, t);
        // The size is part of the key so that a texture resized under the same pointer still gets
        // new quads.
        appendKey(key, t ? t->width() : 0);
        appendKey(key, t ? t->height() : 0);
    }
    appendKey(key, type);
    appendKey(key, fillMethod);
    appendKey(key, fillOrigin);
    appendKey(key, fillClockwise);
    appendKey(key, fillCenter);
    appendKey(key, preserveAspect);
    appendKey(key, fillAmount_);
    appendKey(key, drawColor());
    // drawRect places an aspect-preserved sprite by the pivot, so moving the pivot must change the
    // key.
    if (auto* rt = rectTransform()) appendKey(key, rt->pivot());
    return true;
}

bool RawImage::appendDrawKey(std::string& key, float) const {
    key += 'R';
    appendKey(key, texture.get());
    appendKey(key, uvRect);
    appendKey(key, drawColor());
    return true;
}

void RawImage::populateMesh(UiMesh& mesh, float) {
    auto* rt = rectTransform();
    if (!rt) return;
    mesh.addRect(rt->rect(), uvRect, drawColor(), texture);
}

void registerImageTypes() {
    auto image = registerType<Image>("Image")
                     .base<Graphic>()
                     .field("sprite", &Image::sprite)
                     // "type" names the component in scene files, so the image type is "imageType".
                     .enumField("imageType", &Image::type, {"Simple", "Sliced", "Tiled", "Filled"})
                     .enumField("fillMethod", &Image::fillMethod,
                                {"Horizontal", "Vertical", "Radial90", "Radial180", "Radial360"})
                     .field("fillOrigin", &Image::fillOrigin)
                     .field("fillClockwise", &Image::fillClockwise)
                     .field("fillCenter", &Image::fillCenter)
                     .field("preserveAspect", &Image::preserveAspect);
    // Goes through the setter so that registered values are clamped like those set from code.
    accessorField<Image, float>(image, "fillAmount", [](const Image& i) { return i.fillAmount(); },
                                [](Image& i, const float& v) { i.setFillAmount(v); });

    registerType<RawImage>("RawImage")
        .base<Graphic>()
        .field("texture", &RawImage::texture)
        .field("uvRect", &RawImage::uvRect);
}

}  // namespace engine
