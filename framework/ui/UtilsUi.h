#pragma once
// The UI root "Canvas" and its geometry: the cached canvas, the pointer-over-UI test, conversions of
// screen and world points into rectangles, rectangles of the canvas and its controls, text widths.
#include <string>

#include "platform/core/Math.h"
#include "platform/core/Ref.h"

namespace engine {
class Camera;
class Canvas;
class RectTransform;
class Text;
}  // namespace engine

struct UtilsUi {
    // The canvas of the scene object "Canvas", cached until it is destroyed; none without one.
    static engine::Canvas* getCanvas();
    // True when the pointer is over at least one ray-cast target of the UI.
    static bool isPointerOverUI();
    // A screen point in the local space of `rect` (relative to its pivot). The camera is the one of the
    // rect's canvas: none for an overlay canvas, the canvas camera for a screen-space-camera one, else
    // `camera` or the main camera.
    static engine::Vector2 ScreenPtToRectPoint(engine::Vector2 screenPoint, engine::RectTransform* rect,
                                               engine::Camera* camera = nullptr);
    // A world position seen by `camera` (or the main camera) as (x, y, 0) in the local space of `rect`
    // (or of the "Canvas" rectangle).
    static engine::Vector3 worldPositionToRectTransformPosition(const engine::Vector3& world,
                                                                engine::RectTransform* rect = nullptr,
                                                                engine::Camera* camera = nullptr);
    // A random point of the rectangle (z = 0).
    static engine::Vector3 randomPositionInRect(const engine::math::Rect& rect);
    // The rectangle of that centre and size.
    static engine::math::Rect makeRect(float centerX, float centerY, float width, float height);
    // Local rectangles of the canvas's own rect, of a control, and of the object named "Canvas".
    static engine::math::Rect getCanvasRect();
    static engine::math::Rect getControlRect(engine::RectTransform* control);
    static engine::math::Rect getScreenRect();
    // Screen height in pixels over the height of the canvas scaler's reference resolution (1 without one).
    static float getCanvasScale();
    // Width of `message` in the label's font, size and style.
    static int CalculateLengthOfText(const std::string& message, engine::Text* label);
    // Sizes the label horizontally (keeping its anchors) to the width of its own text.
    static void FitLableWith(engine::Text* label);

    static inline engine::Ref<engine::Canvas> s_canvas;
};
