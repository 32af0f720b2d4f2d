/*
 * Keeps the scene's enabled canvases, orders the root ones for drawing, and turns pointer input
 * into events on UI objects. The canvas order feeds a flat list of graphics from back to front,
 * which ray casts read backwards so that the topmost hit comes first. Both lists are cached and
 * checked against version stamps before use. In beginFrame layout comes first, then the pointer
 * events and the selected object's update, so hits are tested against rects that are already laid
 * out. Event handlers may change the scene, so targets are held as Refs and read again between
 * calls.
 */
#include "platform/ui/EventSystem.h"

#include <algorithm>
#include <cstdint>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/input/Input.h"
#include "platform/render/Camera.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Mask.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/RectTransformUtility.h"

namespace engine {

namespace {

// A higher rank draws later and is hit earlier: overlays lie above camera canvases, which lie
// above world-space ones.
int modeRank(RenderMode m) {
    switch (m) {
        case RenderMode::WorldSpace: return 0;
        case RenderMode::ScreenSpaceCamera: return 1;
        case RenderMode::ScreenSpaceOverlay: return 2;
    }
    return 2;
}

// A negative width means no clipping, so the other rectangle is returned whole. Rectangles that do
// not meet give size 0, not a negative one: spans 0..10 and 20..30 give max(0, 10 - 20) = 0, which
// still clips instead of reading as unlimited.
math::Rect intersect(const math::Rect& a, const math::Rect& b) {
    if (a.width < 0) return b;
    if (b.width < 0) return a;
    float x0 = std::max(a.xMin(), b.xMin()), y0 = std::max(a.yMin(), b.yMin());
    float x1 = std::min(a.xMax(), b.xMax()), y1 = std::min(a.yMax(), b.yMax());
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

// Depth-first walk that lists an object's own graphics before its children's, so children draw
// over their parents. Group state and clip are passed by value, so what one branch changes does
// not reach its siblings.
struct Walk {
    std::vector<EventSystem::GraphicEntry>& out;
    Canvas* canvas;
    const Camera* camera;

    void visit(GameObject& g, float alpha, bool blocks, bool interactable, math::Rect clip, bool drawn) {
        // Groups are gathered before any graphic is listed, so a group also covers graphics on its
        // own object whatever the component order. Nested alphas of 0.5 and 0.5 give 0.25; with
        // ignoreParentGroups on the inner group the result is 0.5.
        for (std::size_t i = 0; i < g.components().size(); ++i) {
            Component* c = g.components()[i].get();
            auto* group = c->destroyedFlag() ? nullptr : componentCast<CanvasGroup>(c);
            if (!group || !group->enabled()) continue;
            if (group->ignoreParentGroups) {
                alpha = group->alpha;
                blocks = group->blocksRaycasts;
                interactable = group->interactable;
            } else {
                alpha *= group->alpha;
                blocks = blocks && group->blocksRaycasts;
                interactable = interactable && group->interactable;
            }
        }
        bool hidesOwnGraphic = false;
        bool clips = false;
        for (auto& c : g.components()) {
            if (!c->alive() || !c->enabled()) continue;
            if (auto* m = componentCast<Mask>(c.get())) {
                clips = true;
                hidesOwnGraphic = hidesOwnGraphic || !m->showMaskGraphic;
            } else if (componentCast<RectMask2D>(c.get())) {
                clips = true;
            }
        }
        for (auto& c : g.components()) {
            auto* gr = componentCast<Graphic>(c.get());
            if (!gr || !gr->alive() || !gr->enabled()) continue;
            // The graphic of a mask that hides it is still listed, only marked as not drawn, so it
            // can still take pointer hits.
            out.push_back({gr, canvas, alpha, blocks, interactable, clip, drawn && !hidesOwnGraphic});
        }
        // The clip is narrowed after the object's own graphics were listed, so a mask limits its
        // descendants but not itself.
        if (clips)
            if (auto* rt = g.getComponent<RectTransform>()) clip = intersect(clip, RectTransformUtility::screenRect(*rt, camera));
        const auto& kids = g.transform().children();
        for (std::size_t i = 0; i < kids.size(); ++i)
            if (kids[i]->gameObject().activeInHierarchy())
                visit(kids[i]->gameObject(), alpha, blocks, interactable, clip, drawn);
    }
};

}  // namespace

EventSystem::EventSystem(Scene& scene) : SceneSystem(scene) {}

EventSystem* EventSystem::current() {
    Engine* e = Engine::current();
    if (!e) return nullptr;
    Scene& s = e->scene();
    if (auto* es = s.findSystem<EventSystem>()) return es;
    return &s.system<EventSystem>();
}

// The list's order does not matter (the draw order is sorted): each canvas knows its place, and a removal
// moves the last entry into the gap.
void EventSystem::addCanvas(Canvas& c) {
    // An index of -1 turns into a huge unsigned value. The entry itself is compared too, so a
    // stale index is not mistaken for membership and adding a canvas twice leaves one entry.
    auto i = static_cast<std::size_t>(c.eventIndex_);
    if (c.eventIndex_ >= 0 && i < canvases_.size() && canvases_[i].get() == &c) return;
    c.eventIndex_ = static_cast<int>(canvases_.size());
    canvases_.emplace_back(&c);
    canvasesChanged();
}

void EventSystem::removeCanvas(Canvas& c) {
    auto i = static_cast<std::size_t>(c.eventIndex_);
    c.eventIndex_ = -1;
    // The cast of -1 fails the size test, so removing a canvas that is not listed changes nothing
    // in the list.
    if (i >= canvases_.size() || canvases_[i].get() != &c) return;
    if (i + 1 != canvases_.size()) {
        canvases_[i] = std::move(canvases_.back());
        // The entry that filled the gap must learn its new place, or its own removal would later
        // miss it.
        if (Canvas* moved = canvases_[i].get()) moved->eventIndex_ = static_cast<int>(i);
    }
    canvases_.pop_back();
    canvasesChanged();
}

std::vector<Canvas*> EventSystem::rootCanvasesInDrawOrder() const { return cachedRootCanvasesInDrawOrder(); }

const std::vector<Canvas*>& EventSystem::cachedRootCanvasesInDrawOrder() const {
    if (!drawOrderValid()) rebuildDrawOrder();
    return order_;
}

// Everything the order depends on that no hook reports: activation, render mode (a camera may go away),
// sorting order, and the sibling indices on the way to each root canvas. Activation, destroys and moves
// in the hierarchy all move the scene's structure version: while it stands, only the canvases' own
// fields (render mode, camera, sorting order) are read again.
bool EventSystem::drawOrderValid() const {
    if (orderVersion_ != canvasVersion_ || orderStates_.size() != canvases_.size()) return false;
    const unsigned long structure = scene().structureVersion();
    // Short path for an unmoved structure. Inactive canvases are skipped, since their rank and
    // sorting order play no part until they are activated, which moves the version.
    if (structure == orderStructure_) {
        for (const CanvasState& s : orderStates_)
            if (s.active && (modeRank(s.canvas->effectiveRenderMode()) != s.rank ||
                             s.canvas->sortingOrder != s.sortingOrder))
                return false;
        return true;
    }
    // The states were recorded one for each list entry in the same order, so equal indices must
    // still name the same canvas.
    for (std::size_t i = 0; i < canvases_.size(); ++i) {
        const CanvasState& s = orderStates_[i];
        Canvas* c = canvases_[i].get();
        if (c != s.canvas || !c) return false;
        bool active = c->isActiveAndEnabled();
        if (active != s.active) return false;
        if (active && (modeRank(c->effectiveRenderMode()) != s.rank || c->sortingOrder != s.sortingOrder))
            return false;
    }
    const std::vector<Transform*>& roots = scene().rootTransforms();
    // Checks that each transform on the way to a root canvas still has its recorded parent and
    // place. Siblings that were added or removed matter only if they shifted one of these.
    for (const PathNode& n : orderPaths_) {
        if (n.t->parent() != n.parent) return false;
        const std::vector<Transform*>& list = n.parent ? n.parent->children() : roots;
        if (n.index >= list.size() || list[n.index] != n.t) return false;
    }
    // The structure moved without touching the order, so its new version is adopted and the next
    // check can take the short path again.
    orderStructure_ = structure;
    return true;
}

namespace {

// The multiplication spreads the pointer's bits, and the slot comes from the upper half of the
// product. Masking works only because the table size is a power of two: it starts at 64 and
// doubles.
std::size_t markSlot(const Transform* t, std::size_t mask) {
    const auto h = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(t)) * 0x9E3779B97F4A7C15ull;
    return static_cast<std::size_t>(h >> 32) & mask;
}

}  // namespace

// Looks a transform up in an open-addressed table by linear probing. A slot with an older stamp
// counts as empty, so raising markStamp_ empties the table without clearing it. The probe ends
// because markPath keeps at least half of the slots free.
EventSystem::PathMark* EventSystem::findMark(const Transform* t) const {
    if (marks_.empty()) return nullptr;
    const std::size_t mask = marks_.size() - 1;
    for (std::size_t i = markSlot(t, mask);; i = (i + 1) & mask) {
        PathMark& m = marks_[i];
        if (m.stamp != markStamp_) return nullptr;
        if (m.t == t) return &m;
    }
}

// Marks the transforms from a canvas up to its top and stops at the first one already marked,
// since an earlier climb marked the rest. Each mark counts its marked children and remembers the
// first, which lets the walk down skip unrelated siblings.
void EventSystem::markPath(const Transform* t, int item) const {
    const Transform* below = nullptr;  // marked last: a child of t
    for (; t; below = t, t = t->parent()) {
        if (PathMark* m = findMark(t)) {
            if (below) {
                // The child was marked a moment ago in this climb, so it has not been counted yet.
                if (m->markedKids++ == 0) m->onlyChild = below;
            } else if (m->item < 0) {
                m->item = item;
            } else {
                // A second canvas on one object goes after the first.
                int i = m->item;
                while (itemScratch_[static_cast<std::size_t>(i)].next >= 0)
                    i = itemScratch_[static_cast<std::size_t>(i)].next;
                itemScratch_[static_cast<std::size_t>(i)].next = item;
            }
            return;
        }
        // Grows before the table would be more than half full: with 64 slots, the 33rd entry makes
        // it 128. An empty table gets its first 64 slots here as well.
        if ((markCount_ + 1) * 2 > marks_.size()) {
            // Grow, keeping this rebuild's entries.
            std::vector<PathMark> old(std::max<std::size_t>(64, marks_.size() * 2), PathMark{});
            old.swap(marks_);
            const std::size_t mask = marks_.size() - 1;
            for (const PathMark& m : old) {
                // Only entries of the current rebuild move over, and each is placed again because
                // its slot depends on the new mask.
                if (m.stamp != markStamp_) continue;
                std::size_t i = markSlot(m.t, mask);
                while (marks_[i].stamp == markStamp_) i = (i + 1) & mask;
                marks_[i] = m;
            }
        }
        const std::size_t mask = marks_.size() - 1;
        std::size_t i = markSlot(t, mask);
        while (marks_[i].stamp == markStamp_) i = (i + 1) & mask;
        // The canvas's own transform carries the item; a transform above it starts with item -1
        // and one marked child.
        marks_[i] = {t, markStamp_, below ? -1 : item, below, below ? 1 : 0};
        ++markCount_;
    }
    // A root was marked.
    if (markedRoots_++ == 0) onlyRoot_ = below;
}

// The root canvases are put in hierarchy order by one walk down the scene from its roots, along the
// transforms that lead to one: each child list on the way is read once. What the order rests on is kept
// as the transforms walked, each with its parent and place (every path to a root canvas is made of them).
void EventSystem::rebuildDrawOrder() const {
    // A canvas that went without saying so leaves the list here.
    for (std::size_t i = 0; i < canvases_.size();) {
        // The index stays put after a removal, because the entry moved into the gap has to be
        // checked too.
        if (canvases_[i]) {
            ++i;
            continue;
        }
        canvases_[i] = std::move(canvases_.back());
        if (Canvas* moved = canvases_[i].get()) moved->eventIndex_ = static_cast<int>(i);
        canvases_.pop_back();
    }
    std::vector<DrawItem>& items = itemScratch_;
    items.clear();
    const std::vector<Transform*>& roots = scene().rootTransforms();
    orderStates_.clear();
    ++markStamp_;
    markCount_ = 0;
    markedRoots_ = 0;
    for (auto& r : canvases_) {
        Canvas* c = r.get();
        bool active = c && c->isActiveAndEnabled();
        int rank = active ? modeRank(c->effectiveRenderMode()) : 0;
        int order = active ? c->sortingOrder : 0;
        // Inactive canvases are recorded as well, which keeps the states in line with the list and
        // lets a later activation show up as a difference.
        orderStates_.push_back({c, active, rank, order});
        // Nested canvases get no item of their own; their graphics are listed by the walk that
        // starts at their root.
        if (!active || !c->isRootCanvas()) continue;
        const int k = static_cast<int>(items.size());
        items.push_back({c, rank, order, -1, -1});
        markPath(&c->transform(), k);
    }

    orderPaths_.clear();
    visited_.clear();
    std::size_t reached = 0;
    int seq = 0;
    auto enter = [&](const PathMark* m, const Transform* parent, std::size_t index) {
        orderPaths_.push_back({m->t, parent, index});
        // Canvases sharing one object are numbered along their chain, in the order in which they
        // were marked.
        for (int i = m->item; i >= 0; i = items[static_cast<std::size_t>(i)].next) {
            items[static_cast<std::size_t>(i)].seq = seq++;
            visited_.push_back(i);
            ++reached;
        }
    };
    // Down from a marked root: a transform with one marked child finds it directly, others look at each
    // child in turn.
    auto walkFrom = [&](std::size_t ri, const PathMark* top) {
        // Depth-first walk with its own stack in place of recursion. Each step remembers which
        // child to look at next, and the walk ends once every item has been reached.
        walk_.clear();
        walk_.push_back({roots[ri], 0, top});
        enter(top, nullptr, ri);
        while (!walk_.empty() && reached < items.size()) {
            PathStep& step = walk_.back();
            const Transform* parent = step.t;
            const std::vector<Transform*>& kids = parent->children();
            std::size_t i = step.child;
            const PathMark* m = nullptr;
            if (step.mark->markedKids == 1) {
                // With one marked child, the first visit searches for it and the second finds
                // nothing left, which pops the step.
                if (i == 0) i = static_cast<std::size_t>(std::find(kids.begin(), kids.end(), step.mark->onlyChild) - kids.begin());
                else i = kids.size();
                if (i < kids.size()) m = findMark(kids[i]);
            } else if (step.mark->markedKids > 1) {
                while (i < kids.size() && !(m = findMark(kids[i]))) ++i;
            }
            if (!m) {
                walk_.pop_back();
                continue;
            }
            // Must be stored before the push: push_back may move the stack's storage and leave
            // step dangling.
            step.child = step.mark->markedKids == 1 ? kids.size() : i + 1;
            walk_.push_back({kids[i], 0, m});
            enter(m, parent, i);
        }
    };
    // With a single marked top, a search for that pointer replaces a table lookup for each scene
    // root.
    if (markedRoots_ == 1) {
        auto it = std::find(roots.begin(), roots.end(), onlyRoot_);
        if (it != roots.end()) walkFrom(static_cast<std::size_t>(it - roots.begin()), findMark(onlyRoot_));
    } else {
        for (std::size_t ri = 0; ri < roots.size() && reached < items.size(); ++ri)
            if (const PathMark* top = findMark(roots[ri])) walkFrom(ri, top);
    }

    if (reached < items.size()) {
        // Canvases whose top is not among the scene's roots come after the others of their rank and
        // sorting order (a top's index is the roots' count), by sibling indices from the top down; their
        // paths never check as valid, so the order is built again next time.
        std::vector<std::pair<std::size_t, std::size_t>> rest;  // item, key
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (items[i].seq >= 0) continue;
            if (unreachedKeys_.size() <= rest.size()) unreachedKeys_.resize(rest.size() + 1);
            std::vector<int>& key = unreachedKeys_[rest.size()];
            key.clear();
            const Transform* cur = &items[i].canvas->transform();
            // The climb collects indices from the bottom up, so the key is reversed afterwards. A
            // canvas at child 0 of child 2 of its top gets {roots count, 2, 0}, and comparing keys
            // element by element then yields hierarchy order.
            for (; cur->parent(); cur = cur->parent()) key.push_back(cur->siblingIndex());
            key.push_back(static_cast<int>(roots.size()));
            std::reverse(key.begin(), key.end());
            orderPaths_.push_back({cur, nullptr, roots.size()});
            rest.emplace_back(i, rest.size());
        }
        std::stable_sort(rest.begin(), rest.end(), [this](const auto& a, const auto& b) {
            return unreachedKeys_[a.second] < unreachedKeys_[b.second];
        });
        for (const auto& [item, key] : rest) {
            items[item].seq = seq++;
            visited_.push_back(static_cast<int>(item));
        }
    }
    // In hierarchy order already; sorted by rank and sorting order only when they are out of step.
    order_.clear();
    // The sequence number is unique, so no two items tie and the result does not depend on the
    // sort being stable.
    auto before = [](const DrawItem& a, const DrawItem& b) {
        if (a.rank != b.rank) return a.rank < b.rank;
        if (a.order != b.order) return a.order < b.order;
        return a.seq < b.seq;
    };
    bool inOrder = true;
    for (std::size_t i = 1; i < visited_.size() && inOrder; ++i)
        inOrder = before(items[static_cast<std::size_t>(visited_[i - 1])], items[static_cast<std::size_t>(visited_[i])]);
    if (inOrder) {
        for (int i : visited_) order_.push_back(items[static_cast<std::size_t>(i)].canvas);
    } else {
        // Sorting moves the items, which makes the indices in visited_ and in the chains
        // meaningless; nothing may read them after this point.
        std::sort(items.begin(), items.end(), before);
        for (const DrawItem& item : items) order_.push_back(item.canvas);
    }
    orderVersion_ = canvasVersion_;
    orderStructure_ = scene().structureVersion();
}

