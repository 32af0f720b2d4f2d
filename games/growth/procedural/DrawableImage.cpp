/*
 * Turns pointer input over a UI image into painted pixels. awake sets up the brush, the canvas's
 * texture and the blank buffer; update then follows the pointer each frame and hands its position,
 * in the rectangle's local space, to current_brush. The standard brush converts that to a pixel,
 * opens cur_colors on the texture's storage, marks squares into it and uploads once per stroke
 * step. previous_drag_position carries the stroke from one frame to the next, and setting it to
 * (0, 0) breaks the line.
 */
#include "games/growth/procedural/DrawableImage.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "framework/helpers/Utils.h"
#include "platform/core/GameObject.h"
#include "platform/core/TypeRegistry.h"
#include "platform/input/Input.h"
#include "platform/render/Camera.h"
#include "platform/render/Sprite.h"
#include "platform/render/Texture.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"

using namespace engine;

namespace XXLib {

namespace {

// The negated test also sends NaN to 0. Values between 0 and 1 round to nearest: 0.5 gives 127.5,
// stored as 128.
std::uint8_t toByte(float v) {
    if (!(v > 0)) return 0;
    if (v >= 1) return 255;
    return static_cast<std::uint8_t>(std::lround(v * 255.0f));
}

// A float taken to an int by truncation, kept in a range where the cast is defined.
int truncated(float v) {
    if (!std::isfinite(v)) return 0;
    // The bound of 1e8 also leaves room in an int for callers to add or subtract a pen size of up
    // to 4096.
    return static_cast<int>(std::clamp(v, -1.0e8f, 1.0e8f));
}

}  // namespace

RectTransform* DrawableImage::rect() const { return gameObject().getComponent<RectTransform>(); }

int DrawableImage::width() const { return drawable_texture ? drawable_texture->width() : 0; }
int DrawableImage::height() const { return drawable_texture ? drawable_texture->height() : 0; }

void DrawableImage::awake() {
    drawable = Ref<DrawableImage>(this);
    SetPenBrush();
    // The canvas paints a texture of its own, the size of its rectangle (or of the sprite it was given),
    // so that no other image sharing a loaded texture is drawn on.
    Image* image = gameObject().getComponent<Image>();
    std::shared_ptr<Texture> source = image && image->sprite ? image->sprite->texture() : nullptr;
    int w = 0, h = 0;
    if (source) {
        w = source->width();
        h = source->height();
    } else if (RectTransform* r = rect()) {
        math::Rect rc = r->rect();
        w = truncated(std::round(rc.width));
        h = truncated(std::round(rc.height));
    }
    // At least one pixel, so an empty rectangle still gets a texture, and at most 4096 per side.
    w = std::clamp(w, 1, 4096);
    h = std::clamp(h, 1, 4096);
    drawable_texture = std::make_shared<Texture>(w, h, Reset_Colour);
    // The sprite's picture is carried over only if the clamp left its size unchanged; a larger one
    // starts as plain Reset_Colour.
    if (source && source->width() == w && source->height() == h)
        drawable_texture->mutableData() = source->data();
    drawable_texture->filterMode = FilterMode::Point;
    drawable_sprite = Sprite::create(drawable_texture);
    if (image) image->sprite = drawable_sprite;
    const std::uint8_t px[4] = {toByte(Reset_Colour.r), toByte(Reset_Colour.g), toByte(Reset_Colour.b),
                                toByte(Reset_Colour.a)};
    // Must be filled before ResetCanvas runs, which compares this buffer's size with the
    // texture's. A canvas of 100 x 50 needs 20,000 bytes.
    clean_colours_array.resize(static_cast<std::size_t>(w) * h * 4);
    for (std::size_t i = 0; i < clean_colours_array.size(); i += 4) std::memcpy(&clean_colours_array[i], px, 4);
    if (Reset_Canvas_On_Play) ResetCanvas();
}

void DrawableImage::update() {
    Vector3 mp3 = Input::mousePosition();
    Vector2 mp(mp3.x, mp3.y);
    bool held = Input::getMouseButton(0);
    // Taken before the callback, which may destroy this component; the check after it keeps the
    // rest of the method from touching members that are gone.
    Ref<Component> self(this);
    if (Input::getMouseButtonDown(0) && isOverThisObject(mp)) {
        _touchDown = true;
        if (_callback) _callback(0);
        if (!self) return;
    }
    if (!held) {
        // Forgetting the last pixel on release makes the next press start with a square instead of
        // a line from the old stroke.
        previous_drag_position = Vector2(0);
        no_drawing_on_current_drag = false;
    } else if (!no_drawing_on_current_drag) {
        if (!uiCamera) uiCamera = Camera::main();
        Vector2 local = Utils::ScreenPtToRectPoint(mp, rect(), uiCamera.get());
        if (isOverThisObject(mp)) {
            if (current_brush) current_brush(local);
            // Recorded even when no brush is set, so the point list follows the pointer and not
            // the painting.
            _points.push_back(transform().transformPoint(Vector3(local.x, local.y, 0)));
        } else {
            // Leaving the canvas breaks the line: a drag that comes back in starts a new mark
            // where it enters.
            previous_drag_position = Vector2(0);
            // A press that began off the canvas draws nothing for its whole drag.
            if (!mouse_was_previously_held_down) no_drawing_on_current_drag = true;
        }
    }
    // Must stay after the drag handling above, which needs the old value.
    mouse_was_previously_held_down = held;
    // The end is reported wherever the pointer is released, provided the press began on the
    // canvas. _touchDown is cleared first, so the callback already sees the stroke as finished.
    if (Input::getMouseButtonUp(0) && _touchDown) {
        _touchDown = false;
        if (_callback) _callback(1);
    }
}

void DrawableImage::ResetCanvas() {
    // Equal sizes keep the texture's storage at its own length; on a mismatch the pixels stay and
    // just the points are dropped.
    if (drawable_texture && drawable_texture->data().size() == clean_colours_array.size()) {
        drawable_texture->mutableData() = clean_colours_array;
        drawable_texture->apply();
    }
    _points.clear();
}

void DrawableImage::SetPenBrush() {
    Ref<DrawableImage> self(this);
    // The brush captures a Ref, not a bare this, so a copy of it called after the canvas is gone
    // does nothing.
    current_brush = [self](Vector2 p) {
        if (self) self->PenBrush(p);
    };
}

Vector2 DrawableImage::localToPixel(Vector2 local) const {
    // The rectangle's size equals the texture's in pixels, its pivot at its centre; a rectangle of
    // another size is scaled onto the texture.
    Vector2 size(static_cast<float>(width()), static_cast<float>(height()));
    Vector2 rsize = size;
    Vector2 pivot(0.5f);
    if (RectTransform* r = rect()) {
        math::Rect rc = r->rect();
        // A flat or empty rectangle falls back to the texture's size, which keeps the division
        // below finite.
        if (rc.width > 0 && rc.height > 0) rsize = Vector2(rc.width, rc.height);
        pivot = r->pivot();
    }
    // Adding rsize * pivot moves the origin to the rectangle's lower corner. With a 200 x 100
    // texture in a 400 x 200 rectangle and a centred pivot, local (0, 0) becomes (200, 100) and
    // then pixel (100, 50).
    return (local + rsize * pivot) * (size / rsize);
}

void DrawableImage::PenBrush(Vector2 world_point) {
    if (!drawable_texture) return;
    Vector2 centre = localToPixel(world_point);
    // Has to be set before any marking, since MarkPixelToChange ignores calls while it is null.
    cur_colors = &drawable_texture->mutableData();
    if (previous_drag_position == Vector2(0)) MarkPixelsToColour(centre, Pen_Width, Pen_Colour);
    else ColourBetween(previous_drag_position, centre, Pen_Width, Pen_Colour);
    ApplyMarkedPixelChanges();
    previous_drag_position = centre;
}

void DrawableImage::BrushTemplate(Vector2 world_point) { PenBrush(world_point); }

bool DrawableImage::isOverThisObject(Vector2 screenPosition) const {
    // Without an event system nothing counts as a hit, so no stroke can begin.
    EventSystem* es = EventSystem::current();
    if (!es) return false;
    for (const RaycastResult& hit : es->raycastAll(screenPosition))
        if (hit.gameObject.get() == &gameObject()) return true;
    return false;
}

void DrawableImage::MarkPixelsToColour(Vector2 center_pixel, int pen_thickness, const Color& color_of_pen) {
    int cx = truncated(center_pixel.x), cy = truncated(center_pixel.y);
    int t = std::clamp(pen_thickness, 0, 4096);
    // Columns are clipped here because a pixel's index is linear: on a canvas 100 wide, x = 100 in
    // row 5 gives index 600, the first pixel of row 6. Rows need no clipping, as one outside the
    // canvas gives an index that MarkPixelToChange rejects.
    int x0 = std::max(cx - t, 0), x1 = std::min(cx + t, width() - 1);
    for (int x = x0; x <= x1; ++x)
        for (int y = cy - t; y <= cy + t; ++y) MarkPixelToChange(x, y, color_of_pen);
}

// Here width is half the pen's side, as in Pen_Width, and hides the method of the same name.
void DrawableImage::ColourBetween(Vector2 start_point, Vector2 end_point, int width, const Color& color) {
    float d = glm::length(end_point - start_point);
    if (!std::isfinite(d)) return;
    if (d <= 0) {
        MarkPixelsToColour(start_point, width, color);
        return;
    }
    // One mark per pixel of the way; counted in steps so that rounding never drops the end.
    int steps = truncated(std::floor(std::min(d, 1.0e5f)));
    float inc = 1.0f / d;
    for (int i = 0; i <= steps; ++i) {
        // For d = 5 the marks fall at t = 0, 0.2 and so on up to 1. For d = 3.5 they lie 0, 1, 2
        // and 3 pixels along, and the next segment of the stroke starts from the true end.
        float t = std::min(1.0f, static_cast<float>(i) * inc);
        MarkPixelsToColour(start_point + (end_point - start_point) * t, width, color);
    }
}

// Overwrites the pixel without blending, so a transparent pen erases. Just the linear index is
// checked, so callers must keep x within the row.
void DrawableImage::MarkPixelToChange(int x, int y, const Color& color) {
    if (!cur_colors) return;
    long long index = static_cast<long long>(x) + static_cast<long long>(y) * width();
    long long count = static_cast<long long>(cur_colors->size() / 4);
    if (index < 0 || index >= count) return;
    std::uint8_t* p = cur_colors->data() + index * 4;
    p[0] = toByte(color.r);
    p[1] = toByte(color.g);
    p[2] = toByte(color.b);
    p[3] = toByte(color.a);
}

void DrawableImage::ApplyMarkedPixelChanges() {
    if (drawable_texture) drawable_texture->apply();
    // Dropping the pointer ends the marking phase; later marks are ignored until a brush sets it
    // again.
    cur_colors = nullptr;
}

// Works without cur_colors, so it can be called outside a stroke step.
void DrawableImage::ColourPixels(Vector2 center_pixel, int pen_thickness, const Color& color_of_pen) {
    if (!drawable_texture) return;
    int cx = truncated(center_pixel.x), cy = truncated(center_pixel.y);
    int t = std::clamp(pen_thickness, 0, 4096);
    for (int x = cx - t; x <= cx + t; ++x)
        for (int y = cy - t; y <= cy + t; ++y) drawable_texture->setPixel(x, y, color_of_pen);
    drawable_texture->apply();
}

Vector2 DrawableImage::WorldToPixelCoordinates(Vector2 world_position) const {
    Vector3 local = transform().inverseTransformPoint(Vector3(world_position.x, world_position.y, 0));
    float boundsWidth = drawable_sprite ? drawable_sprite->bounds().size().x : 0;
    if (!(boundsWidth > 0)) return Vector2(0);
    // Pixels per local unit, taken from the width and used for both axes. A texture 200 wide on a
    // sprite 2 units wide at scale 1 gives 100, so local x = 0.5 lands on pixel 150.
    float scale = static_cast<float>(width()) / boundsWidth * transform().localScale().x;
    return {std::round(static_cast<float>(width()) / 2 + local.x * scale),
            std::round(static_cast<float>(height()) / 2 + local.y * scale)};
}

void registerDrawableImageTypes() {
    registerType<DrawableImage>("XXLib.DrawableImage")
        .field("uiCamera", &DrawableImage::uiCamera)
        .field("Pen_Colour", &DrawableImage::Pen_Colour)
        .field("Pen_Width", &DrawableImage::Pen_Width)
        .field("Reset_Colour", &DrawableImage::Reset_Colour)
        .field("Reset_Canvas_On_Play", &DrawableImage::Reset_Canvas_On_Play);
}

}  // namespace XXLib
