#pragma once
// Scales a screen-space canvas with the screen: a constant pixel size, or a reference resolution matched
// by width, height or a logarithmic blend of both (0 width .. 1 height).
#include <array>
#include <cstdint>

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace engine {

// Screen pixels per canvas unit for a screen-space canvas.
class CanvasScaler : public Behaviour {
public:
    enum class ScaleMode { ConstantPixelSize, ScaleWithScreenSize };
    enum class ScreenMatchMode { MatchWidthOrHeight, Expand, Shrink };

    ScaleMode uiScaleMode = ScaleMode::ScaleWithScreenSize;
    float scaleFactor = 1;  // ConstantPixelSize
    Vector2 referenceResolution;
    ScreenMatchMode screenMatchMode = ScreenMatchMode::MatchWidthOrHeight;
    float matchWidthOrHeight = 0;
    float referencePixelsPerUnit = 100;

    // The reference resolution of the project settings (1080 x 1920 unless they say otherwise).
    CanvasScaler();
    // Screen pixels per canvas unit for a screen of `screen` pixels; always positive and finite.
    float computeScaleFactor(Vector2 screen) const;

private:
    // What the last answer was worked out from (the fields and the screen), compared bit for bit.
    using Inputs = std::array<std::uint32_t, 8>;
    float scaleFor(Vector2 screen) const;
    mutable Inputs last_{};
    mutable float lastFactor_ = 0;  // 0: none kept
};

// Registers the component types of this header; listed in registerPlatformTypes.
void registerCanvasScalerTypes();

}  // namespace engine
