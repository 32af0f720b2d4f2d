/*
 * Keeps one static set of fog and ambient values shared by all scenes, and remembers which
 * component last wrote it. awake() copies the component's fields in and takes the mark;
 * onDestroy() restores the defaults only if the mark is still its own.
 */
#include "platform/core/TypeRegistry.h"
#include "platform/render/RenderSettings.h"

namespace engine {

namespace {
// Compared by address, never dereferenced. Null until a component awakes, and again once the
// marked one is destroyed.
const RenderSettings* s_applied = nullptr;
}  // namespace

RenderSettings& RenderSettings::current() {
    static RenderSettings s;
    return s;
}

void RenderSettings::reset() {
    RenderSettings& s = current();
    const RenderSettings d;
    s.fog = d.fog;
    s.fogColor = d.fogColor;
    s.fogMode = d.fogMode;
    s.fogDensity = d.fogDensity;
    s.fogStartDistance = d.fogStartDistance;
    s.fogEndDistance = d.fogEndDistance;
    s.ambientLight = d.ambientLight;
}

void RenderSettings::awake() {
    RenderSettings& s = current();
    if (&s == this) return;
    s.fog = fog;
    s.fogColor = fogColor;
    s.fogMode = fogMode;
    s.fogDensity = fogDensity;
    s.fogStartDistance = fogStartDistance;
    s.fogEndDistance = fogEndDistance;
    s.ambientLight = ambientLight;
    s_applied = this;
}

// If A awakes and then B, destroying A changes nothing because B's values are in force; destroying
// B brings back the defaults, not A's values.
void RenderSettings::onDestroy() {
    if (s_applied != this) return;
    s_applied = nullptr;
    reset();
}

void registerRenderSettingsTypes() {
    registerType<RenderSettings>("RenderSettings")
        .field("fog", &RenderSettings::fog)
        .field("fogColor", &RenderSettings::fogColor)
        .enumField("fogMode", &RenderSettings::fogMode, {"Linear", "Exponential", "ExponentialSquared"})
        .field("fogDensity", &RenderSettings::fogDensity)
        .field("fogStartDistance", &RenderSettings::fogStartDistance)
        .field("fogEndDistance", &RenderSettings::fogEndDistance)
        .field("ambientLight", &RenderSettings::ambientLight);
}

}  // namespace engine
