#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "games/growth/procedural/Bezier3D.h"
#include "games/growth/procedural/BranchBreakTrigger.h"
#include "games/growth/procedural/Leaf.h"
#include "games/growth/procedural/PointCreator.h"
#include "games/growth/procedural/TBranch.h"
#include "games/growth/procedural/TTtree.h"
#include "games/growth/procedural/Tree.h"
#include "games/growth/procedural/TreeRandomPoint.h"
#include "platform/assets/Resources.h"
#include "platform/core/GameObject.h"
#include "platform/core/ProjectSettings.h"
#include "platform/core/Random.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshFilter.h"
#include "platform/testing/Harness.h"

using namespace procedural;
using engine::GameObject;
using engine::Transform;
using engine::Vector3;

namespace {

bool finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// A branch object from the template, its control points set by hand.
struct Curve {
    GameObject* g = nullptr;
    Bezier3D* c = nullptr;
    explicit Curve(Vector3 p3, Vector3 p2 = Vector3(0, 0.66f, 0)) {
        g = engine::instantiate(TBranch::BRANCH_TEMPLATE);
        c = g->getComponent<Bezier3D>();
        c->init();
        const Vector3 pts[4] = {Vector3(0), Vector3(0, 0.33f, 0), p2, p3};
        for (int k = 0; k < 4; ++k) g->transform().find(std::to_string(k))->setLocalPosition(pts[k]);
        c->updateCachePoints();
    }
    engine::Mesh& mesh() { return *g->getComponent<engine::MeshFilter>()->sharedMesh; }
};

class Procedural : public ::testing::Test {
protected:
    void SetUp() override { registerTreeTypes(); }
    engine::testing::Harness h;
};

TEST_F(Procedural, TubeMeshTable) {
    struct Case {
        int resolution;
        int segments;  // built
    };
    // The default resolution (12) is sized, not written past a two-segment array; 0 and below build one.
    const Case cases[] = {{1, 1}, {2, 2}, {3, 3}, {12, 12}, {0, 1}, {-4, 1}, {40, 40}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.resolution);
        Curve cv(Vector3(0, 1, 0));
        cv.c->resolution = k.resolution;
        cv.c->percent = 1;
        cv.c->thickness1 = 0.25f;
        cv.c->thickness2 = 0.05f;
        cv.c->CreateMesh();
        engine::Mesh& m = cv.mesh();
        ASSERT_EQ(m.vertexCount(), 4 * (k.segments + 1));
        ASSERT_EQ(m.triangles(0).size(), static_cast<std::size_t>(24 * k.segments + 12));
        ASSERT_EQ(m.uv.size(), m.vertices.size());
        for (auto i : m.triangles(0)) ASSERT_LT(i, static_cast<std::uint32_t>(m.vertexCount()));
        for (const auto& n : m.normals) ASSERT_TRUE(finite(n));
        // Every ring is closed: its four corners lie at one height, around the branch line.
        for (int r = 0; r <= k.segments; ++r) {
            float y = m.vertices[static_cast<std::size_t>(4 * r)].y;
            for (int q = 1; q < 4; ++q) EXPECT_NEAR(m.vertices[static_cast<std::size_t>(4 * r + q)].y, y, 1e-5f);
            EXPECT_NEAR(y, std::min(1.0f, static_cast<float>(r) / static_cast<float>(k.segments)), 1e-5f);
        }
        EXPECT_EQ(cv.c->highestY, Vector3(0, 1, 0));
        engine::destroyImmediate(cv.g);
    }
}

