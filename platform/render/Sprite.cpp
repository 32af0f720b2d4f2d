/*
 * Builds sprites from a texture and a pixel rectangle, and converts that rectangle to texture
 * coordinates and to a local box in world units. load() takes its settings from a JSON file or
 * falls back to a whole PNG, and both ways end in create(), which brings the rectangle, scale and
 * border into range.
 */
#include "platform/render/Sprite.h"

#include <algorithm>

#include "platform/assets/Resources.h"
#include "platform/core/Log.h"
#include "platform/render/AssetJson.h"

namespace engine {

std::shared_ptr<Sprite> Sprite::create(std::shared_ptr<Texture> texture, const math::Rect& rect, Vector2 pivot,
                                       float pixelsPerUnit, Vector4 border) {
    if (!texture) return nullptr;
    auto s = std::make_shared<Sprite>();
    float tw = static_cast<float>(texture->width()), th = static_cast<float>(texture->height());
    float x0 = math::clamp(rect.x, 0.0f, tw), y0 = math::clamp(rect.y, 0.0f, th);
    // The far edges are clamped from x0 and y0 upwards, so a negative size becomes 0. A rect
    // outside the texture is cut, not shifted: on a 64 pixel wide texture, x = 50 with width 32
    // ends at 64 and keeps width 14.
    float x1 = math::clamp(rect.x + rect.width, x0, tw), y1 = math::clamp(rect.y + rect.height, y0, th);
    s->rect_ = {x0, y0, x1 - x0, y1 - y0};
    s->pivot_ = pivot;
    // Zero, negative and tiny scales fall back to 100, because bounds() divides by this value.
    s->pixelsPerUnit_ = pixelsPerUnit > 1e-4f ? pixelsPerUnit : 100.0f;
    s->border_ = glm::max(border, Vector4(0));
    // Must be read before the texture pointer is moved away below.
    s->name = texture->name();
    s->texture_ = std::move(texture);
    return s;
}

std::shared_ptr<Sprite> Sprite::create(std::shared_ptr<Texture> texture) {
    if (!texture) return nullptr;
    math::Rect r{0, 0, static_cast<float>(texture->width()), static_cast<float>(texture->height())};
    return create(std::move(texture), r);
}

std::shared_ptr<Sprite> Sprite::load(const std::string& path) {
    return Resources::cached<Sprite>(path, [&]() -> std::shared_ptr<Sprite> {
        std::shared_ptr<Sprite> s;
        // Once the JSON file exists it decides the result: if it fails, the PNG of the same path
        // is not tried.
        if (auto text = Resources::readText(path, ".json")) {
            const std::string file = "assets/" + path + ".json";
            try {
                using render_detail::readKey;
                nlohmann::json j = render_detail::parseAssetJson(*text, file);
                LoadContext ctx;
                ctx.file = file;
                render_detail::checkKeys(j, {"texture", "rect", "pivot", "pixelsPerUnit", "border"}, ctx);
                std::string texPath;
                readKey(j, "texture", texPath, ctx);
                auto tex = texPath.empty() ? nullptr : Texture::load(texPath);
                if (!tex) {
                    Log::warning(file + ": sprite texture not found: " + texPath);
                    return nullptr;
                }
                math::Rect r{0, 0, static_cast<float>(tex->width()), static_cast<float>(tex->height())};
                Vector2 pivot(0.5f);
                float ppu = 100.0f;
                Vector4 border(0);
                readKey(j, "rect", r, ctx);
                readKey(j, "pivot", pivot, ctx);
                readKey(j, "pixelsPerUnit", ppu, ctx);
                readKey(j, "border", border, ctx);
                s = create(tex, r, pivot, ppu, border);
            } catch (const AssetError& e) {
                Log::error(e.what());
                return nullptr;
            }
        } else if (Resources::file(path, ".png")) {
            s = create(Texture::load(path));
        }
        if (!s) {
            Log::warning("sprite not found: " + path);
            return nullptr;
        }
        // Replaces the texture's name with the last path part: "sprites/ok" gives "ok". Without a
        // slash, npos + 1 wraps to 0 and the whole path is kept.
        s->name = path.substr(path.rfind('/') + 1);
        return s;
    });
}

math::Rect Sprite::uvRect() const {
    if (!texture_) return {0, 0, 1, 1};
    float tw = static_cast<float>(texture_->width()), th = static_cast<float>(texture_->height());
    // On a 64x32 texture the rect {16, 8, 32, 16} gives {0.25, 0.25, 0.5, 0.5}.
    return {rect_.x / tw, rect_.y / th, rect_.width / tw, rect_.height / th};
}

math::Bounds Sprite::bounds() const {
    Vector2 size = rect_.size() / pixelsPerUnit_;
    // The offset from pivot to middle: 100x50 pixels at 100 per unit with pivot (0, 0) has size
    // (1, 0.5) and centre (0.5, 0.25).
    Vector2 centre = (Vector2(0.5f) - pivot_) * size;
    return math::Bounds(Vector3(centre, 0), Vector3(size, 0));
}

}  // namespace engine
