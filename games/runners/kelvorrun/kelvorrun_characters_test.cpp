#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "framework/helpers/Utils.h"
#include "framework/ui/Tips.h"
#include "games/runners/kelvorrun/DeathArea.h"
#include "games/runners/kelvorrun/Game.h"
#include "games/runners/kelvorrun/KelvorRunMain.h"
#include "games/runners/kelvorrun/KelvorRunner.h"
#include "platform/animation/Animator.h"
#include "platform/assets/Resources.h"
#include "platform/physics/Joint.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/Camera.h"
#include "platform/testing/Harness.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/RectTransformUtility.h"
#include "platform/ui/Text.h"

using namespace engine;
using kelvorrun::KelvorRunMain;
using kelvorrun::KelvorRunner;

namespace {

// The runner on a wide road, with nothing else in the level.
class KelvorFigure : public ::testing::Test {
protected:
    void SetUp() override {
        kelvorrun::registerGame();
        h = std::make_unique<engine::testing::Harness>(540, 960);
        ASSERT_TRUE(h->load("kelvorrun/scene")) << h->loadError();
        h->step();
        main = h->component<KelvorRunMain>("Canvas");
        ASSERT_NE(main, nullptr);
        level = main->world->transform().find("level_parent");
        Utils::DestroyAllChildren(level, true);
        GameObject* road = instantiate("kelvorrun/prefabs/road", level);
        road->transform().setPosition({0, -1, 0});
        road->transform().setLocalScale({60, 2, 80});
        h->step();
    }
    KelvorRunner* spawn(Vector3 at, bool enemy) {
        GameObject* g = instantiate(KelvorRunMain::RUNNER_TEMPLATE, level);
        auto* r = g->getComponent<KelvorRunner>();
        r->isEnemy = enemy;
        r->poleCount = 3;
        g->transform().setPosition(at);
        h->step();
        return r;
    }
    static Quaternion localTurn(KelvorRunner& r, const char* bone) {
        return r.transform().find(std::string("character/") + bone)->localRotation();
    }

    std::unique_ptr<engine::testing::Harness> h;
    KelvorRunMain* main = nullptr;
    Transform* level = nullptr;
};

float degreesBetween(const Quaternion& a, const Quaternion& b) {
    return glm::degrees(2.0f * std::acos(std::min(1.0f, std::fabs(glm::dot(a, b)))));
}

// Running moves the legs: two poses half a stride apart differ.
TEST_F(KelvorFigure, TheRunnersLegsSwingWhileItRuns) {
    KelvorRunner* r = spawn({0, 0, 0}, false);
    r->begin();
    h->stepSeconds(0.5f);
    auto* anim = r->transform().find("character")->gameObject().getComponent<Animator>();
    ASSERT_NE(anim, nullptr);
    EXPECT_EQ(anim->getCurrentAnimatorStateInfo(0).name, "run");
    Quaternion a = localTurn(*r, "hips/upper_leg_l");
    h->stepSeconds(0.35f);  // half of the 0.7 s stride
    Quaternion b = localTurn(*r, "hips/upper_leg_l");
    EXPECT_GT(degreesBetween(a, b), 20.0f);
}

// stop() ends the run where it is: the runner stands still instead of sliding on.
TEST_F(KelvorFigure, StopLeavesNoVelocity) {
    KelvorRunner* r = spawn({0, 0, 0}, false);
    r->begin();
    h->stepSeconds(0.5f);
    auto* body = r->getComponent<RigidBody>();
    ASSERT_GT(body->velocity().z, 1.0f);
    r->stop();
    EXPECT_LT(glm::length(body->velocity()), 1e-3f);
    float z = r->transform().position().z;
    h->stepSeconds(0.5f);
    EXPECT_NEAR(r->transform().position().z, z, 0.02f);
}

// A death drops the figure as one jointed body: every bone stays at its joint on its parent bone,
// and the figure ends on the ground instead of scattering.
TEST_F(KelvorFigure, TheRagdollFallsAsOneJointedFigure) {
    KelvorRunner* r = spawn({0, 0, 0}, false);
    Transform* character = r->transform().find("character");
    const auto joints = character->gameObject().getComponentsInChildren<Joint>(true);
    ASSERT_GE(joints.size(), 10u);
    r->die();
    h->stepSeconds(2.0f);
    for (Joint* j : joints) {
        SCOPED_TRACE(j->gameObject().name());
        RigidBody* parent = j->connectedBody.get();
        ASSERT_NE(parent, nullptr);
        EXPECT_FALSE(parent->isKinematic);
        // The joint's pivot (the bone's origin) stays where its parent bone holds it.
        Vector3 pivot = j->transform().position();
        Vector3 held = parent->transform().transformPoint(j->connectedAnchor);
        EXPECT_LT(glm::distance(pivot, held), 0.08f);
    }
    Transform* head = r->head();
    Transform* hips = character->find("hips");
    EXPECT_LT(glm::distance(head->position(), hips->position()), 1.0f);
    EXPECT_LT(hips->position().y, 0.6f) << "the figure lies on the road";
    EXPECT_GT(hips->position().y, -0.2f);
}

}  // namespace