TEST_F(Procedural, TubeRingsFollowThicknessAndGrowth) {
    Curve cv(Vector3(0, 1, 0));
    cv.c->resolution = 2;
    cv.c->thickness1 = 0.25f;
    cv.c->thickness2 = 0.05f;
    cv.c->percent = 1;
    cv.c->CreateMesh();
    auto& v = cv.mesh().vertices;
    // Up the y axis: corner 0 sits at (1.5 th, y, -th), corner 1 at (-0.5 th, y, -th).
    const float th[3] = {0.25f, 0.05f, 0.05f};
    for (int r = 0; r < 3; ++r) {
        EXPECT_NEAR(v[static_cast<std::size_t>(4 * r)].x, 1.5f * th[r], 1e-5f);
        EXPECT_NEAR(v[static_cast<std::size_t>(4 * r)].z, -th[r], 1e-5f);
        EXPECT_NEAR(v[static_cast<std::size_t>(4 * r + 1)].x, -0.5f * th[r], 1e-5f);
        EXPECT_NEAR(v[static_cast<std::size_t>(4 * r + 2)].z, th[r], 1e-5f);
    }
    const std::vector<std::uint32_t> tris = cv.mesh().triangles(0);
    const std::vector<std::uint32_t> head = {2, 1, 0, 0, 3, 2, 6, 5, 1, 1, 2, 6};
    EXPECT_EQ(std::vector<std::uint32_t>(tris.begin(), tris.begin() + 12), head);
    const std::vector<std::uint32_t> tip = {8, 9, 10, 10, 11, 8};
    EXPECT_EQ(std::vector<std::uint32_t>(tris.end() - 6, tris.end()), tip);

    // Half grown: the tip ring at 0.5; growing raises the highest point, shrinking keeps it.
    Curve half(Vector3(0, 1, 0));
    half.c->resolution = 2;
    half.c->percent = 0.5f;
    half.c->CreateMesh();
    EXPECT_NEAR(half.mesh().vertices[8].y, 0.5f, 1e-5f);
    EXPECT_NEAR(half.c->highestY.y, 0.5f, 1e-5f);
    half.c->percent = 0.8f;
    half.c->CreateMesh();
    EXPECT_NEAR(half.c->highestY.y, 0.8f, 1e-5f);
    half.c->percent = 0.2f;
    half.c->CreateMesh();
    EXPECT_NEAR(half.c->highestY.y, 0.8f, 1e-5f);

    // A zero direction collapses the ring without NaN.
    half.c->percent = 0;
    half.c->CreateMesh();
    for (const auto& p : half.mesh().vertices) EXPECT_TRUE(finite(p));
    for (const auto& n : half.mesh().normals) EXPECT_TRUE(finite(n));
}

// The tube is built again when anything it is made from changes, and only then.
TEST_F(Procedural, TubeMeshIsRebuiltWhenItsInputsChange) {
    struct Case {
        const char* change;
        void (*apply)(Curve&);
    };
    const Case cases[] = {
        {"tip point", [](Curve& c) { c.g->transform().find("3")->setLocalPosition(Vector3(0.2f, 1, 0)); }},
        {"base point", [](Curve& c) { c.g->transform().find("0")->setLocalPosition(Vector3(0, 0.1f, 0)); }},
        {"growth", [](Curve& c) { c.c->percent = 0.6f; }},
        {"base thickness", [](Curve& c) { c.c->thickness1 = 0.3f; }},
        {"tip thickness", [](Curve& c) { c.c->thickness2 = 0.1f; }},
        {"span start", [](Curve& c) { c.c->percentStart = 0.2f; }},
        {"span end", [](Curve& c) { c.c->percentEnd = 0.7f; }},
        {"resolution", [](Curve& c) { c.c->resolution = 3; }},
        {"up face", [](Curve& c) { c.c->startWithUpFace = true; }},
        {"new mesh", [](Curve& c) { c.g->getComponent<engine::MeshFilter>()->setMesh(std::make_shared<engine::Mesh>()); }},
    };
    for (const Case& k : cases) {
        Curve cv(Vector3(0, 1, 0));
        cv.c->resolution = 2;
        cv.c->percent = 1;
        cv.c->CreateMesh();
        const std::vector<Vector3> before = cv.mesh().vertices;
        const std::uint64_t built = cv.mesh().version();
        const engine::Mesh* was = &cv.mesh();
        cv.c->CreateMesh();
        EXPECT_EQ(cv.mesh().version(), built) << "nothing changed: kept";
        k.apply(cv);
        cv.c->CreateMesh();
        if (&cv.mesh() != was) {
            EXPECT_EQ(cv.mesh().vertices, before) << k.change << ": the same tube in the new mesh";
            continue;
        }
        EXPECT_NE(cv.mesh().version(), built) << k.change;
        // Straight up already, the up face changes nothing in the vertices.
        if (std::string(k.change) != "up face") {
            EXPECT_NE(cv.mesh().vertices, before) << k.change;
        }
    }
}

