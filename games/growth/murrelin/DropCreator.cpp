/*
 * Keeps one drop standing under its object. init settles the colour and makes the first drop. At
 * random intervals update looks for a child named "drop" and has createFluidDrop make a new one
 * when there is none.
 */
#include "games/growth/murrelin/DropCreator.h"

#include <algorithm>

#include "framework/ui/Actions.h"
#include "games/growth/murrelin/FluidDrop.h"
#include "platform/assets/Resources.h"
#include "platform/core/GameObject.h"
#include "platform/core/Random.h"
#include "platform/core/Time.h"
#include "platform/core/TypeRegistry.h"

using namespace engine;

namespace murrelin {

void DropCreator::start() {
    if (initWhenStart) init();
}

void DropCreator::init() {
    if (_initialized) return;
    _initialized = true;
    // Only -1 is replaced, so a colour assigned before init, as MurrelinMain does from the
    // pedestal's owner, is kept.
    if (colorType == -1) colorType = Random::range(0, 2);
    createFluidDrop();
}

void DropCreator::createFluidDrop() {
    GameObject* g = instantiate(kDropTemplate, &transform());
    if (!g) return;
    // update searches for this name; under another one the drop would be joined by a second at the
    // next tick.
    g->setName("drop");
    g->transform().setLocalPosition(Vector3(0));
    if (auto* d = g->getComponent<FluidDrop>()) d->colorType = colorType;
    for (Actions* a : g->getComponents<Actions>())
        if (a->type == Actions::enType::ScaleTo) {
            a->scaleFrom = Vector3(0);
            a->scaleTo = Vector3(1);
            a->runAction();
            break;
        }
}

void DropCreator::update() {
    if (_waitTime > 0) {
        _waitTime = std::max(_waitTime - Time::deltaTime(), 0.0f);
        return;
    }
    _waitTime = static_cast<float>(Random::range(5, 10));
    if (!transform().find("drop")) createFluidDrop();
}

void registerDropCreatorTypes() {
    registerType<DropCreator>("DropCreator")
        .field("colorType", &DropCreator::colorType)
        .field("initWhenStart", &DropCreator::initWhenStart);
}

}  // namespace murrelin
