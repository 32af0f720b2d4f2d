/*
 * Runs the garbage truck: driving, launching workers, taking in debris and emptying it at the
 * dump. update finishes a drive first, then counts down the wait and launches a worker if the
 * hold, the aim arc and the crew limit allow it. Pieces arrive through a worker's collision or by
 * touching the truck directly, and both ways meet in onProcessGarbage, where the piece's
 * _delivered flag stops double payment. Stored pieces are children of _garbageParent, so that
 * child count is the load, and popAllGarbage empties it with delayed throws. Callbacks that run
 * later hold Refs and test them, since the truck or a piece may be gone by then.
 */
#include "games/management/haulden/ShoppingBus.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "framework/helpers/Utils.h"
#include "framework/loop/GlobalData.h"
#include "framework/loop/LevelLoop.h"
#include "framework/motion/Projectile.h"
#include "games/management/haulden/HauldenRules.h"
#include "games/management/haulden/WalkMan.h"
#include "games/management/haulden/YellowWorker.h"
#include "platform/assets/Resources.h"
#include "platform/core/GameObject.h"
#include "platform/core/Random.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "platform/core/TypeRegistry.h"
#include "platform/input/Input.h"
#include "platform/packages/RichTextMesh.h"
#include "platform/packages/SplineFollower.h"
#include "platform/physics/Collision.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/ParticleSystem.h"

using namespace engine;