TEST_F(Procedural, TriangleTestReportsTheFirstCrossingChord) {
    Curve cv(Vector3(0, 1, 0));
    // A triangle in the plane y = h, wide around the branch line.
    auto at = [](float y) {
        return std::array<Vector3, 3>{Vector3(-5, y, -5), Vector3(5, y, -5), Vector3(0, y, 5)};
    };
    struct Case {
        float y;
        bool hit;
        float percent;
    };
    const Case cases[] = {
        {0.35f, true, 0.4f}, {0.31f, true, 0.4f}, {0.39f, true, 0.4f}, {0.05f, true, 0.1f},
        {0.95f, true, 1.0f}, {1.5f, false, -1}, {-0.2f, false, -1},
        // A chord end in the plane lies behind it: 0.5 belongs to the chord that ends there.
        {0.5f, true, 0.5f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.y);
        auto t = at(k.y);
        float p = 7;
        EXPECT_EQ(cv.c->isIntersectWithTriangle(t[0], t[1], t[2], p), k.hit);
        EXPECT_NEAR(p, k.percent, 1e-5f);
    }
    // A point on an edge is outside; a triangle beside the branch is missed.
    EXPECT_FALSE(Bezier3D::Isinside(Vector3(0, 0, 0), Vector3(-1, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0)));
    EXPECT_TRUE(Bezier3D::Isinside(Vector3(0, 0.2f, 0), Vector3(-1, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0)));
    float p = 0;
    EXPECT_FALSE(cv.c->isIntersectWithTriangle(Vector3(2, 0.5f, -1), Vector3(3, 0.5f, -1), Vector3(2.5f, 0.5f, 1), p));
    // A slanted triangle that crosses two chords reports the lower one.
    EXPECT_TRUE(cv.c->isIntersectWithTriangle(Vector3(-5, 0.15f, -5), Vector3(5, 0.15f, -5), Vector3(0, 0.45f, 5), p));
    EXPECT_NEAR(p, 0.3f, 1e-5f);
}

TEST_F(Procedural, PointCreatorCountsAndZeroStep) {
    struct Case {
        int step, count;
        std::size_t points;
    };
    // Defaults give 2 + 3 + 4 + 5 + 6 + 7; a step of 0 or below makes none (and no NaN).
    const Case cases[] = {{5, 2, 27}, {1, 2, 5}, {0, 2, 0}, {-3, 2, 0}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.step);
        GameObject* g = GameObject::create("random_creator");
        for (const char* n : {"0", "1"}) GameObject::create(n)->transform().setParent(&g->transform(), false);
        g->transform().find("1")->setLocalPosition(Vector3(0, 4, 0));
        auto* pc = g->addComponent<PointCreator>();
        pc->step = k.step;
        pc->step_count = k.count;
        pc->init();
        auto pts = g->getComponentsInChildren<TreeRandomPoint>();
        EXPECT_EQ(pts.size(), k.points);
        for (auto* p : pts) EXPECT_TRUE(finite(p->transform().position()));
        pc->createRandomPoints();  // again: the old points go first
        EXPECT_EQ(g->getComponentsInChildren<TreeRandomPoint>().size(), k.points);
        engine::destroyImmediate(g);
    }
}

