#pragma once
// Images: a sprite (or plain colour) drawn in the rect, whole, nine-sliced or partly filled (a bar or a
// clock wipe by fill amount); and a raw texture with a uv rectangle.
#include <memory>

#include "platform/ui/Graphic.h"

namespace engine {

class Sprite;
class Texture;

// A sprite drawn simple, sliced or filled.
class Image : public Graphic {
public:
    enum class Type { Simple, Sliced, Tiled, Filled };
    enum class FillMethod { Horizontal, Vertical, Radial90, Radial180, Radial360 };

    std::shared_ptr<Sprite> sprite;  // none: a plain rectangle of the colour
    Type type = Type::Simple;        // Tiled draws as Simple
    FillMethod fillMethod = FillMethod::Radial360;
    // Where the fill starts. Horizontal: 0 left, 1 right. Vertical: 0 bottom, 1 top. Radial90: 0 bottom-left,
    // 1 top-left, 2 top-right, 3 bottom-right. Radial180 and Radial360: 0 bottom, 1 left/right, 2 top, 3 right/left
    // (Radial180: 1 left, 3 right; Radial360: 1 right, 3 left).
    int fillOrigin = 0;
    bool fillClockwise = true;
    bool fillCenter = true;  // Sliced: draw the middle
    bool preserveAspect = false;

    float fillAmount() const { return fillAmount_; }
    // Clamped to [0, 1]; NaN counts as 0.
    void setFillAmount(float v);

    // The sprite's size in canvas units (zero without a sprite).
    Vector2 nativeSize() const;
    // Collapses the anchors and sizes the rect to the sprite.
    void setNativeSize();

    void populateMesh(UiMesh& mesh, float pixelsPerUnit) override;
    bool appendDrawKey(std::string& key, float pixelsPerUnit) const override;
    bool readsPixelScale() const override { return false; }
    int layoutPriority() const override { return 0; }
    float preferredSize(int axis) const override { return nativeSize()[axis]; }

private:
    math::Rect drawRect() const;
    void addFilled(UiMesh& mesh, const math::Rect& r, const math::Rect& uv, const Color& c,
                   const std::shared_ptr<Texture>& tex) const;
    void addSliced(UiMesh& mesh, const math::Rect& r, const math::Rect& uv, const Color& c) const;
    float fillAmount_ = 1;
};

// A texture (or plain colour) drawn over the rect with a uv rectangle.
class RawImage : public Graphic {
public:
    std::shared_ptr<Texture> texture;  // none: a plain rectangle of the colour
    math::Rect uvRect{0, 0, 1, 1};

    void populateMesh(UiMesh& mesh, float pixelsPerUnit) override;
    bool appendDrawKey(std::string& key, float pixelsPerUnit) const override;
    bool readsPixelScale() const override { return false; }
};

// Registers the component types of this header; listed in registerPlatformTypes.
void registerImageTypes();

}  // namespace engine