namespace {

// The slide hint goes with the run: a result panel never shows under it, touched or not.
TEST(KelvorHint, TheSlideHintLeavesWithTheResult) {
    kelvorrun::registerGame();
    engine::testing::Harness h(540, 960);
    ASSERT_TRUE(h.load("kelvorrun/scene")) << h.loadError();
    h.step();
    auto* main = h.component<KelvorRunMain>("Canvas");
    ASSERT_NE(main, nullptr);
    main->_ignoreInitLevelCount = 0;
    main->_mode = LoopState::SetUp;
    h.step();
    ASSERT_TRUE(main->slideTip);
    ASSERT_TRUE(main->slideTip->gameObject().activeSelf());
    main->runner->die();
    ASSERT_TRUE(h.stepUntil([&] { return main->_mode == LostShown; }, 60));
    EXPECT_FALSE(main->slideTip->gameObject().activeSelf());
}

}  // namespace

namespace {

// Screen-space texts that share the top bar and the start panel stay apart: a three-digit level ends
// left of the coin icon, and the title sits below the first pile's label.
TEST(KelvorLayout, TopBarAndTitleLeaveRoom) {
    kelvorrun::registerGame();
    engine::testing::Harness h(540, 960);
    ASSERT_TRUE(h.load("kelvorrun/scene")) << h.loadError();
    h.step();
    auto rectOf = [&](const char* path) {
        GameObject* g = h.scene().findPath(path);
        EXPECT_NE(g, nullptr) << path;
        auto* rt = g->getComponent<RectTransform>();
        rt->placeChain();
        return RectTransformUtility::screenRect(*rt, nullptr);
    };
    auto* level = h.scene().findPath("Canvas/level")->getComponent<Text>();
    level->text = "Level 100";
    const math::Rect box = rectOf("Canvas/level");
    const math::Rect icon = rectOf("Canvas/coins/icon");
    const float scale = box.width / level->rectTransform()->sizeDelta().x;  // screen pixels per canvas unit
    const float textRight = box.center().x + level->preferredWidth() * scale / 2;
    EXPECT_LT(textRight, icon.x) << "the level text runs into the coin icon";

    // The start panel's title is below the runner's feet on screen, the piles' labels above them.
    GameObject* normal = h.scene().findPath("Canvas/normal");
    normal->setActive(true);
    const math::Rect title = rectOf("Canvas/normal/title");
    auto feet = Camera::main()->worldToScreenPoint(Vector3(0, 0, 0));
    EXPECT_LT(title.y + title.height, feet.y);
}

}  // namespace

namespace {

// Every lava surface of a level, pools and the sea alike, has its glow a clear distance above it, so
// the two never fight for depth at the horizon.
TEST(KelvorLava, TheGlowStandsClearOfTheLava) {
    kelvorrun::registerGame();
    engine::testing::Harness h(540, 960);
    ASSERT_TRUE(h.load("kelvorrun/scene")) << h.loadError();
    h.step();
    GameObject* level = instantiate("kelvorrun/prefabs/level_0");
    ASSERT_NE(level, nullptr);
    h.step();
    int seen = 0;
    for (auto* area : level->getComponentsInChildren<kelvorrun::DeathArea>()) {
        SCOPED_TRACE(area->gameObject().name());
        Transform* lava = area->transform().find("magma/lava");
        Transform* glow = area->transform().find("magma/glow");
        ASSERT_TRUE(lava && glow);
        float lavaTop = lava->position().y + lava->lossyScale().y / 2;
        float glowBottom = glow->position().y - glow->lossyScale().y / 2;
        EXPECT_GT(glowBottom - lavaTop, 0.03f);
        ++seen;
    }
    EXPECT_GE(seen, 2) << "the sea and at least one pool";
}

}  // namespace