// A tree built in code: a first branch from the template and a column of attraction points.
struct TreeFixture {
    GameObject* g = nullptr;
    TTtree* tree = nullptr;
    TBranch* first = nullptr;
    explicit TreeFixture(std::uint32_t seed, int limit = 60, float spacing = 0.5f, int layers = 16, bool leaves = false) {
        engine::Random::initState(seed);
        g = GameObject::create("tree");
        tree = g->addComponent<TTtree>();
        tree->updateFlag = false;
        tree->branchLimit = limit;
        tree->randomPointDistanceLimit = 0.5f;
        tree->x_grow_rate = 0.4f;
        tree->z_grow_rate = 0.4f;
        tree->stateWhenCantFoundPoint = TBranch::enState::stop_growing;
        GameObject* b = engine::instantiate(TBranch::BRANCH_TEMPLATE, &g->transform());
        b->setName("branch");
        first = b->getComponent<TBranch>();
        first->tree = tree;
        first->length = 1.2f;
        first->canShake = true;
        first->growLeaf = leaves;
        auto* curve = b->getComponent<Bezier3D>();
        curve->startWithUpFace = true;
        curve->resolution = 2;
        for (int i = 1; i <= layers; ++i)
            for (int j = 0; j < 5; ++j) {
                GameObject* p = GameObject::create("cube");
                p->transform().setParent(&g->transform(), false);
                float a = static_cast<float>(j) * 1.2566f;
                p->transform().setLocalPosition(
                    Vector3(0.35f * std::cos(a), spacing * static_cast<float>(i) + 0.6f, 0.35f * std::sin(a)));
                p->addComponent<TreeRandomPoint>();
            }
        tree->init();
        tree->updateFlag = true;
    }
    int live() const {
        int n = 0;
        for (auto& b : tree->branchs)
            if (b && b->tree) ++n;
        return n;
    }
};

TEST_F(Procedural, GrowthTowardAttractionPoints) {
    TreeFixture f(11, 500, 0.5f, 8);
    ASSERT_EQ(f.tree->branchs.size(), 1u);
    ASSERT_GT(f.tree->randomPoints.size(), 0u);
    // The first tip snapped to a point, which is claimed.
    ASSERT_TRUE(f.first->bezier->getRelativePoint());
    EXPECT_FALSE(f.first->bezier->getRelativePoint()->gameObject().activeSelf());

    h.stepUntil([&] { return f.first->bezier->percent >= 0.99f; }, 120);
    h.step();
    EXPECT_EQ(f.first->childBranch.size(), 2u) << "forks at its tip";
    ASSERT_TRUE(h.stepUntil([&] { return f.tree->isAllBranchStopped; }, 60 * 60));
    // Every tip that snapped sits on its point; the tree climbed the column and stopped with no free point
    // in reach of any tip.
    int snapped = 0;
    for (auto& ref : f.tree->branchs) {
        TBranch* b = ref.get();
        ASSERT_TRUE(b);
        if (Transform* p = b->bezier->getRelativePoint()) {
            ++snapped;
            EXPECT_LT(engine::math::distance(b->bezier->points[3]->position(), p->position()), 1e-3f);
        }
        EXPECT_TRUE(finite(b->transform().position()));
        EXPECT_GT(b->bezier->thickness1, 0.0f);
    }
    EXPECT_GT(snapped, 4);
    EXPECT_GT(f.tree->highestY.y, 2.5f);
    EXPECT_GT(f.tree->branchs.size(), 5u);
    EXPECT_TRUE(f.tree->isAllBranchStoppedFunc());
}

TEST_F(Procedural, BranchLimitStopsSpawning) {
    TreeFixture f(5, 6, 0.3f, 30);
    h.stepSeconds(20);
    // A branch about to spawn sees the count before its two children, so the list ends at most one over.
    EXPECT_LE(f.tree->branchs.size(), 7u);
    EXPECT_GE(f.tree->branchs.size(), 6u);
}

