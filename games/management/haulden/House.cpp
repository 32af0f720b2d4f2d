/*
 * Prepares houses as debris. House::init flattens nested groups under "main", initializes its
 * Fracture and then turns the resulting children into WalkMan pieces, so the order of these steps
 * decides what is counted. ExplodeChildren does the flattening, either when a house calls it or
 * from its own start. TestFractureEvent covers objects that break later, through a listener it
 * holds from start to onDestroy.
 */
#include "games/management/haulden/House.h"

#include <string>
#include <vector>

#include "games/management/haulden/WalkMan.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Transform.h"
#include "platform/core/TypeRegistry.h"
#include "platform/packages/Fracture.h"
#include "platform/physics/Collider.h"

using namespace engine;

namespace haulden {

void House::init() {
    if (_initialized) return;
    _initialized = true;
    _main = Ref<Transform>(transform().find("main"));
    Transform* main = _main.get();
    if (!main) return;
    // Nested groups destroy one another: hold them by Ref and skip the ones already gone.
    std::vector<Ref<ExplodeChildren>> groups;
    // The search includes inactive objects, so groups that are switched off are flattened too.
    for (ExplodeChildren* e : main->gameObject().getComponentsInChildren<ExplodeChildren>(true)) groups.emplace_back(e);
    for (auto& g : groups)
        if (g) g->explodeChildren();
    if (auto* fracture = main->gameObject().getComponent<Fracture>()) fracture->initialize();
    for (Transform* child : main->children()) {
        child->gameObject().setTag("walkman");
        WalkMan* piece = child->gameObject().getComponent<WalkMan>();
        if (!piece) piece = child->gameObject().addComponent<WalkMan>();
        piece->init();
    }
    // Counted after flattening and fracturing, so groups that were dissolved are not included.
    // Without a "main" child the count stays 0.
    _garbageCount = main->childCount();
}

void HouseExterior::start() {
    for (Collider* c : gameObject().getComponentsInChildren<Collider>(true)) engine::destroy(c);
}

void ExplodeChildren::start() {
    if (explodeWhenStart) explodeChildren();
}

void ExplodeChildren::explodeChildren() {
    // Both start and House::init can call this; the flag makes the second call do nothing.
    if (_exploded) return;
    _exploded = true;
    Transform& self = transform();
    Transform* parent = self.parent();
    // Each pass must take the first child out of the list, or the loop would not end. That is why
    // an inactive child is destroyed immediately instead of being queued.
    while (self.childCount() > 0) {
        Transform* first = self.children().front();
        if (first->gameObject().activeSelf()) first->setParent(parent, true);
        else engine::destroyImmediate(&first->gameObject());
    }
    // This may destroy the component itself, so nothing may use its members afterwards.
    if (destroyParent) engine::destroyImmediate(&gameObject());
}

void TestFractureEvent::start() {
    if (_listener >= 0) return;
    // The listener holds a Ref, so a call after this component is gone does nothing.
    Ref<TestFractureEvent> self(this);
    _listener = Fracture::addDemolitionListener([self](GameObject& demolished, const std::vector<GameObject*>& fragments) {
        if (self) self->MyMethod(demolished, fragments);
    });
}

void TestFractureEvent::onDestroy() {
    if (_listener >= 0) Fracture::removeDemolitionListener(_listener);
    _listener = -1;
}

void TestFractureEvent::MyMethod(GameObject&, const std::vector<GameObject*>& fragments) {
    Log::info(std::to_string(fragments.size()));
    // Fragments that already have a WalkMan are skipped, which avoids a second one on the same
    // object.
    for (GameObject* f : fragments)
        if (f && !f->getComponent<WalkMan>()) f->addComponent<WalkMan>()->init();
}

void registerHouseTypes() {
    registerType<House>("haulden.House");
    registerType<HouseExterior>("haulden.HouseExterior");
    registerType<ExplodeChildren>("haulden.ExplodeChildren")
        .field("explodeWhenStart", &ExplodeChildren::explodeWhenStart)
        .field("destroyParent", &ExplodeChildren::destroyParent);
    registerType<TestFractureEvent>("haulden.TestFractureEvent");
}

}  // namespace haulden