// Returns the kept list while the frame and all four stamps stand: canvas order, scene structure,
// rects and transforms. The reference points at a member that the next rebuild refills, so callers
// should not hold it across scene changes.
const std::vector<EventSystem::GraphicEntry>& EventSystem::graphicsInDrawOrder() const {
    const std::vector<Canvas*>& order = cachedRootCanvasesInDrawOrder();
    unsigned long stamps[4] = {orderVersion_, scene().structureVersion(), RectTransform::rectEpoch(),
                               Transform::changeCounter()};
    if (graphicsBuilt_ && graphicsFrame_ == scene().frame() && std::equal(stamps, stamps + 4, graphicsStamps_))
        return graphics_;
    graphics_.clear();
    for (Canvas* c : order) {
        Walk w{graphics_, c, c->eventCamera()};
        // The starting clip has width -1, which intersect and raycastAll both read as no clipping.
        w.visit(c->gameObject(), 1.0f, true, true, math::Rect{0, 0, -1, -1}, true);
    }
    graphicsBuilt_ = true;
    graphicsFrame_ = scene().frame();
    // Building may place rects (a screen rect of a mask): stamp after.
    graphicsStamps_[0] = orderVersion_;
    graphicsStamps_[1] = scene().structureVersion();
    graphicsStamps_[2] = RectTransform::rectEpoch();
    graphicsStamps_[3] = Transform::changeCounter();
    return graphics_;
}