// A grown tree that has come to rest, then shaken and then turned: every tip stays on its attraction
// point; the tree's extremes, lowered from outside, come back.
TEST_F(Procedural, TipsStayOnTheirPointsWhileTheTreeSwaysAndTurns) {
    TreeFixture f(11, 500, 0.5f, 8);
    ASSERT_TRUE(h.stepUntil([&] { return f.tree->isAllBranchStopped; }, 60 * 60));
    h.stepSeconds(6);  // the sway has died down
    auto tipsOnPoints = [&] {
        int checked = 0;
        for (auto& ref : f.tree->branchs) {
            TBranch* b = ref.get();
            if (!b || b->state == TBranch::enState::stop_growing) continue;
            if (Transform* p = b->bezier->getRelativePoint()) {
                ++checked;
                EXPECT_LT(engine::math::distance(b->bezier->points[3]->position(), p->position()), 1e-3f);
            }
        }
        return checked;
    };
    EXPECT_GT(tipsOnPoints(), 0);
    // A swaying branch turns after its tip was put, so the tips are back on their points once it rests.
    f.tree->shake(15);
    h.step(20);
    h.stepSeconds(6);
    EXPECT_GT(tipsOnPoints(), 0);
    // Extremes lowered from outside with nothing moved are raised again by the branches still growing
    // (the trunk among them).
    h.stepSeconds(6);
    EXPECT_GT(f.tree->highestY.y, 2.5f);
    f.tree->highestY = Vector3(0);
    f.tree->highestX = Vector3(0);
    h.step();
    EXPECT_GT(f.tree->highestY.y, 0.5f);
    EXPECT_GT(f.tree->highestX.x, 0.0f);
    // The trunk turned: the tips are put back on their points (the branches keep their world angles,
    // so a frame later).
    f.first->transform().setLocalEulerAngles(Vector3(0, 0, 30));
    h.step(3);
    EXPECT_GT(tipsOnPoints(), 0);
    // An attraction point moves, then is put under a new group that moves: its tip follows each time.
    Transform* point = nullptr;
    for (auto& ref : f.tree->branchs)
        if (TBranch* b = ref.get(); b && b->state != TBranch::enState::stop_growing && b->bezier->getRelativePoint())
            point = b->bezier->getRelativePoint();
    ASSERT_NE(point, nullptr);
    point->setLocalPosition(point->localPosition() + Vector3(0.2f, 0.1f, 0));
    h.step();
    EXPECT_GT(tipsOnPoints(), 0);
    GameObject* group = GameObject::create("group");
    group->transform().setParent(&f.g->transform(), false);
    point->setParent(&group->transform(), true);
    h.step();
    EXPECT_GT(tipsOnPoints(), 0);
    group->transform().setLocalPosition(Vector3(-0.15f, 0.05f, 0.1f));
    h.step();
    EXPECT_GT(tipsOnPoints(), 0);
}

TEST_F(Procedural, SwaySharpnessZeroStaysFinite) {
    TreeFixture f(3);
    f.tree->sharpRate = 0;
    f.tree->m_thickness = 0;
    h.stepSeconds(4);
    f.tree->shake(15);
    h.stepSeconds(1);
    for (auto& ref : f.tree->branchs) {
        TBranch* b = ref.get();
        EXPECT_TRUE(finite(b->transform().eulerAngles()));
        if (auto& mesh = b->getComponent<engine::MeshFilter>()->sharedMesh) {
            for (const auto& v : mesh->vertices) ASSERT_TRUE(finite(v));
        }
    }
}

