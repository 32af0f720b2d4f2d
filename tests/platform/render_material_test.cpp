/*
 * Checks materials and how renderers and mesh filters hold them, from the parsed text to the draw
 * state. Material::load returns one shared object for a path, while Material::parse builds one
 * from text and throws AssetError on bad input. Blending, depth writing, alpha test and queue are
 * then read back from the integers and keywords set on a material. The renderer tests rest on
 * copy-on-access: sharedMaterial() hands out what sits in the slot, and material() first replaces
 * it with a private copy. MeshFilter treats sharedMesh and mesh() the same way.
 */
#include <gtest/gtest.h>

#include "platform/assets/Resources.h"
#include "platform/core/FieldCodec.h"
#include "platform/core/Log.h"
#include "platform/render/Material.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/Renderer.h"
#include "platform/testing/Harness.h"

using namespace engine;

TEST(MaterialFile, LoadsPropertiesAndIsSharedByPath) {
    engine::testing::Harness h;
    auto glass = Material::load("tests/render_glass");
    ASSERT_TRUE(glass);
    // The same pointer, not just equal contents: a change made through one holder would show in
    // all the others.
    EXPECT_EQ(Material::load("tests/render_glass"), glass);
    EXPECT_EQ(glass->name, "render_glass");
    EXPECT_NEAR(glass->color().a, 128 / 255.0f, 1e-4f);
    EXPECT_TRUE(glass->isKeywordEnabled("_ALPHABLEND_ON"));
    EXPECT_EQ(glass->getInt("_SrcBlend"), 5);
    EXPECT_EQ(glass->renderQueue(), 3000);
    EXPECT_TRUE(glass->blends());
    EXPECT_FALSE(glass->zWrite());

    // The second argument only names the source for error messages; no file is read. A null
    // texture is legal input and reads back as nullptr.
    auto m = Material::parse(R"({"shader": "unlit", "floats": {"_Cutoff": 0.25}, "vectors": {"_MainTex_ST": [2, 2, 0.5, 0]},
                                 "colors": {"_EmissionColor": "ff000080"}, "textures": {"_MaskTex1": null}})",
                             "m.json");
    EXPECT_EQ(m->shaderKind(), ShaderKind::Unlit);
    EXPECT_FALSE(m->lit());
    EXPECT_FLOAT_EQ(m->getFloat("_Cutoff"), 0.25f);
    EXPECT_EQ(m->mainTextureScaleOffset(), Vector4(2, 2, 0.5f, 0));
    // Colours are hexadecimal pairs in the order red, green, blue, alpha, so the leading ff gives
    // red 255 / 255 = 1.
    EXPECT_EQ(m->getColor("_EmissionColor").r, 1.0f);
    EXPECT_EQ(m->getTexture("_MaskTex1"), nullptr);
    EXPECT_EQ(m->color(), Color::white());  // default colour
    EXPECT_FALSE(m->hasProperty("_Missing"));
    EXPECT_EQ(m->getFloat("_Missing"), 0.0f);

    struct Bad {
        const char* text;
        const char* message;
    } bad[] = {
        {R"({"color": "zz0000"})", "/color: expected hexadecimal digits"},
        {R"({"ints": {"_ZWrite": 1.5}})", "/ints/_ZWrite: expected an integer"},
        {R"({"keywords": "_ALPHABLEND_ON"})", "/keywords: expected an array"},
        {R"({"colour": "ffffff"})", "got \"colour\""},
    };
    // A bad text must throw, and the message must carry both the source name and the place of the
    // fault inside the JSON. ADD_FAILURE is reached only when parse returns normally.
    for (auto& b : bad) {
        try {
            Material::parse(b.text, "assets/materials/x.json");
            ADD_FAILURE() << "accepted " << b.text;
        } catch (const AssetError& e) {
            EXPECT_NE(std::string(e.what()).find(std::string("assets/materials/x.json: at ") ), std::string::npos);
            EXPECT_NE(std::string(e.what()).find(b.message), std::string::npos) << e.what();
        }
    }
    // Unlike parse with bad text, load of an unknown path returns null and logs. Clearing first
    // makes sure the message found comes from this call.
    Log::clear();
    EXPECT_EQ(Material::load("materials/no_such_material"), nullptr);
    EXPECT_TRUE(Log::contains("material not found: materials/no_such_material"));
}

// The four rendering modes the framework switches the standard shader between.
TEST(MaterialBlending, RenderingModesDriveTheDrawState) {
    // The first group of fields is written to the material, and blends and expectQueue are what
    // must come out. A queue of -1 sets no queue of its own, so Opaque falls back to 2000, the
    // standard shader's.
    struct Mode {
        const char* name;
        int src, dst, zwrite;
        bool alphaTest, alphaBlend, premultiply;
        int queue;
        bool blends;
        int expectQueue;
    } modes[] = {
        {"Opaque", 1, 0, 1, false, false, false, -1, false, 2000},
        {"Cutout", 1, 0, 1, true, false, false, 2450, false, 2450},
        {"Fade", 5, 10, 0, false, true, false, 3000, true, 3000},
        {"Transparent", 1, 10, 0, false, false, true, 3000, true, 3000},
    };
    for (auto& md : modes) {
        SCOPED_TRACE(md.name);
        Material m("standard");
        m.setInt("_SrcBlend", md.src);
        m.setInt("_DstBlend", md.dst);
        m.setInt("_ZWrite", md.zwrite);
        // Sets the keyword either way, so the result does not depend on which keywords a new
        // material starts with.
        auto kw = [&](const char* k, bool on) { on ? m.enableKeyword(k) : m.disableKeyword(k); };
        kw("_ALPHATEST_ON", md.alphaTest);
        kw("_ALPHABLEND_ON", md.alphaBlend);
        kw("_ALPHAPREMULTIPLY_ON", md.premultiply);
        m.setRenderQueue(md.queue);
        EXPECT_EQ(m.blends(), md.blends);
        EXPECT_EQ(static_cast<int>(m.srcBlend()), md.src);
        EXPECT_EQ(static_cast<int>(m.dstBlend()), md.dst);
        EXPECT_EQ(m.zWrite(), md.zwrite == 1);
        // The cutoff doubles as the switch: it is negative while _ALPHATEST_ON is off, and zero or
        // more when the test applies.
        EXPECT_EQ(m.alphaCutoff() >= 0, md.alphaTest);
        EXPECT_EQ(m.renderQueue(), md.expectQueue);
    }
    // Here the shader name alone turns blending on and picks queue 3000; no property or keyword is
    // set.
    Material t("Legacy Shaders/Transparent/Diffuse");
    EXPECT_TRUE(t.blends());
    EXPECT_EQ(t.renderQueue(), 3000);
    Material out("standard");
    out.setInt("_SrcBlend", 99);  // out of range: clamped to a real factor
    EXPECT_EQ(out.srcBlend(), BlendMode::OneMinusSrcAlpha);
}

