/*
 * Answers geometry questions about the UI: where a screen or world point falls inside a rectangle,
 * how large the canvas is, and how wide a text runs. Point conversions first choose the camera
 * that fits the render mode of the target canvas, then leave the arithmetic to
 * RectTransformUtility. The canvas lookup is cached in a shared Ref and repeated when that canvas
 * is gone. Missing objects lead to neutral results such as a zero vector, a default rectangle or a
 * scale of 1, so callers get no error to handle.
 */
#include "framework/ui/UtilsUi.h"

#include <cmath>

#include "framework/helpers/UtilsScene.h"
#include "platform/core/GameObject.h"
#include "platform/core/Random.h"
#include "platform/core/Screen.h"
#include "platform/input/Input.h"
#include "platform/render/Camera.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/RectTransformUtility.h"
#include "platform/ui/Text.h"

using namespace engine;

namespace {

RectTransform* rectOf(GameObject* g) { return g ? g->getComponent<RectTransform>() : nullptr; }

// The camera that maps screen points into `rect`: none for overlay, the canvas camera for a
// screen-space-camera canvas, else `fallback`.
Camera* conversionCamera(RectTransform* rect, Camera* fallback) {
    // The canvas that holds the rectangle decides; the shared one is consulted only when the
    // rectangle is null or has no root canvas.
    Canvas* canvas = rect ? rect->rootCanvas() : nullptr;
    if (!canvas) canvas = UtilsUi::getCanvas();
    if (!canvas) return fallback;
    switch (canvas->effectiveRenderMode()) {
        case RenderMode::ScreenSpaceOverlay: return nullptr;
        case RenderMode::ScreenSpaceCamera: return canvas->worldCamera.get();
        case RenderMode::WorldSpace: return fallback;
    }
    return fallback;
}

}  // namespace

Canvas* UtilsUi::getCanvas() {
    // A canvas being destroyed still resolves through the Ref, so it is ruled out explicitly and
    // looked up afresh.
    if (Canvas* c = s_canvas.get(); c && !c->gameObject().destroying()) return c;
    GameObject* root = UtilsScene::getCanvasObject();
    // A failed lookup stores an empty Ref, so the next call searches again instead of remembering
    // the failure.
    s_canvas = Ref<Canvas>(root ? root->getComponent<Canvas>() : nullptr);
    return s_canvas.get();
}

bool UtilsUi::isPointerOverUI() {
    EventSystem* events = EventSystem::current();
    if (!events) return false;
    Vector3 p = Input::mousePosition();
    return !events->raycastAll(Vector2(p.x, p.y)).empty();
}

Vector2 UtilsUi::ScreenPtToRectPoint(Vector2 screenPoint, RectTransform* rect, Camera* camera) {
    Vector2 local(0);
    if (!rect) return local;
    // The caller's camera is only a fallback, as an overlay or screen-space-camera canvas
    // overrides it.
    Camera* cam = conversionCamera(rect, camera ? camera : Camera::main());
    RectTransformUtility::screenPointToLocalPointInRectangle(*rect, screenPoint, cam, local);
    return local;
}

Vector3 UtilsUi::worldPositionToRectTransformPosition(const Vector3& world, RectTransform* rect, Camera* camera) {
    Camera* cam = camera ? camera : Camera::main();
    // Two cameras may be involved. The one that sees the world projects the point to the screen,
    // while the step from screen to rectangle needs the camera of the canvas, which is null for an
    // overlay.
    Vector2 screen = RectTransformUtility::worldToScreenPoint(cam, world);
    if (!rect) rect = rectOf(UtilsScene::getCanvasObject());
    if (!rect) return Vector3(0);
    Vector2 local(0);
    RectTransformUtility::screenPointToLocalPointInRectangle(*rect, screen, conversionCamera(rect, cam), local);
    return {local.x, local.y, 0};
}

Vector3 UtilsUi::randomPositionInRect(const math::Rect& rect) {
    Vector2 c = rect.center();
    float r1 = Random::value(), r2 = Random::value();
    // Each axis is scaled separately and shifted back by half the size: with centre x = 10, width
    // 4 and r1 = 0.25 the result is 10 + 1 - 2 = 9.
    return {c.x + rect.width * r1 - rect.width / 2, c.y + rect.height * r2 - rect.height / 2, 0};
}

math::Rect UtilsUi::makeRect(float centerX, float centerY, float width, float height) {
    // Rect stores its minimum corner, so centre (10, 5) with size 4 by 2 becomes (8, 4, 4, 2).
    return {centerX - width / 2, centerY - height / 2, width, height};
}

math::Rect UtilsUi::getCanvasRect() {
    Canvas* c = getCanvas();
    RectTransform* r = c ? rectOf(&c->gameObject()) : nullptr;
    return r ? r->rect() : math::Rect{};
}

math::Rect UtilsUi::getControlRect(RectTransform* control) { return control ? control->rect() : math::Rect{}; }

math::Rect UtilsUi::getScreenRect() {
    // Searches by name on every call and does not use the cached canvas.
    RectTransform* r = rectOf(GameObject::find("Canvas"));
    return r ? r->rect() : math::Rect{};
}

float UtilsUi::getCanvasScale() {
    GameObject* root = UtilsScene::getCanvasObject();
    CanvasScaler* scaler = root ? root->getComponent<CanvasScaler>() : nullptr;
    // Written as a negated comparison so that zero, negative and NaN heights all fall back to 1
    // before the division. A screen 1080 pixels high with a reference of 720 gives 1.5.
    if (!scaler || !(scaler->referenceResolution.y > 0)) return 1;
    return static_cast<float>(Screen::height()) / scaler->referenceResolution.y;
}

int UtilsUi::CalculateLengthOfText(const std::string& message, Text* label) {
    if (!label) return 0;
    Font& font = label->fontOrDefault();
    int total = 0;
    for (std::size_t i = 0; i < message.size();) {
        // UTF-8 decoding; a stray byte counts as itself.
        unsigned char b = static_cast<unsigned char>(message[i]);
        // The lead byte tells how many continuation bytes follow, and the mask keeps its payload
        // bits. For E4 B8 AD, extra is 2 and the mask 0x0F, which leaves 4; the two following
        // bytes complete it to 0x4E2D. The inner loop also stops at the end of the string, so a
        // sequence cut short is not read past it.
        int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
        char32_t ch = extra ? (b & (0x3F >> extra)) : b;
        std::size_t j = i + 1;
        for (int k = 0; k < extra && j < message.size(); ++k, ++j)
            ch = (ch << 6) | (static_cast<unsigned char>(message[j]) & 0x3F);
        i = j;
        CharacterInfo info;
        font.getCharacterInfo(ch, info, label->fontSize, label->fontStyle);
        // Each advance is rounded before it is added, so three characters of 7.5 count as 24, not
        // 22.5. Kerning is not included.
        total += static_cast<int>(std::lround(info.advance));
    }
    return total;
}

void UtilsUi::FitLableWith(Text* label) {
    if (!label) return;
    if (auto* rect = label->gameObject().getComponent<RectTransform>())
        rect->setSizeWithCurrentAnchors(RectTransform::Axis::Horizontal,
                                        static_cast<float>(CalculateLengthOfText(label->text, label)));
}
