#pragma once
// A UI image the player draws on with a finger: a square pen paints into the image's own texture, the
// positions of a drag are joined so fast strokes leave no gaps, every drawn position is kept in world
// space, and the owner hears when a stroke starts (0) and ends (1).
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"

namespace engine {
class Camera;
class Image;
class RectTransform;
class Sprite;
class Texture;
}  // namespace engine

namespace XXLib {

class DrawableImage : public engine::Behaviour {
public:
    // A brush paints at a point of the image's local space (relative to its pivot).
    using Brush_Function = std::function<void(engine::Vector2)>;

    // Maps screen positions into the image; the main camera is taken at the first stroke when unset.
    engine::Ref<engine::Camera> uiCamera;
    engine::Color Pen_Colour{0, 0, 0, 1};
    // Half the pen's side in pixels: a mark covers 2 * Pen_Width + 1 pixels per side.
    int Pen_Width = 10;
    engine::Color Reset_Colour{0, 0, 0, 0};
    bool Reset_Canvas_On_Play = true;
    Brush_Function current_brush;
    // The most recently created canvas.
    static inline engine::Ref<DrawableImage> drawable;
    // The image's sprite and the texture painted in place; both are this canvas's own.
    std::shared_ptr<engine::Sprite> drawable_sprite;
    std::shared_ptr<engine::Texture> drawable_texture;
    // width * height pixels of Reset_Colour, RGBA8.
    std::vector<std::uint8_t> clean_colours_array;
    // The texture's RGBA8 pixels while a mark is being made (the texture's own storage); none between marks.
    std::vector<std::uint8_t>* cur_colors = nullptr;
    // The last painted pixel; (0, 0) means none.
    engine::Vector2 previous_drag_position{0};
    bool mouse_was_previously_held_down = false;
    bool no_drawing_on_current_drag = false;
    std::function<void(int)> _callback;
    // The drawn positions in world space, in drawing order.
    std::vector<engine::Vector3> _points;
    // A stroke began on the canvas and has not been released.
    bool _touchDown = false;

    void awake() override;
    void update() override;

    void setCallback(std::function<void(int)> cb) { _callback = std::move(cb); }
    // The live list: points drawn later appear in it.
    std::vector<engine::Vector3>& getPoints() { return _points; }
    // Fills the texture with Reset_Colour, uploads it and forgets the points.
    void ResetCanvas();
    void SetPenBrush();
    // One stroke step at a point of the image's local space: a square, or a line from the last one.
    void PenBrush(engine::Vector2 world_point);
    // The model for further brushes; the same as PenBrush.
    void BrushTemplate(engine::Vector2 world_point);
    // True when any UI hit at the screen point is this canvas's object, whatever lies above it.
    bool isOverThisObject(engine::Vector2 screenPosition) const;

    void MarkPixelsToColour(engine::Vector2 center_pixel, int pen_thickness, const engine::Color& color_of_pen);
    void ColourBetween(engine::Vector2 start_point, engine::Vector2 end_point, int width, const engine::Color& color);
    void MarkPixelToChange(int x, int y, const engine::Color& color);
    void ApplyMarkedPixelChanges();
    // Sets the square straight on the texture and uploads it.
    void ColourPixels(engine::Vector2 center_pixel, int pen_thickness, const engine::Color& color_of_pen);
    // The pixel under a world position.
    engine::Vector2 WorldToPixelCoordinates(engine::Vector2 world_position) const;

    int width() const;
    int height() const;

private:
    // Pixel of a point of the image's local space.
    engine::Vector2 localToPixel(engine::Vector2 local) const;
    engine::RectTransform* rect() const;
};

// Registers the component types of this header; listed in the drawing games' registerGame.
void registerDrawableImageTypes();

}  // namespace XXLib
