#include <gtest/gtest.h>

#include "platform/packages/RichTextMesh.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/Renderer.h"
#include "platform/testing/Harness.h"
#include "platform/ui/Font.h"

using namespace engine;

// Set, append and continue build the text; the colour tags colour the characters (a tag left open
// before an append colours what follows), and the plain text drops the tags.
TEST(RichTextMesh, SetAppendContinue) {
    engine::testing::Harness h;
    GameObject* g = h.scene().createObject("label");
    auto* t = g->addComponent<RichTextMesh>();
    t->color = Color(1, 1, 1, 0.5f);
    t->setText("<color=#ff0000>x2");
    t->append(" more</color>!");
    EXPECT_EQ(t->text, "<color=#ff0000>x2 more</color>!");
    EXPECT_EQ(t->plainText(), "x2 more!");
    EXPECT_EQ(t->characterColor(4), Color(1, 0, 0, 0.5f));
    EXPECT_EQ(t->characterColor(7), Color(1, 1, 1, 0.5f));
    t->continueText("next");
    EXPECT_EQ(t->plainText(), "x2 more!\nnext");
    RichTextMesh empty;
    empty.continueText("first");
    EXPECT_EQ(empty.text, "first");
    t->richText = false;
    EXPECT_EQ(t->plainText(), t->text);
}

// The mesh: one quad per visible character with its tag colour, growing with append, taller with
// continue, drawn with the atlas pages; rebuilt before drawing when the text changes.
TEST(RichTextMesh, MeshFollowsTheText) {
    engine::testing::Harness h;
    if (!Font::defaultFont()->hasFaces()) GTEST_SKIP() << "no font faces on this machine";
    GameObject* g = h.scene().createObject("label");
    auto* t = g->addComponent<RichTextMesh>();
    t->alignment = RichTextMesh::Alignment::Left;
    t->setText("a <color=#00ff00>b</color>");
    h.step();
    EXPECT_EQ(t->quadCount(), 2);
    auto m = g->getComponent<MeshFilter>()->sharedMesh;
    ASSERT_EQ(m, t->mesh());
    ASSERT_EQ(m->vertices.size(), 8u);
    EXPECT_EQ(m->colors[0], Color::white());
    EXPECT_EQ(m->colors[4], Color(0, 1, 0, 1));
    EXPECT_EQ(g->getComponent<MeshRenderer>()->sharedMaterials.size(), static_cast<std::size_t>(m->subMeshCount()));
    ASSERT_TRUE(g->getComponent<MeshRenderer>()->sharedMaterial()->mainTexture());
    float width = m->bounds().size().x, height = m->bounds().size().y;

    t->append("cd");
    h.step();
    EXPECT_EQ(t->quadCount(), 4);
    EXPECT_GT(t->mesh()->bounds().size().x, width);
    t->continueText("ef");
    h.step();
    EXPECT_EQ(t->quadCount(), 6);
    EXPECT_GT(t->mesh()->bounds().size().y, height * 1.5f);
    // Faces point toward -z, where a camera looking along +z sees them.
    auto tris = t->mesh()->triangles();
    const auto& v = t->mesh()->vertices;
    EXPECT_LT(glm::cross(v[tris[1]] - v[tris[0]], v[tris[2]] - v[tris[0]]).z, 0);
}
