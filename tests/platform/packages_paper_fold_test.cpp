#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/core/Scene.h"
#include "platform/packages/PaperFold.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshFilter.h"
#include "platform/testing/Harness.h"

using namespace engine;

namespace {

class PaperFoldTest : public ::testing::Test {
protected:
    PaperFold& make(int segments, Vector3 handleAt) {
        GameObject* sheet = h.scene().createObject("sheet");
        sheet->addComponent<MeshFilter>();
        GameObject* handle = h.scene().createObject("handle");
        handle->transform().setPosition(handleAt);
        auto* f = sheet->addComponent<PaperFold>();
        f->handle = Ref<Transform>(&handle->transform());
        f->segments = segments;
        f->size = 2;
        f->init();
        return *f;
    }
    engine::testing::Harness h;
};

TEST_F(PaperFoldTest, FlatAtRestAndFoldedOverTheBisectorWhenTheHandleMoves) {
    PaperFold& f = make(8, Vector3(1, 0, 0));
    auto mesh = f.mesh();
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->subMeshCount(), 2);
    EXPECT_EQ(mesh->vertices.size(), 2u * 81u);
    EXPECT_EQ(f.foldedShare(), 0.0f);
    for (const Vector3& v : mesh->vertices) EXPECT_LE(v.y, 0.0f);

    // The handle moves from the right edge (x = 1) to x = 0: the half beyond x = 0.5 turns over onto the sheet.
    f.handle->setPosition(Vector3(0, 0, 0));
    f.recompute();
    EXPECT_NEAR(f.foldedShare(), 2.0f / 9.0f, 1e-6f);  // the columns at x = 0.75 and 1 of nine
    const int side = 9;
    for (int z = 0; z < side; ++z) {
        const Vector3& edge = mesh->vertices[static_cast<std::size_t>(z * side + 8)];
        EXPECT_NEAR(edge.x, 0.0f, 1e-5f) << "the edge lands where the handle is";
        EXPECT_NEAR(edge.y, f.lift, 1e-6f) << "on top of the sheet";
        EXPECT_FLOAT_EQ(mesh->normals[static_cast<std::size_t>(z * side + 8)].y, -1.0f) << "turned over";
        const Vector3& kept = mesh->vertices[static_cast<std::size_t>(z * side + 2)];
        EXPECT_NEAR(kept.x, -0.5f, 1e-5f);
        EXPECT_EQ(kept.y, 0.0f);
    }
    // The bounds follow the folded sheet: it ends at the fold line (x = 0.5), the flap's back side on top.
    const math::Bounds folded = mesh->bounds();
    Mesh fresh;
    fresh.vertices = mesh->vertices;
    fresh.recalculateBounds();
    EXPECT_EQ(folded.min(), fresh.bounds().min());
    EXPECT_EQ(folded.max(), fresh.bounds().max());
    EXPECT_NEAR(folded.max().x, 0.5f, 1e-5f);
    EXPECT_NEAR(folded.max().y, f.lift + 0.0005f, 1e-6f);
}

TEST_F(PaperFoldTest, DegenerateSettingsStayFinite) {
    PaperFold& f = make(0, Vector3(0, 0, 0));  // one cell, handle at the centre
    f.size = 0;
    f.handle->setPosition(Vector3(NAN, 0, 0));
    f.recompute();
    for (const Vector3& v : f.mesh()->vertices) EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
    EXPECT_EQ(f.foldedShare(), 0.0f);
}

// Sheets of one shape start as the same flat sheet, each with its own mesh; folding one leaves the others, a
// later sheet and a sheet taken back to its rest flat.
TEST_F(PaperFoldTest, SheetsOfOneShapeStartFlatAndApart) {
    PaperFold& a = make(6, Vector3(1, 0, 0));
    PaperFold& other = make(3, Vector3(1, 0, 0));
    const std::vector<Vector3> flat = a.mesh()->vertices;
    const std::vector<Vector3> flatNormals = a.mesh()->normals;
    const math::Bounds flatBounds = a.mesh()->bounds();
    a.handle->setPosition(Vector3(0, 0, 0));
    a.recompute();
    ASSERT_GT(a.foldedShare(), 0.0f);
    PaperFold& b = make(6, Vector3(1, 0, 0));
    ASSERT_NE(a.mesh(), b.mesh());
    EXPECT_EQ(b.mesh()->vertices, flat);
    EXPECT_EQ(b.mesh()->normals, flatNormals);
    EXPECT_EQ(b.mesh()->uv, a.mesh()->uv);
    EXPECT_EQ(b.mesh()->subMeshes, a.mesh()->subMeshes);
    EXPECT_EQ(b.mesh()->bounds().min(), flatBounds.min());
    EXPECT_EQ(b.mesh()->bounds().max(), flatBounds.max());
    EXPECT_EQ(other.mesh()->vertices.size(), 2u * 16u);
    // The folded sheet takes its handle's new place as its rest: flat again, exactly.
    a.captureRest();
    EXPECT_EQ(a.foldedShare(), 0.0f);
    EXPECT_EQ(a.mesh()->vertices, flat);
    EXPECT_EQ(a.mesh()->normals, flatNormals);
    // A flat sheet moved and turned stays the flat sheet when it takes a new rest.
    b.transform().setPosition(Vector3(3, 0, 1));
    b.transform().setEulerAngles(Vector3(0, 30, 0));
    b.captureRest();
    EXPECT_EQ(b.mesh()->vertices, flat);
    // A sheet of another side length is laid out for its own side.
    a.size = 4;
    a.captureRest();
    EXPECT_FLOAT_EQ(a.mesh()->bounds().max().x, 2.0f);
    // A sheet made after a folded one went (and gave its storage back) is the flat sheet all the same.
    a.handle->setPosition(Vector3(-1.5f, 0, 0));
    a.recompute();
    ASSERT_GT(a.foldedShare(), 0.0f);
    h.scene().destroyImmediate(&a.gameObject());
    h.step();
    PaperFold& c = make(6, Vector3(1, 0, 0));
    EXPECT_EQ(c.mesh()->vertices, flat);
    EXPECT_EQ(c.mesh()->normals, flatNormals);
    EXPECT_EQ(c.mesh()->uv, b.mesh()->uv);
    EXPECT_EQ(c.mesh()->subMeshes, b.mesh()->subMeshes);
}

// A fold is a change the renderer must upload; the grid keeps its cell count when the setting changes later.
TEST_F(PaperFoldTest, FoldsAreMarkedChangedAndKeepTheGridTheyWereBuiltWith) {
    PaperFold& f = make(4, Vector3(1, 0, 0));
    const std::uint64_t built = f.mesh()->version();
    f.handle->setPosition(Vector3(0, 0, 0));
    f.recompute();
    EXPECT_GT(f.mesh()->version(), built);
    f.segments = 64;
    f.handle->setPosition(Vector3(0.2f, 0, 0));
    f.recompute();
    EXPECT_EQ(f.mesh()->vertices.size(), 2u * 25u);
    EXPECT_GT(f.foldedShare(), 0.0f);
    EXPECT_LE(f.foldedShare(), 1.0f);
}

}  // namespace
