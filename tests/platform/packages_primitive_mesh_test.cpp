#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "mesh_checks.h"
#include "platform/assets/SceneLoader.h"
#include "platform/core/Scene.h"
#include "platform/packages/PrimitiveMeshes.h"
#include "platform/render/MeshFilter.h"
#include "platform/testing/Harness.h"

using namespace engine;
using namespace mesh_checks;

namespace {

constexpr double kPi = 3.14159265358979;

struct Case {
    std::string name;
    std::function<std::shared_ptr<Mesh>()> make;
    double volume;     // expected
    double tolerance;  // relative
};

}  // namespace

// Every shape, at ordinary and edge settings, is closed, faces out with matching normals, and encloses
// the volume its sizes give.
TEST(PrimitiveMeshes, ClosedOutwardWithTheirVolume) {
    const double r = 0.1, R = 0.5, H = 1;
    // A rounded box: the box minus what the rounded edges and corners cut off.
    auto roundedBoxVolume = [](double w, double h, double l, double rr) {
        double core = (w - 2 * rr) * (h - 2 * rr) * (l - 2 * rr);
        double slabs = 2 * rr * ((w - 2 * rr) * (h - 2 * rr) + (w - 2 * rr) * (l - 2 * rr) + (h - 2 * rr) * (l - 2 * rr));
        double edges = kPi * rr * rr * ((w - 2 * rr) + (h - 2 * rr) + (l - 2 * rr));
        return core + slabs + edges + 4.0 / 3.0 * kPi * rr * rr * rr;
    };
    // A rounded cylinder: the inner cylinders plus the torus quarter rims (Pappus).
    auto roundedCylVolume = [](double rad, double h, double e) {
        double body = kPi * rad * rad * (h - 2 * e) + 2 * kPi * (rad - e) * (rad - e) * e;
        double rim = 2 * (kPi * e * e / 4) * 2 * kPi * (rad - e + 4 * e / (3 * kPi));
        return body + rim;
    };
    Case cases[] = {
        {"box sharp", [] { return primitives::roundedBox(2, 1, 3, 0, 4); }, 6.0, 1e-5},
        {"box rounded", [&] { return primitives::roundedBox(2, 1, 3, r, 6); }, roundedBoxVolume(2, 1, 3, r), 0.01},
        {"box fully round", [] { return primitives::roundedBox(1, 1, 1, 5, 8); }, 4.0 / 3.0 * kPi * 0.125, 0.03},
        {"box one segment", [] { return primitives::roundedBox(1, 2, 1, 0.2f, 1); }, roundedBoxVolume(1, 2, 1, 0.2), 0.05},
        {"cylinder rounded", [&] { return primitives::roundedCylinder(R, H, 0.1f, 64, 6); }, roundedCylVolume(R, H, 0.1), 0.01},
        {"cylinder sharp", [&] { return primitives::roundedCylinder(R, H, 0, 64, 3); }, kPi * R * R * H, 0.01},
        {"cylinder round edge = radius", [] { return primitives::roundedCylinder(0.5f, 2, 0.5f, 48, 8); },
         roundedCylVolume(0.5, 2, 0.5), 0.02},
        {"tube", [] { return primitives::tube(1, 0.8f, 2, 64); }, kPi * (1 - 0.64) * 2, 0.01},
        {"tube radii swapped", [] { return primitives::tube(0.8f, 1, 2, 64); }, kPi * (1 - 0.64) * 2, 0.01},
        {"tube three sides", [] { return primitives::tube(1, 0.5f, 1, 3); }, 3 * std::sqrt(3.0) / 4 * (1 - 0.25), 1e-3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto m = c.make();
        ASSERT_TRUE(m);
        ASSERT_FALSE(m->triangles().empty());
        EXPECT_TRUE(isClosed(*m));
        EXPECT_TRUE(normalsAgree(*m));
        EXPECT_EQ(m->uv.size(), m->vertices.size());
        EXPECT_NEAR(volume(*m), c.volume, c.volume * c.tolerance);
    }
}

// Sizes that make no sense still give a sound mesh: NaN sizes fall back, segment counts are clamped.
TEST(PrimitiveMeshes, BadSizesGiveASoundMesh) {
    float nan = std::nanf("");
    for (auto m : {primitives::roundedBox(nan, -2, 1, nan, -3), primitives::roundedCylinder(nan, 1, 9, 1, 0),
                   primitives::tube(nan, nan, nan, 0)}) {
        ASSERT_FALSE(m->triangles().empty());
        EXPECT_TRUE(isClosed(*m));
        EXPECT_GT(volume(*m), 0);
        for (const Vector3& v : m->vertices) ASSERT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
    }
}

// The components fill their MeshFilter from the fields in a scene file, and again on rebuild.
TEST(PrimitiveMeshes, ComponentsBuildFromFields) {
    engine::testing::Harness h;
    GameObject* g = h.scene().createObject("box");
    auto* box = g->addComponent<RoundedBox>();
    auto* filter = g->getComponent<MeshFilter>();
    ASSERT_TRUE(filter && filter->sharedMesh);
    EXPECT_NEAR(filter->sharedMesh->bounds().size().x, 1, 1e-4);
    box->width = 3;
    box->rebuild();
    EXPECT_NEAR(filter->sharedMesh->bounds().size().x, 3, 1e-4);

    auto* made = RoundedBox::create(2, 0.5f, 1, {1, 2, 3}, math::identity, nullptr);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->transform().position(), Vector3(1, 2, 3));
    EXPECT_NEAR(made->getComponent<MeshFilter>()->sharedMesh->bounds().size().y, 0.5f, 1e-4);
}

// Boxes with the same fields share one mesh; a filter's mesh() is its own copy; other fields, another
// mesh. A box made under an inactive parent has its mesh at once.
TEST(PrimitiveMeshes, SameFieldsShareAMesh) {
    engine::testing::Harness h;
    auto meshOf = [](Component* c) { return c->getComponent<MeshFilter>()->sharedMesh; };
    auto* a = RoundedBox::create(2, 0.5f, 1, {0, 0, 0}, math::identity, nullptr);
    auto* b = RoundedBox::create(2, 0.5f, 1, {5, 0, 0}, math::identity, nullptr);
    ASSERT_TRUE(a && b && meshOf(a));
    EXPECT_EQ(meshOf(a), meshOf(b));
    std::shared_ptr<Mesh> own = b->getComponent<MeshFilter>()->mesh();
    EXPECT_NE(own, meshOf(a));
    own->vertices.clear();
    EXPECT_FALSE(meshOf(a)->vertices.empty());

    b->radius = 0.2f;
    b->rebuild();
    EXPECT_NE(meshOf(a), meshOf(b));
    EXPECT_NEAR(meshOf(a)->bounds().size().x, 2, 1e-4);

    GameObject* hidden = h.scene().createObject("hidden");
    hidden->setActive(false);
    auto* c = RoundedBox::create(1, 3, 1, {0, 0, 0}, math::identity, nullptr, &hidden->transform());
    ASSERT_TRUE(c && meshOf(c));
    EXPECT_NEAR(meshOf(c)->bounds().size().y, 3, 1e-4);
    hidden->setActive(true);
    EXPECT_NEAR(meshOf(c)->bounds().size().y, 3, 1e-4);
}
