#pragma once
// Automatic layout: elements that state their sizes, groups that arrange their children in a row or a
// column, and a fitter that sizes a rect to its content. The canvas layout pass runs them top down.
#include <atomic>
#include <vector>

#include "platform/ui/TextAnchor.h"
#include "platform/ui/UIBehaviour.h"

namespace engine {

// Padding inside a rect, in canvas units.
struct RectOffset {
    int left = 0, right = 0, top = 0, bottom = 0;
    int horizontal() const { return left + right; }
    int vertical() const { return top + bottom; }
};

// Overrides the sizes a layout group reads from an element (-1: not set).
class LayoutElement : public UIBehaviour {
public:
    bool ignoreLayout = false;
    float minWidth = -1, minHeight = -1;
    float preferredWidth = -1, preferredHeight = -1;
    float flexibleWidth = -1, flexibleHeight = -1;
    int priority = 1;

    int layoutPriority() const override { return priority; }
    float minSize(int axis) const override { return axis == 0 ? minWidth : minHeight; }
    float preferredSize(int axis) const override { return axis == 0 ? preferredWidth : preferredHeight; }
    float flexibleSize(int axis) const override { return axis == 0 ? flexibleWidth : flexibleHeight; }
};

// The sizes of a rect for layout: the highest-priority value each of its layout components gives.
class LayoutUtility {
public:
    static float getMinSize(RectTransform& rect, int axis);
    static float getPreferredSize(RectTransform& rect, int axis);
    static float getFlexibleSize(RectTransform& rect, int axis);
    static float getPreferredWidth(RectTransform& rect) { return getPreferredSize(rect, 0); }
    static float getPreferredHeight(RectTransform& rect) { return getPreferredSize(rect, 1); }
};

// Arranges the active children (not ignoring layout) inside the padding of its rect.
class LayoutGroup : public UIBehaviour {
public:
    LayoutGroup();
    ~LayoutGroup() override;
    RectOffset padding;
    TextAnchor childAlignment = TextAnchor::UpperLeft;

    // Sets the children's anchors, sizes and positions.
    virtual void arrange() = 0;
    std::vector<RectTransform*> layoutChildren() const;

    int layoutPriority() const override { return 0; }
};

// A row or a column of children: spacing, and whether the group sizes them or only places them.
class HorizontalOrVerticalLayoutGroup : public LayoutGroup {
public:
    float spacing = 0;
    bool childForceExpandWidth = true;
    bool childForceExpandHeight = true;
    bool childControlWidth = true;
    bool childControlHeight = true;
    bool childScaleWidth = false;
    bool childScaleHeight = false;
    bool reverseArrangement = false;

    void arrange() override;
    float minSize(int axis) const override;
    float preferredSize(int axis) const override;
    float flexibleSize(int axis) const override;

protected:
    explicit HorizontalOrVerticalLayoutGroup(bool vertical) : vertical_(vertical) {}

private:
    struct Totals {
        float min = 0, preferred = 0, flexible = 0;
    };
    Totals totals(int axis) const;
    void childSizes(RectTransform& child, int axis, float& min, float& preferred, float& flexible) const;
    float startOffset(int axis, float requiredWithoutPadding) const;
    void setAlongAxis(int axis);
    bool vertical_;
};

// Places the children left to right.
class HorizontalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
public:
    HorizontalLayoutGroup() : HorizontalOrVerticalLayoutGroup(false) {}
};

// Places the children top to bottom.
class VerticalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
public:
    VerticalLayoutGroup() : HorizontalOrVerticalLayoutGroup(true) {}
};

// Sizes its rect to the minimum or preferred size of its content on each axis.
class ContentSizeFitter : public UIBehaviour {
public:
    enum class FitMode { Unconstrained, MinSize, PreferredSize };
    FitMode horizontalFit = FitMode::Unconstrained;
    FitMode verticalFit = FitMode::Unconstrained;

    ContentSizeFitter();
    ~ContentSizeFitter() override;
    void apply();
};

// Runs the layout pass of one subtree at once (after changing what a layout group arranges).
class LayoutRebuilder {
public:
    static void forceRebuildLayoutImmediate(RectTransform& rect);
    // The layout pass over `g` and its active descendants; returns how many layout groups and size
    // fitters (enabled or not) it met on active objects.
    static int layoutSubtree(GameObject& g);
    // Layout groups and size fitters that exist (in any scene); with none, a layout pass only places rects.
    static int driverCount() { return s_drivers.load(std::memory_order_relaxed); }

private:
    friend class LayoutGroup;
    friend class ContentSizeFitter;
    static std::atomic<int> s_drivers;
};

// Registers the component types of this header; listed in registerPlatformTypes.
void registerLayoutGroupTypes();

}  // namespace engine
