/*
 * Scene helpers that delay calls, destroy or walk direct children, find the UI root and switch
 * two-face buttons. The canvas reference is the one piece of shared state; it is looked up on
 * demand and renewed when its object is going away. Null parents, buttons and owners are accepted
 * and lead to no work or a negative answer.
 */
#include "framework/helpers/UtilsScene.h"

#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"

using namespace engine;

void UtilsScene::runDelay(Component* owner, std::function<void()> callback, float delay, bool realtime) {
    if (!owner || !owner->alive() || !callback) return;
    owner->runDelay(delay, std::move(callback), realtime);
}

void UtilsScene::DestroyAllChildren(Transform* parent, bool immediate, std::optional<std::string_view> filterName) {
    if (!parent) return;
    // The children are collected first, because destroying one at once could change the list being
    // walked.
    std::vector<Ref<GameObject>> doomed;
    for (Transform* c : parent->children())
        if (!filterName || c->gameObject().name() == *filterName) doomed.emplace_back(&c->gameObject());
    for (auto& g : doomed) {
        // A reference may have become empty through an earlier destruction in this same loop.
        if (!g) continue;
        if (immediate) destroyImmediate(g.get());
        else destroy(g.get());
    }
}

void UtilsScene::DestroyAllChildren(GameObject* parent, bool immediate, std::optional<std::string_view> filterName) {
    DestroyAllChildren(parent ? &parent->transform() : nullptr, immediate, filterName);
}

GameObject* UtilsScene::getCanvasObject() {
    // An object already marked for destruction can still be reached through the reference, so it
    // is refused here and a new search is made. A failed search leaves the cache empty, and the
    // next call searches again.
    if (GameObject* g = s_canvasObject.get(); g && !g->destroying()) return g;
    s_canvasObject = Ref<GameObject>(GameObject::find("Canvas"));
    return s_canvasObject.get();
}

GameObject* UtilsScene::FindTopObject(std::string_view name) {
    Engine* e = Engine::current();
    if (!e) return nullptr;
    for (GameObject* g : e->scene().rootObjects())
        if (g->name() == name) return g;
    return nullptr;
}

void UtilsScene::loopChildren(Transform* parent, const std::function<void(Transform*, int)>& callback) {
    if (!parent || !callback) return;
    // Walks a copy, so a callback that reorders or moves children does not disturb the loop or the
    // indexes.
    std::vector<Transform*> children = parent->children();
    for (std::size_t i = 0; i < children.size(); ++i) callback(children[i], static_cast<int>(i));
}

void UtilsScene::loopObjectChildren(Transform* parent, std::string_view prefix,
                                    const std::function<void(Transform*, int)>& callback) {
    if (!parent || !callback) return;
    std::vector<Transform*> children = parent->children();
    for (std::size_t i = 0; i < children.size(); ++i)
        if (std::string_view(children[i]->gameObject().name()).substr(0, prefix.size()) == prefix)
            callback(children[i], static_cast<int>(i));
}

void UtilsScene::setButtonSel(GameObject* button, bool selected) {
    if (!button) return;
    if (Transform* sel = button->transform().find("image_sel")) sel->gameObject().setActive(selected);
    if (Transform* img = button->transform().find("image")) img->gameObject().setActive(!selected);
}

bool UtilsScene::isButtonSelected(GameObject* button) {
    if (!button) return false;
    Transform* sel = button->transform().find("image_sel");
    // Tests the whole parent chain, so a selected button under an inactive parent reads as not
    // selected.
    return sel && sel->gameObject().activeInHierarchy();
}

void UtilsScene::WaitObject::update() {
    _time += Time::deltaTime();
    if (waitTime <= _time) {
        // Time beyond waitTime is dropped, not carried over: with waitTime 1 and frames of 0.4 the
        // call comes every 1.2 seconds, at most once per update. Resetting first lets the callback
        // set _time itself.
        _time = 0;
        if (callback) callback();
    }
}
