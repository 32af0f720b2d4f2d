/*
 * Computes sizes and positions for UI rects in two walks over a subtree. The first runs size
 * fitters from the leaves up, so that a parent measures children that already have their size; the
 * second places each rect and runs its layout groups from the top down, so that a group divides a
 * rect whose own size is settled. Groups and fitters both ask LayoutUtility for sizes, and a group
 * answers such a query from its own children, so nested groups are measured recursively. A shared
 * count of existing groups and fitters lets a pass skip the sizing work when there are none.
 */
#include "platform/ui/LayoutGroup.h"

#include <algorithm>
#include <climits>
#include <functional>
#include <nlohmann/json.hpp>

#include "platform/core/GameObject.h"
#include "platform/core/TypeRegistry.h"
#include "platform/ui/RectTransform.h"

namespace engine {

namespace {

// The highest layout priority wins, and at equal priority the larger value. With a group (priority
// 0) reporting 120 and a LayoutElement (priority 1) set to 80 the result is 80; if the element is
// left at -1 it is passed over and the result is 120. The fallback is returned when no component
// gives a usable value.
float layoutProperty(RectTransform& rect, const std::function<float(const UIBehaviour&)>& get, float fallback) {
    float value = fallback;
    int maxPriority = INT_MIN;
    for (auto& c : rect.gameObject().components()) {
        auto* ub = componentCast<UIBehaviour>(c.get());
        if (!ub || !ub->alive() || !ub->isActiveAndEnabled()) continue;
        int priority = ub->layoutPriority();
        if (priority < 0 || priority < maxPriority) continue;
        float prop = get(*ub);
        // Written as a negation so that NaN is rejected along with the negative "not set" values.
        // This comes before maxPriority is raised, so an unset high-priority component does not
        // hide a lower one.
        if (!(prop >= 0)) continue;
        if (priority > maxPriority) {
            value = prop;
            maxPriority = priority;
        } else if (prop > value) {
            value = prop;
        }
    }
    return value;
}

// `pos` is the distance from the parent's left or top edge to the child's near edge. Without
// `setSize` the `size` argument is ignored and the child's own sizeDelta is used.
void setChildAlongAxis(RectTransform& child, int axis, float pos, float size, float scale, bool setSize) {
    Vector2 aMin = child.anchorMin(), aMax = child.anchorMax();
    // With both anchors on the parent's top left corner, sizeDelta is the child's actual size and
    // the anchored position is measured from that corner, which the arithmetic below relies on.
    if (aMin != Vector2(0, 1) || aMax != Vector2(0, 1)) {
        child.setAnchorMin({0, 1});
        child.setAnchorMax({0, 1});
    }
    Vector2 sd = child.sizeDelta();
    if (setSize) {
        sd[axis] = size;
        child.setSizeDelta(sd);
    }
    float s = sd[axis];
    Vector2 ap = child.anchoredPosition();
    // The anchored position refers to the pivot, and y grows upwards. For pos 10, size 100, pivot
    // 0.5 and scale 1, x becomes 10 + 50 = 60 and y becomes -10 - 50 = -60.
    ap[axis] = axis == 0 ? pos + s * child.pivot()[axis] * scale : -pos - s * (1 - child.pivot()[axis]) * scale;
    child.setAnchoredPosition(ap);
}

}  // namespace

float LayoutUtility::getMinSize(RectTransform& rect, int axis) {
    return layoutProperty(rect, [axis](const UIBehaviour& u) { return u.minSize(axis); }, 0);
}

float LayoutUtility::getPreferredSize(RectTransform& rect, int axis) {
    float mn = getMinSize(rect, axis);
    float pref = layoutProperty(rect, [axis](const UIBehaviour& u) { return u.preferredSize(axis); }, 0);
    // Keeps the preferred size from falling below the minimum: minimum 50 with preferred 30 gives
    // 50.
    return std::max(mn, pref);
}

float LayoutUtility::getFlexibleSize(RectTransform& rect, int axis) {
    return layoutProperty(rect, [axis](const UIBehaviour& u) { return u.flexibleSize(axis); }, 0);
}

// Raised and lowered in constructors and destructors, so disabled components count too. Relaxed
// order is enough because the number guards no other data.
std::atomic<int> LayoutRebuilder::s_drivers{0};

LayoutGroup::LayoutGroup() { LayoutRebuilder::s_drivers.fetch_add(1, std::memory_order_relaxed); }
LayoutGroup::~LayoutGroup() { LayoutRebuilder::s_drivers.fetch_sub(1, std::memory_order_relaxed); }
ContentSizeFitter::ContentSizeFitter() { LayoutRebuilder::s_drivers.fetch_add(1, std::memory_order_relaxed); }
ContentSizeFitter::~ContentSizeFitter() { LayoutRebuilder::s_drivers.fetch_sub(1, std::memory_order_relaxed); }

// Keeps the order of the transform's children, which becomes the order of the row or column. One
// enabled LayoutElement with ignoreLayout takes the child out; a disabled one has no say.
std::vector<RectTransform*> LayoutGroup::layoutChildren() const {
    std::vector<RectTransform*> out;
    for (Transform* t : transform().children()) {
        GameObject& g = t->gameObject();
        if (!g.activeInHierarchy()) continue;
        auto* rt = g.getComponent<RectTransform>();
        if (!rt) continue;
        bool ignore = false;
        for (auto* le : g.getComponents<LayoutElement>()) ignore = ignore || (le->enabled() && le->ignoreLayout);
        if (!ignore) out.push_back(rt);
    }
    return out;
}

void HorizontalOrVerticalLayoutGroup::childSizes(RectTransform& child, int axis, float& min, float& preferred,
                                                 float& flexible) const {
    bool control = axis == 0 ? childControlWidth : childControlHeight;
    bool expand = axis == 0 ? childForceExpandWidth : childForceExpandHeight;
    // A child the group does not size counts with its current sizeDelta and cannot shrink. Force
    // expand below can still give it a wider slot, in which it is aligned but not stretched.
    if (!control) {
        min = child.sizeDelta()[axis];
        preferred = min;
        flexible = 0;
    } else {
        min = LayoutUtility::getMinSize(child, axis);
        preferred = LayoutUtility::getPreferredSize(child, axis);
        flexible = LayoutUtility::getFlexibleSize(child, axis);
    }
    if (expand) flexible = std::max(flexible, 1.0f);
}

// Along the group's direction the children's sizes add up; across it the largest child decides. A
// row with padding 20, spacing 10 and preferred widths 100 and 50 prefers 20 + 110 + 60 - 10 =
// 180. With no children the result is just the padding.
HorizontalOrVerticalLayoutGroup::Totals HorizontalOrVerticalLayoutGroup::totals(int axis) const {
    float pad = static_cast<float>(axis == 0 ? padding.horizontal() : padding.vertical());
    bool useScale = axis == 0 ? childScaleWidth : childScaleHeight;
    // True when `axis` runs across the group: y for a row, x for a column.
    bool across = vertical_ != (axis == 1);
    Totals t{pad, pad, 0};
    auto kids = layoutChildren();
    for (RectTransform* c : kids) {
        float mn, pref, flex;
        childSizes(*c, axis, mn, pref, flex);
        float scale = useScale ? c->transform().localScale()[axis] : 1.0f;
        mn *= scale;
        pref *= scale;
        flex *= scale;
        if (across) {
            t.min = std::max(mn + pad, t.min);
            t.preferred = std::max(pref + pad, t.preferred);
            t.flexible = std::max(flex, t.flexible);
        } else {
            t.min += mn + spacing;
            t.preferred += pref + spacing;
            t.flexible += flex;
        }
    }
    // The loop adds spacing after each child, one more than there are gaps. An empty group added
    // none, so nothing is taken back.
    if (!across && !kids.empty()) {
        t.min -= spacing;
        t.preferred -= spacing;
    }
    t.preferred = std::max(t.min, t.preferred);
    return t;
}

float HorizontalOrVerticalLayoutGroup::minSize(int axis) const { return totals(axis).min; }
float HorizontalOrVerticalLayoutGroup::preferredSize(int axis) const { return totals(axis).preferred; }
float HorizontalOrVerticalLayoutGroup::flexibleSize(int axis) const { return totals(axis).flexible; }

// Where the content begins once the free space is divided by the alignment. In a rect of 200 with
// padding 10 on both sides and content 100, an alignment factor of 0.5 gives 10 + (200 - 120) *
// 0.5 = 50. Content that is too large makes the free space negative, so a nonzero factor moves the
// start back past the padding.
float HorizontalOrVerticalLayoutGroup::startOffset(int axis, float requiredWithoutPadding) const {
    auto* rt = rectTransform();
    float available = rt ? rt->rect().size()[axis] : 0;
    float required = requiredWithoutPadding + static_cast<float>(axis == 0 ? padding.horizontal() : padding.vertical());
    float align = axis == 0 ? anchorX(childAlignment) : anchorYFromTop(childAlignment);
    return static_cast<float>(axis == 0 ? padding.left : padding.top) + (available - required) * align;
}

// Sizes and places the children on one axis, from the group's current rect. That rect must be
// final on this axis before the call.
void HorizontalOrVerticalLayoutGroup::setAlongAxis(int axis) {
    auto* rt = rectTransform();
    if (!rt) return;
    float size = rt->rect().size()[axis];
    bool control = axis == 0 ? childControlWidth : childControlHeight;
    bool useScale = axis == 0 ? childScaleWidth : childScaleHeight;
    float align = axis == 0 ? anchorX(childAlignment) : anchorYFromTop(childAlignment);
    bool across = vertical_ != (axis == 1);
    float pad = static_cast<float>(axis == 0 ? padding.horizontal() : padding.vertical());
    auto kids = layoutChildren();
    if (reverseArrangement) std::reverse(kids.begin(), kids.end());
    if (across) {
        float inner = size - pad;
        for (RectTransform* c : kids) {
            float mn, pref, flex;
            childSizes(*c, axis, mn, pref, flex);
            float scale = useScale ? c->transform().localScale()[axis] : 1.0f;
            // A flexible child fills the space inside the padding, another stops at its preferred
            // size, and neither goes below its minimum. With size 100 and padding 20, a flexible
            // child gets 80, one preferring 50 gets 50, and one with minimum 90 gets 90 and
            // overflows.
            float required = std::max(mn, std::min(inner, flex > 0 ? size : pref));
            float start = startOffset(axis, required * scale);
            if (control) {
                setChildAlongAxis(*c, axis, start, required, scale, true);
            } else {
                // The child keeps its size and is aligned inside the slot: a slot of 80, a child
                // of 50 and a factor of 0.5 shift it by 15.
                float offsetInCell = (required - c->sizeDelta()[axis]) * align;
                setChildAlongAxis(*c, axis, start + offsetInCell, 0, scale, false);
            }
        }
        return;
    }
    Totals t = totals(axis);
    float pos = static_cast<float>(axis == 0 ? padding.left : padding.top);
    float flexMultiplier = 0;
    float surplus = size - t.preferred;
    // Space beyond the preferred total moves the whole run when no child is flexible, and
    // otherwise is shared by flexible weight. A surplus of 120 over a total weight of 2 adds 60
    // for each unit. The padding is subtracted in the first case because startOffset adds it
    // again.
    if (surplus > 0) {
        if (t.flexible == 0) pos = startOffset(axis, t.preferred - pad);
        else if (t.flexible > 0) flexMultiplier = surplus / t.flexible;
    }
    // Where the rect lies between the minimum and preferred totals; all children shrink by the
    // same fraction. Minimum 100, preferred 200 and size 150 give 0.5. Below the minimum it clamps
    // to 0 and the children overflow; equal totals would divide by zero, so they skip the step.
    float minMaxLerp = 0;
    if (t.min != t.preferred) minMaxLerp = math::clamp01((size - t.min) / (t.preferred - t.min));
    for (RectTransform* c : kids) {
        float mn, pref, flex;
        childSizes(*c, axis, mn, pref, flex);
        float scale = useScale ? c->transform().localScale()[axis] : 1.0f;
        float childSize = math::lerpUnclamped(mn, pref, minMaxLerp) + flex * flexMultiplier;
        if (control) {
            setChildAlongAxis(*c, axis, pos, childSize, scale, true);
        } else {
            float offsetInCell = (childSize - c->sizeDelta()[axis]) * align;
            setChildAlongAxis(*c, axis, pos + offsetInCell, 0, scale, false);
        }
        // childSize is unscaled, so the scale is applied here to advance by the space the child
        // really covers.
        pos += childSize * scale + spacing;
    }
}

// Widths are written before heights are queried, so a child whose height depends on its width is
// measured at the new width.
void HorizontalOrVerticalLayoutGroup::arrange() {
    setAlongAxis(0);
    setAlongAxis(1);
}

// Horizontal goes first here too, so the vertical query sees the fitted width. The size is set
// through the current anchors, so a stretched rect also ends up at exactly that size.
void ContentSizeFitter::apply() {
    auto* rt = rectTransform();
    if (!rt) return;
    for (int axis = 0; axis < 2; ++axis) {
        FitMode fit = axis == 0 ? horizontalFit : verticalFit;
        if (fit == FitMode::Unconstrained) continue;
        float size = fit == FitMode::MinSize ? LayoutUtility::getMinSize(*rt, axis) : LayoutUtility::getPreferredSize(*rt, axis);
        rt->setSizeWithCurrentAnchors(axis == 0 ? RectTransform::Axis::Horizontal : RectTransform::Axis::Vertical, size);
    }
}

namespace {

// Children come first because a fitter here may measure a group that reads their sizeDelta. The
// return value also counts disabled groups and fitters, though only active and enabled fitters are
// applied. `g` itself is not tested for being active.
int fitSubtree(GameObject& g) {
    int drivers = 0;
    const auto& kids = g.transform().children();
    for (std::size_t i = 0; i < kids.size(); ++i)
        if (kids[i]->gameObject().activeInHierarchy()) drivers += fitSubtree(kids[i]->gameObject());
    for (std::size_t i = 0; i < g.components().size(); ++i) {
        Component* c = g.components()[i].get();
        if (c->destroyedFlag()) continue;
        if (componentCast<LayoutGroup>(c)) ++drivers;
        if (auto* f = componentCast<ContentSizeFitter>(c)) {
            ++drivers;
            if (f->isActiveAndEnabled()) f->apply();
        }
    }
    return drivers;
}

// The rect is placed before its groups run, and they run before the descent: arrange() writes the
// children's sizes, which the children's own groups then divide.
void arrangeSubtree(GameObject& g) {
    if (auto* rt = g.getComponent<RectTransform>()) rt->place();
    for (std::size_t i = 0; i < g.components().size(); ++i) {
        Component* c = g.components()[i].get();
        if (c->destroyedFlag()) continue;
        if (auto* lg = componentCast<LayoutGroup>(c))
            if (lg->isActiveAndEnabled()) lg->arrange();
    }
    const auto& kids = g.transform().children();
    for (std::size_t i = 0; i < kids.size(); ++i)
        if (kids[i]->gameObject().activeInHierarchy()) arrangeSubtree(kids[i]->gameObject());
}

// What arrangeSubtree does where no layout group exists.
void placeSubtree(GameObject& g) {
    if (auto* rt = g.getComponent<RectTransform>()) rt->place();
    const auto& kids = g.transform().children();
    for (std::size_t i = 0; i < kids.size(); ++i)
        if (kids[i]->gameObject().activeInHierarchy()) placeSubtree(kids[i]->gameObject());
}

}  // namespace

int LayoutRebuilder::layoutSubtree(GameObject& g) {
    // With no group or fitter in existence nothing can change a size, so one placing walk replaces
    // both walks.
    if (driverCount() == 0) {
        placeSubtree(g);
        return 0;
    }
    // Sizes first, children before parents; then positions, parents before children.
    int drivers = fitSubtree(g);
    arrangeSubtree(g);
    return drivers;
}

void LayoutRebuilder::forceRebuildLayoutImmediate(RectTransform& rect) {
    // The subtree pass starts at this rect, so the rects above it are placed first. Layout groups
    // above it are not run by that pass; to rearrange this rect among its siblings, call this on
    // the parent group's rect.
    rect.placeChain();
    layoutSubtree(rect.gameObject());
}

// Padding: [left, right, top, bottom] or {"left": l, "right": r, "top": t, "bottom": b}.
template <>
struct FieldCodec<RectOffset> {
    // The array form needs exactly four numbers. The object form may name just some sides, and
    // those left out keep the value they had. `names` and `parts` share one index, so their order
    // must match.
    static void read(const nlohmann::json& j, RectOffset& r, LoadContext& ctx) {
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
                if (i == 4) ctx.fail("a padding key (left, right, top, bottom), got \"" + k + "\"");
                FieldCodec<int>::read(v, *parts[i], ctx);
            }
            return;
        }
        ctx.fail("a padding [left, right, top, bottom] or {\"left\": ...}, got " + describe(j));
    }
    static void copy(const RectOffset& s, RectOffset& d, CloneContext&) { d = s; }
};

