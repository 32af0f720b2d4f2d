#include <gtest/gtest.h>

#include "platform/packages/Highlighter.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/Renderer.h"
#include "platform/testing/Harness.h"

using namespace engine;

namespace {

GameObject* cube(engine::testing::Harness& h, const std::string& name, Transform* parent = nullptr) {
    GameObject* g = h.scene().createObject(name, parent);
    g->addComponent<MeshFilter>()->setMesh(Mesh::primitive(PrimitiveType::Cube));
    g->addComponent<MeshRenderer>()->setSharedMaterial(std::make_shared<Material>());
    return g;
}

}  // namespace

// The outline: a shell of each mesh (children included) pushed out and turned inside out, in the
// highlight colour; switching the component off removes it.
TEST(Highlighter, OutlineOnAndOff) {
    engine::testing::Harness h;
    GameObject* g = cube(h, "robot");
    cube(h, "arm", &g->transform());
    auto* hl = g->addComponent<Highlighter>();
    hl->outlineWidth = 0.1f;
    hl->refresh();
    ASSERT_TRUE(hl->isHighlighted());
    auto shells = g->getComponentsInChildren<MeshRenderer>();
    ASSERT_EQ(shells.size(), 4u);  // two meshes, two shells
    GameObject* shell = g->transform().find("highlight outline") ? &g->transform().find("highlight outline")->gameObject() : nullptr;
    ASSERT_TRUE(shell);
    auto mesh = shell->getComponent<MeshFilter>()->sharedMesh;
    EXPECT_GT(mesh->bounds().size().x, 1.1f);  // corners move out along their averaged normal
    EXPECT_LT(mesh->bounds().size().x, 1.2f);
    auto tris = mesh->triangles();
    const auto& v = mesh->vertices;
    Vector3 f = glm::cross(v[tris[1]] - v[tris[0]], v[tris[2]] - v[tris[0]]);
    EXPECT_LT(glm::dot(f, v[tris[0]]), 0);  // faces inward
    EXPECT_EQ(shell->getComponent<MeshRenderer>()->sharedMaterial()->color(), hl->color);

    hl->setEnabled(false);
    h.step();
    EXPECT_FALSE(hl->isHighlighted());
    EXPECT_EQ(g->getComponentsInChildren<MeshRenderer>().size(), 2u);
    hl->setEnabled(true);
    EXPECT_EQ(g->getComponentsInChildren<MeshRenderer>().size(), 4u);
}

// The tint mixes the colour into copies of the materials and puts the originals back when switched off.
TEST(Highlighter, TintRestoresTheMaterials) {
    engine::testing::Harness h;
    GameObject* g = cube(h, "crate");
    auto original = g->getComponent<MeshRenderer>()->sharedMaterial();
    original->setColor(Color(0, 0, 0, 1));
    auto* hl = g->addComponent<Highlighter>();
    hl->setEnabled(false);
    hl->mode = Highlighter::Mode::Tint;
    hl->color = Color(1, 1, 1, 1);
    hl->tintAmount = 0.5f;
    hl->setEnabled(true);
    auto tinted = g->getComponent<MeshRenderer>()->sharedMaterial();
    EXPECT_NE(tinted, original);
    EXPECT_NEAR(tinted->color().r, 0.5f, 1e-5);
    EXPECT_EQ(original->color(), Color(0, 0, 0, 1));
    hl->setEnabled(false);
    EXPECT_EQ(g->getComponent<MeshRenderer>()->sharedMaterial(), original);

    // Materials the game puts on while tinted (a dead grey skin, say) stay when the highlight goes off.
    hl->setEnabled(true);
    auto grey = std::make_shared<Material>();
    g->getComponent<MeshRenderer>()->setSharedMaterial(grey);
    hl->setEnabled(false);
    EXPECT_EQ(g->getComponent<MeshRenderer>()->sharedMaterial(), grey);
}
