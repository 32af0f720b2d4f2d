#pragma once
// A sprite: a rectangle of a texture with a pivot and a pixels-per-unit scale.
#include <memory>
#include <string>

#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "platform/render/Texture.h"

namespace engine {

class Sprite : public Object {
public:
    // `rect` in texture pixels (clamped to the texture); `pivot` normalized in the rect (0.5, 0.5 = centre).
    static std::shared_ptr<Sprite> create(std::shared_ptr<Texture> texture, const math::Rect& rect,
                                          Vector2 pivot = {0.5f, 0.5f}, float pixelsPerUnit = 100.0f,
                                          Vector4 border = Vector4(0));
    // The whole texture.
    static std::shared_ptr<Sprite> create(std::shared_ptr<Texture> texture);
    // "sprites/x": assets/sprites/x.json ({"texture", "rect", "pivot", "pixelsPerUnit", "border"}) or, when
    // there is none, the whole of the PNG assets/sprites/x.png. nullptr and a log line when missing.
    static std::shared_ptr<Sprite> load(const std::string& path);

    std::string name;
    const std::shared_ptr<Texture>& texture() const { return texture_; }
    // Pixels in the texture.
    const math::Rect& rect() const { return rect_; }
    const math::Rect& textureRect() const { return rect_; }
    // The pivot in pixels from the rect's bottom-left corner.
    Vector2 pivot() const { return pivot_ * rect_.size(); }
    Vector2 normalizedPivot() const { return pivot_; }
    float pixelsPerUnit() const { return pixelsPerUnit_; }
    // Left, bottom, right, top border in pixels (sliced drawing).
    const Vector4& border() const { return border_; }
    // The rect in texture coordinates (0..1).
    math::Rect uvRect() const;
    // Local box in world units, the pivot at the origin (z extent 0).
    math::Bounds bounds() const;

private:
    std::shared_ptr<Texture> texture_;
    math::Rect rect_;
    Vector2 pivot_{0.5f, 0.5f};
    float pixelsPerUnit_ = 100.0f;
    Vector4 border_{0};
};

}  // namespace engine