// Fills out with the graphics under the pointer, topmost first, by going through the draw order
// backwards. The cheap switches and the clip are tested before the point is projected onto the
// graphic's plane.
void EventSystem::raycastAll(const PointerEventData& data, std::vector<RaycastResult>& out) const {
    out.clear();
    const auto& entries = graphicsInDrawOrder();
    Vector2 p = data.position;
    for (int i = static_cast<int>(entries.size()) - 1; i >= 0; --i) {
        const GraphicEntry& e = entries[static_cast<std::size_t>(i)];
        Graphic* g = e.graphic;
        if (!g->raycastTarget || !e.blocksRaycasts) continue;
        if (e.clip.width >= 0 && !e.clip.contains(p)) continue;
        RectTransform* rt = g->rectTransform();
        if (!rt) continue;
        const Camera* cam = e.canvas->eventCamera();
        Vector3 world;
        if (!RectTransformUtility::screenPointToWorldPointInRectangle(*rt, p, cam, world)) continue;
        // The hit is tested in the graphic's local space, so rotation and scale are accounted for;
        // the graphic's own test then has the last word.
        Vector3 l = rt->transform().inverseTransformPoint(world);
        Vector2 local{l.x, l.y};
        if (!rt->rect().contains(local) || !g->raycastLocal(local)) continue;
        float distance = 0;
        if (cam) {
            // Depth along the camera's view direction. Points behind the camera are dropped, and
            // overlay hits, having no camera, keep distance 0.
            distance = glm::dot(world - cam->transform().position(), cam->transform().forward());
            if (distance < 0) continue;
        }
        RaycastResult r;
        r.gameObject = Ref<GameObject>(&g->gameObject());
        r.graphic = Ref<Graphic>(g);
        r.canvas = Ref<Canvas>(e.canvas);
        r.sortingOrder = e.canvas->sortingOrder;
        r.depth = i;
        r.screenPosition = p;
        r.worldPosition = world;
        r.distance = distance;
        out.push_back(std::move(r));
    }
}

