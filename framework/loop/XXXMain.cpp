/*
 * Registers the two template controllers by name, each with the same four fields. The builder is
 * kept in a variable because registerLoop must add the button handler to the same type after the
 * field chain.
 */
#include "framework/loop/XXXMain.h"

#include "platform/ui/Text.h"

void registerXXXMainTypes() {
    auto x = engine::registerType<XXXMain>("XXXMain")
                 .field("world", &XXXMain::world)
                 .field("levelLabel", &XXXMain::levelLabel)
                 .field("followCamera", &XXXMain::followCamera)
                 .field("levelCount", &XXXMain::levelCount);
    XXXMain::registerLoop(x);
    auto t = engine::registerType<TestGameMain>("TestGameMain")
                 .field("world", &TestGameMain::world)
                 .field("levelLabel", &TestGameMain::levelLabel)
                 .field("followCamera", &TestGameMain::followCamera)
                 .field("levelCount", &TestGameMain::levelCount);
    TestGameMain::registerLoop(t);
}
