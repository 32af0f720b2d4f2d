#pragma once
// A small UI scene for the UI tests: a 540 x 960 screen and an overlay canvas scaled from 1080 x 1920
// (0.5 screen pixels per canvas unit, canvas centre at pixel (270, 480)).
#include <string>

#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/testing/Harness.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"

namespace uitest {

using namespace engine;

struct UiScene {
    engine::testing::Harness h{540, 960};
    GameObject* canvasObject = nullptr;
    Canvas* canvas = nullptr;

    explicit UiScene(const std::string& name = "Canvas") {
        canvasObject = h.scene().createObject(name);
        canvas = canvasObject->addComponent<Canvas>();
        auto* scaler = canvasObject->addComponent<CanvasScaler>();
        scaler->referenceResolution = {1080, 1920};
        scaler->matchWidthOrHeight = 0;
        Canvas::forceUpdateCanvases();
    }

    EventSystem& events() { return h.scene().system<EventSystem>(); }

    // A rect under `parent` (the canvas when null).
    RectTransform* rect(const std::string& name, GameObject* parent, Vector2 anchorMin, Vector2 anchorMax,
                        Vector2 pivot, Vector2 size, Vector2 pos) {
        GameObject* g = h.scene().createObject(name, &(parent ? parent : canvasObject)->transform());
        auto* rt = g->addComponent<RectTransform>();
        rt->setAnchorMin(anchorMin);
        rt->setAnchorMax(anchorMax);
        rt->setPivot(pivot);
        rt->setSizeDelta(size);
        rt->setAnchoredPosition(pos);
        return rt;
    }
    // A centred image of `size` canvas units at `pos` from the parent's centre.
    Image* image(const std::string& name, Vector2 size, Vector2 pos = {0, 0}, GameObject* parent = nullptr) {
        RectTransform* rt = rect(name, parent, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, size, pos);
        return rt->gameObject().addComponent<Image>();
    }
    Button* button(const std::string& name, Vector2 size, Vector2 pos = {0, 0}, GameObject* parent = nullptr) {
        Image* img = image(name, size, pos, parent);
        return img->gameObject().addComponent<Button>();
    }
};

}  // namespace uitest
