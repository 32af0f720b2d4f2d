#pragma once
// The on-screen joystick on a full-screen rectangle: a press that is not over a control shows the circle
// at the press point and the dot under the finger; the dot's offset from the press point is the aim.
#include <functional>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"

namespace engine {
class RectTransform;
}

namespace tamblin {

class TouchDot : public engine::Behaviour {
public:
    bool showTouchDot = false;
    engine::Ref<engine::RectTransform> circle;
    engine::Ref<engine::RectTransform> dot;
    engine::Vector3 _touchDown{0};
    engine::Vector3 _direction{0};
    std::function<void()> _callback;

    engine::Vector3 getDirection() const { return _direction; }
    void setTapCallback(std::function<void()> callback) { _callback = std::move(callback); }

    void start() override;
    void update() override;

private:
    void show(bool on);
    bool shown() const;
};

// Registers the component types of this header; listed in tamblin::registerGame.
void registerTouchDotTypes();

}  // namespace tamblin
