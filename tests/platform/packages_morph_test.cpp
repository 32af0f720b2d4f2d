#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/Log.h"
#include "platform/packages/MeshMorph.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/Renderer.h"
#include "platform/testing/Harness.h"

using namespace engine;

namespace {

// The target: the cube stretched to twice its height.
std::shared_ptr<Mesh> tallCube() {
    auto m = Mesh::primitive(PrimitiveType::Cube)->clone();
    for (auto& v : m->vertices) v.y *= 2;
    return m;
}

}  // namespace

// Percents 0, 50 and 100 give the base, halfway and the target; out-of-range and NaN percents are
// clamped, and a channel that does not fit the mesh is refused.
TEST(MeshMorph, PercentBlendsBaseToTarget) {
    engine::testing::Harness h;
    GameObject* g = h.scene().createObject("morph");
    g->addComponent<MeshFilter>()->setMesh(Mesh::primitive(PrimitiveType::Cube));
    g->addComponent<MeshRenderer>();
    auto* morph = g->addComponent<MeshMorph>();
    auto target = tallCube();
    ASSERT_TRUE(morph->addChannelFromTarget("tall", *target));
    ASSERT_EQ(morph->channelIndex("tall"), 0);
    const Mesh& base = *morph->baseMesh();
    auto drawn = g->getComponent<MeshFilter>()->sharedMesh;
    ASSERT_EQ(drawn, morph->morphedMesh());

    struct Case {
        float percent, stored, scale;
    } cases[] = {{0, 0, 1}, {100, 100, 2}, {50, 50, 1.5f}, {250, 100, 2}, {-5, 0, 1}, {std::nanf(""), 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.percent);
        morph->setPercent(0, c.percent);
        EXPECT_EQ(morph->percent(0), c.stored);
        h.step();
        for (std::size_t i = 0; i < base.vertices.size(); ++i) {
            EXPECT_NEAR(drawn->vertices[i].y, base.vertices[i].y * c.scale, 1e-5);
            EXPECT_NEAR(drawn->vertices[i].x, base.vertices[i].x, 1e-6);
        }
        EXPECT_NEAR(drawn->bounds().size().y, c.scale, 1e-5);
    }
    morph->setPercent(5, 50);  // no such channel
    EXPECT_EQ(morph->percent(5), 0);

    Log::clear();
    EXPECT_FALSE(morph->addChannel("short", {Vector3(1, 0, 0)}));
    EXPECT_TRUE(Log::contains("does not fit"));
    EXPECT_EQ(morph->channelCount(), 1);
}

// Two channels add up; a skinned renderer on the object is the one morphed.
TEST(MeshMorph, ChannelsAddOnASkinnedMesh) {
    engine::testing::Harness h;
    GameObject* g = h.scene().createObject("beast");
    auto* skin = g->addComponent<SkinnedMeshRenderer>();
    skin->sharedMesh = Mesh::primitive(PrimitiveType::Cube);
    auto* morph = g->addComponent<MeshMorph>();
    std::size_t n = Mesh::primitive(PrimitiveType::Cube)->vertices.size();
    ASSERT_TRUE(morph->addChannel("up", std::vector<Vector3>(n, Vector3(0, 1, 0))));
    ASSERT_TRUE(morph->addChannel("right", std::vector<Vector3>(n, Vector3(2, 0, 0))));
    EXPECT_EQ(morph->renderer(), skin);
    morph->setPercent(0, 100);
    morph->channels[1].percent = 50;  // set directly, as a scene file or tween would
    h.step();
    ASSERT_EQ(skin->sharedMesh, morph->morphedMesh());
    EXPECT_NEAR(skin->sharedMesh->vertices[0].y, morph->baseMesh()->vertices[0].y + 1, 1e-5);
    EXPECT_NEAR(skin->sharedMesh->vertices[0].x, morph->baseMesh()->vertices[0].x + 1, 1e-5);
    EXPECT_NE(Mesh::primitive(PrimitiveType::Cube)->vertices[0], skin->sharedMesh->vertices[0]);
}
