#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/render/Texture.h"
#include "platform/testing/GameTest.h"
#include "platform/testing/Harness.h"

using namespace engine;

// Two world-space canvases, the nearer (red) listed first: the farther (blue) one shows only around
// it, never over it, whatever order the canvases come in.
TEST(UiWorldDepth, ANearerCanvasIsNotPaintedOverByAFartherOne) {
    engine::testing::OffscreenDrawing drawing;
    if (!drawing.ready()) GTEST_SKIP() << "no offscreen OpenGL here: " << drawing.error();
    std::shared_ptr<Texture> shot;
    {
        engine::testing::Harness h(540, 960);
        ASSERT_TRUE(h.load("tests/ui_world_depth")) << h.loadError();
        h.step();
        shot = drawing.capture(h);
    }
    ASSERT_TRUE(shot);
    if (const char* dir = std::getenv("MINIGAMES_SCREENSHOT_DIR")) shot->savePng(std::string(dir) + "/ui_world_depth.png");
    auto px = [&](int x, int y) {
        const auto* p = &shot->data()[(static_cast<std::size_t>(y) * shot->width() + x) * 4];
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    auto centre = px(270, 480);
    EXPECT_GT(centre[0], 200) << "the near label in front";
    EXPECT_LT(centre[2], 50);
    auto edge = px(500, 480);  // right of the near label, inside the far one
    EXPECT_GT(edge[2], 200);
    EXPECT_LT(edge[0], 50);
}
