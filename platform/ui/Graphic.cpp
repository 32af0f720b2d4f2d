/*
 * Backs drawable UI elements with mesh helpers, the root canvas lookup and type registration.
 * addRect and addTriangle only arrange corners; both end in addQuad, so each shape becomes one
 * quad with a single colour and texture.
 */
#include "platform/ui/Graphic.h"

#include "platform/core/GameObject.h"
#include "platform/core/TypeRegistry.h"
#include "platform/ui/RectTransform.h"

namespace engine {

void UiMesh::addQuad(const Vector2 (&pos)[4], const Vector2 (&uv)[4], const Color& c,
                     const std::shared_ptr<Texture>& tex) {
    UiLocalQuad q;
    for (int i = 0; i < 4; ++i) {
        q.pos[i] = pos[i];
        q.uv[i] = uv[i];
    }
    q.color = c;
    q.texture = tex;
    quads.push_back(std::move(q));
}

void UiMesh::addRect(const math::Rect& r, const math::Rect& uv, const Color& c, const std::shared_ptr<Texture>& tex) {
    Vector2 p[4] = {{r.xMin(), r.yMin()}, {r.xMin(), r.yMax()}, {r.xMax(), r.yMax()}, {r.xMax(), r.yMin()}};
    // The uv corners follow the same order as the positions, so a corner keeps its own uv.
    Vector2 t[4] = {{uv.xMin(), uv.yMin()}, {uv.xMin(), uv.yMax()}, {uv.xMax(), uv.yMax()}, {uv.xMax(), uv.yMin()}};
    addQuad(p, t, c, tex);
}

void UiMesh::addTriangle(Vector2 a, Vector2 b, Vector2 c, Vector2 uva, Vector2 uvb, Vector2 uvc, const Color& col,
                         const std::shared_ptr<Texture>& tex) {
    Vector2 p[4] = {a, b, c, c};
    Vector2 t[4] = {uva, uvb, uvc, uvc};
    addQuad(p, t, col, tex);
}

Canvas* Graphic::canvas() const {
    auto* rt = rectTransform();
    return rt ? rt->rootCanvas() : nullptr;
}

// Makes sure the object has a rect, since canvas() gives nullptr without one.
void Graphic::awake() { gameObject().getOrAddComponent<RectTransform>(); }

void registerGraphicTypes() {
    // tint is not registered, so it is not a field here as color is.
    registerType<Graphic>("Graphic").field("color", &Graphic::color).field("raycastTarget", &Graphic::raycastTarget);
}

}  // namespace engine
