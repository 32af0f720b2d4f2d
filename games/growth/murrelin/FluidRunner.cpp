/*
 * Keeps two dye levels in step: the nozzle's amount, which is the real tank content, and
 * _currAmount, the level drawn on the tank's parts. addColor raises the first at once and lets
 * update ease the second towards it, while a release or a spill sets the drawn level directly.
 * init has to run first, since it finds the parts and hooks the nozzle's callbacks to onReleased
 * and addColor. With autoRun set, update also steps drive, a state machine whose runs end in
 * callbacks that pick the next state.
 */
#include "games/growth/murrelin/FluidRunner.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "framework/helpers/Utils.h"
#include "framework/motion/AnimatorUpdate.h"
#include "framework/motion/PersonController.h"
#include "games/growth/murrelin/FluidDrop.h"
#include "games/growth/murrelin/SplashDrop.h"
#include "games/growth/procedural/FluidJelly.h"
#include "games/growth/procedural/FluitInjecter.h"
#include "platform/assets/Resources.h"
#include "platform/core/GameObject.h"
#include "platform/core/Random.h"
#include "platform/core/Time.h"
#include "platform/core/TypeRegistry.h"
#include "platform/input/Input.h"
#include "platform/physics/Collision.h"
#include "platform/render/Material.h"
#include "platform/render/Renderer.h"

using namespace engine;
using StableFluids::FluitInjecter;

