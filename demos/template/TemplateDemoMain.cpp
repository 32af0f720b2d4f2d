/*
 * Runs a small rolling-ball level: the controller builds the level and judges the result, while
 * the ball moves itself. The ball and the goal only raise flags (running, fallen, goal reached);
 * onState polls them while the mode is Playing and turns them into Lost or Won. Each level prefab
 * brings its own ball, so those flags start fresh with it.
 */
#include "demos/template/TemplateDemoMain.h"

#include "framework/helpers/Utils.h"
#include "platform/assets/Resources.h"
#include "platform/core/ProjectSettings.h"
#include "platform/core/Screen.h"
#include "platform/input/Input.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/ui/Text.h"

using namespace engine;

namespace templatedemo {

void TemplateDemoMain::initLevel() {
    readLevel();
    Transform* parent = world ? world->find("level_parent") : nullptr;
    if (parent) {
        Utils::DestroyAllChildren(parent);
        if (GameObject* level = instantiate(loop::levelResource("template", _level, levelCount), parent)) {
            level->setName("level");
            if (Transform* p = level->transform().find("player")) _player = Ref<TemplatePlayer>(p->gameObject().getComponent<TemplatePlayer>());
        }
    }
    // The order matters: the follow target jumps to the new ball and the distances are set first,
    // because the camera reset computes its position from both.
    if (_cameraTarget && _player) {
        _cameraTarget->target = Ref<Transform>(&_player->transform());
        _cameraTarget->transform().setPosition(_player->transform().position());
    }
    setCameraState(0);
    if (followCamera) followCamera->resetCameraPositionByTarget();
    callUpdateUI();
}

bool TemplateDemoMain::onState(int mode) {
    // False leaves every mode but Playing, and a level without a ball, to the loop's own handling.
    if (mode != Playing || !_player) return false;
    if (!_player->running() && !_player->reachedGoal() && Input::getMouseButtonDown(0) && !Utils::isPointerOverUI())
        _player->begin();
    // The fall is tested first, so a ball that has both fallen and touched the goal loses.
    if (_player->fallen()) {
        _player->stop();
        enter(Lost, 1, {Playing});
    } else if (_player->reachedGoal()) {
        _player->stop();
        // enter refuses unless the mode is still Playing, so the coins are paid once per win.
        if (enter(Won, 1, {Playing})) {
            GlobalData::addValue(loop::kCoinsKey, coinReward);
            // Gone before the success panel comes up, so it never lands on the panel's title.
            Utils::showSealText("+" + std::to_string(coinReward), 0.25f, 0.6f);
        }
    }
    return true;
}

void TemplateDemoMain::setCameraState(int state) {
    if (!followCamera || state != 0) return;
    followCamera->distanceAway = 7;
    followCamera->distanceUp = 4;
    followCamera->targetOffset = Vector3(0, 0, 2);
}

void TemplatePlayer::update() {
    float dt = Time::deltaTime();
    Vector3 p = transform().position();
    if (_running) {
        p.z += speed * dt;
        if (Input::getMouseButtonDown(0)) {
            _dragging = true;
            _lastX = Input::mousePosition().x;
        }
        if (_dragging && Input::getMouseButton(0)) {
            float x = Input::mousePosition().x;
            // Pixels become units of a 1080-wide canvas, so steering feels the same at any
            // resolution: 27 pixels on a 540-wide screen are 54 units, or 0.54 sideways at steer
            // 0.01.
            float canvasUnits = (x - _lastX) * 1080.0f / static_cast<float>(std::max(1, Screen::width()));
            p.x += canvasUnits * steer;
            _lastX = x;
        }
        if (Input::getMouseButtonUp(0)) _dragging = false;
        // Rolling without slipping: distance over a radius of 0.5 gives radians, and 57.3 turns
        // them into degrees.
        transform().rotate(Vector3(speed * dt * 57.3f / 0.5f, 0, 0), Space::World);
    }
    // Off the road (no road below the ball) it falls.
    RaycastHit hit;
    // The ray starts 0.1 above the new position, so road up to 0.9 below it still counts.
    bool onRoad = Physics::raycast(p + Vector3(0, 0.1f, 0), math::down, hit, 1.0f, LayerMask::getMask({"road"}));
    if (!onRoad && !_goal) {
        _fallSpeed += 9.81f * dt;
        p.y -= _fallSpeed * dt;
    }
    if (p.y < -4) _fallen = true;
    transform().setPosition(p);
}

// The collider may sit on a child of the ball, hence the search through its parents.
void TemplateGoal::onTriggerEnter(Collider& other) {
    if (auto* player = other.gameObject().getComponentInParent<TemplatePlayer>()) player->onGoal();
}

void registerTemplateDemoMainTypes() {
    auto m = registerType<TemplateDemoMain>("TemplateDemoMain")
                 .field("world", &TemplateDemoMain::world)
                 .field("levelLabel", &TemplateDemoMain::levelLabel)
                 .field("followCamera", &TemplateDemoMain::followCamera)
                 .field("levelCount", &TemplateDemoMain::levelCount)
                 .field("coinReward", &TemplateDemoMain::coinReward);
    TemplateDemoMain::registerLoop(m);
    registerType<TemplatePlayer>("TemplatePlayer")
        .field("speed", &TemplatePlayer::speed)
        .field("steer", &TemplatePlayer::steer)
        .field("roadHalfWidth", &TemplatePlayer::roadHalfWidth);
    registerType<TemplateGoal>("TemplateGoal");
}

}  // namespace templatedemo
