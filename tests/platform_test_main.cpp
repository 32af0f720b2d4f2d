/*
 * Registers the engine's platform types once, before any GoogleTest case runs.
 */
#include <gtest/gtest.h>

#include "platform/Platform.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    engine::registerPlatformTypes();
    return RUN_ALL_TESTS();
}
