#pragma once
// The root of a UI tree: how it is placed (over the screen, in front of a camera, or in the world), its
// drawing order among canvases, and the layout pass over its elements. A screen-space root canvas sizes
// its RectTransform to the screen divided by the scale factor and sits at the screen centre, so canvas
// units times the scale factor are screen pixels.
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"

namespace engine {

class Camera;
class RectTransform;
class Scene;

enum class RenderMode { ScreenSpaceOverlay, ScreenSpaceCamera, WorldSpace };

// A UI root and its placement.
class Canvas : public Behaviour {
public:
    using RenderMode = engine::RenderMode;  // also reachable as Canvas::RenderMode

    Canvas();
    ~Canvas() override;

    RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
    Ref<Camera> worldCamera;    // the camera of a ScreenSpaceCamera canvas; the event camera of a world one
    float planeDistance = 100;  // ScreenSpaceCamera: distance of the canvas plane in front of the camera
    int sortingOrder = 0;       // canvases draw in increasing order; equal orders keep the hierarchy order

    // No canvas above this one.
    bool isRootCanvas() const;
    Canvas* rootCanvas();
    // Screen pixels per canvas unit from the CanvasScaler on this (root) canvas; 1 without one.
    float scaleFactor() const;
    // The rectangle's size in canvas units.
    Vector2 size() const;
    // A ScreenSpaceCamera canvas without a camera behaves as an overlay.
    RenderMode effectiveRenderMode() const;
    // Camera that maps screen points to this canvas: none for overlay, the world camera otherwise
    // (a world-space canvas without one uses the main camera).
    Camera* eventCamera() const;

    // Places a screen-space root canvas for the current screen size; true when its rect changed.
    bool placeRoot();
    // Places the root, then runs layout groups and size fitters and places every active element.
    void updateLayout();
    // Lays out every active canvas of the running scene.
    static void forceUpdateCanvases();
    // Lays out the active root canvases that changed since their last layout (a rect, the hierarchy or
    // activation below them, the screen size), and those whose layout groups or size fitters follow
    // contents such as texts.
    static void updateCanvases(Scene& scene);
    // Asks for this canvas's root to be laid out at the next pass.
    void markLayoutDirty() { rootCanvas()->layoutDirty_ = true; }
    // A layout pass is running.
    static bool layingOut() { return s_layingOut > 0; }
    // This (root) canvas is to be laid out at the next pass.
    bool layoutPending() const { return layoutDirty_; }

    void awake() override;
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;
    void onParentChanged() override;

private:
    friend class EventSystem;
    friend class RectTransform;
    int eventIndex_ = -1;  // place in the event system's canvas list
    void layoutNow();
    static int s_layingOut;
    bool layoutDirty_ = true;
    bool followsContent_ = false;  // has layout groups or size fitters
    bool placed_ = false;
    bool lastDriven_ = false;
    bool bound_ = false;  // bindRect(true) set a rect's driver since the last bindRect(false)
    Vector2 lastSize_{0};
    // A world-space canvas places itself: nothing for placeRoot to do once it is unbound.
    bool placedInWorld() const { return placed_ && !lastDriven_ && renderMode == RenderMode::WorldSpace; }
    RectTransform* ensureRect();
    // ensureRect(), kept until the hierarchy changes (a component destroyed or freed moves it).
    RectTransform* keptRect();
    // The rect on this object or nullptr, kept the same way (nothing is added).
    RectTransform* rectIfAny() const;
    mutable RectTransform* rect_ = nullptr;
    mutable unsigned long rectEpoch_ = 0;
    void bindRect(bool on);
    void bindRect(RectTransform* rt, bool on);
    // rootCanvas() given this object's rect (or nullptr without one).
    Canvas* rootCanvasVia(const RectTransform* rt);
    // The factor of the CanvasScaler on this object; 1 without an enabled one.
    float scalerFactor() const;
    // Tells the event system that the set of root canvases or their order may have changed.
    void canvasesChanged();
};

// Registers the component types of this header; listed in registerPlatformTypes.
void registerCanvasTypes();

}  // namespace engine