namespace haulden {

namespace {
void coinTip(const Vector3& at) {
    if (GameObject* tip = Utils::tipTextWorldSpace(at, "+1", "coin", 1, 0.5f))
        tip->transform().setLocalScale(Vector3(0.8f));
}
}  // namespace

void ShoppingBus::init() {
    if (_initialized) return;
    _initialized = true;
    // This replaces any crew size and capacity set on the component beforehand.
    resetCapacityAndWorkerAmount();
    if (Transform* t = transform().find("ui/title")) _label = Ref<RichTextMesh>(t->gameObject().getComponent<RichTextMesh>());
    _follower = Ref<SplineFollower>(getComponent<SplineFollower>());
    // The truck stands still until moveToPercent turns following on.
    if (_follower) _follower->follow = false;
    if (Transform* t = transform().find("smoke")) _smoke = Ref<ParticleSystem>(t->gameObject().getComponent<ParticleSystem>());
    _garbageParent = Ref<Transform>(transform().find("garbage_parent"));
    updateUI();
    showProjectile(false);
    _canInteraction = false;
}

void ShoppingBus::resetCapacityAndWorkerAmount() {
    capacity = rules::capacity(GlobalData::intByKey(rules::kCapacityLevelKey, 0));
    // With no stored levels the truck gets a crew of 15 and a launch interval of 0.5 seconds.
    maxWorkerAmount = rules::crewSize(GlobalData::intByKey(rules::kAmountLevelKey, 0));
    _createWorkerInterval = rules::launchInterval(GlobalData::intByKey(rules::kSpeedLevelKey, 0));
}

void ShoppingBus::showProjectile(bool show) {
    if (projectile) projectile->gameObject().setActive(show);
}

bool ShoppingBus::projectileShown() const { return projectile && projectile->gameObject().activeSelf(); }

void ShoppingBus::updateUI() {
    if (_label) _label->setText(std::to_string(_earn));
}

// A piece counts from the moment it is parented to the truck, even while it is still flying in, so
// isFull reacts before the piece is stored.
int ShoppingBus::getGarbageCount() const { return _garbageParent ? _garbageParent->childCount() : 0; }

bool ShoppingBus::isAllWorkerStuck() const {
    const int live = YellowWorker::liveCount();
    // liveCount also drops dead entries, so the loop below sees the current crew. An empty crew is
    // not stuck, even if the limit is 0.
    if (live == 0 || live != maxWorkerAmount) return false;
    for (auto& [id, w] : YellowWorker::s_workers)
        if (w && !w->isStuck()) return false;
    return true;
}

void ShoppingBus::addEarnCoin(int coin) {
    _earn += coin;
    updateUI();
}

void ShoppingBus::moveToPercent(double percent, std::function<void()> cb) {
    // A target off the road would never be reached: it is kept on it.
    _targetPercent = std::isfinite(percent) ? std::clamp(percent, 0.0, 1.0) : 0.0;
    // A new drive replaces the callback of an unfinished one, which is then not called.
    _moveToCallback = std::move(cb);
    if (_follower) _follower->follow = true;
    if (_smoke) _smoke->play();
}

void ShoppingBus::moveToPosition(const Vector3& position, std::function<void()> cb) {
    Spline* road = _follower ? _follower->currentSpline() : nullptr;
    auto sample = road ? road->project(position) : std::nullopt;
    // If the position cannot be projected, the target is the current percent, so the drive ends on
    // the next update and the callback still runs.
    moveToPercent(sample ? sample->percent : (_follower ? _follower->getPercent() : 0.0), std::move(cb));
}

void ShoppingBus::update() {
    SplineFollower* f = _follower.get();
    // Without a road the truck is where it is going.
    if ((!f && _moveToCallback) || (f && f->follow && _targetPercent <= f->getPercent())) {
        if (_smoke) _smoke->stop();
        if (f) f->follow = false;
        // The callback is moved out and following is switched off before the call, so the callback
        // can start another drive without having its target or callback wiped afterwards.
        auto cb = std::move(_moveToCallback);
        _moveToCallback = nullptr;
        if (cb) cb();
    }
    // Each press restarts the wait, even one left over from an earlier launch. A tap shorter than
    // the delay therefore launches nobody.
    if (Input::getMouseButtonDown(0)) _waitTime = kFirstLaunchDelay;
    if (_waitTime > 0) {
        _waitTime -= Time::deltaTime();
        if (!(_waitTime > 0)) _waitTime = 0;
        return;
    }
    // The arc must be showing, which also guarantees that launchWorker has a projectile to read.
    if (_canInteraction && Input::getMouseButton(0) && projectileShown() &&
        YellowWorker::liveCount() < maxWorkerAmount)
        launchWorker();
}

void ShoppingBus::launchWorker() {
    const Vector3 euler(static_cast<float>(Random::range(0, 360)), static_cast<float>(Random::range(0, 360)),
                        static_cast<float>(Random::range(0, 360)));
    GameObject* proto = Resources::loadTemplate(YellowWorker::TEMPLATE);
    // The worker becomes a sibling of the truck, so it does not move along with it.
    GameObject* g = proto ? instantiate(*proto, projectile->transform().position(), math::euler(euler), transform().parent())
                          : nullptr;
    // Set before the null check, so a failed template load is retried at the launch interval and
    // not on every frame.
    _waitTime = _createWorkerInterval;
    if (!g) return;
    // The worker starts with the aim arc's current velocity.
    if (auto* body = g->getComponent<RigidBody>()) body->setVelocity(projectile->getCurrentVelocity());
    if (auto* worker = g->getComponent<YellowWorker>()) {
        worker->shoppingBus = Ref<ShoppingBus>(this);
        worker->init();
    }
    updateUI();
}

void ShoppingBus::onProcessGarbage(WalkMan* garbage) {
    // One piece can touch the truck with several colliders, or be brought by a worker and also hit
    // it. The first call sets _delivered and later ones stop here.
    if (_isPopGarbage || !garbage || garbage->_delivered || !_garbageParent) return;
    garbage->_delivered = true;
    // On its way in it neither collides nor falls, so it cannot touch the truck again or be picked up.
    garbage->setState(WalkMan::Carried);
    GameObject& piece = garbage->gameObject();
    coinTip(piece.transform().position() + math::right * 3.0f);
    if (GameObject* canvas = Utils::getCanvasObject()) canvas->sendMessage("OnMessageAddCoins", 1);
    _earn += 1;
    // Reparenting keeps the world position, so the flight starts where the piece was.
    piece.transform().setParent(_garbageParent.get(), true);
    Utils::MoveTo(&piece, 1, transform().position() + math::up * 2.0f, true);
    Ref<WalkMan> man(garbage);
    Ref<ShoppingBus> self(this);
    // Shrinking takes as long as the move, and its end switches the piece to Stored, which
    // deactivates it. The scale is not restored here; popAllGarbage brings back _originalScale.
    Utils::ScaleTo(&piece, 1, Vector3(0.01f), false, [man, self](Actions&) {
        if (man) man->setState(WalkMan::Stored);
        if (self) self->updateUI();
    });
}

void ShoppingBus::popAllGarbage(const Vector3& stationPos) {
    // Set before the early returns, so the truck stops accepting pieces even when there is nothing
    // to throw.
    _isPopGarbage = true;
    if (!_garbageParent) return;
    // The load is copied first, because each throw takes a piece out of the child list.
    std::vector<Ref<WalkMan>> load;
    for (Transform* c : _garbageParent->children())
        if (auto* man = c->gameObject().getComponent<WalkMan>()) load.emplace_back(man);
    const int n = static_cast<int>(load.size());
    if (n == 0) return;
    // The coins for the whole load are added to the saved total at once, so they do not depend on
    // the throws finishing.
    GlobalData::addValue(loop::kCoinsKey, n);
    // With 6 pieces the step is 0.5 seconds: throws start at 0, 0.5 and so on up to 2.5, and the
    // last piece lands at about 3 seconds.
    const float step = kEmptyTime / static_cast<float>(n);
    Ref<ShoppingBus> self(this);
    for (int i = 0; i < n; ++i) {
        Ref<WalkMan> man = load[static_cast<std::size_t>(i)];
        Utils::runDelay(this, [self, man, stationPos] {
            if (!self || !man) return;
            Transform& t = man->transform();
            // Moved out from under the truck, so the piece no longer counts as load and does not
            // follow the truck during its flight.
            t.setParent(self->transform().parent(), true);
            t.setPosition(self->transform().position() + math::up * 2.0f);
            // Held by the throw until it lands: kinematic and without colliders, like a carried piece.
            man->setState(WalkMan::Carried);
            Utils::ScaleTo(&man->gameObject(), kThrowTime, man->_originalScale, false);
            Utils::MoveTo(&man->gameObject(), kThrowTime, stationPos, true, [self, man](Actions&) {
                if (!man) return;
                // Done before the truck is tested, so a piece in flight gets its body and collider
                // back even if the truck is gone.
                man->setState(WalkMan::Dumped);
                if (!self) return;
                self->_earn += 1;
                coinTip(man->transform().position() + Random::insideUnitSphere() * 5.0f);
                self->updateUI();
            });
        }, step * static_cast<float>(i));
    }
}

void ShoppingBus::OnCollisionWithWorker(YellowWorker& worker) {
    if (WalkMan* piece = worker.getGarbage()) {
        // Cleared before the hand-over, because the worker sets whatever it carries to Carried on
        // each physics step and would override the truck's states.
        worker._carriedWalkman.reset();
        onProcessGarbage(piece);
    }
}

void ShoppingBus::onCollisionEnter(const Collision& collision) {
    if (!collision.gameObject || !collision.gameObject->compareTag("walkman")) return;
    // The collider that was hit may sit below the piece, so the WalkMan is searched for upwards.
    onProcessGarbage(collision.gameObject->getComponentInParent<WalkMan>());
}

void registerShoppingBusTypes() {
    registerType<ShoppingBus>("haulden.ShoppingBus")
        .field("maxWorkerAmount", &ShoppingBus::maxWorkerAmount)
        .field("capacity", &ShoppingBus::capacity)
        .field("projectile", &ShoppingBus::projectile);
}

}  // namespace haulden