std::vector<RaycastResult> EventSystem::raycastAll(Vector2 screenPoint) const {
    PointerEventData d;
    d.position = screenPoint;
    std::vector<RaycastResult> out;
    raycastAll(d, out);
    return out;
}

bool EventSystem::isPointerOverGameObject() const {
    Vector3 p = Input::mousePosition();
    PointerEventData d;
    d.position = Vector2(p.x, p.y);
    // Uses separate event data, so asking does not disturb a press or drag in progress. The
    // scratch list is cleared afterwards so that it holds no Refs between calls.
    raycastAll(d, hitScratch_);
    bool any = !hitScratch_.empty();
    hitScratch_.clear();
    return any;
}

// Climbs from the hit object to the nearest one with an active component handling the event, so a
// hit on a child reaches the handler above it.
GameObject* findEventHandler(GameObject* g, unsigned event) {
    for (Transform* t = g ? &g->transform() : nullptr; t; t = t->parent()) {
        GameObject& o = t->gameObject();
        for (auto& c : o.components()) {
            auto* ub = componentCast<UIBehaviour>(c.get());
            if (ub && ub->alive() && ub->isActiveAndEnabled() && (ub->handledEvents() & event)) return &o;
        }
    }
    return nullptr;
}

// Sends one event to all components of the object that handle it, and tells whether there was one.
// The event must be a single flag: a combination would match the handler mask but no case below,
// returning true with nothing called.
bool executeEvent(GameObject* g, unsigned event, PointerEventData& data) {
    if (!g || !g->alive()) return false;
    // Collected before any handler runs, since a handler may add or destroy components while the
    // list is being read. Each target is checked again just before its call.
    std::vector<Ref<UIBehaviour>> targets;
    for (auto& c : g->components())
        if (auto* ub = componentCast<UIBehaviour>(c.get())) targets.emplace_back(ub);
    bool any = false;
    for (auto& r : targets) {
        UIBehaviour* ub = r.get();
        if (!ub || !ub->isActiveAndEnabled() || !(ub->handledEvents() & event)) continue;
        any = true;
        switch (event) {
            case PointerEvents::Down: ub->onPointerDown(data); break;
            case PointerEvents::Up: ub->onPointerUp(data); break;
            case PointerEvents::Click: ub->onPointerClick(data); break;
            case PointerEvents::InitializeDrag: ub->onInitializePotentialDrag(data); break;
            case PointerEvents::BeginDrag: ub->onBeginDrag(data); break;
            case PointerEvents::Drag: ub->onDrag(data); break;
            case PointerEvents::EndDrag: ub->onEndDrag(data); break;
            case PointerEvents::Scroll: ub->onScroll(data); break;
            default: break;
        }
    }
    return any;
}

