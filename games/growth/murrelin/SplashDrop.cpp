/*
 * On the first collision that brings a contact, the drop latches itself, then builds a stain quad
 * and a handful of flying cubes at that contact. Both are parented beside the drop rather than
 * under it, so they outlive its destruction. The stain is removed by its fade's callback and the
 * cubes by a timed destroy.
 */
#include "games/growth/murrelin/SplashDrop.h"

#include "framework/helpers/Utils.h"
#include "platform/core/GameObject.h"
#include "platform/core/Random.h"
#include "platform/core/TypeRegistry.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Collision.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/Renderer.h"

using namespace engine;

namespace murrelin {

namespace {
GameObject* shape(PrimitiveType type, const char* name, Transform* parent) {
    GameObject* g = GameObject::create(name);
    if (parent) g->transform().setParent(parent, true);
    g->addComponent<MeshFilter>()->sharedMesh = Mesh::primitive(type);
    g->addComponent<MeshRenderer>();
    return g;
}
}  // namespace

void SplashDrop::start() {
    if (auto* r = gameObject().getComponentInChildren<Renderer>())
        if (auto m = r->material()) m->setColor(color);
}

void SplashDrop::onCollisionEnter(const Collision& c) {
    // A collision without contacts returns before the latch is set, so a later one can still
    // splash.
    if (_splashed || c.contacts.empty()) return;
    _splashed = true;
    const ContactPoint p = c.getContact(0);
    createSplashQuad(p.point, p.normal);
    createSplashParticles(p.point);
    if (destroyWhenCollide) engine::destroy(&gameObject());
}

GameObject* SplashDrop::createSplashQuad(const Vector3& position, const Vector3& normal) {
    // A near-zero normal has no direction to normalise, so up stands in.
    Vector3 n = math::magnitude(normal) > 1e-6f ? math::normalized(normal) : math::up;
    GameObject* q = shape(PrimitiveType::Quad, "splash", transform().parent());
    // The small lift along the normal keeps the stain from lying in the same plane as the surface.
    q->transform().setPosition(position + n * 0.025f);
    // The quad's face looks along its back; turned to face -n it shows toward the normal.
    const Vector3 upHint = std::abs(n.y) > 0.99f ? math::forward : math::up;
    // The hint must not be parallel to the view direction: on a floor n.y is 1, so forward is
    // used. The random spin is the right-hand factor, so it turns the quad within its own plane.
    q->transform().setRotation(math::lookRotation(-n, upHint) *
                               math::euler(0, 0, static_cast<float>(Random::range(0, 360))));
    q->transform().setLocalScale(Vector3(scale));
    auto* r = q->getComponent<MeshRenderer>();
    // Any of the stain materials may be drawn.
    if (!splashMaterials.empty()) {
        const int k = Random::range(0, static_cast<int>(splashMaterials.size()));
        r->setSharedMaterial(splashMaterials[static_cast<std::size_t>(k)]);
    }
    // Tinting follows the material choice; done earlier, the colour would go to the material being
    // replaced.
    if (auto m = r->material()) m->setColor(color);
    // The callback holds a Ref instead of the raw pointer because the quad may be destroyed before
    // the fade ends.
    Ref<GameObject> quad(q);
    Utils::AlphaTo(q, kStainFade, 1, 0, [quad](Actions&) {
        if (GameObject* g = quad.get()) engine::destroy(g);
    });
    return q;
}

void SplashDrop::createSplashParticles(const Vector3& position) {
    for (int k = 0; k < kBits; ++k) {
        GameObject* b = shape(PrimitiveType::Cube, "bit", transform().parent());
        b->transform().setPosition(position);
        b->transform().setLocalScale(Vector3(Random::range(0.1f, 0.2f) * scale));
        b->transform().setRotation(Random::rotation());
        if (auto m = b->getComponent<MeshRenderer>()->material()) m->setColor(color);
        auto* body = b->addComponent<RigidBody>();
        // Up plus a unit vector has a y between 0 and 2, so no bit starts downward; at scale 1 the
        // top speed is 2 * 2 = 4.
        body->setVelocity((math::up + Random::onUnitSphere()) * Random::range(0.5f, 2.0f) * scale);
        engine::destroy(b, kBitLife);
    }
}

void registerSplashDropTypes() {
    registerType<SplashDrop>("SplashDrop")
        .field("destroyWhenCollide", &SplashDrop::destroyWhenCollide)
        .field("color", &SplashDrop::color)
        .field("scale", &SplashDrop::scale)
        .field("splashMaterials", &SplashDrop::splashMaterials);
}

}  // namespace murrelin
