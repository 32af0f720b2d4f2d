/*
 * Makes the UI components known to the type registry, so that scene files can create them by name,
 * fill their fields from JSON, and clones can copy those fields. Plain members are bound through
 * the type builder; a value that has to pass through a getter or setter, or wait until other
 * fields are read, gets a hand-built FieldInfo with its own read and copy functions.
 * registerUiTypes ties this together and also hands RenderSystem the callback that fills the UI
 * draw list from the current engine's scene.
 */
#include <functional>

#include "platform/Platform.h"
#include "platform/core/Engine.h"
#include "platform/core/TypeRegistry.h"
#include "platform/render/Camera.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/Sprite.h"
#include "platform/render/Texture.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/LayoutGroup.h"
#include "platform/ui/Mask.h"
#include "platform/ui/PointerHandler.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiDraw.h"

namespace engine {

// Padding: [left, right, top, bottom] or {"left": l, "right": r, "top": t, "bottom": b}.
template <>
struct FieldCodec<RectOffset> {
    // The array form must have exactly four entries. The object form may be partial: sides it does
    // not name keep the value they had, so {"left": 4} changes left and leaves the other three
    // alone. Anything else ends in the failure at the bottom.
    static void read(const nlohmann::json& j, RectOffset& r, LoadContext& ctx) {
        // parts and names run in parallel: the same index must mean the same side in both. This
        // order is also the order of the array form, so [1, 2, 3, 4] sets left 1, right 2, top 3
        // and bottom 4.
        int* parts[4] = {&r.left, &r.right, &r.top, &r.bottom};
        static const char* names[4] = {"left", "right", "top", "bottom"};
        if (j.is_array() && j.size() == 4) {
            for (std::size_t i = 0; i < 4; ++i) FieldCodec<int>::read(j[i], *parts[i], ctx);
            return;
        }
        if (j.is_object()) {
            for (auto& [k, v] : j.items()) {
                int i = 0;
                while (i < 4 && k != names[i]) ++i;
                // An index of 4 means no name matched. parts has no such entry, so the read below
                // must not be reached with it.
                if (i == 4) ctx.fail("a padding key (left, right, top, bottom), got \"" + k + "\"");
                FieldCodec<int>::read(v, *parts[i], ctx);
            }
            return;
        }
        ctx.fail("a padding [left, right, top, bottom] or {\"left\": ...}, got " + describe(j));
    }
    // The offsets hold no references to other objects, so a plain assignment is enough and the
    // clone context is not needed.
    static void copy(const RectOffset& s, RectOffset& d, CloneContext&) { d = s; }
};

namespace {

// A field read and copied through the component's accessors.
template <class T, class V>
void accessorField(TypeBuilder<T>& b, const std::string& name, std::function<V(const T&)> get,
                   std::function<void(T&, const V&)> set) {
    // The read and copy functions outlive this call, so they capture get and set by value. Their
    // casts to T are unchecked: they hold because the field is added to T's own type info and so
    // is meant for components of that type.
    FieldInfo f;
    f.name = name;
    f.read = [set](Component& c, const nlohmann::json& j, LoadContext& ctx) {
        // Value-initialized, so a number starts at zero rather than undefined before the codec
        // fills it.
        V v{};
        FieldCodec<V>::read(j, v, ctx);
        set(static_cast<T&>(c), v);
    };
    // Cloning goes through the setter as well, so whatever the setter does to a loaded value or to
    // the component also happens on the clone.
    f.copy = [get, set](const Component& s, Component& d, CloneContext&) {
        set(static_cast<T&>(d), get(static_cast<const T&>(s)));
    };
    b.info().fields.push_back(std::move(f));
}

// Offsets depend on the anchors and pivot: a file's offsets apply once all its fields are read.
void offsetField(TypeBuilder<RectTransform>& b, const std::string& name, bool isMin) {
    FieldInfo f;
    f.name = name;
    // If the value were applied at once, a file listing offsetMin before pivot would have it
    // worked out against the old pivot. The JSON is therefore decoded now and only the setter call
    // is deferred. The callback captures v by value, because the local is gone by then, and the
    // component by raw pointer, so the component must still exist when the callback runs.
    f.read = [isMin](Component& c, const nlohmann::json& j, LoadContext& ctx) {
        Vector2 v;
        FieldCodec<Vector2>::read(j, v, ctx);
        auto* rt = static_cast<RectTransform*>(&c);
        ctx.deferRef(".", [rt, v, isMin](GameObject*) {
            if (isMin) rt->setOffsetMin(v);
            else rt->setOffsetMax(v);
            return true;
        });
    };
    // Nothing to copy: the anchors, pivot, sizeDelta and anchoredPosition are fields of their own
    // and already carry the rectangle over to the clone.
    f.copy = [](const Component&, Component&, CloneContext&) {};
    b.info().fields.push_back(std::move(f));
}

// The names come without values, so their position is what ties them to the enumerators: the order
// must follow TextAnchor, with "MiddleCenter" at index 4. Layout groups and Text share the list,
// so a change affects both. It is filled during static initialization; registerUiTypes must not be
// called from another file's static initializer, where the list may still be empty.
const std::vector<std::string> kAnchors = {"UpperLeft",  "UpperCenter",  "UpperRight", "MiddleLeft", "MiddleCenter",
                                           "MiddleRight", "LowerLeft", "LowerCenter", "LowerRight"};

// Gives both layout groups the same field names. A pointer to an inherited member has the type of
// the class that declares it, so each one is cast to a member pointer of T; it still designates
// the same member.
template <class T>
void layoutGroupFields(TypeBuilder<T>& b) {
    // The fields live in the base classes; the builder wants members of T.
    b.field("padding", static_cast<RectOffset T::*>(&T::padding))
        .enumField("childAlignment", static_cast<TextAnchor T::*>(&T::childAlignment), kAnchors)
        .field("spacing", static_cast<float T::*>(&T::spacing))
        .field("childForceExpandWidth", static_cast<bool T::*>(&T::childForceExpandWidth))
        .field("childForceExpandHeight", static_cast<bool T::*>(&T::childForceExpandHeight))
        .field("childControlWidth", static_cast<bool T::*>(&T::childControlWidth))
        .field("childControlHeight", static_cast<bool T::*>(&T::childControlHeight))
        .field("childScaleWidth", static_cast<bool T::*>(&T::childScaleWidth))
        .field("childScaleHeight", static_cast<bool T::*>(&T::childScaleHeight))
        .field("reverseArrangement", static_cast<bool T::*>(&T::reverseArrangement));
}

}  // namespace

// The strings here are the scene file format: renaming one stops existing files from matching.
// Types named in base<>() are registered earlier, Graphic before Text, Image and RawImage, and
// Selectable before Button, InputField and Slider; keep that order when adding types.
void registerUiTypes() {
    auto rect = registerType<RectTransform>("RectTransform")
                    .field("anchorMin", &RectTransform::anchorMin_)
                    .field("anchorMax", &RectTransform::anchorMax_)
                    .field("pivot", &RectTransform::pivot_)
                    .field("sizeDelta", &RectTransform::sizeDelta_);
    {
        // Built by hand because reading and copying differ. A file's value is stored straight into
        // the member, while a clone receives what the source's anchoredPosition() returns, so a
        // result the getter works out is what the clone starts from.
        FieldInfo f;
        f.name = "anchoredPosition";
        f.read = [](Component& c, const nlohmann::json& j, LoadContext& ctx) {
            FieldCodec<Vector2>::read(j, static_cast<RectTransform&>(c).anchoredPosition_, ctx);
        };
        f.copy = [](const Component& s, Component& d, CloneContext&) {
            static_cast<RectTransform&>(d).anchoredPosition_ = static_cast<const RectTransform&>(s).anchoredPosition();
        };
        rect.info().fields.push_back(std::move(f));
    }
    // The flag picks the setter: true for the minimum corner, false for the maximum. Each offset
    // defers its own callback, so a file may give just one of them.
    offsetField(rect, "offsetMin", true);
    offsetField(rect, "offsetMax", false);

    // Enum name lists given inline follow the same rule as kAnchors: their order has to match the
    // enumerators.
    registerType<Canvas>("Canvas")
        .enumField("renderMode", &Canvas::renderMode, {"ScreenSpaceOverlay", "ScreenSpaceCamera", "WorldSpace"})
        .field("worldCamera", &Canvas::worldCamera)
        .field("planeDistance", &Canvas::planeDistance)
        .field("sortingOrder", &Canvas::sortingOrder);

    registerType<CanvasScaler>("CanvasScaler")
        .enumField("uiScaleMode", &CanvasScaler::uiScaleMode, {"ConstantPixelSize", "ScaleWithScreenSize"})
        .field("scaleFactor", &CanvasScaler::scaleFactor)
        .field("referenceResolution", &CanvasScaler::referenceResolution)
        .enumField("screenMatchMode", &CanvasScaler::screenMatchMode, {"MatchWidthOrHeight", "Expand", "Shrink"})
        .field("matchWidthOrHeight", &CanvasScaler::matchWidthOrHeight)
        .field("referencePixelsPerUnit", &CanvasScaler::referencePixelsPerUnit);

    registerType<CanvasGroup>("CanvasGroup")
        .field("alpha", &CanvasGroup::alpha)
        .field("interactable", &CanvasGroup::interactable)
        .field("blocksRaycasts", &CanvasGroup::blocksRaycasts)
        .field("ignoreParentGroups", &CanvasGroup::ignoreParentGroups);

    registerType<Mask>("Mask").field("showMaskGraphic", &Mask::showMaskGraphic);
    registerType<RectMask2D>("RectMask2D");

    // Registered as a type of its own so that color and raycastTarget are listed once and shared
    // through base<Graphic>().
    registerType<Graphic>("Graphic").field("color", &Graphic::color).field("raycastTarget", &Graphic::raycastTarget);

    registerType<Text>("Text")
        .base<Graphic>()
        .field("text", &Text::text)
        .field("font", &Text::font)
        .field("fontSize", &Text::fontSize)
        .enumField("fontStyle", &Text::fontStyle, {"Normal", "Bold", "Italic", "BoldAndItalic"})
        .enumField("alignment", &Text::alignment, kAnchors)
        .enumField("horizontalOverflow", &Text::horizontalOverflow, {"Wrap", "Overflow"})
        .enumField("verticalOverflow", &Text::verticalOverflow, {"Truncate", "Overflow"})
        .field("lineSpacing", &Text::lineSpacing)
        .field("supportRichText", &Text::supportRichText)
        .field("resizeTextForBestFit", &Text::resizeTextForBestFit)
        .field("resizeTextMinSize", &Text::resizeTextMinSize)
        .field("resizeTextMaxSize", &Text::resizeTextMaxSize);

    // The builder is kept in a variable because fillAmount is added to it after the chain.
    auto image = registerType<Image>("Image")
                     .base<Graphic>()
                     .field("sprite", &Image::sprite)
                     // "type" names the component in scene files, so the image type is "imageType".
                     .enumField("imageType", &Image::type, {"Simple", "Sliced", "Tiled", "Filled"})
                     .enumField("fillMethod", &Image::fillMethod,
                                {"Horizontal", "Vertical", "Radial90", "Radial180", "Radial360"})
                     .field("fillOrigin", &Image::fillOrigin)
                     .field("fillClockwise", &Image::fillClockwise)
                     .field("fillCenter", &Image::fillCenter)
                     .field("preserveAspect", &Image::preserveAspect);
    // Loading and cloning both go through setFillAmount instead of writing a member directly.
    accessorField<Image, float>(image, "fillAmount", [](const Image& i) { return i.fillAmount(); },
                                [](Image& i, const float& v) { i.setFillAmount(v); });

    registerType<RawImage>("RawImage")
        .base<Graphic>()
        .field("texture", &RawImage::texture)
        .field("uvRect", &RawImage::uvRect);

    // The transition, target graphic and state colors listed here also serve the button, input
    // field and slider, which name this type as their base.
    registerType<Selectable>("Selectable")
        .field("interactable", &Selectable::interactable)
        .enumField("transition", &Selectable::transition, {"None", "ColorTint"})
        .field("targetGraphic", &Selectable::targetGraphic)
        .field("normalColor", &Selectable::normalColor)
        .field("highlightedColor", &Selectable::highlightedColor)
        .field("pressedColor", &Selectable::pressedColor)
        .field("selectedColor", &Selectable::selectedColor)
        .field("disabledColor", &Selectable::disabledColor)
        .field("colorMultiplier", &Selectable::colorMultiplier);

    registerType<Button>("Button").base<Selectable>().field("onClick", &Button::onClick);

    auto input = registerType<InputField>("InputField")
                     .base<Selectable>()
                     .field("textComponent", &InputField::textComponent)
                     .field("placeholder", &InputField::placeholder)
                     .field("characterLimit", &InputField::characterLimit)
                     .enumField("contentType", &InputField::contentType,
                                {"Standard", "Autocorrected", "IntegerNumber", "DecimalNumber", "Alphanumeric",
                                 "Name", "EmailAddress", "Password", "Pin", "Custom"})
                     .field("readOnly", &InputField::readOnly)
                     .field("caretColor", &InputField::caretColor)
                     .field("caretBlinkRate", &InputField::caretBlinkRate)
                     .field("onValueChanged", &InputField::onValueChanged)
                     .field("onEndEdit", &InputField::onEndEdit);
    // The non-notifying setter is used so that loading or cloning an input field does not look
    // like an edit to the onValueChanged listeners.
    accessorField<InputField, std::string>(input, "text", [](const InputField& f) { return f.text(); },
                                           [](InputField& f, const std::string& v) { f.setTextWithoutNotify(v); });

    // The value is bound directly to value_, not to a setter as fillAmount is. What is read
    // therefore does not depend on whether the file lists minValue, maxValue and wholeNumbers
    // before or after it.
    registerType<Slider>("Slider")
        .base<Selectable>()
        .field("fillRect", &Slider::fillRect)
        .field("handleRect", &Slider::handleRect)
        .enumField("direction", &Slider::direction, {"LeftToRight", "RightToLeft", "BottomToTop", "TopToBottom"})
        .field("minValue", &Slider::minValue)
        .field("maxValue", &Slider::maxValue)
        .field("wholeNumbers", &Slider::wholeNumbers)
        .field("value", &Slider::value_)
        .field("onValueChanged", &Slider::onValueChanged);

    registerType<ScrollRect>("ScrollRect")
        .field("content", &ScrollRect::content)
        .field("viewport", &ScrollRect::viewport)
        .field("horizontal", &ScrollRect::horizontal)
        .field("vertical", &ScrollRect::vertical)
        .enumField("movementType", &ScrollRect::movementType, {"Unrestricted", "Elastic", "Clamped"})
        .field("elasticity", &ScrollRect::elasticity)
        .field("inertia", &ScrollRect::inertia)
        .field("decelerationRate", &ScrollRect::decelerationRate)
        .field("scrollSensitivity", &ScrollRect::scrollSensitivity)
        .field("onValueChanged", &ScrollRect::onValueChanged);

    // layoutGroupFields takes the builder by non-const reference, hence the named variables here
    // and for the vertical group.
    auto horizontal = registerType<HorizontalLayoutGroup>("HorizontalLayoutGroup");
    layoutGroupFields(horizontal);
    auto verticalGroup = registerType<VerticalLayoutGroup>("VerticalLayoutGroup");
    layoutGroupFields(verticalGroup);

    // The file name layoutPriority maps to the member priority, since layoutPriority is the name
    // of the virtual method in UIBehaviour. By that interface's convention, a size of -1 means no
    // value and a negative priority takes no part in layout.
    registerType<LayoutElement>("LayoutElement")
        .field("ignoreLayout", &LayoutElement::ignoreLayout)
        .field("minWidth", &LayoutElement::minWidth)
        .field("minHeight", &LayoutElement::minHeight)
        .field("preferredWidth", &LayoutElement::preferredWidth)
        .field("preferredHeight", &LayoutElement::preferredHeight)
        .field("flexibleWidth", &LayoutElement::flexibleWidth)
        .field("flexibleHeight", &LayoutElement::flexibleHeight)
        .field("layoutPriority", &LayoutElement::priority);

    // Both axes take the same names; keep the two lists alike.
    registerType<ContentSizeFitter>("ContentSizeFitter")
        .enumField("horizontalFit", &ContentSizeFitter::horizontalFit, {"Unconstrained", "MinSize", "PreferredSize"})
        .enumField("verticalFit", &ContentSizeFitter::verticalFit, {"Unconstrained", "MinSize", "PreferredSize"});

    registerType<PointerHandler>("PointerHandler").field("dragWithoutThreshold", &PointerHandler::dragWithoutThreshold);

    // The callback looks up the engine on each call and captures nothing, so registration may come
    // before the engine exists and no stale pointer is kept. Without a current engine the list is
    // left as it came. buildUiDrawList appends, and it gives the list a nonzero version only if
    // the list arrives empty.
    RenderSystem::setUiDrawListProvider([](UiDrawList& list) {
        if (Engine* e = Engine::current()) buildUiDrawList(e->scene(), list);
    });
}

}  // namespace engine