void EventSystem::setSelectedGameObject(GameObject* g) {
    if (selected_.get() == g) return;
    // A select or deselect handler that tries to change the selection is refused, which prevents
    // endless back and forth between two objects.
    if (selecting_) {
        Log::warning("EventSystem: selection changed while a selection change was running; ignored");
        return;
    }
    selecting_ = true;
    Ref<GameObject> old = selected_;
    // Set before the callbacks, so both the old and the new object's handlers already see the new
    // selection.
    selected_ = Ref<GameObject>(g);
    auto call = [](GameObject* o, bool select) {
        if (!o) return;
        std::vector<Ref<UIBehaviour>> comps;
        for (auto& c : o->components())
            if (auto* ub = componentCast<UIBehaviour>(c.get())) comps.emplace_back(ub);
        // No test for being active here: an object deselected because it was deactivated still
        // gets its onDeselect.
        for (auto& r : comps)
            if (UIBehaviour* ub = r.get()) select ? ub->onSelect() : ub->onDeselect();
    };
    call(old.get(), false);
    // Read through the Ref instead of g, because the deselect handlers have run in between.
    call(selected_.get(), true);
    selecting_ = false;
}

// Starts a press on the topmost hit: first the selection moves, then Down is sent, then
// InitializeDrag. The objects found here are remembered for the later drag and release, wherever
// the pointer goes.
void EventSystem::press(std::vector<RaycastResult>& hits) {
    data_.pressPosition = data_.position;
    data_.pointerPressRaycast = hits.empty() ? RaycastResult{} : hits.front();
    data_.pointerCurrentRaycast = data_.pointerPressRaycast;
    Ref<GameObject> over = data_.pointerPressRaycast.gameObject;
    data_.pointerEnter = over;
    data_.eligibleForClick = true;
    data_.dragging = false;
    // Reset before InitializeDrag is sent, so a handler can switch the threshold off for this
    // press.
    data_.useDragThreshold = true;
    data_.delta = Vector2(0);

    // Pressing elsewhere than the selected object moves (or clears) the keyboard focus.
    GameObject* selectTarget = nullptr;
    for (Transform* t = over ? &over->transform() : nullptr; t && !selectTarget; t = t->parent())
        for (auto& c : t->gameObject().components()) {
            auto* ub = componentCast<UIBehaviour>(c.get());
            if (ub && ub->alive() && ub->isActiveAndEnabled() && ub->wantsSelection()) {
                selectTarget = &t->gameObject();
                break;
            }
        }
    if (selectTarget != selected_.get()) setSelectedGameObject(selectTarget);

    GameObject* target = findEventHandler(over.get(), PointerEvents::Down);
    if (target) executeEvent(target, PointerEvents::Down, data_);
    else target = findEventHandler(over.get(), PointerEvents::Click);
    data_.pointerPress = Ref<GameObject>(target);
    data_.rawPointerPress = over;
    data_.clickCount = 1;
    // Looked up separately from the pressed object, so a drag can belong to an ancestor of what
    // was pressed.
    GameObject* dragTarget = findEventHandler(over.get(), PointerEvents::Drag);
    data_.pointerDrag = Ref<GameObject>(dragTarget);
    if (dragTarget) executeEvent(dragTarget, PointerEvents::InitializeDrag, data_);
}

