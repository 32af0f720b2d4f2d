/*
 * Holds one process-wide settings object, which the layer lookups read, so a renamed layer takes
 * effect at the next call. Layers are indices 0 to 31, used both as slots in the name table and as
 * bit positions in masks and matrix rows.
 */
#include "platform/core/ProjectSettings.h"

namespace engine {

ProjectSettings::ProjectSettings() {
    layerNames[0] = "Default";
    layerNames[1] = "TransparentFX";
    layerNames[2] = "Ignore Raycast";
    layerNames[4] = "Water";
    layerNames[5] = "UI";
    collisionMatrix.fill(0xFFFFFFFFu);
}

bool ProjectSettings::layersCollide(int a, int b) const {
    if (a < 0 || a > 31 || b < 0 || b > 31) return false;
    return (collisionMatrix[a] >> b) & 1u;
}

void ProjectSettings::setLayersCollide(int a, int b, bool collide) {
    if (a < 0 || a > 31 || b < 0 || b > 31) return;
    if (collide) {
        // Both rows are written because layersCollide reads only row a; otherwise the answer would
        // depend on argument order.
        collisionMatrix[a] |= 1u << b;
        collisionMatrix[b] |= 1u << a;
    } else {
        collisionMatrix[a] &= ~(1u << b);
        collisionMatrix[b] &= ~(1u << a);
    }
}

ProjectSettings& ProjectSettings::current() {
    static ProjectSettings s;
    return s;
}

// With duplicate names the lowest index wins, and unnamed slots never match, not even an empty
// name.
int LayerMask::nameToLayer(std::string_view name) {
    auto& names = ProjectSettings::current().layerNames;
    for (int i = 0; i < 32; ++i)
        if (!names[i].empty() && names[i] == name) return i;
    return -1;
}

std::string LayerMask::layerToName(int layer) {
    if (layer < 0 || layer > 31) return "";
    return ProjectSettings::current().layerNames[layer];
}

std::uint32_t LayerMask::getMask(std::initializer_list<std::string_view> names) {
    std::uint32_t m = 0;
    for (auto n : names) {
        int l = nameToLayer(n);
        // "Default" and "Water" at slots 0 and 4 give 1 | 16 = 17.
        if (l >= 0) m |= 1u << l;
    }
    return m;
}

std::uint32_t LayerMask::getMask(const std::vector<std::string>& names) {
    std::uint32_t m = 0;
    for (auto& n : names) {
        int l = nameToLayer(n);
        if (l >= 0) m |= 1u << l;
    }
    return m;
}

}  // namespace engine