TEST(RendererMaterials, InstanceOnFirstAccessSharedOtherwise) {
    engine::testing::Harness h;
    auto shared = Material::load("tests/render_red");
    ASSERT_TRUE(shared);
    // Kept by value before any copy is changed, so the later comparison can detect a write that
    // leaked into the shared material.
    const Color red = shared->color();
    GameObject* g = h.scene().createObject("box");
    g->addComponent<MeshFilter>()->sharedMesh = Mesh::primitive(PrimitiveType::Cube);
    auto* r = g->addComponent<MeshRenderer>();
    r->setSharedMaterials({shared, Material::load("tests/render_blue")});
    EXPECT_EQ(r->sharedMaterial(), shared);

    // The first call copies slot 0 and stores the copy there, which is why sharedMaterial()
    // changes its answer afterwards.
    auto inst = r->material();
    ASSERT_TRUE(inst);
    EXPECT_NE(inst, shared);
    EXPECT_EQ(r->material(), inst);        // made once
    EXPECT_EQ(r->sharedMaterial(), inst);  // the copy now sits in the slot
    EXPECT_EQ(inst->name, "render_red (Instance)");
    inst->setColor(Color::green());
    EXPECT_EQ(shared->color(), red);  // the shared one is untouched

    // A second renderer of the same material gets its own copy.
    GameObject* g2 = h.scene().createObject("box2");
    auto* r2 = g2->addComponent<MeshRenderer>();
    r2->setSharedMaterial(shared);
    EXPECT_NE(r2->material(), inst);

    // materials(): every slot copied, the first one kept.
    auto all = r->materials();
    // Stops the test here on a wrong size, since the next lines index both slots.
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0], inst);
    EXPECT_NE(all[1], Material::load("tests/render_blue"));

    // Putting a shared material back: the next material() copies again.
    r->setSharedMaterial(shared);
    // The renderer must notice that the slot no longer holds its own copy. Returning the earlier
    // instance would bring back the green colour instead of the shared material's.
    auto again = r->material();
    EXPECT_NE(again, shared);
    EXPECT_NE(again, inst);

    // An instantiated copy starts from the slot as it is and makes its own copy on access.
    GameObject* copy = instantiate(*g);
    // The clone's slot points at the very copy the first renderer made for itself. The clone must
    // not take it for its own, or a colour change on one object would show on both.
    auto* rc = copy->getComponent<MeshRenderer>();
    EXPECT_EQ(rc->sharedMaterial(), again);
    EXPECT_NE(rc->material(), again);

    // No material: nothing to copy.
    EXPECT_EQ(h.scene().createObject("empty")->addComponent<MeshRenderer>()->material(), nullptr);
}

TEST(RendererBounds, WorldBoxOfTheMesh) {
    engine::testing::Harness h;
    GameObject* g = h.scene().createObject("box");
    g->addComponent<MeshFilter>()->sharedMesh = Mesh::primitive(PrimitiveType::Cube);
    auto* r = g->addComponent<MeshRenderer>();
    g->transform().setPosition({1, 2, 3});
    g->transform().setLocalScale({2, 1, 4});
    EXPECT_EQ(r->bounds().center, Vector3(1, 2, 3));
    EXPECT_NEAR(r->bounds().size().x, 2, 1e-5f);
    EXPECT_NEAR(r->bounds().size().z, 4, 1e-5f);
    g->transform().setEulerAngles({0, 90, 0});  // x and z swap
    EXPECT_NEAR(r->bounds().size().x, 4, 1e-4f);
    EXPECT_NEAR(r->bounds().size().z, 2, 1e-4f);
    g->transform().setEulerAngles({0, 45, 0});
    // The world box encloses the turned mesh, so its x size is 2 * cos 45 + 4 * sin 45 = 6 /
    // sqrt(2), about 4.24.
    EXPECT_NEAR(r->bounds().size().x, 6 / std::sqrt(2.0f), 1e-4f);

    auto* filter = g->getComponent<MeshFilter>();
    // mesh() gives this filter a private copy once and returns the same one afterwards, so writing
    // to its vertices leaves the shared cube as it was.
    auto own = filter->mesh();
    EXPECT_NE(own, Mesh::primitive(PrimitiveType::Cube));
    EXPECT_EQ(filter->mesh(), own);
    own->vertices[0] = {5, 5, 5};
    EXPECT_NE(Mesh::primitive(PrimitiveType::Cube)->vertices[0], Vector3(5, 5, 5));
}
