#pragma once
// A light. The renderer draws with one directional light (the brightest enabled one) plus the ambient
// colour; it shines along its transform's forward.
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace engine {

enum class LightType { Directional, Point, Spot };

class Light : public Behaviour {
public:
    LightType type = LightType::Directional;
    Color color = Color::white();
    float intensity = 1.0f;
    float range = 10.0f;
    float spotAngle = 30.0f;

    // Direction the light travels, in world space.
    Vector3 direction() const;
    // Enabled lights in the order they were enabled.
    static const std::vector<Light*>& allLights();
    // The enabled directional light with the highest intensity in `scene` (nullptr: any scene), or nullptr.
    static Light* mainDirectional(const Scene* scene = nullptr);

    void onEnable() override;
    void onDisable() override;
};

// Registers the component types of this header; listed in registerPlatformTypes.
void registerLightTypes();

}  // namespace engine
