#pragma once
// The scene's UI event system: keeps the active canvases, casts the pointer into them, and dispatches
// press, release, click, drag and scroll events to the UI components under it. It runs in beginFrame,
// after input is sampled. A click fires on release over the object that took the press (the press and
// the release both on it, no drag taken over by another handler in between).
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/Ref.h"
#include "platform/core/SceneSystem.h"
#include "platform/ui/UIBehaviour.h"

namespace engine {

class Canvas;
class Graphic;

// The UI event dispatch of one scene.
class EventSystem : public SceneSystem {
public:
    explicit EventSystem(Scene& scene);

    // The event system of the running engine's scene (made on first use); nullptr without an engine.
    static EventSystem* current();

    // Pixels the pointer must move from the press before a drag begins.
    int pixelDragThreshold = 10;

    // True when the pointer is over a ray-cast target of an active canvas.
    bool isPointerOverGameObject() const;
    // Every UI hit at a screen point, topmost (drawn last) first.
    std::vector<RaycastResult> raycastAll(Vector2 screenPoint) const;
    void raycastAll(const PointerEventData& data, std::vector<RaycastResult>& out) const;

    GameObject* currentSelectedGameObject() const { return selected_.get(); }
    // Moves the keyboard focus (deselecting the previous object); nullptr clears it.
    void setSelectedGameObject(GameObject* g);
    // The pointer as of this frame's dispatch.
    const PointerEventData& pointer() const { return data_; }

    // Canvases register themselves while enabled.
    void addCanvas(Canvas& c);
    void removeCanvas(Canvas& c);
    // Active root canvases in drawing order: world space, then screen space with a camera, then overlay;
    // by sorting order within each, then by hierarchy order.
    std::vector<Canvas*> rootCanvasesInDrawOrder() const;
    // The same list, kept between calls: sorted again only when a canvas, its place in the hierarchy, its
    // activation, render mode or sorting order changed. Valid until the next call or canvas change.
    const std::vector<Canvas*>& cachedRootCanvasesInDrawOrder() const;

    // One drawn graphic with the state its ancestors give it.
    struct GraphicEntry {
        Graphic* graphic;
        Canvas* canvas;      // root canvas
        float alpha;         // product of the canvas groups above
        bool blocksRaycasts;
        bool interactable;
        math::Rect clip;     // screen-pixel clip of the masks above; width < 0: none
        bool drawn;          // false for a mask graphic that only clips
    };
    // Every active, enabled graphic of the active root canvases, in drawing order. Kept for the rest of
    // the frame while no rect, transform, object or component changes; valid until the next call.
    const std::vector<GraphicEntry>& graphicsInDrawOrder() const;

    void beginFrame() override;
    void lateFrame() override;

    // Runs the pointer dispatch for the current input state (what beginFrame does, without the layout pass).
    void processPointer();

private:
    friend class Canvas;
    // A transform on the way from the scene roots to a root canvas of the cached order, with its parent and
    // its place among the parent's children (or the scene roots) when the order was built.
    struct PathNode {
        const Transform* t;
        const Transform* parent;
        std::size_t index;
    };
    // What the cached order was built from, one entry per registered canvas.
    struct CanvasState {
        Canvas* canvas;
        bool active;
        int rank;
        int sortingOrder;
    };
    // Canvas hooks: a canvas came, went, moved in the hierarchy or changed which canvases are roots.
    void canvasesChanged() { ++canvasVersion_; }
    bool drawOrderValid() const;
    void rebuildDrawOrder() const;

    void press(std::vector<RaycastResult>& hits);
    void drag();
    void release(std::vector<RaycastResult>& hits);
    void scroll(std::vector<RaycastResult>& hits);
    void updateSelected();

    mutable std::vector<Ref<Canvas>> canvases_;
    unsigned long canvasVersion_ = 0;
    mutable unsigned long orderVersion_ = ~0ul;
    // The scene's structure version when the order was last built or checked in full.
    mutable unsigned long orderStructure_ = ~0ul;
    mutable std::vector<CanvasState> orderStates_;
    // Every transform on the paths to the root canvases, each once.
    mutable std::vector<PathNode> orderPaths_;
    // Scratch of rebuildDrawOrder, kept so that a rebuild reuses its storage.
    struct DrawItem {
        Canvas* canvas;
        int rank, order;
        int seq;   // place in hierarchy order; -1 until the walk reaches it
        int next;  // the next item on the same object, or -1
    };
    // The transforms on the way from the scene roots to the root canvases, for the walk that puts them in
    // hierarchy order: open addressing by address, entries of older rebuilds count as empty.
    struct PathMark {
        const Transform* t = nullptr;
        unsigned long stamp = 0;
        int item = -1;                        // first item on this object, or -1 for a transform above one
        const Transform* onlyChild = nullptr;  // the first marked child
        int markedKids = 0;
    };
    struct PathStep {
        const Transform* t;
        std::size_t child;  // next child to look at
        const PathMark* mark;
    };
    PathMark* findMark(const Transform* t) const;
    // Marks `t` (an item's object when item >= 0) and the transforms above it.
    void markPath(const Transform* t, int item) const;
    mutable std::vector<DrawItem> itemScratch_;
    // Sibling indices from the top down of the canvases the walk does not reach.
    mutable std::vector<std::vector<int>> unreachedKeys_;
    mutable std::vector<PathMark> marks_;
    mutable std::size_t markCount_ = 0;
    mutable unsigned long markStamp_ = 0;
    mutable std::size_t markedRoots_ = 0;
    mutable const Transform* onlyRoot_ = nullptr;  // the first marked root
    mutable std::vector<PathStep> walk_;
    mutable std::vector<int> visited_;  // items in the order the walk reached them
    mutable std::vector<Canvas*> order_;
    // The graphics list and what it was built from.
    mutable std::vector<GraphicEntry> graphics_;
    mutable bool graphicsBuilt_ = false;
    mutable long graphicsFrame_ = 0;
    mutable unsigned long graphicsStamps_[4] = {};
    // Hits of the last pointer test, reused by the next.
    mutable std::vector<RaycastResult> hitScratch_;
    PointerEventData data_;
    Ref<GameObject> selected_;
    Vector2 lastPosition_{0};
    bool hasLastPosition_ = false;
    bool selecting_ = false;
};

// Finds the nearest object, from `g` up, with an active UI component handling `event`; nullptr when none.
GameObject* findEventHandler(GameObject* g, unsigned event);
// Calls `event` on every active, enabled UI component of `g` that handles it. False when none did.
bool executeEvent(GameObject* g, unsigned event, PointerEventData& data);

}  // namespace engine
