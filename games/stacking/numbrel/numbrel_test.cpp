#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>

#include "framework/loop/GlobalData.h"
#include "games/stacking/numbrel/Board.h"
#include "games/stacking/numbrel/Element.h"
#include "games/stacking/numbrel/Game.h"
#include "games/stacking/numbrel/NumbrelMain.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Time.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/Renderer.h"
#include "platform/services/Analytics.h"
#include "platform/testing/Harness.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

using namespace numbrel;
using engine::Analytics;
using engine::GameObject;
using engine::Vector2;
using engine::Vector3;

namespace {

using Numbers = std::vector<std::int64_t>;

TEST(NumbrelBoard, SaveCodec) {
    struct Case {
        std::string text;
        Numbers numbers;
        bool roundTrips;  // encode(numbers) gives the text back
    };
    const Case cases[] = {
        {"", {}, true},
        {"2,4,8,", {2, 4, 8}, true},
        {"64,", {64}, true},
        {"4611686018427387904,", {kMaxNumber}, true},
        {"2,,4,", {2, 4}, false},
        {"2,4", {2, 4}, false},
        {",,,", {}, false},
        // Pieces that are not positive powers of two within range are skipped.
        {"2,abc,4,", {2, 4}, false},
        {"0,1,3,6,-2,-4,8,", {8}, false},
        {" 2,2 ,+2,0x2,2.0,02,16,", {16}, false},
        {"9223372036854775808,18446744073709551616,99999999999999999999999,2,", {2}, false},
        {"9223372036854775807,4,", {4}, false},
        {std::string("2,\0,4,", 6), {2, 4}, false},
        {"\xff\xfe,32,", {32}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(decodeBoard(c.text), c.numbers);
        if (c.roundTrips) {
            EXPECT_EQ(encodeBoard(c.numbers), c.text);
        }
    }
}

TEST(NumbrelBoard, DecodeCapsTheBlockCount) {
    std::string text;
    for (int i = 0; i < 10000; ++i) text += "2,";
    EXPECT_EQ(decodeBoard(text).size(), static_cast<std::size_t>(kMaxBlocks));
    // Refused pieces do not count toward the cap.
    std::string mixed;
    for (int i = 0; i < 30; ++i) mixed += "x,4,";
    Numbers got = decodeBoard(mixed);
    EXPECT_EQ(got, Numbers(kMaxBlocks, 4));
}

TEST(NumbrelBoard, HalvingCountAndColourIndex) {
    struct Case {
        std::int64_t n;
        int count;
        int colour;
    };
    const Case cases[] = {
        {-8, 1, 1},   {0, 1, 1},    {1, 1, 1},     {2, 1, 1},     {3, 1, 1},
        {4, 2, 2},    {7, 2, 2},    {8, 3, 3},     {512, 9, 9},   {1024, 10, 10},
        {2048, 11, 0}, {4096, 12, 1}, {kMaxNumber, 62, 62 % 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(halvingCount(c.n), c.count);
        EXPECT_EQ(colorIndex(c.n), c.colour);
    }
}

TEST(NumbrelBoard, TargetAndDoublingStayInRange) {
    EXPECT_EQ(targetNumber(0), 128);
    EXPECT_EQ(targetNumber(1), 256);
    EXPECT_EQ(targetNumber(24), std::int64_t{1} << 31);  // past the 32-bit range
    EXPECT_EQ(targetNumber(55), kMaxNumber);
    EXPECT_EQ(targetNumber(2147483647), kMaxNumber);
    EXPECT_EQ(targetNumber(-5), 128);
    EXPECT_EQ(targetNumber(-2147483647 - 1), 128);

    EXPECT_EQ(doubled(2), 4);
    EXPECT_EQ(doubled(std::int64_t{1} << 40), std::int64_t{1} << 41);
    EXPECT_EQ(doubled(kMaxNumber / 2), kMaxNumber);
    EXPECT_EQ(doubled(kMaxNumber), kMaxNumber);
}

TEST(NumbrelBoard, SpawnRangeFollowsTheLargestNumber) {
    struct Case {
        std::int64_t maxNumber;
        std::set<std::int64_t> range;
    };
    const Case cases[] = {
        {2, {2}},
        {4, {2}},
        {32, {2, 4, 8, 16}},
        {64, {2, 4, 8, 16, 32}},
        {512, {2, 4, 8, 16, 32, 64, 128, 256}},
        {4096, {2, 4, 8, 16, 32, 64, 128, 256}},
        {kMaxNumber, {2, 4, 8, 16, 32, 64, 128, 256}},
    };
    engine::Random::initState(7);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.maxNumber);
        std::set<std::int64_t> seen;
        for (int i = 0; i < 2000; ++i) seen.insert(nextSpawnNumber(c.maxNumber));
        EXPECT_EQ(seen, c.range);
    }
}

TEST(NumbrelBoard, ComboGrading) {
    const std::pair<int, const char*> cases[] = {
        {0, ""}, {1, ""}, {2, "Good!"}, {3, "Great!"}, {4, "Amazing!"}, {9, "Amazing!"},
    };
    for (auto [count, text] : cases) EXPECT_EQ(comboText(count), text) << count;
}

// The merge box scene in a headless harness, played through its button and the pointer.
class Box {
public:
    // `board` and `level` are stored before the scene loads, as an earlier run would have left them.
    explicit Box(const std::string& board = "", int level = 0) {
        registerGame();
        GlobalData::setString("level_elements", board);
        GlobalData::setInt("current_level", level);
        load();
    }

