/*
 * Checks mesh geometry from three sources: the built-in primitives, meshes filled in by hand, and
 * meshes parsed from JSON. The winding rule ties them together: cross(b - a, d - a) of a triangle
 * points out of its front face, and normals must agree with it. Hand-built meshes show that a
 * refused setTriangles call logs and leaves the mesh alone. For files, parse throws AssetError
 * with the place of the fault, while load logs and returns null for a missing mesh.
 */
#include <gtest/gtest.h>

#include "platform/assets/Resources.h"
#include "platform/core/FieldCodec.h"
#include "platform/core/Log.h"
#include "platform/render/Mesh.h"
#include "platform/testing/Harness.h"

using namespace engine;

namespace {

// Compares by component within eps. Failures are reported at these lines, so a loop that calls
// this needs a SCOPED_TRACE to tell which case failed.
void expectVec(const Vector3& a, const Vector3& b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

}  // namespace

TEST(MeshPrimitives, BoundsNormalsAndWinding) {
    // size is the expected extent of the bounds. closed marks solids around the origin; the plane
    // and the quad pass through the origin, where the outward test below would give 0 and fail.
    struct Case {
        PrimitiveType type;
        const char* name;
        Vector3 size;
        bool closed;
    } cases[] = {
        {PrimitiveType::Cube, "cube", {1, 1, 1}, true},
        {PrimitiveType::Sphere, "sphere", {1, 1, 1}, true},
        {PrimitiveType::Capsule, "capsule", {1, 2, 1}, true},
        {PrimitiveType::Cylinder, "cylinder", {1, 2, 1}, true},
        {PrimitiveType::Plane, "plane", {10, 0, 10}, false},
        {PrimitiveType::Quad, "quad", {1, 1, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto m = Mesh::primitive(c.type);
        ASSERT_TRUE(m);
        EXPECT_EQ(Mesh::primitive(c.type), m);  // shared
        expectVec(m->bounds().center, {0, 0, 0});
        expectVec(m->bounds().size(), c.size, 1e-3f);
        ASSERT_EQ(m->normals.size(), m->vertices.size());
        ASSERT_EQ(m->uv.size(), m->vertices.size());
        ASSERT_EQ(m->tangents.size(), m->vertices.size());
        for (std::size_t i = 0; i < m->vertices.size(); ++i) {
            EXPECT_NEAR(glm::length(m->normals[i]), 1.0f, 1e-4f);
            // Only the first three components of the tangent are a direction, and they must lie in
            // the surface.
            EXPECT_NEAR(glm::dot(Vector3(m->tangents[i]), m->normals[i]), 0.0f, 1e-3f);
        }
        auto tris = m->triangles();
        ASSERT_FALSE(tris.empty());
        ASSERT_EQ(tris.size() % 3, 0u);
        for (std::size_t t = 0; t < tris.size(); t += 3) {
            const Vector3 &a = m->vertices[tris[t]], &b = m->vertices[tris[t + 1]], &d = m->vertices[tris[t + 2]];
            // Clockwise seen from the front: this cross product points out of the front face.
            Vector3 face = glm::cross(b - a, d - a);
            // The sum is not normalised because only the sign of the dot product counts.
            Vector3 n = m->normals[tris[t]] + m->normals[tris[t + 1]] + m->normals[tris[t + 2]];
            EXPECT_GT(glm::dot(face, n), 0.0f) << "triangle " << t / 3;
            if (c.closed) {
                // The solids are convex and centred on the origin, so the direction from the
                // origin to a triangle's middle points outward.
                EXPECT_GT(glm::dot(face, (a + b + d) / 3.0f), 0.0f) << "triangle " << t / 3 << " faces in";
            }
        }
    }
    // The plane faces up, the quad faces a camera looking along +z (its normal is -z).
    expectVec(Mesh::primitive(PrimitiveType::Plane)->normals[0], {0, 1, 0});
    expectVec(Mesh::primitive(PrimitiveType::Quad)->normals[0], {0, 0, -1});
}

TEST(MeshBuilt, TrianglesNormalsBoundsAndSubMeshes) {
    engine::testing::Harness h;
    Mesh m;
    // Four corners of a unit square plus a fifth vertex that no triangle uses. It still counts for
    // the bounds, which is why their z reaches 2.
    m.vertices = {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}, {0, 0, 2}};
    m.setTriangles({0, 1, 2, 0, 2, 3});
    m.recalculateNormals();
    // For the first triangle, (0,1,0) x (1,1,0) = (0,0,-1).
    for (int i = 0; i < 4; ++i) expectVec(m.normals[static_cast<std::size_t>(i)], {0, 0, -1});
    expectVec(m.normals[4], {0, 0, 0});  // on no triangle: zero, not NaN
    expectVec(m.bounds().min(), {0, 0, 0});
    expectVec(m.bounds().max(), {1, 1, 2});

    std::uint64_t v = m.version();
    struct Bad {
        std::vector<std::uint32_t> tris;
        int sub;
        const char* log;
    } bad[] = {{{0, 1}, 0, "multiple of 3"}, {{0, 1, 5}, 0, "past the 5 vertices"}, {{0, 1, 2}, 1, "out of range"}};
    // The vertex indices run from 0 to 4 and only sub-mesh 0 exists, so all three calls must be
    // refused. The six old indices and the version have to survive, since a changed version would
    // report an edit that never happened.
    for (auto& b : bad) {
        Log::clear();
        m.setTriangles(b.tris, b.sub);
        EXPECT_TRUE(Log::contains(b.log)) << b.log;
        EXPECT_EQ(m.triangles(0).size(), 6u);
    }
    EXPECT_EQ(m.version(), v);

    m.setSubMeshCount(2);
    // Sub-mesh 1 is valid only after the count is raised. Without an argument triangles() joins
    // the sub-meshes: 6 + 3 = 9 indices. Reading one that does not exist gives an empty list.
    m.setTriangles({1, 4, 2}, 1);
    EXPECT_EQ(m.subMeshCount(), 2);
    EXPECT_EQ(m.triangles().size(), 9u);
    EXPECT_TRUE(m.triangles(7).empty());
    EXPECT_GT(m.version(), v);
    // The count never drops below one; 0 is raised to 1.
    m.setSubMeshCount(0);
    EXPECT_EQ(m.subMeshCount(), 1);

    auto copy = m.clone();
    // Writing to the clone proves that it owns its vertices.
    copy->vertices[0] = {9, 9, 9};
    expectVec(m.vertices[0], {0, 0, 0});
    m.clear();
    EXPECT_EQ(m.vertexCount(), 0);
    EXPECT_EQ(m.subMeshCount(), 1);
    expectVec(m.bounds().size(), {0, 0, 0});
}

TEST(MeshFile, LoadsPrimitivesFilesAndReportsFaults) {
    engine::testing::Harness h;
    EXPECT_EQ(Mesh::load("primitives/cube"), Mesh::primitive(PrimitiveType::Cube));
    auto tri = Mesh::parse(R"({"vertices": [[0,0,0],[0,1,0],[1,0,0]], "uv": [[0,0],[0,1],[1,0]], "triangles": [0,1,2]})",
                           "tri.json");
    ASSERT_TRUE(tri);
    // The file gives no normals, so parse works them out from the winding: (0,1,0) x (1,0,0) =
    // (0,0,-1). Tangents are filled in too, one per vertex.
    expectVec(tri->normals[0], {0, 0, -1});
    EXPECT_EQ(tri->tangents.size(), 3u);

    struct Bad {
        const char* text;
        const char* message;
    } bad[] = {
        {R"({"vertices": [[0,0,0]], "triangles": [0,0]})", "/triangles: expected a multiple of 3"},
        {R"({"vertices": [[0,0,0]], "triangles": [0,0,3]})", "vertex indices below 1, got 3"},
        {R"({"vertices": [[0,0,0]], "normals": [[0,1,0],[0,1,0]]})", "/normals: expected 1 entries"},
        {R"({"vertices": [[0,0]]})", "/vertices/0: expected an array of 3 numbers"},
        {R"({"verts": []})", "got \"verts\""},
        {R"({"vertices": [)", "bad.json: at line 1"},
    };
    // Well-formed JSON is reported by path to the field or by the offending value or key, the
    // cut-off text by line. Only AssetError is caught, so another exception type fails the test.
    for (auto& b : bad) {
        try {
            Mesh::parse(b.text, "bad.json");
            ADD_FAILURE() << "accepted " << b.text;
        } catch (const AssetError& e) {
            EXPECT_NE(std::string(e.what()).find(b.message), std::string::npos) << e.what();
        }
    }
    Log::clear();
    EXPECT_EQ(Mesh::load("meshes/no_such_mesh"), nullptr);
    EXPECT_TRUE(Log::contains("mesh not found: meshes/no_such_mesh"));
    // An unknown name under primitives/ also gives null, not some default shape.
    EXPECT_EQ(Mesh::load("primitives/teapot"), nullptr);
}
