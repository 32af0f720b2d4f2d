#pragma once
// The rectangle of a UI element, set beside its Transform: anchors in the parent's rect, a pivot, a size
// and a position from the anchors. It writes the Transform's local x and y (z, rotation and scale stay the
// Transform's own); moving the Transform directly (a tween, setParent keeping the world position) moves
// the anchored position with it. A RectTransform whose parent has none keeps its Transform as it is and
// reads its local x, y as the anchored position (world-space canvases are placed that way).
#include <array>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"
#include "platform/core/Transform.h"

namespace engine {

class Canvas;
class CloneContext;

// A UI element's rectangle in its parent's.
class RectTransform : public Component {
public:
    enum class Axis { Horizontal, Vertical };
    enum class Edge { Left, Right, Top, Bottom };

    RectTransform();

    Vector2 anchorMin() const { return anchorMin_; }
    void setAnchorMin(Vector2 v);
    Vector2 anchorMax() const { return anchorMax_; }
    void setAnchorMax(Vector2 v);
    Vector2 pivot() const { return pivot_; }
    void setPivot(Vector2 v);
    // Size relative to the anchors' span in the parent (the plain size when the anchors meet).
    Vector2 sizeDelta() const { return sizeDelta_; }
    void setSizeDelta(Vector2 v);
    // Position of the pivot relative to the anchors' reference point.
    Vector2 anchoredPosition() const;
    void setAnchoredPosition(Vector2 v);
    Vector3 anchoredPosition3D() const;
    void setAnchoredPosition3D(const Vector3& v);
    // Lower-left and upper-right corners relative to the lower-left and upper-right anchors.
    Vector2 offsetMin() const;
    void setOffsetMin(Vector2 v);
    Vector2 offsetMax() const;
    void setOffsetMax(Vector2 v);

    // The rectangle in local space, relative to the pivot (x, y is its lower-left corner).
    math::Rect rect() const;
    // Corners in local space (z = 0) and in world space: bottom-left, top-left, top-right, bottom-right.
    std::array<Vector3, 4> localCorners() const;
    std::array<Vector3, 4> worldCorners();
    void getWorldCorners(Vector3 out[4]);
    void getLocalCorners(Vector3 out[4]) const;

    // Sets the size along an axis keeping the anchors (sizeDelta changes so the rect has that size).
    void setSizeWithCurrentAnchors(Axis axis, float size);
    // Anchors to one edge of the parent at `inset` from it, with the given size along that axis.
    void setInsetAndSizeFromParentEdge(Edge edge, float inset, float size);

    // The parent's RectTransform, or nullptr.
    RectTransform* parentRect() const {
        if (parentRectEpoch_ == Transform::hierarchyEpoch() && (!parentRect_ || !parentRect_->destroyedFlag()))
            return parentRect_;
        return findParentRect();
    }
    // The size of the parent's rect (zero without a parent rect).
    Vector2 parentSize() const;
    // The root canvas above (or on) this object, or nullptr.
    Canvas* rootCanvas() const {
        if (rootCanvasEpoch_ == Transform::hierarchyEpoch()) return rootCanvas_;
        return findRootCanvas();
    }

    // Writes the Transform's local x and y from the anchors and the parent rect.
    void place();
    // Places this rect and its ancestors, top down (before reading world positions).
    void placeChain();

    void awake() override;
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;
    void onParentChanged() override;

    // Bumped by every change that can move or resize a rect; cached rects of older epochs are recomputed.
    static unsigned long rectEpoch() { return s_epoch; }

private:
    friend class Canvas;
    friend void registerRectTransformTypes();
    // A field, the hierarchy or the set of rects changed: cached rects go and the root canvas lays out again.
    void changed();
    // parentRect() and rootCanvas() when the kept answer is out of date.
    RectTransform* findParentRect() const;
    Canvas* findRootCanvas() const;
    // changed() for a rect leaving the layout (disabled or destroyed).
    void leave();
    // A copy being made takes the source's kept parent rect and root canvas, mapped into the copy, where
    // they are sure to be what a lookup would find there.
    void keepAnswersOf(const RectTransform& src, const CloneContext& ctx);
    static unsigned long s_epoch;
    mutable math::Rect rect_{};
    mutable unsigned long rectEpoch_ = 0;
    mutable Canvas* rootCanvas_ = nullptr;
    mutable unsigned long rootCanvasEpoch_ = 0;  // Transform::hierarchyEpoch() when rootCanvas_ was found
    mutable RectTransform* parentRect_ = nullptr;
    mutable unsigned long parentRectEpoch_ = 0;  // Transform::hierarchyEpoch() when parentRect_ was found
    Vector2 referencePoint(const math::Rect& parent) const;
    // Takes a move of the Transform into the anchored position before another field changes.
    void absorbTransformMove();

    Vector2 anchorMin_{0.5f, 0.5f};
    Vector2 anchorMax_{0.5f, 0.5f};
    Vector2 pivot_{0.5f, 0.5f};
    Vector2 sizeDelta_{100, 100};
    Vector2 anchoredPosition_{0, 0};
    Vector2 placed_{0, 0};   // local x, y this rect last wrote to the Transform
    bool hasPlaced_ = false;
    bool awake_ = false;     // setters place at once only after awake (not while loading or cloning)
    Transform* placedParent_ = nullptr;
    Ref<Canvas> driver_;     // a screen-space root canvas sizes this rect to the screen
    Vector2 drivenSize_{0, 0};
};

// Registers the component types of this header; listed in registerPlatformTypes.
void registerRectTransformTypes();

}  // namespace engine