    // (Re)loads the scene: a fresh start of the app with the store as it is.
    void load() {
        EXPECT_TRUE(h.load("numbrel/scene")) << h.loadError();
        h.step();
        main = h.component<NumbrelMain>("Canvas");
        ASSERT_NE(main, nullptr);
    }

    Vector2 screenPointOf(const char* path) {
        engine::Canvas::forceUpdateCanvases();
        GameObject* g = h.find(path);
        auto* rt = g ? g->getComponent<engine::RectTransform>() : nullptr;
        if (!rt) return Vector2(-1);
        auto c = rt->worldCorners();
        return Vector2((c[0] + c[2]) * 0.5f);
    }
    bool playShown() {
        GameObject* b = h.scene().findPath("world/ui/btn_play");
        return b && b->activeInHierarchy();
    }
    std::string playTitle() { return text("world/ui/btn_play/title"); }
    std::string text(const std::string& path) {
        GameObject* g = h.scene().findPath(path);
        auto* t = g ? g->getComponent<engine::Text>() : nullptr;
        return t ? t->text : "<none>";
    }
    // Taps the play button where it shows on screen.
    void clickPlay() {
        ASSERT_TRUE(playShown());
        h.tap(screenPointOf("world/ui/btn_play"));
    }
    // Steps until the controller is in `mode`; false when it does not get there in `maxFrames`.
    bool until(int mode, int maxFrames = 900) {
        return h.stepUntil([&] { return main->_mode == mode; }, maxFrames);
    }
    // Starts play from state 0 and steps to the end of the restore.
    void play() {
        clickPlay();
        ASSERT_TRUE(until(2));
    }
    Numbers numbers() {
        Numbers out;
        for (Element* e : main->elements()) out.push_back(e->number);
        return out;
    }
    std::string saved() { return GlobalData::stringByKey("level_elements", "<none>"); }
    float boxAngle() { return main->boxFrame->transform().eulerAngles().z; }
    // The combo word showing on the UI root, or "".
    std::string sealShown() {
        GameObject* canvas = h.scene().findPath("Canvas");
        for (auto* t : canvas->getComponentsInChildren<engine::Text>())
            if (t->text == "Good!" || t->text == "Great!" || t->text == "Amazing!") return t->text;
        return "";
    }
    // A block of n moved to a spot of the box floor, away from the drop point.
    Element* blockAt(std::int64_t n, Vector3 at) {
        Element* e = main->createElement(n);
        e->transform().setPosition(at);
        return e;
    }

