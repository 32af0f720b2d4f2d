#pragma once
// An aiming aid: a row of dots along the ballistic arc of a launch velocity that the player adjusts by
// dragging (in canvas units). Games read the aimed velocity with getCurrentVelocity when the player
// lets go.
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"

namespace engine {
class GameObject;
}

class Projectile : public engine::Behaviour {
public:
    // PM_XZ_AND_SPEED: a vertical drag changes the speed, a horizontal one the heading.
    // PM_Y: a horizontal drag changes the vertical component only.
    enum class enProjectileMode { PM_XZ_AND_SPEED = 0, PM_Y = 1 };
    // BT_BALL: generated cube dots; BT_CUSTOM: the object's children are the dots.
    enum class enBallType { BT_BALL = 0, BT_CUSTOM = 1 };

    enProjectileMode mode = enProjectileMode::PM_XZ_AND_SPEED;
    enBallType ballType = enBallType::BT_BALL;
    // Bounds of the launch speed while dragging.
    float minSpeed = 5;
    float maxSpeed = 10;
    // Number of generated dots.
    int ballCount = 10;
    // Flight time between dots, seconds.
    float timeInterval = 0.1f;
    // Colour and size factor of generated dots.
    engine::Color color = engine::Color::white();
    float ballScale = 1;
    // The aimed launch velocity in the object's local space.
    engine::Vector3 _currentVelocity{0, 5, 5};
    // Dots shown only while pressed.
    bool touchShowReleaseHide = false;
    // The object's world Euler angles are held at _eulerAnglues every frame.
    bool angleFixedWithWorld = true;
    // Drag input on.
    bool interaction = true;

    engine::Vector3 _touchDownPosition{0};
    engine::Vector3 _downVolocity{0};
    engine::Vector3 _downAngles{0};
    engine::Vector3 _eulerAnglues{0};
    std::vector<engine::Ref<engine::GameObject>> _balls;
    bool _mouseDown = false;

    void start() override;
    void update() override;

    // The launch velocity in world space (the local one turned and scaled by the object).
    engine::Vector3 getCurrentVelocity() const;
    // Shows or hides every dot.
    void setBallsVisibled(bool visibled);
    // Lays the dots out along the arc of the current velocity.
    void drawBalls();

private:
    void createBalls();
};

// Registers the component types of this header; listed in registerFrameworkTypes.
void registerProjectileTypes();