namespace {

// One list serves both the row and the column type, so a field added here is registered for both.
template <class T>
void layoutGroupFields(TypeBuilder<T>& b) {
    // The fields live in the base classes; the builder wants members of T.
    b.field("padding", static_cast<RectOffset T::*>(&T::padding))
        .enumField("childAlignment", static_cast<TextAnchor T::*>(&T::childAlignment), kTextAnchorNames)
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

void registerLayoutGroupTypes() {
    auto horizontal = registerType<HorizontalLayoutGroup>("HorizontalLayoutGroup");
    layoutGroupFields(horizontal);
    auto verticalGroup = registerType<VerticalLayoutGroup>("VerticalLayoutGroup");
    layoutGroupFields(verticalGroup);

    // The name "layoutPriority" maps to the member `priority`, since layoutPriority is the method
    // that returns it.
    registerType<LayoutElement>("LayoutElement")
        .field("ignoreLayout", &LayoutElement::ignoreLayout)
        .field("minWidth", &LayoutElement::minWidth)
        .field("minHeight", &LayoutElement::minHeight)
        .field("preferredWidth", &LayoutElement::preferredWidth)
        .field("preferredHeight", &LayoutElement::preferredHeight)
        .field("flexibleWidth", &LayoutElement::flexibleWidth)
        .field("flexibleHeight", &LayoutElement::flexibleHeight)
        .field("layoutPriority", &LayoutElement::priority);

    // The names follow the declaration order of FitMode; keep the two in step.
    registerType<ContentSizeFitter>("ContentSizeFitter")
        .enumField("horizontalFit", &ContentSizeFitter::horizontalFit, {"Unconstrained", "MinSize", "PreferredSize"})
        .enumField("verticalFit", &ContentSizeFitter::verticalFit, {"Unconstrained", "MinSize", "PreferredSize"});
}

}  // namespace engine
