/*
 * Builds a vertical list by asking callbacks for a count and then, row by row, for an object and
 * its height. updateItems discards the old rows, places the new ones at a running offset under the
 * scroll view's content and finally sizes that content. Nothing watches the data, so updateItems
 * has to be called again after it changes.
 */
#include "framework/ui/TableView.h"

#include <cmath>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/core/TypeRegistry.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollRect.h"

using namespace engine;

void TableView::init() {
    if (_initialized) return;
    _initialized = true;
    if (!_scrollview) _scrollview = Ref<ScrollRect>(getComponent<ScrollRect>());
}

void TableView::setCallback(Func_onGetCount onGetCount, Func_onGetHeight onGetHeight, Func_onCreateItem onCreateItem,
                            Func_onUpdateItem onUpdateItem) {
    _onGetCount = std::move(onGetCount);
    _onGetHeight = std::move(onGetHeight);
    _onCreateItem = std::move(onCreateItem);
    _onUpdateItem = std::move(onUpdateItem);
}

void TableView::removeAllChild() {
    ScrollRect* view = _scrollview.get();
    RectTransform* content = view ? view->content.get() : nullptr;
    if (!content) return;
    // The loop walks its own copy of the child list, so changes to the content's children cannot
    // disturb it.
    std::vector<Transform*> children = content->transform().children();
    for (Transform* child : children) destroy(&child->gameObject());
}

void TableView::updateItems() {
    init();
    removeAllChild();
    ScrollRect* view = _scrollview.get();
    RectTransform* content = view ? view->content.get() : nullptr;
    const Ref<TableView> self(this);
    const int n = _onGetCount ? _onGetCount(*this) : 0;
    double y = 0;
    // `self` is tested on each round because the height callback, too, may have removed the list.
    for (int idx = 0; idx < n && self; ++idx) {
        GameObject* item = _onCreateItem ? _onCreateItem(*this, idx) : nullptr;
        if (item && content) {
            Transform& t = item->transform();
            t.setParent(&content->transform(), false);
            t.setLocalPosition({0, static_cast<float>(y), t.localPosition().z});
        }
        if (!self) return;  // a callback removed the list
        y -= _onGetHeight ? _onGetHeight(*this, idx) : 0;
    }
    // `y` runs downwards from 0, hence the absolute value: heights 100, 50 and 80 put the items at
    // 0, -100 and -150, and the content becomes 230 high.
    if (content && self) content->setSizeWithCurrentAnchors(RectTransform::Axis::Vertical, static_cast<float>(std::abs(y)));
}

void registerTableViewTypes() {
    registerType<TableView>("TableView").field("_scrollview", &TableView::_scrollview);
}