TEST_F(Procedural, CutMakesAFallingPieceAndARegrowingStump) {
    TreeFixture f(11);
    // Grow three generations, then stop so the shape stays put.
    h.stepUntil([&] { return f.live() >= 7; }, 600);
    f.tree->updateFlag = false;
    TBranch* b = f.first;
    ASSERT_EQ(b->childBranch.size(), 2u);
    const int below = b->subBranchCount();
    ASSERT_GT(below, 2);
    std::set<TBranch*> children;
    for (auto& c : b->childBranch) children.insert(c.get());
    Transform* point = b->bezier->getRelativePoint();
    ASSERT_TRUE(point);

    // Above the grown tip nothing is cut.
    b->bezier->percent = 0.9f;
    EXPECT_EQ(b->cut(0.95f), 0);
    EXPECT_EQ(b->childBranch.size(), 2u);
    b->bezier->percent = 1;

    const std::size_t roots = h.scene().rootObjects().size();
    EXPECT_EQ(b->cut(0.5f), below);
    // The stump: cut fraction, no children, its point free again, the tree's extremes reset.
    EXPECT_FLOAT_EQ(b->bezier->percent, 0.5f);
    EXPECT_TRUE(b->childBranch.empty());
    EXPECT_FALSE(b->_hasChildBranch);
    EXPECT_TRUE(point->gameObject().activeSelf());
    EXPECT_EQ(f.tree->highestY.y, 0.0f);
    ASSERT_EQ(h.scene().rootObjects().size(), roots + 1);
    GameObject* pieceObj = h.scene().rootObjects().back();
    TBranch* piece = pieceObj->getComponent<TBranch>();
    ASSERT_TRUE(piece);
    // The piece: the children above the cut, out of the tree, stopped, falling on its layer.
    EXPECT_FALSE(piece->tree);
    EXPECT_EQ(piece->state, TBranch::enState::stop_growing);
    EXPECT_FLOAT_EQ(piece->bezier->percentStart, 0.5f);
    EXPECT_FLOAT_EQ(piece->bezier->thickness1, b->bezier->thickness2);
    std::set<TBranch*> moved;
    for (auto& c : piece->childBranch) moved.insert(c.get());
    EXPECT_EQ(moved, children);
    for (TBranch* c : children) {
        EXPECT_FALSE(c->tree);
        EXPECT_EQ(c->transform().parent(), &pieceObj->transform());
        for (auto& col : c->colliders) {
            ASSERT_TRUE(col);
            EXPECT_EQ(col->gameObject().layer(), engine::LayerMask::nameToLayer(TBranch::PIECE_LAYER));
            EXPECT_FALSE(col->enabledTrigger);
        }
    }
    EXPECT_TRUE(pieceObj->getComponent<engine::RigidBody>());
    const float y0 = pieceObj->transform().position().y;
    // A cut on the piece (it has left its tree) does nothing.
    EXPECT_EQ(piece->cut(0.6f), 0);
    EXPECT_EQ(h.scene().rootObjects().size(), roots + 1);

    f.tree->updateFlag = true;
    h.stepSeconds(1);
    EXPECT_LT(pieceObj->transform().position().y, y0 - 1) << "the piece falls";
    EXPECT_GT(f.tree->highestY.y, 0.0f) << "the tree's extremes rise again";
    for (auto& ref : f.tree->branchs) EXPECT_FALSE(children.count(ref.get())) << "fallen branches left the list";
    // The stump regrows from 0.5 and forks again.
    ASSERT_TRUE(h.stepUntil([&] { return b->childBranch.size() == 2; }, 120));
    EXPECT_TRUE(b->_hasChildBranch);
    engine::Ref<GameObject> gone(pieceObj);
    h.stepSeconds(2.5f);
    EXPECT_FALSE(gone) << "destroyed three seconds after the cut";
}

TEST_F(Procedural, SwipeTriangleCutsOnlyTheBranchesItCrosses) {
    TreeFixture f(11);
    h.stepUntil([&] { return f.live() >= 7; }, 600);
    f.tree->updateFlag = false;
    // A thin triangle across the first branch at mid height, from far in front.
    const Vector3 base = f.first->bezier->points[0]->position();
    const Vector3 tip = f.first->bezier->points[3]->position();
    const Vector3 mid = base + (tip - base) * 0.45f;
    const Vector3 eye = mid + Vector3(0, 0, -20);
    const int count = f.tree->cutByTriangle(eye, mid + Vector3(-0.3f, 0, 20), mid + Vector3(0.3f, 0, 20));
    EXPECT_EQ(f.first->bezier->percent, 0.5f);
    EXPECT_EQ(count, 6);
    for (auto& ref : f.tree->branchs) {
        if (ref && ref->tree) {
            EXPECT_NEAR(ref->_vibeRate, 9.424778f, 1e-4f);
        }
    }
    // A triangle in empty air cuts nothing but still kicks the sway.
    f.first->_vibeRate = 0;
    EXPECT_EQ(f.tree->cutByTriangle(Vector3(50, 0, -1), Vector3(51, 0, 1), Vector3(50, 1, 1)), 0);
    EXPECT_GT(f.first->_vibeRate, 9.0f);
}

