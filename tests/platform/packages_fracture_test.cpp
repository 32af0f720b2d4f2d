#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "mesh_checks.h"
#include "physics_support.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/packages/Fracture.h"
#include "platform/physics/MeshCollider.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/Renderer.h"
#include "platform/testing/Harness.h"

using namespace engine;
using namespace mesh_checks;

namespace {

// A box of the given size as a mesh (the unit cube primitive, scaled).
std::shared_ptr<Mesh> boxMesh(Vector3 size) {
    auto m = Mesh::primitive(PrimitiveType::Cube)->clone();
    for (auto& v : m->vertices) v *= size;
    m->recalculateBounds();
    return m;
}

class FractureTest : public ::testing::Test {
protected:
    void TearDown() override {
        if (listener_) Fracture::removeDemolitionListener(listener_);
    }
    GameObject* makeBreakable(const std::string& name, Vector3 pos) {
        GameObject* g = h.scene().createObject(name);
        g->transform().setPosition(pos);
        g->addComponent<MeshFilter>()->setMesh(boxMesh({1, 1, 1}));
        g->addComponent<MeshRenderer>();
        g->addComponent<BoxCollider>();
        g->addComponent<RigidBody>()->mass = 4;
        return g;
    }
    engine::testing::Harness h;
    int listener_ = 0;
};

}  // namespace

// Splits of boxes, a sphere and a single piece: the volumes add up, and every piece is closed and convex.
TEST(FractureSplit, PiecesAreClosedConvexAndFillTheMesh) {
    struct Case {
        const char* name;
        std::shared_ptr<Mesh> mesh;
        int count;
    } cases[] = {
        {"cube in 16", boxMesh({1, 1, 1}), 16},
        {"plank in 7", boxMesh({4, 0.2f, 1}), 7},
        {"sphere in 5", Mesh::primitive(PrimitiveType::Sphere), 5},
        {"one piece", boxMesh({1, 2, 3}), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double whole = volume(*c.mesh);
        auto pieces = fracture::split(*c.mesh, c.count, 7);
        ASSERT_EQ(static_cast<int>(pieces.size()), c.count);
        double sum = 0;
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            SCOPED_TRACE(i);
            const Mesh& m = *pieces[i].mesh;
            EXPECT_TRUE(isClosed(m));
            EXPECT_TRUE(isConvex(m));
            EXPECT_EQ(m.subMeshCount(), 2);
            EXPECT_EQ(m.normals.size(), m.vertices.size());
            EXPECT_EQ(m.uv.size(), m.vertices.size());
            EXPECT_NEAR(volume(m), pieces[i].volume, 1e-4);
            EXPECT_GT(pieces[i].volume, 0);
            sum += volume(m);
        }
        EXPECT_NEAR(sum, whole, whole * 1e-3);
        EXPECT_NEAR(fracture::volume(*c.mesh), whole, 1e-4);
    }
}

// The same seed cuts the same way, another seed differently, and the global generator is left alone.
TEST(FractureSplit, SeededCuts) {
    auto mesh = boxMesh({1, 1, 1});
    Random::initState(99);
    auto before = Random::state();
    auto a = fracture::split(*mesh, 6, 3), b = fracture::split(*mesh, 6, 3), c = fracture::split(*mesh, 6, 4);
    EXPECT_EQ(Random::state(), before);
    ASSERT_EQ(a.size(), b.size());
    bool allSame = true, someDiffer = false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        allSame = allSame && a[i].mesh->vertices == b[i].mesh->vertices;
        someDiffer = someDiffer || i >= c.size() || a[i].center != c[i].center;
    }
    EXPECT_TRUE(allSame);
    EXPECT_TRUE(someDiffer);
}

// A mesh that is not convex is split as its bounding box, with a log line.
TEST(FractureSplit, NonConvexMeshSplitsItsBounds) {
    auto m = boxMesh({1, 1, 1});
    m->vertices[0] *= 0.2f;  // dent one corner inward
    m->recalculateBounds();
    Log::clear();
    auto pieces = fracture::split(*m, 4, 1);
    EXPECT_TRUE(Log::contains("not convex"));
    double sum = 0;
    for (auto& p : pieces) sum += p.volume;
    EXPECT_NEAR(sum, 1.0, 1e-3);

    // A flat mesh encloses nothing to cut: one piece comes back.
    auto quad = Mesh::primitive(PrimitiveType::Quad);
    EXPECT_EQ(fracture::split(*quad, 8, 1).size(), 1u);
}

