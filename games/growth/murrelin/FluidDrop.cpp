/*
 * Lets a runner of the matching colour take the drop and turns it into dye in that runner's tank.
 * start puts the drop on the shared list s_drops, from which dropsOf serves computer runners
 * looking for a target. A matching touch goes through onTriggerEnter to flyToPerson, which takes
 * the drop off the list, aims its Actions at the runner and leaves the pouring and the destruction
 * to their end.
 */
#include "games/growth/murrelin/FluidDrop.h"

#include <algorithm>

#include "framework/helpers/Utils.h"
#include "framework/ui/Actions.h"
#include "games/growth/murrelin/FluidRunner.h"
#include "platform/core/GameObject.h"
#include "platform/core/TypeRegistry.h"
#include "platform/physics/Collider.h"
#include "platform/render/Material.h"
#include "platform/render/Renderer.h"

using namespace engine;

namespace murrelin {

void FluidDrop::start() {
    if (!_taken) s_drops.emplace_back(this);
    if (Transform* body = transform().find("body"))
        if (auto* r = body->gameObject().getComponent<Renderer>())
            if (auto m = r->material()) m->setColor(Utils::colorByIndex(colorType));
}

void FluidDrop::leaveList() {
    // Entries whose drop is already gone are swept out too, so dead references do not pile up.
    std::erase_if(s_drops, [this](const Ref<FluidDrop>& d) { return !d || d.get() == this; });
}

void FluidDrop::onDestroy() { leaveList(); }

std::vector<FluidDrop*> FluidDrop::dropsOf(int colorType) {
    std::vector<FluidDrop*> out;
    for (const Ref<FluidDrop>& d : s_drops)
        if (FluidDrop* p = d.get(); p && p->colorType == colorType) out.push_back(p);
    return out;
}

void FluidDrop::onTriggerEnter(Collider& other) {
    if (_taken) return;
    FluidRunner* runner = other.gameObject().getComponentInParent<FluidRunner>();
    if (!runner || runner->colorType != colorType) return;
    for (Collider* c : gameObject().getComponents<Collider>()) c->setEnabled(false);
    flyToPerson(runner);
}

void FluidDrop::flyToPerson(FluidRunner* person) {
    if (!person || _taken) return;
    // Set before the flight begins, so another touch on the way returns early and the dye is
    // poured once.
    _taken = true;
    leaveList();
    Actions* first = nullptr;
    for (Actions* a : gameObject().getComponents<Actions>()) {
        if (a->type == Actions::enType::MoveTo) {
            a->isWorldPositon = true;
            a->moveFrom.reset();
            a->moveFromPosition = transform().position();
            a->moveTo = person->stacker ? person->stacker.get() : &person->transform();
        } else if (a->type == Actions::enType::ScaleTo) {
            a->scaleFrom = transform().localScale();
            a->scaleTo = Vector3(0.1f);
        }
        if (!first) first = a;
    }
    // References instead of pointers, because either object can be destroyed in mid-flight.
    // Without the runner the drop is still destroyed on arrival, but its dye goes nowhere.
    Ref<FluidRunner> who(person);
    Ref<FluidDrop> me(this);
    auto arrive = [who, me](Actions&) {
        FluidDrop* d = me.get();
        if (!d) return;
        if (FluidRunner* r = who.get()) r->addColor(d->amount);
        engine::destroy(&d->gameObject());
    };
    if (first) {
        first->runAllSiblingActions(false, arrive);
    } else {
        if (FluidRunner* r = who.get()) r->addColor(amount);
        engine::destroy(&gameObject());
    }
}

void registerFluidDropTypes() {
    registerType<FluidDrop>("FluidDrop").field("colorType", &FluidDrop::colorType).field("amount", &FluidDrop::amount);
}

}  // namespace murrelin
