#pragma once
// Project-wide settings (assets/project.json): layers, collision matrix, tags, physics and canvas defaults.
#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Math.h"

namespace engine {

struct ProjectSettings {
    std::array<std::string, 32> layerNames{};
    // Bit j of collisionMatrix[i] set: layers i and j collide.
    std::array<std::uint32_t, 32> collisionMatrix{};
    std::vector<std::string> tags;
    bool queriesHitTriggers = true;
    Vector2 referenceResolution{1080, 1920};
    float fixedDeltaTime = 0.02f;
    Vector3 gravity{0, -9.81f, 0};

    ProjectSettings();
    bool layersCollide(int a, int b) const;
    void setLayersCollide(int a, int b, bool collide);

    static ProjectSettings& current();
};

class LayerMask {
public:
    // Layer index by name, or -1.
    static int nameToLayer(std::string_view name);
    static std::string layerToName(int layer);
    // Mask with the bits of the named layers; unknown names add nothing.
    static std::uint32_t getMask(std::initializer_list<std::string_view> names);
    static std::uint32_t getMask(const std::vector<std::string>& names);
    static constexpr std::uint32_t everything = 0xFFFFFFFFu;
};

}  // namespace engine
