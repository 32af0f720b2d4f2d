#include <gtest/gtest.h>

#include <cmath>

#include "platform/animation/Animator.h"
#include "platform/assets/Resources.h"
#include "platform/core/GameObject.h"
#include "platform/render/MeshBake.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/Renderer.h"
#include "platform/testing/GameTest.h"
#include "platform/testing/Harness.h"
#include "tests/platform/mesh_checks.h"

using namespace engine;
using engine::testing::IsWithin;

namespace {

GameObject* shape(const char* name, Transform* parent, PrimitiveType type, std::shared_ptr<Material> mat) {
    GameObject* g = GameObject::create(name);
    if (parent) g->transform().setParent(parent, false);
    g->addComponent<MeshFilter>()->sharedMesh = Mesh::primitive(type);
    auto* r = g->addComponent<MeshRenderer>();
    if (mat) r->setSharedMaterial(std::move(mat));
    return g;
}

// A root at (5, 0, 0) turned 90 degrees about y, with a red cube at its origin, a red sphere on a moved
// and scaled child, a blue cube mirrored in x, and parts that draw nothing.
class MeshBakeTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = GameObject::create("figure");
        root->transform().setPosition({5, 0, 0});
        root->transform().setLocalRotation(math::euler(0, 90, 0));
        red = std::make_shared<Material>();
        blue = std::make_shared<Material>();
        shape("body", &root->transform(), PrimitiveType::Cube, red);
        GameObject* arm = GameObject::create("arm");
        arm->transform().setParent(&root->transform(), false);
        arm->transform().setLocalPosition({0, 2, 0});
        arm->transform().setLocalScale({2, 2, 2});
        shape("hand", &arm->transform(), PrimitiveType::Sphere, red);
        GameObject* mirror = shape("mirror", &root->transform(), PrimitiveType::Cube, blue);
        mirror->transform().setLocalPosition({0, 0, 3});
        mirror->transform().setLocalScale({-1, 1, 1});
        shape("hidden", &root->transform(), PrimitiveType::Cube, red)->setActive(false);
        shape("off", &root->transform(), PrimitiveType::Cube, blue)->getComponent<MeshRenderer>()->setEnabled(false);
        GameObject::create("empty")->transform().setParent(&root->transform(), false);
    }
    int cube() const { return Mesh::primitive(PrimitiveType::Cube)->vertexCount(); }
    int sphere() const { return Mesh::primitive(PrimitiveType::Sphere)->vertexCount(); }

    engine::testing::Harness h;
    GameObject* root = nullptr;
    std::shared_ptr<Material> red, blue;
};

TEST_F(MeshBakeTest, VisiblePartsInTheRootFrameGroupedByMaterial) {
    BakedMesh b = bakeMeshes(root->transform());
    ASSERT_NE(b.mesh, nullptr);
    EXPECT_EQ(b.mesh->vertexCount(), 2 * cube() + sphere());  // the hidden and disabled parts are left out
    ASSERT_EQ(b.mesh->subMeshCount(), 2);
    ASSERT_EQ(b.materials.size(), 2u);
    EXPECT_EQ(b.materials[0], red);
    EXPECT_EQ(b.materials[1], blue);
    const auto cubeTris = Mesh::primitive(PrimitiveType::Cube)->triangles().size();
    const auto sphereTris = Mesh::primitive(PrimitiveType::Sphere)->triangles().size();
    EXPECT_EQ(b.mesh->triangles(0).size(), cubeTris + sphereTris);
    EXPECT_EQ(b.mesh->triangles(1).size(), cubeTris);
    // In the root's frame the turn and the position are gone: body at 0, hand at y 2 (diameter 2),
    // mirrored cube at z 3.
    const math::Bounds& bounds = b.mesh->bounds();
    EXPECT_THAT(bounds.min(), IsWithin(Vector3{-1, -0.5f, -1}, 1e-3f));
    EXPECT_THAT(bounds.max(), IsWithin(Vector3{1, 3, 3.5f}, 1e-3f));
    EXPECT_TRUE(mesh_checks::normalsAgree(*b.mesh)) << "the mirrored cube keeps its faces outward";
    for (const Vector3& n : b.mesh->normals) EXPECT_NEAR(glm::length(n), 1.0f, 1e-4f);
    EXPECT_GT(mesh_checks::volume(*b.mesh), 0.0);
    EXPECT_EQ(b.mesh->uv.size(), b.mesh->vertices.size());
    EXPECT_EQ(b.mesh->tangents.size(), b.mesh->vertices.size());

    BakedMesh one = bakeMeshes(root->transform(), true);
    EXPECT_EQ(one.mesh->subMeshCount(), 1);
    ASSERT_EQ(one.materials.size(), 1u);
    EXPECT_EQ(one.mesh->triangles(0).size(), 2 * cubeTris + sphereTris);
}