// Delivers movement to the drag target. BeginDrag goes out once when the threshold is reached, and
// the first Drag follows in the same call; frames without movement send nothing.
void EventSystem::drag() {
    if (data_.delta == Vector2(0)) return;
    GameObject* dragObj = data_.pointerDrag.get();
    if (!dragObj) return;
    if (!data_.dragging) {
        Vector2 d = data_.position - data_.pressPosition;
        float threshold = static_cast<float>(pixelDragThreshold);
        // Squared lengths spare a square root. With a threshold of 10, a move of (6, 7) gives 85 <
        // 100 and waits, while (6, 8) gives 100 and starts the drag.
        if (data_.useDragThreshold && glm::dot(d, d) < threshold * threshold) return;
        executeEvent(dragObj, PointerEvents::BeginDrag, data_);
        data_.dragging = true;
    }
    // A drag handled by another object than the pressed one takes the press over: no click follows.
    if (data_.pointerPress.get() != data_.pointerDrag.get()) {
        if (GameObject* p = data_.pointerPress.get()) executeEvent(p, PointerEvents::Up, data_);
        data_.eligibleForClick = false;
        // Clearing the press also keeps Up from being sent twice: the two objects still differ on
        // later frames, but there is no pressed object left to notify.
        data_.pointerPress.reset();
        data_.rawPointerPress.reset();
    }
    // Fetched again, since the BeginDrag and Up handlers may have changed or destroyed the target.
    if (GameObject* dg = data_.pointerDrag.get()) executeEvent(dg, PointerEvents::Drag, data_);
}