// Moving every face of a convex piece in: boxes (scaled too: the inset is measured after scaling),
// pieces of a split, and a piece too thin for it.
TEST(FractureSplit, InsetCornersLieTheInsetBehindEveryFace) {
    struct Case {
        const char* name;
        std::shared_ptr<Mesh> mesh;
        Vector3 scale;
        float inset;
        Vector3 half;  // expected half extents of the corners (unscaled); zero: no corners
    } cases[] = {
        {"cube", boxMesh({1, 1, 1}), {1, 1, 1}, 0.1f, {0.4f, 0.4f, 0.4f}},
        {"cube scaled", boxMesh({1, 1, 1}), {2, 1, 0.5f}, 0.1f, {0.45f, 0.4f, 0.3f}},
        {"plank", boxMesh({4, 0.2f, 1}), {1, 1, 1}, 0.05f, {1.95f, 0.05f, 0.45f}},
        {"too thin", boxMesh({1, 0.05f, 1}), {1, 1, 1}, 0.03f, {0, 0, 0}},
        {"no inset", boxMesh({1, 2, 3}), {1, 1, 1}, 0, {0.5f, 1, 1.5f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto corners = fracture::insetCorners(*c.mesh, c.scale, c.inset);
        if (c.half == Vector3(0)) {
            EXPECT_TRUE(corners.empty());
            continue;
        }
        ASSERT_EQ(corners.size(), 8u);
        for (const Vector3& p : corners)
            for (int i = 0; i < 3; ++i) EXPECT_NEAR(std::abs(p[i]), c.half[i], 1e-5);
    }
    EXPECT_TRUE(fracture::insetCorners(*boxMesh({1, 1, 1}), {1, 1, 1}, NAN).empty());
    EXPECT_TRUE(fracture::insetCorners(*boxMesh({1, 1, 1}), {0, 1, 1}, 0.1f).empty());

    // Pieces of a cube: each corner lies at least the inset behind every face of its piece, and the
    // faces of some size are reached by a corner exactly the inset behind them.
    const float inset = 0.01f;
    for (const auto& piece : fracture::split(*boxMesh({1, 1, 1}), 12, 5)) {
        const Mesh& m = *piece.mesh;
        auto corners = fracture::insetCorners(m, {1, 1, 1}, inset);
        ASSERT_GE(corners.size(), 4u);
        auto tris = m.triangles();
        for (std::size_t t = 0; t + 2 < tris.size(); t += 3) {
            Vector3 a = m.vertices[tris[t]], b = m.vertices[tris[t + 1]], d = m.vertices[tris[t + 2]];
            Vector3 n = glm::cross(b - a, d - a);
            float area = glm::length(n) / 2;
            if (area < 1e-3f) continue;
            n = glm::normalize(n);
            float deepest = -INFINITY;
            for (const Vector3& p : corners) {
                float behind = glm::dot(n, a - p);
                EXPECT_GE(behind, inset - 1e-4f);
                deepest = std::max(deepest, -behind);
            }
            EXPECT_NEAR(-deepest, inset, 1e-4f);
        }
    }
}

// Breaking at run time: fragments with convex colliders and bodies below the object, the original
// hidden, the mass shared by volume, the event raised once; the pieces then fall onto the floor.
TEST_F(FractureTest, InitializeBreaksTheObjectOnce) {
    physics_test::makeFloor(h.scene());
    GameObject* g = makeBreakable("crate", {0, 2, 0});
    auto* f = g->addComponent<Fracture>();
    f->fragmentCount = 16;
    int calls = 0;
    std::vector<GameObject*> told;
    listener_ = Fracture::addDemolitionListener([&](GameObject& obj, const std::vector<GameObject*>& frags) {
        ++calls;
        EXPECT_EQ(&obj, g);
        told = frags;
    });
    const auto& frags = f->initialize();
    ASSERT_EQ(frags.size(), 16u);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(told, frags);
    EXPECT_FALSE(g->getComponent<MeshRenderer>()->enabled());
    EXPECT_FALSE(g->getComponent<BoxCollider>()->enabled());
    EXPECT_EQ(g->getComponent<RigidBody>(), nullptr);
    float mass = 0;
    for (GameObject* p : frags) {
        EXPECT_EQ(p->transform().parent(), &g->transform());
        auto* mc = p->getComponent<MeshCollider>();
        ASSERT_TRUE(mc);
        EXPECT_TRUE(mc->convex);
        ASSERT_TRUE(p->getComponent<RigidBody>());
        mass += p->getComponent<RigidBody>()->mass;
        EXPECT_EQ(p->getComponent<MeshRenderer>()->sharedMaterials.size(), 2u);
    }
    EXPECT_NEAR(mass, 4, 1e-3);
    EXPECT_EQ(g->getComponentsInChildren<RigidBody>().size(), 16u);

    f->initialize();
    EXPECT_EQ(calls, 1);

    h.stepSeconds(2);
    for (GameObject* p : frags) {
        float y = p->transform().position().y;
        EXPECT_LT(y, 1.6f);
        EXPECT_GT(y, -0.1f);
    }
    // A fragment the game destroys leaves the list.
    h.scene().destroy(frags[0]);
    h.step();
    EXPECT_EQ(f->fragments().size(), 15u);
}

// The fragments' hulls, padded by their collision margin, lie on the pieces' faces: broken in the air
// they fall together as the box did instead of pushing each other apart, and land on the floor.
TEST_F(FractureTest, FragmentsStartTouchingWithoutPushingApart) {
    physics_test::makeFloor(h.scene());
    GameObject* g = makeBreakable("crate", {0, 3, 0});
    g->transform().setLocalScale({1.2f, 1.2f, 1.2f});
    g->transform().setRotation(math::euler(0, 25, 0));
    auto* f = g->addComponent<Fracture>();
    f->fragmentCount = 16;
    f->seed = 3;
    h.step(3);
    const auto frags = f->initialize();
    ASSERT_EQ(frags.size(), 16u);
    h.step(5);
    Vector3 v0 = frags[0]->getComponent<RigidBody>()->velocity();
    EXPECT_LT(v0.y, -0.5f);  // falling
    for (GameObject* p : frags) EXPECT_LT(glm::distance(p->getComponent<RigidBody>()->velocity(), v0), 1e-3f);
    h.stepSeconds(3);
    for (GameObject* p : frags) {
        float y = p->transform().position().y;
        EXPECT_LT(y, 1.6f);
        EXPECT_GT(y, -0.05f);
    }
}

// Authored pieces are turned loose by the same call; without pieces or a mesh nothing breaks.
TEST_F(FractureTest, PreSplitPiecesAndMissingMesh) {
    GameObject* g = h.scene().createObject("wall");
    for (int i = 0; i < 3; ++i) {
        GameObject* piece = h.scene().createObject("brick" + std::to_string(i), &g->transform());
        piece->transform().setLocalPosition({static_cast<float>(i), 0, 0});
        piece->addComponent<MeshFilter>()->setMesh(boxMesh({1, 1, 1}));
        piece->addComponent<MeshRenderer>();
        if (i == 0) piece->addComponent<RigidBody>()->isKinematic = true;
        piece->setActive(i != 2);
    }
    auto* f = g->addComponent<Fracture>();
    f->preSplit = true;
    f->totalMass = 6;
    int calls = 0;
    listener_ = Fracture::addDemolitionListener([&](GameObject&, const std::vector<GameObject*>& frags) {
        calls += static_cast<int>(frags.size());
    });
    ASSERT_EQ(f->initialize().size(), 3u);
    EXPECT_EQ(calls, 3);
    for (GameObject* p : f->fragments()) {
        EXPECT_TRUE(p->activeInHierarchy());
        EXPECT_FALSE(p->getComponent<RigidBody>()->isKinematic);
        EXPECT_FALSE(p->getComponents<Collider>().empty());
    }
    EXPECT_NEAR(f->fragments()[1]->getComponent<RigidBody>()->mass, 2, 1e-5);

    GameObject* bare = h.scene().createObject("bare");
    auto* f2 = bare->addComponent<Fracture>();
    Log::clear();
    EXPECT_TRUE(f2->initialize().empty());
    EXPECT_FALSE(f2->initialized());
    EXPECT_TRUE(Log::contains("no mesh"));
}