TEST_F(MeshBakeTest, AnyFrameAndAFrozenCopy) {
    // In world space the root's turn shows: its +z (the mirrored cube) points along world +x.
    BakedMesh world = bakeMeshes(root->transform(), Matrix4x4(1.0f));
    EXPECT_THAT(world.mesh->bounds().max(), IsWithin(Vector3{8.5f, 3, 1}, 1e-3f));
    EXPECT_THAT(world.mesh->bounds().min(), IsWithin(Vector3{4, -0.5f, -1}, 1e-3f));
    // The copy keeps the pose it was baked in; moving the parts later changes nothing.
    const Vector3 before = world.mesh->bounds().max();
    root->transform().find("arm")->setLocalPosition({0, 10, 0});
    EXPECT_THAT(world.mesh->bounds().max(), IsWithin(before, 1e-4f));
    EXPECT_NE(world.mesh, Mesh::primitive(PrimitiveType::Cube));
}

TEST_F(MeshBakeTest, NothingVisibleGivesAnEmptyMesh) {
    root->transform().find("body")->gameObject().setActive(false);
    root->transform().find("arm")->gameObject().setActive(false);
    root->transform().find("mirror")->gameObject().getComponent<MeshFilter>()->sharedMesh = nullptr;
    BakedMesh b = bakeMeshes(root->transform());
    ASSERT_NE(b.mesh, nullptr);
    EXPECT_EQ(b.mesh->vertexCount(), 0);
    EXPECT_EQ(b.mesh->subMeshCount(), 1);
    EXPECT_TRUE(b.materials.empty());
    root->setActive(false);
    EXPECT_EQ(bakeMeshes(root->transform()).mesh->vertexCount(), 0);
}

// A renderer with more sub-meshes than materials draws only those with one; a bad index is dropped.
TEST(MeshBake, SubMeshesWithoutMaterialAndBadIndicesAreLeftOut) {
    engine::testing::Harness h;
    auto mesh = std::make_shared<Mesh>();
    mesh->vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    mesh->subMeshes = {{0, 1, 2}, {0, 2, 1}};
    GameObject* g = GameObject::create("skin");
    auto* skin = g->addComponent<SkinnedMeshRenderer>();
    skin->sharedMesh = mesh;
    skin->setSharedMaterial(std::make_shared<Material>());
    BakedMesh b = bakeMeshes(g->transform());
    EXPECT_EQ(b.mesh->vertexCount(), 3);
    EXPECT_EQ(b.mesh->triangles().size(), 3u);
    mesh->subMeshes[0] = {0, 1, 7};  // past the vertices (set directly, as a broken file could)
    EXPECT_TRUE(bakeMeshes(g->transform()).mesh->triangles().empty());
}

// The shared humanoid posed by a clip: the copy covers the same space its parts cover, and a different
// pose bakes a different copy.
TEST(MeshBake, APosedHumanoidBakesItsPose) {
    engine::testing::Harness h;
    GameObject* figure = instantiate("characters/humanoid");
    ASSERT_NE(figure, nullptr);
    auto* anim = figure->getComponent<Animator>();
    ASSERT_NE(anim, nullptr);
    anim->play("cheer", 0, 0.5f);
    anim->update(0);
    BakedMesh b = bakeMeshes(figure->transform(), Matrix4x4(1.0f));
    math::Bounds parts;
    bool first = true;
    int renderers = 0;
    for (Renderer* r : figure->getComponentsInChildren<Renderer>(false)) {
        ++renderers;
        if (first) parts = r->bounds();
        else parts.encapsulate(r->bounds());
        first = false;
    }
    EXPECT_EQ(renderers, 16);
    EXPECT_EQ(b.mesh->subMeshCount(), 3);  // body, skin and legs
    // Part boxes are loose around turned shapes; the baked copy lies inside them and fills most of them.
    for (int k = 0; k < 3; ++k) {
        EXPECT_GE(b.mesh->bounds().min()[k], parts.min()[k] - 1e-3f);
        EXPECT_LE(b.mesh->bounds().max()[k], parts.max()[k] + 1e-3f);
        EXPECT_GT(b.mesh->bounds().size()[k], 0.7f * parts.size()[k]);
    }
    anim->play("sad", 0, 0.5f);
    anim->update(0);
    BakedMesh other = bakeMeshes(figure->transform(), Matrix4x4(1.0f));
    ASSERT_EQ(other.mesh->vertexCount(), b.mesh->vertexCount());
    float moved = 0;
    for (int i = 0; i < b.mesh->vertexCount(); ++i)
        moved = std::max(moved, glm::length(other.mesh->vertices[i] - b.mesh->vertices[i]));
    EXPECT_GT(moved, 0.2f);
}

}  // namespace
