#include <gtest/gtest.h>

#include "framework/Framework.h"

// Games register their own types in their test files' fixtures; the framework's are registered here.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    registerFrameworkTypes();
    return RUN_ALL_TESTS();
}
