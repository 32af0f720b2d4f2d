/*
 * Renders one scene through the real OpenGL backend into a 540 x 960 offscreen image and judges
 * the result by its pixels. The harness lives in an inner block, so the captured texture and the
 * projected screen points are taken while the scene is alive and checked after it is gone. Without
 * an offscreen context the test is skipped.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/render/Camera.h"
#include "platform/render/GlBackend.h"
#include "platform/render/OffscreenContext.h"
#include "platform/render/RenderSystem.h"
#include "platform/testing/Harness.h"

using namespace engine;

namespace {

struct Rgb {
    int r, g, b;
};

Rgb at(const Texture& t, int x, int y) {
    // Four bytes per pixel, row after row: in a 540 wide image (5, 955) starts at byte (955 * 540
    // + 5) * 4 = 2062820. There is no range check, so callers must pass a point inside the image.
    const auto* p = &t.data()[(static_cast<std::size_t>(y) * t.width() + x) * 4];
    return {p[0], p[1], p[2]};
}

}  // namespace

// Renders the test scene with OpenGL into an offscreen image, as `minigames run --screenshot` does.
TEST(RenderScreenshot, TestSceneShowsItsObjects) {
    std::string err;
    auto context = OffscreenContext::create(&err);
    if (!context) GTEST_SKIP() << "no offscreen OpenGL here: " << err;
    auto gl = GlBackend::create(GlBackend::Target::Offscreen, &err);
    ASSERT_TRUE(gl) << err;
    Graphics::setBackend(std::move(gl));
    // Declared after the context, so it is destroyed first: the backend goes while its OpenGL
    // context still exists, also when an ASSERT leaves the test early.
    struct Restore {
        ~Restore() { Graphics::setBackend(nullptr); }
    } restore;

    std::shared_ptr<Texture> shot;
    Vector3 sphereOnScreen, cubeOnScreen;
    {
        engine::testing::Harness h(540, 960);
        ASSERT_TRUE(h.load("tests/render_scene")) << h.loadError();
        h.engine().setRenderEnabled(true);
        h.step(10);
        shot = Graphics::backend().capture();
        ASSERT_TRUE(Camera::main());
        sphereOnScreen = Camera::main()->worldToScreenPoint(h.find("sphere")->transform().position());
        cubeOnScreen = Camera::main()->worldToScreenPoint(h.find("cube")->transform().position() + Vector3(0, 0.5f, 0));
    }
    ASSERT_TRUE(shot);
    ASSERT_EQ(shot->width(), 540);
    ASSERT_EQ(shot->height(), 960);
    if (const char* dir = std::getenv("MINIGAMES_SCREENSHOT_DIR")) shot->savePng(std::string(dir) + "/render_scene.png");

    // The sky is the camera's background colour 2b3a55.
    Rgb sky = at(*shot, 5, 955);
    EXPECT_NEAR(sky.r, 0x2b, 2);
    EXPECT_NEAR(sky.g, 0x3a, 2);
    EXPECT_NEAR(sky.b, 0x55, 2);

    // The centre shows the green sphere, where the camera's projection puts it.
    Rgb centre = at(*shot, 270, 480);
    // The centre passes as soon as one channel differs from the sky by 8 or more.
    EXPECT_FALSE(std::abs(centre.r - sky.r) < 8 && std::abs(centre.g - sky.g) < 8 && std::abs(centre.b - sky.b) < 8);
    Rgb sphere = at(*shot, static_cast<int>(sphereOnScreen.x), static_cast<int>(sphereOnScreen.y));
    EXPECT_GT(sphere.g, sphere.r + 40);
    EXPECT_GT(sphere.g, sphere.b + 40);
    Rgb cube = at(*shot, static_cast<int>(cubeOnScreen.x), static_cast<int>(cubeOnScreen.y));
    EXPECT_GT(cube.r, cube.g + 60) << "the top of the red cube";

    // Every coloured shape shows up somewhere.
    struct Hue {
        const char* name;
        bool (*is)(const Rgb&);
        int count = 0;
    } hues[] = {
        {"red", [](const Rgb& c) { return c.r > 120 && c.g < 70 && c.b < 70; }},
        {"green", [](const Rgb& c) { return c.g > 120 && c.r < 100 && c.b < 100; }},
        {"blue", [](const Rgb& c) { return c.b > 120 && c.r < 80 && c.g < 120; }},
        {"yellow", [](const Rgb& c) { return c.r > 150 && c.g > 120 && c.b < 60; }},
    };
    // Sampling every second pixel both ways looks at a quarter of the image. The hue limits
    // exclude one another, so a pixel counts for one hue at most.
    for (int y = 0; y < shot->height(); y += 2)
        for (int x = 0; x < shot->width(); x += 2)
            for (auto& hue : hues)
                if (hue.is(at(*shot, x, y))) ++hue.count;
    for (auto& hue : hues) EXPECT_GT(hue.count, 200) << hue.name;
}
