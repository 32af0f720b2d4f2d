/*
 * Works out how many screen pixels one canvas unit covers. computeScaleFactor compares the fields
 * and screen with those of its last answer and calls scaleFor only when something differs. The
 * kept answer needs no invalidation call, but a new field that affects the scale must be added to
 * the compared inputs.
 */
#include "platform/ui/CanvasScaler.h"

#include <bit>
#include <cmath>

#include "platform/core/ProjectSettings.h"
#include "platform/core/TypeRegistry.h"

namespace engine {

CanvasScaler::CanvasScaler() : referenceResolution(ProjectSettings::current().referenceResolution) {}

// The answer is kept while the fields and the screen stay the same (the canvas asks every frame).
float CanvasScaler::computeScaleFactor(Vector2 screen) const {
    // Comparing bits lets a NaN match itself, so such an input does not force a recalculation each
    // time.
    auto bits = [](float f) { return std::bit_cast<std::uint32_t>(f); };
    const Inputs in{static_cast<std::uint32_t>(uiScaleMode), bits(scaleFactor), bits(referenceResolution.x),
                    bits(referenceResolution.y), static_cast<std::uint32_t>(screenMatchMode),
                    bits(matchWidthOrHeight), bits(screen.x), bits(screen.y)};
    std::uint32_t differs = 0;
    for (std::size_t i = 0; i < in.size(); ++i) differs |= in[i] ^ last_[i];
    // Zero can mark an empty cache because scaleFor returns at least 0.0001.
    if (lastFactor_ != 0 && differs == 0) return lastFactor_;
    const float s = scaleFor(screen);
    last_ = in;
    lastFactor_ = s;
    return s;
}

float CanvasScaler::scaleFor(Vector2 screen) const {
    float s = 1;
    if (uiScaleMode == ScaleMode::ConstantPixelSize) {
        s = scaleFactor;
    } else {
        // A zero or negative reference would divide by zero: such an axis counts as 1 pixel.
        float rw = referenceResolution.x > 0 ? referenceResolution.x : 1;
        float rh = referenceResolution.y > 0 ? referenceResolution.y : 1;
        float sw = screen.x > 0 ? screen.x : 1;
        float sh = screen.y > 0 ? screen.y : 1;
        switch (screenMatchMode) {
            case ScreenMatchMode::MatchWidthOrHeight: {
                float t = math::clamp01(matchWidthOrHeight);
                // Blending logarithms treats halving and doubling alike. Reference 1080 x 1920 on
                // a 1080 x 2400 screen gives ratios 1 and 1.25; at t = 0.5 the scale is about
                // 1.118.
                float logW = std::log2(sw / rw), logH = std::log2(sh / rh);
                s = std::exp2(logW + (logH - logW) * t);
                break;
            }
            // The smaller ratio keeps the canvas at least as large as the reference on both axes;
            // Shrink's larger ratio keeps it no larger.
            case ScreenMatchMode::Expand: s = std::min(sw / rw, sh / rh); break;
            case ScreenMatchMode::Shrink: s = std::max(sw / rw, sh / rh); break;
        }
    }
    // Infinity and NaN become 1; zero and negative factors rise to the floor, so the canvas can
    // divide by the result.
    if (!std::isfinite(s)) s = 1;
    else if (s < 1e-4f) s = 1e-4f;
    return s;
}

void registerCanvasScalerTypes() {
    registerType<CanvasScaler>("CanvasScaler")
        .enumField("uiScaleMode", &CanvasScaler::uiScaleMode, {"ConstantPixelSize", "ScaleWithScreenSize"})
        .field("scaleFactor", &CanvasScaler::scaleFactor)
        .field("referenceResolution", &CanvasScaler::referenceResolution)
        .enumField("screenMatchMode", &CanvasScaler::screenMatchMode, {"MatchWidthOrHeight", "Expand", "Shrink"})
        .field("matchWidthOrHeight", &CanvasScaler::matchWidthOrHeight)
        .field("referencePixelsPerUnit", &CanvasScaler::referencePixelsPerUnit);
}

}  // namespace engine
