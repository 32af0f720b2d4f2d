#pragma once
// Scene-wide lighting and fog: a static the drawing reads, set from code or from a "RenderSettings"
// component in the scene file (which copies its fields into the static when it awakes, and puts the
// defaults back when it is destroyed).
#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace engine {

enum class FogMode { Linear, Exponential, ExponentialSquared };

class RenderSettings : public Component {
public:
    bool fog = false;
    Color fogColor{0.5f, 0.5f, 0.5f, 1.0f};
    FogMode fogMode = FogMode::ExponentialSquared;
    float fogDensity = 0.01f;
    float fogStartDistance = 0.0f;
    float fogEndDistance = 300.0f;
    Color ambientLight{0.4f, 0.4f, 0.44f, 1.0f};

    // The values in force.
    static RenderSettings& current();
    // Back to the defaults (a new scene starts with them).
    static void reset();

    void awake() override;
    void onDestroy() override;
};

// Registers the component types of this header; listed in registerPlatformTypes.
void registerRenderSettingsTypes();

}  // namespace engine
