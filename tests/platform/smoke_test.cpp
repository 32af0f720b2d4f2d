/*
 * Loads one scene, runs three frames and finds an object by its path.
 */
#include <gtest/gtest.h>

#include "platform/testing/Harness.h"

TEST(Smoke, LoadsCoreScene) {
    engine::testing::Harness h;
    ASSERT_TRUE(h.load("tests/core_scene")) << h.loadError();
    h.step(3);
    EXPECT_NE(h.find("world/level_parent"), nullptr);
}
