#include <gtest/gtest.h>

#include "physics_support.h"
#include "platform/core/Log.h"
#include "platform/packages/RagdollPuppet.h"
#include "platform/physics/Joint.h"
#include "platform/testing/Harness.h"

using namespace engine;

namespace {

// A small figure of primitive parts: pelvis > spine > head, pelvis > leg; each part a body with a collider.
class RagdollTest : public ::testing::Test {
protected:
    GameObject* part(const std::string& name, Transform* parent, Vector3 local, bool sphere = false) {
        GameObject* g = h.scene().createObject(name, parent);
        g->transform().setLocalPosition(local);
        if (sphere) g->addComponent<SphereCollider>()->radius = 0.15f;
        else g->addComponent<BoxCollider>()->size = {0.3f, 0.4f, 0.2f};
        g->addComponent<RigidBody>();
        return g;
    }
    GameObject* figure(const std::string& rootName, Vector3 at, bool withBodies = true) {
        GameObject* root = h.scene().createObject(rootName);
        root->transform().setPosition(at);
        GameObject* pelvis = part("pelvis", &root->transform(), {0, 1, 0});
        GameObject* spine = part("spine", &pelvis->transform(), {0, 0.45f, 0});
        part("head", &spine->transform(), {0, 0.4f, 0}, true);
        part("leg", &pelvis->transform(), {0, -0.5f, 0});
        if (!withBodies)
            for (auto* b : root->getComponentsInChildren<RigidBody>()) h.scene().destroyComponent(b, true);
        return root;
    }
    engine::testing::Harness h;
};

}  // namespace

// Parts found under the root get joints to the part above; at pin weight 1 they follow the moving pose,
// at 0 the figure falls; Animated mode holds them kinematic on the pose.
TEST_F(RagdollTest, PinWeightFollowsOrFalls) {
    GameObject* root = figure("puppet", {0, 0, 0});
    auto* puppet = root->addComponent<RagdollPuppet>();
    ASSERT_EQ(puppet->parts().size(), 4u);
    EXPECT_EQ(root->getComponentsInChildren<ConfigurableJoint>().size(), 3u);
    EXPECT_EQ(puppet->part("pelvis")->gameObject().getComponents<Joint>().size(), 0u);

    puppet->setPinWeight(1);
    for (int i = 0; i < 60; ++i) {
        root->transform().setPosition({i * 0.02f, 0, 0});
        h.step();
    }
    for (std::size_t i = 0; i < puppet->parts().size(); ++i) {
        SCOPED_TRACE(puppet->parts()[i]->gameObject().name());
        EXPECT_LT(glm::distance(puppet->parts()[i]->position(), puppet->targetPosition(i)), 0.06f);
    }

    puppet->setPinWeight(0);
    float y0 = puppet->part("head")->position().y;
    h.stepSeconds(1);
    EXPECT_LT(puppet->part("head")->position().y, y0 - 2);

    puppet->setMode(RagdollPuppet::Mode::Animated);
    h.step(2);
    for (std::size_t i = 0; i < puppet->parts().size(); ++i) {
        EXPECT_TRUE(puppet->parts()[i]->isKinematic);
        EXPECT_LT(glm::distance(puppet->parts()[i]->position(), puppet->targetPosition(i)), 1e-3f);
    }
}

// Parts given by name (one missing: logged, left out), the pose read from an animated twin figure whose
// transforms have the same names; the weight is kept in range.
TEST_F(RagdollTest, NamedPartsFollowATarget) {
    GameObject* root = figure("puppet", {0, 0, 0}, false);
    GameObject* twin = figure("twin", {0, 0, 0}, false);
    for (auto* c : twin->getComponentsInChildren<Collider>()) c->setEnabled(false);
    Log::clear();
    auto* puppet = root->addComponent<RagdollPuppet>();
    puppet->partNames = {"pelvis", "spine", "head", "tail"};
    puppet->target = Ref<Transform>(&twin->transform());
    puppet->awake();
    EXPECT_TRUE(Log::contains("no part named 'tail'"));
    ASSERT_EQ(puppet->parts().size(), 3u);

    puppet->setPinWeight(7);
    EXPECT_EQ(puppet->getPinWeight(), 1);
    puppet->setPinWeight(std::nanf(""));
    EXPECT_EQ(puppet->getPinWeight(), 0);
    puppet->setPinWeight(1);

    Transform* twinHead = twin->transform().find("pelvis/spine/head");
    ASSERT_TRUE(twinHead);
    for (int i = 0; i < 60; ++i) {
        twin->transform().setPosition({0, 0, i * 0.02f});
        h.step();
    }
    EXPECT_LT(glm::distance(puppet->part("head")->position(), twinHead->position()), 0.06f);
    EXPECT_EQ(puppet->targetAnimator(), nullptr);

    // A part lost on the way (a limb knocked off) is skipped from then on.
    h.scene().destroy(&puppet->part("head")->gameObject());
    h.step(3);
    EXPECT_EQ(puppet->part("head"), nullptr);
    EXPECT_FALSE(puppet->parts()[2]);
    puppet->setMode(RagdollPuppet::Mode::Animated);
    h.step();
}
