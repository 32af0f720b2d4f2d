#include "games/growth/procedural/PointCreator.h"

#include <cmath>
#include <string>

#include "framework/helpers/Utils.h"
#include "games/growth/procedural/TreeRandomPoint.h"
#include "platform/core/TypeRegistry.h"
#include "platform/animation/Animator.h"
#include "platform/assets/Resources.h"
#include "platform/core/GameObject.h"
#include "platform/core/Random.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/Renderer.h"

using namespace engine;

namespace procedural {

namespace {
bool finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
}  // namespace

void PointCreator::init() {
    if (_initialized) return;
    _initialized = true;
    createRandomPoints();
}

void PointCreator::createRandomPoints() {
    Utils::DestroyAllChildren(&transform(), true, std::string_view("cube"));
    Transform* t0 = transform().find("0");
    Transform* t1 = transform().find("1");
    if (!t0 || !t1) return;
    // A station spacing divides by the step, so fewer than one step makes no points.
    if (step < 1) return;
    const Vector3 A = t0->position(), B = t1->position();
    const Vector3 axis = B - A;
    const Vector3 normal = math::normalized(axis);
    // The first point is built part by part; the others are copies of it (no type lookups per part).
    GameObject* first = nullptr;
    // Each point goes where setPosition(q) then translate(d, Space::Self) would put it, worked out from this
    // creator's poses taken once (they stay put meanwhile): the same arithmetic, so the same bits.
    const Matrix4x4 toLocal = transform().worldToLocalMatrix(), toWorld = transform().localToWorldMatrix();
    const Quaternion turn = transform().rotation();
    auto place = [&](Transform& t, const Vector3& q, const Vector3& d) {
        const Vector3 local(toLocal * Vector4(q, 1.0f));
        if (!finite(local)) {
            t.setPosition(q);  // a flat creator: the engine's fallback
            t.translate(d, Space::Self);
            return;
        }
        const Vector3 world = Vector3(toWorld * Vector4(local, 1.0f)) + (turn * t.localRotation()) * d;
        const Vector3 moved(toLocal * Vector4(world, 1.0f));
        t.setLocalPosition(local);
        if (finite(moved)) t.setLocalPosition(moved);
        else t.setPosition(world);
    };
    for (int i = 0; i <= step; ++i) {
        const Vector3 C = A + axis * (static_cast<float>(i) / static_cast<float>(step));
        const int count = step_count + i;
        for (int j = 0; j < count; ++j) {
            Vector3 q = C + Random::insideUnitSphere() * (radius + radiusAddition * static_cast<float>(i));
            q -= normal * glm::dot(q - C, normal);  // onto the station's plane
            GameObject* g = first ? instantiate(*first, &transform(), false) : nullptr;
            if (!g) {
                g = GameObject::create("cube");
                g->addComponent<MeshFilter>()->setMesh(Mesh::primitive(PrimitiveType::Cube));
                g->addComponent<MeshRenderer>();
                g->transform().setParent(&transform(), false);
                g->transform().setLocalScale(Vector3(0.01f));
                g->addComponent<TreeRandomPoint>()->treeIndex = index;
                first = g;
            }
            place(g->transform(), q, offset * static_cast<float>(i));
        }
    }
}

void PointCreator::copyChildPositionsFrom(PointCreator& creator) {
    // Mirrored in the space of the nearest animator above, else of the parent, else of the world.
    Transform* R = nullptr;
    if (auto* anim = gameObject().getComponentInParent<Animator>()) R = &anim->transform();
    if (!R) R = transform().parent();
    const int n = std::min(transform().childCount(), creator.transform().childCount());
    for (int i = 0; i < n; ++i) {
        Transform* mine = transform().child(i);
        Transform* other = creator.transform().child(i);
        if (mine->gameObject().name() != "cube" || other->gameObject().name() != "cube") continue;
        Vector3 local = R ? R->inverseTransformPoint(other->position()) : other->position();
        local.x = -local.x;
        mine->setPosition(R ? R->transformPoint(local) : local);
    }
}

void registerPointCreatorTypes() {
    engine::registerType<PointCreator>("PointCreator")
        .field("step", &PointCreator::step)
        .field("step_count", &PointCreator::step_count)
        .field("radius", &PointCreator::radius)
        .field("radiusAddition", &PointCreator::radiusAddition)
        .field("offset", &PointCreator::offset)
        .field("index", &PointCreator::index)
        .field("counterPartIndex", &PointCreator::counterPartIndex);
}

}  // namespace procedural
