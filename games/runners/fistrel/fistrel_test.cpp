#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "games/runners/fistrel/Balloon.h"
#include "games/runners/fistrel/FistrelMain.h"
#include "games/runners/fistrel/Game.h"
#include "games/runners/fistrel/Runner.h"
#include "platform/core/Log.h"
#include "platform/physics/RigidBody.h"
#include "platform/testing/Harness.h"

using namespace engine;
using namespace fistrel;

namespace {

class FistrelScene : public ::testing::Test {
protected:
    void SetUp() override {
        fistrel::registerGame();
        h = std::make_unique<engine::testing::Harness>(540, 960);
        ASSERT_TRUE(h->load("fistrel/scene")) << h->loadError();
        h->step();
        main = h->component<FistrelMain>("Canvas/main");
        ASSERT_NE(main, nullptr);
    }
    std::unique_ptr<engine::testing::Harness> h;
    FistrelMain* main = nullptr;
};

TEST_F(FistrelScene, Probe) {
    main->_mode = 1;
    bool held = false;
    for (int f = 0; f < 60 * 30 && main->_mode != 0; ++f) {
        Runner* p = main->player();
        Runner* q = main->rival();
        float z = p->transform().position().z;
        bool want = false;
        if (const char* e = std::getenv("HOLD")) {
            float a, b;
            int n;
            const char* c = e;
            while (std::sscanf(c, "%f-%f%n", &a, &b, &n) == 2) {
                if (z > a && z < b) want = true;
                c += n;
                if (*c == ',') ++c;
            }
        }
        if (want && !held) h->press({270, 480});
        if (!want && held) h->release();
        held = want;
        h->step();
        p = main->player();
        q = main->rival();
        if (f % 15 == 0) {
            Vector3 a = p->transform().position(), b = q->transform().position();
            std::printf("f%4d P z%6.1f y%5.2f m%d n%d s%d | R z%6.1f y%5.2f m%d n%d s%d\n", f, a.z, a.y, p->_mode,
                        p->balloonCount(), p->state, b.z, b.y, q->_mode, q->balloonCount(), q->state);
        }
    }
    for (auto& l : Log::lines()) std::printf("log: %s\n", l.c_str());
}

}  // namespace