// Ends the press in a fixed order: Up, then Click, then EndDrag. Up goes to the pressed object
// even when the pointer has left it; Click also needs the handler under the pointer to be that
// same object.
void EventSystem::release(std::vector<RaycastResult>& hits) {
    data_.pointerCurrentRaycast = hits.empty() ? RaycastResult{} : hits.front();
    Ref<GameObject> over = data_.pointerCurrentRaycast.gameObject;
    data_.pointerEnter = over;
    Ref<GameObject> pressed = data_.pointerPress;
    if (GameObject* p = pressed.get()) executeEvent(p, PointerEvents::Up, data_);
    // Searched after Up was delivered, so a handler that Up disabled no longer receives the click.
    GameObject* clickHandler = findEventHandler(over.get(), PointerEvents::Click);
    // The test for a pressed object matters: without it, nothing pressed and no click handler
    // would compare equal.
    if (pressed && pressed.get() == clickHandler && data_.eligibleForClick)
        executeEvent(pressed.get(), PointerEvents::Click, data_);
    if (data_.dragging)
        if (GameObject* dg = data_.pointerDrag.get()) executeEvent(dg, PointerEvents::EndDrag, data_);
    data_.eligibleForClick = false;
    data_.pointerPress.reset();
    data_.rawPointerPress.reset();
    data_.pointerDrag.reset();
    data_.dragging = false;
}

