/*
 * Keeps one process-wide list of enabled lights: onEnable adds a light, onDisable takes it out,
 * and mainDirectional scans what is left. The list holds plain pointers and owns nothing, so a
 * light must go through onDisable before it is destroyed.
 */
#include "platform/render/Light.h"

#include <algorithm>

#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/core/TypeRegistry.h"

namespace engine {

namespace {
std::vector<Light*>& lights() {
    static std::vector<Light*> list;
    return list;
}
}  // namespace

Vector3 Light::direction() const { return transform().forward(); }

const std::vector<Light*>& Light::allLights() { return lights(); }

Light* Light::mainDirectional(const Scene* scene) {
    Light* best = nullptr;
    for (Light* l : lights()) {
        if (l->type != LightType::Directional || !l->isActiveAndEnabled()) continue;
        if (scene && l->gameObject().scene() != scene) continue;
        // Strictly greater, so of two equally bright lights the one enabled first wins.
        if (!best || l->intensity > best->intensity) best = l;
    }
    return best;
}

void Light::onEnable() {
    auto& list = lights();
    // The search keeps a repeated enable from listing the light twice.
    if (std::find(list.begin(), list.end(), this) == list.end()) list.push_back(this);
}

void Light::onDisable() {
    auto& list = lights();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void registerLightTypes() {
    registerType<Light>("Light")
        .enumField("type", &Light::type, {"Directional", "Point", "Spot"})
        .field("color", &Light::color)
        .field("intensity", &Light::intensity)
        .field("range", &Light::range)
        .field("spotAngle", &Light::spotAngle);
}

}  // namespace engine
