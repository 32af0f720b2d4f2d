#pragma once
// A vertical list in a scroll view filled through callbacks: how many items, each one's height, and
// each one's object; updateItems lays them out top down and sizes the content to their total height.
#include <functional>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace engine {
class GameObject;
class ScrollRect;
class Transform;
}  // namespace engine

class TableView : public engine::Behaviour {
public:
    using Func_onGetCount = std::function<int(TableView& view)>;
    using Func_onGetHeight = std::function<int(TableView& view, int index)>;
    using Func_onCreateItem = std::function<engine::GameObject*(TableView& view, int index)>;
    // Stored; the list never calls it.
    using Func_onUpdateItem = std::function<void(TableView& view, engine::Transform* item, int index)>;

    engine::Ref<engine::ScrollRect> _scrollview;  // the scroll view on this object when unset at init
    Func_onGetCount _onGetCount;
    Func_onGetHeight _onGetHeight;
    Func_onCreateItem _onCreateItem;
    Func_onUpdateItem _onUpdateItem;
    bool _initialized = false;

    // The first call (or the first frame) takes the scroll view of this object when none is set.
    void init();
    void setCallback(Func_onGetCount onGetCount, Func_onGetHeight onGetHeight, Func_onCreateItem onCreateItem,
                     Func_onUpdateItem onUpdateItem);
    // Destroys every child of the scroll view's content at the end of the frame.
    void removeAllChild();
    // Rebuilds the list: item i at y = minus the heights before it; content height = their sum. Without a
    // count callback the list is empty; an item that is not made leaves its slot empty.
    void updateItems();

    void start() override { init(); }
};

// Registers the component types of this header; listed in registerFrameworkTypes.
void registerTableViewTypes();