TEST_F(Procedural, BreakCollidersArmAlongTheGrowth) {
    TreeFixture f(11);
    h.stepUntil([&] { return f.first->bezier->percent > 0.3f; }, 120);
    ASSERT_EQ(f.first->colliders.size(), 4u);
    for (std::size_t k = 0; k < 4; ++k) {
        BranchBreakTrigger* t = f.first->colliders[k].get();
        EXPECT_FLOAT_EQ(t->breakPoint, static_cast<float>(k) * 0.25f);
        EXPECT_EQ(t->gameObject().activeSelf(), static_cast<float>(k) * 0.25f < f.first->bezier->percent);
        EXPECT_EQ(t->branch.get(), f.first);
    }
    // A touch cuts the branch at the collider's point once; the first collider takes the whole branch.
    h.stepUntil([&] { return f.first->bezier->percent >= 1; }, 120);
    f.tree->updateFlag = false;
    BranchBreakTrigger* second = f.first->colliders[1].get();
    GameObject* probe = GameObject::create("probe");
    auto* sphere = probe->addComponent<engine::SphereCollider>();
    second->onTriggerEnter(*sphere);
    EXPECT_FLOAT_EQ(f.first->bezier->percent, 0.25f);
    EXPECT_FALSE(second->branch);
    second->onTriggerEnter(*sphere);
    EXPECT_FLOAT_EQ(f.first->bezier->percent, 0.25f);
}

TEST_F(Procedural, APieceKeepsTheLeavesAboveTheCutWhereTheyGrew) {
    TreeFixture f(11, 60, 0.5f, 16, true);
    h.stepUntil([&] { return f.first->bezier->percent >= 1; }, 120);
    h.stepSeconds(1);  // the leaves' tweens finish
    f.tree->updateFlag = false;
    TBranch* b = f.first;
    ASSERT_EQ(b->leafs.size(), 4u);
    const float p = 0.7f;
    std::vector<std::pair<float, Vector3>> above;
    int below = 0;
    for (auto& l : b->leafs) {
        if (l->branchPosition > p) above.emplace_back(l->branchPosition, l->transform().position());
        else ++below;
    }
    ASSERT_FALSE(above.empty());
    b->cut(p);
    GameObject* pieceObj = h.scene().rootObjects().back();
    TBranch* piece = pieceObj->getComponent<TBranch>();
    ASSERT_TRUE(piece);
    // The stump keeps the leaves up to the cut; the piece carries the others, grown, where they were.
    EXPECT_EQ(static_cast<int>(b->leafs.size()), below);
    ASSERT_EQ(piece->leafs.size(), above.size());
    for (std::size_t i = 0; i < above.size(); ++i) {
        Leaf* l = piece->leafs[i].get();
        EXPECT_FLOAT_EQ(l->branchPosition, above[i].first);
        EXPECT_TRUE(l->hasGrown);
        EXPECT_LT(engine::math::distance(l->transform().position(), above[i].second), 1e-3f);
        EXPECT_GT(l->transform().localScale().x, 0.0f);
    }
}

TEST_F(Procedural, MirroredPointsWithoutAnAnimatorUseTheParent) {
    GameObject* owner = GameObject::create("owner");
    owner->transform().setPosition(Vector3(2, 0, 0));
    auto make = [&](const char* name) {
        GameObject* g = GameObject::create(name);
        g->transform().setParent(&owner->transform(), false);
        for (const char* n : {"0", "1"}) GameObject::create(n)->transform().setParent(&g->transform(), false);
        g->transform().find("1")->setLocalPosition(Vector3(0, 3, 0));
        return g->addComponent<PointCreator>();
    };
    PointCreator* left = make("left");
    left->transform().setLocalPosition(Vector3(-1, 0, 0));
    left->init();
    PointCreator* right = make("right");
    right->step = 5;
    right->init();
    right->copyChildPositionsFrom(*left);
    int mirrored = 0;
    for (int i = 0; i < right->transform().childCount(); ++i) {
        Transform* mine = right->transform().child(i);
        Transform* other = left->transform().child(i);
        if (mine->gameObject().name() != "cube") continue;
        Vector3 a = owner->transform().inverseTransformPoint(mine->position());
        Vector3 b = owner->transform().inverseTransformPoint(other->position());
        EXPECT_NEAR(a.x, -b.x, 1e-4f);
        EXPECT_NEAR(a.y, b.y, 1e-4f);
        ++mirrored;
    }
    EXPECT_EQ(mirrored, 27);
}

}  // namespace
