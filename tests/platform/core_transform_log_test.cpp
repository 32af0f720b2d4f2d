#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/testing/Harness.h"

using namespace engine;

namespace {

// The transforms a read lists, or nothing with `complete` false when it could not tell.
struct Read {
    bool complete;
    std::vector<Transform*> listed;
};

Read read(Transform::ChangeReader& r) {
    Read out;
    out.complete = r.read([&out](Transform& t) { out.listed.push_back(&t); });
    std::sort(out.listed.begin(), out.listed.end());
    return out;
}

std::vector<Transform*> sorted(std::vector<Transform*> v) {
    std::sort(v.begin(), v.end());
    return v;
}

}  // namespace

// Each reader gets every transform changed since its own last read, once, whatever the other readers
// read in between; a destroyed transform is never handed out.
TEST(TransformChangeLog, EachReaderSeesEveryChangeSinceItsLastReadOnce) {
    engine::testing::Harness h;
    Transform& a = h.scene().createObject("a")->transform();
    Transform& b = h.scene().createObject("b", &a)->transform();
    GameObject* doomed = h.scene().createObject("c");
    Transform& c = doomed->transform();

    Transform::ChangeReader first;
    EXPECT_FALSE(read(first).complete) << "a new reader cannot tell what changed before it";
    a.setLocalPosition({1, 0, 0});
    a.setLocalRotation(math::euler(0, 30, 0));
    Transform::ChangeReader second;
    EXPECT_FALSE(read(second).complete);
    b.setLocalScale({2, 2, 2});

    Read r = read(first);
    ASSERT_TRUE(r.complete);
    EXPECT_EQ(r.listed, sorted({&a, &b})) << "a listed once though it changed twice";
    EXPECT_TRUE(read(first).listed.empty()) << "nothing changed since";

    // a changes again after first read it and before second reads: both see it.
    a.setPosition({3, 0, 0});
    c.setLocalPosition({0, 1, 0});
    h.scene().destroyImmediate(doomed);
    h.scene().collectGarbage();
    EXPECT_EQ(read(second).listed, sorted({&a, &b})) << "c was destroyed";
    EXPECT_EQ(read(first).listed, std::vector<Transform*>{&a});

    // A parent change is a change of the child.
    b.setParent(nullptr);
    EXPECT_EQ(read(first).listed, std::vector<Transform*>{&b});
    EXPECT_EQ(read(second).listed, std::vector<Transform*>{&b});
}

// A reader that stops reading while others go on is told to look at everything once the log gives up
// keeping changes for it; the readers that keep up go on being told each change.
TEST(TransformChangeLog, AReaderLeftFarBehindIsToldToLookAtEverything) {
    engine::testing::Harness h;
    Transform& t = h.scene().createObject("t")->transform();
    auto lagging = std::make_unique<Transform::ChangeReader>();
    Transform::ChangeReader active;
    read(*lagging);
    read(active);
    t.setLocalPosition({1, 0, 0});
    bool sawEveryChange = true;
    for (int i = 0; i < 40000; ++i) {
        t.setLocalPosition({static_cast<float>(i), 0, 0});
        Read r = read(active);
        if (!r.complete || r.listed != std::vector<Transform*>{&t}) sawEveryChange = false;
    }
    EXPECT_TRUE(sawEveryChange);
    EXPECT_FALSE(read(*lagging).complete);
    t.setLocalPosition({0, 0, 0});
    Read again = read(*lagging);
    ASSERT_TRUE(again.complete) << "back to listing changes after one complete look";
    EXPECT_EQ(again.listed, std::vector<Transform*>{&t});
    lagging.reset();
    t.setLocalPosition({5, 0, 0});
    EXPECT_EQ(read(active).listed, std::vector<Transform*>{&t});
}
