/*
 * Tells the type registry the names under which scene data refers to cameras, lights, renderers
 * and their members. registerRenderTypes() registers Renderer ahead of the types that name it as
 * base, and those list only what they add. The single "material" entry is built by hand beside the
 * "materials" list, because it goes through a setter instead of filling a member.
 */
#include "platform/Platform.h"
#include "platform/core/TypeRegistry.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/RenderSettings.h"
#include "platform/render/Renderer.h"

namespace engine {

namespace {

// "material": one path for the first slot (the slots are copied through "materials").
template <class T>
void singleMaterialField(TypeBuilder<T>& b) {
    FieldInfo f;
    f.name = "material";
    // m starts null, so setSharedMaterial() receives null if the codec leaves it alone. The cast
    // holds only while this entry sits on Renderer or a type derived from it.
    f.read = [](Component& c, const nlohmann::json& j, LoadContext& ctx) {
        std::shared_ptr<Material> m;
        FieldCodec<std::shared_ptr<Material>>::read(j, m, ctx);
        static_cast<Renderer&>(c).setSharedMaterial(std::move(m));
    };
    f.copy = [](const Component&, Component&, CloneContext&) {};
    // Appended, so "material" stands behind the fields already declared, "materials" among them.
    b.info().fields.push_back(std::move(f));
}

}  // namespace

// The strings are what scene data is matched against: a C++ member can be renamed freely, but
// changing a string leaves existing data without a match.
void registerRenderTypes() {
    installParticlePhysics();
    // The clearFlags names carry no numbers, so their position alone ties them to the enumerators;
    // the list and the enum have to change together.
    registerType<Camera>("Camera")
        .field("fieldOfView", &Camera::fieldOfView)
        .field("nearClipPlane", &Camera::nearClipPlane)
        .field("farClipPlane", &Camera::farClipPlane)
        .field("orthographic", &Camera::orthographic)
        .field("orthographicSize", &Camera::orthographicSize)
        .field("backgroundColor", &Camera::backgroundColor)
        .enumField("clearFlags", &Camera::clearFlags, {"Skybox", "SolidColor", "Depth", "Nothing"})
        .field("depth", &Camera::depth)
        .field("cullingMask", &Camera::cullingMask)
        .field("rect", &Camera::rect);

    registerType<Light>("Light")
        .enumField("type", &Light::type, {"Directional", "Point", "Spot"})
        .field("color", &Light::color)
        .field("intensity", &Light::intensity)
        .field("range", &Light::range)
        .field("spotAngle", &Light::spotAngle);

    // Filling these fields changes nothing on screen by itself: buildFrame() reads
    // RenderSettings::current(), and awake() copies them there, so loaded values must be in place
    // before awake() runs.
    registerType<RenderSettings>("RenderSettings")
        .field("fog", &RenderSettings::fog)
        .field("fogColor", &RenderSettings::fogColor)
        .enumField("fogMode", &RenderSettings::fogMode, {"Linear", "Exponential", "ExponentialSquared"})
        .field("fogDensity", &RenderSettings::fogDensity)
        .field("fogStartDistance", &RenderSettings::fogStartDistance)
        .field("fogEndDistance", &RenderSettings::fogEndDistance)
        .field("ambientLight", &RenderSettings::ambientLight);

    // The key is "mesh" though the member is sharedMesh; SkinnedMeshRenderer uses the same key for
    // its own mesh.
    registerType<MeshFilter>("MeshFilter").field("mesh", &MeshFilter::sharedMesh);

    // Kept in a variable because singleMaterialField() takes the builder by non-const reference,
    // which a temporary can't bind to.
    auto renderer = registerType<Renderer>("Renderer")
                        .field("materials", &Renderer::sharedMaterials)
                        .field("sortingOrder", &Renderer::sortingOrder)
                        .field("castShadows", &Renderer::castShadows)
                        .field("receiveShadows", &Renderer::receiveShadows);
    singleMaterialField(renderer);

    // Adds no fields: materials, sorting order and shadow flags come from Renderer.
    registerType<MeshRenderer>("MeshRenderer").base<Renderer>();

    registerType<SkinnedMeshRenderer>("SkinnedMeshRenderer")
        .base<Renderer>()
        .field("mesh", &SkinnedMeshRenderer::sharedMesh)
        .field("updateWhenOffscreen", &SkinnedMeshRenderer::updateWhenOffscreen);

    registerType<LineRenderer>("LineRenderer")
        .base<Renderer>()
        .field("positions", &LineRenderer::positions)
        .field("useWorldSpace", &LineRenderer::useWorldSpace)
        .field("loop", &LineRenderer::loop)
        .field("startWidth", &LineRenderer::startWidth)
        .field("endWidth", &LineRenderer::endWidth)
        .field("widthMultiplier", &LineRenderer::widthMultiplier)
        .field("startColor", &LineRenderer::startColor)
        .field("endColor", &LineRenderer::endColor);

    // Shares its width and colour keys with LineRenderer but names Renderer as its base, so they
    // are listed again for its own members. "clear" is registered as a method rather than a field.
    registerType<TrailRenderer>("TrailRenderer")
        .base<Renderer>()
        .field("time", &TrailRenderer::time)
        .field("minVertexDistance", &TrailRenderer::minVertexDistance)
        .field("startWidth", &TrailRenderer::startWidth)
        .field("endWidth", &TrailRenderer::endWidth)
        .field("widthMultiplier", &TrailRenderer::widthMultiplier)
        .field("startColor", &TrailRenderer::startColor)
        .field("endColor", &TrailRenderer::endColor)
        .field("emitting", &TrailRenderer::emitting)
        .method("clear", &TrailRenderer::clear);

    using PS = ParticleSystem;
    // The names "play" and "stop" lead to playAll() and stopAll(), while "emit" leads to the
    // member of the same name. The simulationSpace and stopAction names depend on enum order, as
    // Camera's clearFlags do.
    registerType<PS>("ParticleSystem")
        .base<Renderer>()
        .field("duration", &PS::duration)
        .field("looping", &PS::looping)
        .field("playOnAwake", &PS::playOnAwake)
        .field("startDelay", &PS::startDelay)
        .field("startLifetime", &PS::startLifetime)
        .field("startLifetimeMax", &PS::startLifetimeMax)
        .field("startSpeed", &PS::startSpeed)
        .field("startSpeedMax", &PS::startSpeedMax)
        .field("startSize", &PS::startSize)
        .field("startSizeMax", &PS::startSizeMax)
        .field("startRotation", &PS::startRotation)
        .field("startRotationMax", &PS::startRotationMax)
        .field("startColor", &PS::startColor)
        .field("startColors", &PS::startColors)
        .field("gravityModifier", &PS::gravityModifier)
        .enumField("simulationSpace", &PS::simulationSpace, {"Local", "World"})
        .field("simulationSpeed", &PS::simulationSpeed)
        .field("useUnscaledTime", &PS::useUnscaledTime)
        .field("maxParticles", &PS::maxParticles)
        .enumField("stopAction", &PS::stopAction, {"None", "Disable", "Destroy"})
        .field("fadeOut", &PS::fadeOut)
        .field("endSizeScale", &PS::endSizeScale)
        .field("emission", &PS::emission)
        .field("shape", &PS::shape)
        .field("collision", &PS::collision)
        .method("play", &PS::playAll)
        .method("stop", &PS::stopAll)
        .method("emit", &PS::emit);
}

}  // namespace engine