    engine::testing::Harness h;
    NumbrelMain* main = nullptr;
};

const engine::AnalyticsEvent* lastEvent(const std::string& kind) {
    const auto& ev = Analytics::events();
    for (auto it = ev.rbegin(); it != ev.rend(); ++it)
        if (it->kind == kind) return &*it;
    return nullptr;
}

std::string powersBoard(int from, int to) {
    Numbers n;
    for (int k = from; k <= to; ++k) n.push_back(std::int64_t{1} << k);
    return encodeBoard(n);
}

TEST(NumbrelScene, StartsIdleWithTheLevelAndTarget) {
    Box box("", 3);
    EXPECT_EQ(box.main->_mode, 0);
    EXPECT_TRUE(box.playShown());
    EXPECT_EQ(box.text("world/level/ui/level"), "Level 4");
    EXPECT_EQ(box.text("world/level/ui/target"), "Target:1024");
    EXPECT_EQ(box.text("world/create_point/element/ui/title"), "2");
    EXPECT_FALSE(box.h.scene().findPath("Canvas/tip")->activeSelf());
    EXPECT_EQ(GlobalData::intByKey("current_level", -1), 3);
    box.h.stepSeconds(2);
    EXPECT_TRUE(box.numbers().empty());
}

// The stored board is outside input: malformed text rebuilds only its well-formed blocks, at most 22,
// and the finished restore stores the board as rebuilt.
TEST(NumbrelScene, RestoreReadsTheSavedBoardStrictly) {
    struct Case {
        std::string stored;
        Numbers rebuilt;
    };
    Numbers first22;
    for (int k = 1; k <= kMaxBlocks; ++k) first22.push_back(std::int64_t{1} << k);
    const Case cases[] = {
        {"", {}},
        {"2,4,8,", {2, 4, 8}},
        {"2,,4,", {2, 4}},
        {"abc,16,-2,0,3,1,02, 8,8 ,32,9223372036854775807,99999999999999999999999,", {16, 32}},
        {powersBoard(1, 40), first22},
        {std::string(100000, ','), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.substr(0, 60));
        Box box(c.stored, 40);
        box.play();
        EXPECT_EQ(box.numbers(), c.rebuilt);
        EXPECT_EQ(box.main->_maxNumber, std::max<std::int64_t>(32, c.rebuilt.empty() ? 0 : c.rebuilt.back()));
        if (!c.rebuilt.empty()) {
            EXPECT_EQ(box.saved(), encodeBoard(c.rebuilt));
        }
    }
}

TEST(NumbrelScene, BlockColourFollowsTheHalvingCount) {
    const std::pair<std::int64_t, const char*> cases[] = {
        {2, "1"}, {4, "2"}, {8, "3"}, {512, "9"}, {1024, "10"}, {2048, "0"}, {4096, "1"},
    };
    Box box("", 40);
    box.play();
    float x = -3;
    for (auto [n, material] : cases) {
        Element* e = box.blockAt(n, {x, -3, 0});
        x += 1;
        auto* r = e->getComponent<engine::Renderer>();
        ASSERT_TRUE(r->sharedMaterial());
        EXPECT_EQ(r->sharedMaterial()->name, material) << n;
        EXPECT_EQ(e->title->text, std::to_string(n));
    }
}

// Spawned numbers with a seeded generator: within the range the largest number allows, the same for
// the same seed.
TEST(NumbrelScene, SpawnRangeWithASeededGenerator) {
    auto run = [](const std::string& board, int drops) {
        Box box(board, 40);
        engine::Random::initState(2024);
        box.play();
        Numbers next;
        std::vector<engine::Ref<Element>> seen;
        auto dropped = [&] {
            for (Element* e : box.main->elements())
                if (std::none_of(seen.begin(), seen.end(), [&](auto& r) { return r.get() == e; })) {
                    seen.emplace_back(e);
                    return true;
                }
            return false;
        };
        dropped();
        while (static_cast<int>(next.size()) < drops && box.h.stepUntil(dropped)) next.push_back(box.main->_nextNumber);
        return next;
    };
    Numbers wide = run("4096,", 12);
    ASSERT_EQ(wide.size(), 12u);
    EXPECT_EQ(wide, run("4096,", 12));
    std::set<std::int64_t> allowed{2, 4, 8, 16, 32, 64, 128, 256};
    for (auto n : wide) EXPECT_TRUE(allowed.count(n)) << n;
    EXPECT_GT(std::set<std::int64_t>(wide.begin(), wide.end()).size(), 4u);

    Numbers narrow = run("", 4);
    for (auto n : narrow) EXPECT_TRUE(n == 2 || n == 4 || n == 8 || n == 16) << n;
}

// The lower block goes and the higher one doubles in its place in the list; on equal heights the
// block whose contact did not run (e1) survives.
TEST(NumbrelScene, MergeKeepsTheHigherBlock) {
    struct Case {
        float y1, y2;
        bool e1Survives;
    };
    const Case cases[] = {{-3, -1, false}, {-1, -3, true}, {-2, -2, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.y1 << " / " << c.y2);
        Box box("", 40);
        box.play();
        box.h.press({270, 480});  // a held finger drops nothing
        box.h.step();
        box.main->destroyAllElements();
        box.h.step();
        box.blockAt(2, {-3, -3, 0});
        Element* e1 = box.blockAt(8, {-2.5f, c.y1, 0});
        box.blockAt(4, {0, -3, 0});
        Element* e2 = box.blockAt(8, {2.5f, c.y2, 0});
        engine::Ref<Element> survivor(c.e1Survives ? e1 : e2), removed(c.e1Survives ? e2 : e1);
        e2->mergeElement(*e1, *e2);
        EXPECT_TRUE(e1->merged && e2->merged);
        EXPECT_EQ(survivor->number, 16);
        EXPECT_TRUE(removed->gameObject().destroying());
        Numbers expect = c.e1Survives ? Numbers{2, 16, 4} : Numbers{2, 4, 16};
        EXPECT_EQ(box.numbers(), expect);
        EXPECT_EQ(box.saved(), encodeBoard(expect));
        EXPECT_EQ(survivor->getComponent<engine::Renderer>()->sharedMaterial()->name, "4");
        EXPECT_EQ(survivor->title->text, "16");
        box.h.step();
        EXPECT_FALSE(removed);
        EXPECT_FALSE(survivor->merged);
    }
}

// Two 64s that touch merge into 128, the first level's target: the level is won after 1 s, and the
// next level plays on with the same blocks, a doubled target and the spawn range reset.
TEST(NumbrelScene, WinCarriesTheBoardIntoTheNextLevel) {
    Box box;
    box.play();
    box.h.press({270, 480});
    box.h.step();
    box.blockAt(64, {-1, -3.2f, 0});
    box.blockAt(64, {-1, -1.8f, 0});
    box.h.release();
    ASSERT_TRUE(box.until(4, 300));
    EXPECT_NEAR(box.main->_waitTime, 1.0f, 0.03f);
    ASSERT_TRUE(box.until(-4, 70));
    EXPECT_TRUE(engine::Log::contains("success"));
    EXPECT_EQ(GlobalData::intByKey("current_level", -1), 1);
    EXPECT_TRUE(box.playShown());
    EXPECT_EQ(box.playTitle(), "Next Level");
    const auto* finished = lastEvent("level_finished");
    ASSERT_TRUE(finished);
    EXPECT_TRUE(finished->won);
    EXPECT_EQ(finished->level, "0");
    EXPECT_EQ(finished->score, 128.0f);

    Numbers board = box.numbers();
    ASSERT_TRUE(std::count(board.begin(), board.end(), 128) == 1) << encodeBoard(board);
    std::vector<Element*> before = box.main->elements();
    box.clickPlay();
    ASSERT_TRUE(box.h.stepUntil([&] { return box.main->_mode != 1; }, 5));
    EXPECT_EQ(box.main->_mode, 2);  // no restore: the blocks are still in the box
    EXPECT_EQ(box.main->elements(), before);
    EXPECT_EQ(box.main->_level, 1);
    EXPECT_EQ(box.main->_targetNumber, 256);
    EXPECT_EQ(box.main->_maxNumber, 32);
    EXPECT_EQ(box.text("world/level/ui/level"), "Level 2");
    EXPECT_EQ(box.text("world/level/ui/target"), "Target:256");
    EXPECT_EQ(lastEvent("level_started")->level, "1");

    // Quitting and starting again rebuilds the saved board.
    box.h.press({270, 480});
    box.h.step(3);
    Numbers saved = box.numbers();
    EXPECT_EQ(box.saved(), encodeBoard(saved));
    box.load();
    EXPECT_EQ(box.main->_mode, 0);
    EXPECT_TRUE(box.numbers().empty());
    box.h.release();
    box.h.step();
    box.play();
    EXPECT_EQ(box.numbers().size(), saved.size());
    // Equal blocks may meet while they are rebuilt; none are lost or made up otherwise.
    std::int64_t sumSaved = 0, sumNow = 0;
    for (auto n : saved) sumSaved += n;
    for (auto n : box.numbers()) sumNow += n;
    EXPECT_EQ(sumNow, sumSaved);
}

// 21 saved blocks: the next tick still drops the 22nd; with 22 the loss waits while the finger is held
// and comes at the first tick after it is lifted. Merges after the loss change nothing.
TEST(NumbrelScene, LossAfterThe22ndBlockWithTheFingerLifted) {
    Box box(powersBoard(20, 40), 40);
    box.play();
    ASSERT_EQ(box.numbers().size(), 21u);
    ASSERT_TRUE(box.h.stepUntil([&] { return box.numbers().size() == 22; }, 200));
    EXPECT_EQ(box.main->_mode, 2);
    box.h.press({270, 480});
    box.h.stepSeconds(5);
    EXPECT_EQ(box.main->_mode, 2);
    EXPECT_EQ(box.numbers().size(), 22u);
    box.h.release();
    ASSERT_TRUE(box.until(-3, 100));
    EXPECT_EQ(box.numbers().size(), 22u);
    EXPECT_TRUE(engine::Log::contains("failed"));
    EXPECT_EQ(box.saved(), "");
    EXPECT_EQ(GlobalData::intByKey("current_level", -1), 0);
    EXPECT_TRUE(box.playShown());
    EXPECT_EQ(box.playTitle(), "Retry");
    const auto* finished = lastEvent("level_finished");
    ASSERT_TRUE(finished);
    EXPECT_FALSE(finished->won);
    EXPECT_EQ(finished->score, static_cast<float>(std::int64_t{1} << 40));

    // A merge after the loss neither saves the board nor changes the state.
    std::vector<Element*> blocks = box.main->elements();
    blocks[0]->number = blocks[1]->number;
    blocks[1]->mergeElement(*blocks[0], *blocks[1]);
    box.h.step(2);
    EXPECT_EQ(box.main->_mode, -3);
    EXPECT_EQ(box.saved(), "");

    // Retry starts level 0 from an empty box.
    box.clickPlay();
    ASSERT_TRUE(box.h.stepUntil([&] { return box.main->_mode != 1; }, 5));
    EXPECT_EQ(box.main->_mode, -2);
    EXPECT_TRUE(box.main->elements().empty());
    ASSERT_TRUE(box.until(2, 20));
    EXPECT_EQ(box.main->_level, 0);
    EXPECT_EQ(box.main->_targetNumber, 128);
    // The drop timer runs on from the last level, so the first block comes within one interval.
    ASSERT_TRUE(box.h.stepUntil([&] { return !box.numbers().empty(); }, 95));
    EXPECT_EQ(box.numbers(), Numbers{2});
}

// Merges less than 1 s apart form one combo, judged 1 s after its last merge.
TEST(NumbrelScene, ComboGrading) {
    struct Case {
        std::vector<float> gaps;  // seconds between consecutive merges
        std::string word;
    };
    const Case cases[] = {
        {{0.9f}, "Good!"},
        {{1.1f}, ""},
        {{0.3f, 0.3f}, "Great!"},
        {{0.2f, 0.2f, 0.2f}, "Amazing!"},
        {{0.2f, 0.2f, 0.2f, 0.2f}, "Amazing!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        Box box("", 40);
        box.play();
        box.h.press({270, 480});
        box.h.step();
        box.main->destroyAllElements();
        box.h.step();
        std::vector<std::pair<Element*, Element*>> pairs;
        // Numbers that no merge here makes equal, so the blocks only merge when the test says.
        for (std::size_t i = 0; i <= c.gaps.size(); ++i) {
            int k = 20 + 3 * static_cast<int>(i);
            float x = -3 + static_cast<float>(i);
            pairs.emplace_back(box.blockAt(std::int64_t{1} << k, {x, -3, 0}),
                               box.blockAt(std::int64_t{1} << (k + 1), {x, -1.8f, 0}));
        }
        std::string seen;
        auto merge = [&](std::size_t i) { pairs[i].second->mergeElement(*pairs[i].first, *pairs[i].second); };
        merge(0);
        for (std::size_t i = 0; i < c.gaps.size(); ++i) {
            box.h.stepSeconds(c.gaps[i]);
            if (seen.empty()) seen = box.sealShown();
            merge(i + 1);
        }
        // Judged 1 s after the last merge, not before.
        box.h.stepSeconds(0.9f);
        if (seen.empty()) seen = box.sealShown();
        EXPECT_EQ(seen, "");
        box.h.stepSeconds(0.2f);
        if (seen.empty()) seen = box.sealShown();
        EXPECT_EQ(seen, c.word);
    }
}

// Saved block i is rebuilt i x 0.2 s after the set-up; dropping resumes 2 s after the last one.
// With nothing saved, play starts 0.1 s after the set-up and the first block drops at once.
TEST(NumbrelScene, RestoreTiming) {
    {
        Box box("2,4,8,", 40);
        box.clickPlay();
        float t0 = engine::Time::time();
        std::vector<float> created;
        box.h.stepUntil([&] {
            while (created.size() < box.numbers().size()) created.push_back(engine::Time::time() - t0);
            return created.size() >= 4;
        }, 400);
        ASSERT_EQ(created.size(), 4u);
        const float expect[] = {0.0f, 0.2f, 0.4f, 2.4f};
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(created[i], expect[i], 0.05f) << i;
    }
    {
        Box box("", 40);
        box.clickPlay();
        float t0 = engine::Time::time();
        ASSERT_TRUE(box.until(2, 30));
        EXPECT_NEAR(engine::Time::time() - t0, 0.1f, 0.05f);
        EXPECT_EQ(box.main->_waitTime, 0.0f);
        ASSERT_TRUE(box.h.stepUntil([&] { return !box.numbers().empty(); }, 5));
        EXPECT_NEAR(engine::Time::time() - t0, 0.12f, 0.05f);
    }
}

// Equal blocks that meet while the board is rebuilt merge, but the store keeps the saved board until
// the restore ends, and a target reached meanwhile wins when it ends instead of being lost.
TEST(NumbrelScene, MergesDuringTheRestoreDoNotSaveAPartialBoard) {
    const std::string board = "64,64,2,4,8,16,";
    Box box(board, 0);
    box.clickPlay();
    bool merged = false;
    while (box.main->_mode == -2) {
        EXPECT_EQ(box.saved(), board);
        for (Element* e : box.main->elements()) merged = merged || e->number == 128;
        box.h.step();
        if (box.h.scene().frame() > 2000) break;
    }
    ASSERT_TRUE(merged) << "the two 64s did not meet during the restore";
    EXPECT_EQ(box.main->_mode, 4);
    EXPECT_EQ(box.saved(), encodeBoard(box.numbers()));
    ASSERT_TRUE(box.until(-4, 80));
    EXPECT_EQ(GlobalData::intByKey("current_level", -1), 1);
}

// A block saved at or above the target was never merged to it: the restored board plays on.
TEST(NumbrelScene, ASavedBlockAtTheTargetDoesNotWinTheRestore) {
    Box box("2,4,1024,", 0);
    box.play();
    box.h.step(120);
    EXPECT_EQ(box.main->_mode, 2);
    EXPECT_EQ(GlobalData::intByKey("current_level", -1), 0);
    EXPECT_EQ(box.saved(), "2,4,1024,");
}

// The box turns with the finger's sideways movement only; the first step of a new drag starts from
// where the finger went down, not from where the last drag ended.
TEST(NumbrelScene, DragSpinsTheBoxWithoutAStaleStart) {
    Box box("", 40);
    box.play();
    float a0 = box.boxAngle();
    box.h.drag({100, 300}, {300, 300}, 20, true);
    float a1 = box.boxAngle();
    EXPECT_GT(std::abs(engine::math::deltaAngle(a0, a1)), 5.0f);
    box.h.step(10);
    EXPECT_NEAR(engine::math::deltaAngle(a1, box.boxAngle()), 0.0f, 0.5f);

    // After a frame without a physics step the next one has one: the press lands in a stepped frame,
    // before the frame's update sees it.
    ASSERT_TRUE(box.h.stepUntil([&] { return box.h.engine().lastFixedSteps() == 0; }, 10));
    float before = box.boxAngle();
    box.h.press({500, 300});
    box.h.step();
    ASSERT_GE(box.h.engine().lastFixedSteps(), 1);
    box.h.step(2);
    EXPECT_NEAR(engine::math::deltaAngle(before, box.boxAngle()), 0.0f, 0.5f);
    EXPECT_NEAR(box.main->boxFrame->angularVelocity().z, 0.0f, 0.05f);
    box.h.moveTo({503, 300});
    box.h.step(2);
    EXPECT_GT(std::abs(engine::math::deltaAngle(before, box.boxAngle())), 0.5f);
    box.h.release();
    box.h.step();
}

// The unused free-spot search: the highest point of a grid over the cap's width with no wall or block
// within 0.5 (the first of equals), or (0, -100, 0) with nothing free.
TEST(NumbrelScene, AvailablePositionIsTheHighestFreeGridPoint) {
    Box box("", 40);
    box.play();
    box.h.press({270, 480});
    box.h.step();
    box.main->destroyAllElements();
    box.h.step();
    Vector3 p;
    ASSERT_TRUE(box.main->getAvailablePosition(p));
    EXPECT_NEAR(p.x, -2.8f, 1e-3f);  // row 0 touches the cap, column 0 the left wall
    EXPECT_NEAR(p.y, 2.8f, 1e-3f);
    box.blockAt(2, {-2.8f, 2.8f, 0});
    box.h.step();
    ASSERT_TRUE(box.main->getAvailablePosition(p));
    EXPECT_NEAR(p.x, -1.4f, 1e-3f);
    EXPECT_NEAR(p.y, 2.8f, 0.01f);
}

}  // namespace