// Only the topmost hit counts; the event goes to it or to its nearest ancestor that handles
// scrolling.
void EventSystem::scroll(std::vector<RaycastResult>& hits) {
    if (hits.empty()) return;
    if (GameObject* h = findEventHandler(hits.front().gameObject.get(), PointerEvents::Scroll))
        executeEvent(h, PointerEvents::Scroll, data_);
}

void EventSystem::updateSelected() {
    GameObject* sel = selected_.get();
    if (!sel) return;
    // An object deactivated while selected loses the selection here and gets no update this frame.
    if (!sel->activeInHierarchy()) {
        setSelectedGameObject(nullptr);
        return;
    }
    std::vector<Ref<UIBehaviour>> comps;
    for (auto& c : sel->components())
        if (auto* ub = componentCast<UIBehaviour>(c.get())) comps.emplace_back(ub);
    for (auto& r : comps)
        if (UIBehaviour* ub = r.get(); ub && ub->isActiveAndEnabled()) ub->onUpdateSelected();
}

void EventSystem::processPointer() {
    Vector3 m = Input::mousePosition();
    Vector2 pos{m.x, m.y};
    // The first frame has no earlier position to compare with, so its movement is 0 instead of a
    // jump from the origin.
    data_.delta = hasLastPosition_ ? pos - lastPosition_ : Vector2(0);
    data_.position = pos;
    lastPosition_ = pos;
    hasLastPosition_ = true;
    data_.button = 0;
    data_.scrollDelta = Input::mouseScrollDelta();

    bool down = Input::getMouseButtonDown(0);
    bool up = Input::getMouseButtonUp(0);
    bool held = Input::getMouseButton(0);
    bool wheel = data_.scrollDelta != Vector2(0);
    std::vector<RaycastResult> hits;
    // Ray casts run only on frames that need hits. A held drag goes without, because its target
    // was fixed at the press.
    if (down || up || wheel) raycastAll(data_, hits);

    // The hits were gathered before the press handlers run, so when both edges fall in one frame,
    // release does not see graphics those handlers add or move.
    if (down) press(hits);
    // On a release frame the last movement is delivered before the release.
    if (!down && (held || up)) drag();
    // Pressed and released within one frame: the release sees the same hits as the press.
    if (up) release(hits);
    if (wheel) scroll(hits);
}

// Layout must precede the pointer, or clicks would be tested against last frame's rects. Selected
// components update after the pointer events, so an object selected by this frame's press is
// already served.
void EventSystem::beginFrame() {
    Canvas::updateCanvases(scene());
    processPointer();
    updateSelected();
}

// The second pass picks up canvases that became dirty, or were placed differently, since
// beginFrame.
void EventSystem::lateFrame() { Canvas::updateCanvases(scene()); }

}  // namespace engine
