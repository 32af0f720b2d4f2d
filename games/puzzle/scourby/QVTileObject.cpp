/*
 * Reacts to the saw's first contact with a tile: the canvas is told, then the tile or its child
 * piece is handed to physics, pushed along +x and destroyed after kFlyTime. The kind of tile
 * decides which object flies and how fast.
 */
#include "games/puzzle/scourby/QVTileObject.h"

#include <string>

#include "framework/helpers/Utils.h"
#include "platform/core/GameObject.h"
#include "platform/core/Random.h"
#include "platform/core/TypeRegistry.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/Material.h"
#include "platform/render/Renderer.h"

namespace scourby {

void QVTileObject::start() {
    _rigidbody = engine::Ref<engine::RigidBody>(getComponent<engine::RigidBody>());
    if (type != 2) return;
    engine::Transform* piece = transform().find("0");
    auto* renderer = piece ? piece->gameObject().getComponent<engine::Renderer>() : nullptr;
    if (!renderer) return;
    // If the material cannot be loaded, the piece keeps the one it has.
    if (auto m = engine::Material::load("materials/colors/" + std::to_string(engine::Random::range(0, 10))))
        renderer->setSharedMaterial(std::move(m));
}

void QVTileObject::triggerWithSaw(QVSaw&) {
    // One report per tile, however often the saw enters it. ScourbyMain compares the number of
    // reports with the number of tiles, so a repeated one would end the level early.
    if (_hasColliderWithSaw) return;
    _hasColliderWithSaw = true;
    if (engine::GameObject* canvas = Utils::getCanvasObject()) canvas->sendMessage("onTileCollided");
    const engine::Vector3 right(1, 0, 0);
    if (type == 0) {
        if (_rigidbody) {
            _rigidbody->isKinematic = false;
            _rigidbody->setVelocity(right * 3.0f);
        }
        engine::destroy(&gameObject(), kFlyTime);
    } else if (type == 1 || type == 2) {
        engine::Transform* piece = transform().find("0");
        if (!piece) return;
        auto* body = piece->gameObject().getComponent<engine::RigidBody>();
        // The piece needs a body of its own to fly off alone. Only the piece is destroyed later;
        // the tile object stays, with its flag set.
        if (!body) body = piece->gameObject().addComponent<engine::RigidBody>();
        body->isKinematic = false;
        body->setVelocity(right * 6.0f);
        engine::destroy(&piece->gameObject(), kFlyTime);
    }
}

void registerQVTileObjectTypes() {
    engine::registerType<QVTileObject>("QVTileObject")
        // "type" names the component class in scene files, so files set the tile kind under this name.
        .field("tileType", &QVTileObject::type)
        .field("_hasColliderWithSaw", &QVTileObject::_hasColliderWithSaw);
}

}  // namespace scourby
