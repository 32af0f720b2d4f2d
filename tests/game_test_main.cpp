#include <gtest/gtest.h>

#include "framework/Framework.h"
#include "platform/Platform.h"

// The platform's and the framework's types are registered here; games register theirs in their fixtures.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    engine::registerPlatformTypes();
    registerFrameworkTypes();
    return RUN_ALL_TESTS();
}
