#pragma once
// The saw of the tiled-wall game: a blade with two anchors ("0" and "1") that keeps turning about one of
// them; a press moves the pivot to the other anchor when that one rests against the wall, and loses
// (through the callback) when it hangs in the air.
#include <functional>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"

class CameraTarget;
namespace engine {
class Transform;
}

namespace scourby {

class QVSaw : public engine::Behaviour {
public:
    static constexpr float kDegreesPerSecond = 200;
    static constexpr float kWallRay = 0.6f;

    float speed = 1;
    engine::Ref<engine::Transform> _currentAnchor;
    engine::Ref<engine::Transform> _anchor1;
    engine::Ref<engine::Transform> _anchor2;
    std::function<void()> _callback;
    bool _isDead = false;
    bool _shouldRotate = false;
    engine::Ref<CameraTarget> _cameraTarget;

    void setCallback(std::function<void()> callback) { _callback = std::move(callback); }
    void beginRotate();
    // Falls under gravity from now on.
    void die();
    engine::Transform* anotherAnchor() const;
    // Something within kWallRay to the world left (-x) of the position.
    bool collideWithWall(const engine::Vector3& position) const;

    void start() override;
    void update() override;
    void onTriggerEnter(engine::Collider& other) override;

private:
    // The frame of the press that started the turning: that press is not also an anchor change.
    long _beganFrame = -1;
};

void registerQVSawTypes();

}  // namespace scourby