namespace murrelin {

namespace {
void tint(GameObject& g, const Color& c) {
    if (auto* r = g.getComponent<Renderer>())
        if (auto m = r->material()) m->setColor(c);
}
}  // namespace

float FluidRunner::tank() const { return injecter ? injecter->amount : 0.0f; }

void FluidRunner::init() {
    if (_initialized) return;
    _initialized = true;
    _personController = getComponent<PersonController>();
    _animatorUpdate = getComponent<AnimatorUpdate>();
    if (Transform* s = stacker.get()) {
        _fluid = s->find("fluid");
        _tube = s->find("tube");
        _pusher = s->find("pusher");
    }
    // Both levels start at the tank's content, so a tank that is filled from the start is drawn
    // full without an animation.
    _lastAmount = _currAmount = tank();
    updateInjecterGeomery();
    if (PersonController* pc = _personController.get()) pc->speed = speed;
    if (FluitInjecter* n = injecter.get()) {
        n->color = injecterColor;
        // The nozzle keeps these callbacks and may call them after this runner is destroyed; me is
        // then empty and the raw this is not touched.
        Ref<Component> me(this);
        n->setCallback([this, me](float released) {
            if (me) onReleased(released);
        });
        n->setAbsorbCallback([this, me](float amount) {
            if (me) addColor(amount);
        });
    }
    if (Transform* f = _fluid.get()) tint(f->gameObject(), injecterColor);
    // The body: every shape of the character but its head, in the runner's colour (one copy of each material
    // for all the shapes drawn with it).
    if (Transform* body = transform().find("character")) {
        // Pairs of original and tinted copy. Two shapes that share one material find the same pair
        // and go on sharing one copy, while the original stays unchanged for other runners drawn
        // with it.
        std::vector<std::pair<std::shared_ptr<Material>, std::shared_ptr<Material>>> tinted;
        for (Renderer* r : body->gameObject().getComponentsInChildren<Renderer>(true)) {
            if (r->gameObject().name().find("head") != std::string::npos || r->sharedMaterials.empty()) continue;
            std::shared_ptr<Material>& slot = r->sharedMaterials[0];
            if (!slot) continue;
            auto kept = std::find_if(tinted.begin(), tinted.end(), [&](const auto& e) { return e.first == slot; });
            if (kept == tinted.end()) {
                std::shared_ptr<Material> copy = slot->clone();
                copy->setColor(injecterColor);
                kept = tinted.insert(tinted.end(), {slot, std::move(copy)});
            }
            slot = kept->second;
        }
    }
    // A computer runner is moved by drive, so the controller must not steer it as well.
    if (autoRun)
        if (PersonController* pc = _personController.get()) pc->setEnabled(false);
}

void FluidRunner::beginMove() {
    if (autoRun) _mode = Seek;
    else if (PersonController* pc = _personController.get()) pc->enabledInteraction = true;
}

void FluidRunner::stopMove() {
    if (PersonController* pc = _personController.get()) {
        pc->enabledInteraction = false;
        pc->stopMove();
    }
    _mode = Stopped;
    if (AnimatorUpdate* a = _animatorUpdate.get()) a->cancelRunTo();
}

void FluidRunner::addColor(float amount) {
    if (!std::isfinite(amount)) return;
    _currTime = 0;
    _isAnimating = true;
    _lastAmount = _currAmount;
    // The animation lasts as many seconds as the drawn level lags behind the new content, so it
    // rises by one unit a second. With 1.5 drawn, 2 in the tank and 1 more poured it takes 1.5 s.
    // The tank is read here before the amount is added below. The floor of 0.001 keeps the
    // division in update above zero.
    _duration = std::abs(std::max(tank() + amount - _currAmount, 0.001f));
    if (FluitInjecter* n = injecter.get()) n->amount += amount;
}

void FluidRunner::updateInjecterGeomery() {
    const float cur = std::max(_currAmount, 0.0f);
    if (Transform* f = _fluid.get()) {
        Vector3 s = f->localScale();
        f->setLocalScale(Vector3(s.x, cur, s.z));
        // Raising the centre by half the height keeps the bottom at 0: a level of 2 is scaled to 2
        // and centred at 1.
        f->setLocalPosition(Vector3(0, cur / 2, 0));
    }
    // The tube never gets shorter than 1, and the pusher sits on its top: a level of 0.4 still
    // gives a height of 1.
    const float h = std::max(cur, 1.0f);
    if (Transform* t = _tube.get()) {
        Vector3 s = t->localScale();
        t->setLocalScale(Vector3(s.x, h, s.z));
        t->setLocalPosition(Vector3(0, h / 2, 0));
    }
    if (Transform* p = _pusher.get()) p->setLocalPosition(Vector3(0, h, 0));
}

void FluidRunner::onReleased(float seconds) {
    _currAmount = tank();
    updateInjecterGeomery();
    score += seconds;
    // Runs even when seconds is 0, as MyRunUpdate reports a step in front of the jelly that poured
    // nothing.
    if (_callback) _callback(*this);
}

void FluidRunner::update() {
    if (_isAnimating) {
        _currTime += Time::deltaTime();
        if (_currTime >= _duration) {
            _currTime = _duration;
            _isAnimating = false;
        }
        // The target is read anew each frame, so dye that leaves the tank during the animation
        // lowers the level it ends on.
        _currAmount = math::lerp(_lastAmount, tank(), _duration > 0 ? _currTime / _duration : 1.0f);
        updateInjecterGeomery();
    }
    if (autoRun) drive();
}

void FluidRunner::drive() {
    AnimatorUpdate* a = _animatorUpdate.get();
    switch (_mode) {
        case Seek: {
            // The negative modes fall to the default branch and just wait. Entering one before
            // runTo makes the run start once, and leaves the last word to its callback.
            _mode = RunningToDrop;
            if (a) a->cancelLookAt();
            std::vector<FluidDrop*> drops = FluidDrop::dropsOf(colorType);
            if (drops.empty() || !a) {
                // With no drop to fetch it pours what it has; with an empty tank it stays in Seek
                // and looks again next frame.
                _mode = tank() > 0 ? GoRelease : Seek;
                break;
            }
            FluidDrop* d = drops[static_cast<std::size_t>(Random::range(0, static_cast<int>(drops.size())))];
            // The tank is judged when the run ends. A drop still flying towards the runner is not
            // counted yet, and if another runner took the drop first, this one simply seeks again.
            a->runTo(d->transform().position(), [this] { _mode = tank() >= kFullEnough ? GoRelease : Seek; }, speed);
            break;
        }
        case GoRelease: {
            _mode = RunningToRelease;
            Transform* area = releaseFluidPosition.get();
            if (!area || !a) {
                _mode = Seek;
                break;
            }
            // A box narrower than 2 units releases at its centre.
            const Vector3 size = glm::max(area->localScale() - Vector3(2), Vector3(0));
            // An area scaled to 6 along x leaves a size of 4, so the target lies up to 2 from the
            // centre, 1 short of the edge of a unit box at that scale.
            const Vector3 target = area->position() + Vector3(Random::range(-size.x / 2, size.x / 2), 0,
                                                              Random::range(-size.z / 2, size.z / 2));
            a->runTo(target, [this] { _mode = Releasing; }, speed);
            break;
        }
        case Releasing:
            if (!injecter || !injecter->isRelasingFluid) _mode = Seek;
            break;
        default: break;
    }
}

void FluidRunner::onCollisionEnter(const Collision& c) {
    FluidRunner* other = c.gameObject ? c.gameObject->getComponentInParent<FluidRunner>() : nullptr;
    if (!other || other == this) return;
    // Only the runner with strictly less dye spills; at equal levels neither does. Each runner
    // handles its own collision, so the fuller one needs no action here.
    if (other->tank() > tank()) spill();
}

void FluidRunner::spill() {
    const float t = tank();
    // Two splashes for each second of dye, rounded down: 2.7 gives 5, and 0.4 gives none although
    // the tank is still emptied below.
    const int n = t > 0 ? std::min(static_cast<int>(2 * t), kMaxSplashes) : 0;
    Transform* parent = transform().parent();
    for (int k = 0; k < n; ++k) {
        GameObject* g = instantiate(kSplashTemplate, parent);
        if (!g) break;
        g->transform().setPosition(transform().position() + Vector3(0, 1.5f, 0) + Random::insideUnitSphere());
        if (auto* s = g->getComponent<SplashDrop>()) s->color = injecterColor;
    }
    if (FluitInjecter* nz = injecter.get()) nz->amount = 0;
    _currAmount = 0;
    // A running refill animation would otherwise go on drawing dye from _lastAmount downwards in
    // the now empty tank.
    _isAnimating = false;
    updateInjecterGeomery();
}

void FluidRunner::MyRunUpdate() {
    FluitInjecter* n = injecter.get();
    if (!n) return;
    // Cleared first, so every way out that does not pour leaves the nozzle marked as idle.
    n->isRelasingFluid = false;
    RaycastHit hit;
    StableFluids::FluidJelly* jelly =
        FluitInjecter::detectJelly(transform().position(), transform().forward(), n->length, hit);
    if (!jelly) return;
    float released = 0;
    const float dt = Time::deltaTime();
    if (!Input::getMouseButton(0) && n->amount > 0) {
        n->amount = std::max(n->amount - dt, 0.0f);
        jelly->addFluid(dt, n->color, hit.textureCoord);
        n->isRelasingFluid = true;
        released = dt;
    }
    onReleased(released);
}

void registerFluidRunnerTypes() {
    registerType<FluidRunner>("FluidRunner")
        .field("autoRun", &FluidRunner::autoRun)
        .field("colorType", &FluidRunner::colorType)
        .field("speed", &FluidRunner::speed)
        .field("stacker", &FluidRunner::stacker)
        .field("releaseFluidPosition", &FluidRunner::releaseFluidPosition)
        .field("injecter", &FluidRunner::injecter)
        .field("injecterColor", &FluidRunner::injecterColor)
        .field("score", &FluidRunner::score);
}

}  // namespace murrelin
