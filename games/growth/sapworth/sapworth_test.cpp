#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <algorithm>
#include <vector>
#include <optional>

#include "framework/loop/GlobalData.h"
#include "games/growth/procedural/Bezier3D.h"
#include "games/growth/procedural/TBranch.h"
#include "games/growth/procedural/TTtree.h"
#include "games/growth/sapworth/Game.h"
#include "games/growth/sapworth/SapworthMain.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/render/Camera.h"
#include "platform/services/Analytics.h"
#include "platform/testing/Harness.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

using namespace sapworth;
using engine::GameObject;
using engine::Vector2;
using engine::Vector3;
using procedural::TBranch;
using procedural::TTtree;

namespace {

// The pruning game in a headless harness, played with the pointer.
class Game {
public:
    explicit Game(std::uint32_t seed = 1) : h(540, 960, seed) {
        registerGame();
        EXPECT_TRUE(h.load("sapworth/scene")) << h.loadError();
        h.step();
        main = h.component<SapworthMain>("Canvas/controller");
    }
    TTtree* tree() { return main ? main->tree.get() : nullptr; }
    bool until(int mode, int maxFrames) { return h.stepUntil([&] { return main->_mode == mode; }, maxFrames); }
    std::optional<Vector2> screenOf(const Vector3& world) {
        engine::Camera* cam = engine::Camera::main();
        if (!cam) return std::nullopt;
        Vector3 s = cam->worldToScreenPoint(world);
        if (s.z <= 0) return std::nullopt;
        return Vector2(s.x, s.y);
    }
    // A short swipe across the branch at fraction t of its line, square to it on screen.
    bool swipeAcross(TBranch& b, float t, float halfLength = 14) {
        auto& pts = b.bezier->points;
        if (pts.size() < 4 || !pts[0] || !pts[3]) return false;
        Vector3 p0 = pts[0]->position(), p3 = pts[3]->position();
        auto s0 = screenOf(p0), s1 = screenOf(p3), at = screenOf(p0 + (p3 - p0) * t);
        if (!s0 || !s1 || !at) return false;
        Vector2 d = *s1 - *s0;
        float len = std::sqrt(d.x * d.x + d.y * d.y);
        if (len < 1) return false;
        Vector2 n(-d.y / len, d.x / len);
        h.press(*at - n * halfLength);
        h.step();
        h.moveTo(*at + n * halfLength);
        h.step();
        h.release();
        h.step();
        return true;
    }
    void swipe(Vector2 from, Vector2 to) {
        h.press(from);
        h.step();
        h.moveTo(to);
        h.step();
        h.release();
        h.step();
    }

    engine::testing::Harness h;
    SapworthMain* main = nullptr;
};

int liveBranches(TTtree& t) {
    int n = 0;
    for (auto& b : t.branchs)
        if (b && b->tree) ++n;
    return n;
}


// The branch whose tip is highest, and whether `b` lies on the path from the trunk to it.
TBranch* topBranch(TTtree& t) {
    TBranch* best = nullptr;
    float y = -1e9f;
    for (auto& ref : t.branchs) {
        TBranch* b = ref.get();
        if (!b || !b->tree || b->bezier->points.size() < 4 || b->state == TBranch::enState::stop_growing) continue;
        float ty = b->bezier->points[3]->position().y;
        if (ty > y) {
            y = ty;
            best = b;
        }
    }
    return best;
}
bool onLeader(TBranch* b, TBranch* top) {
    for (engine::Transform* t = &top->transform(); t; t = t->parent())
        if (t->gameObject().getComponent<TBranch>() == b) return true;
    return false;
}
float baseY(TBranch* b) { return b->bezier->points[0]->position().y; }

// Screen distance from p to the segment a-b.
float segmentDistance(Vector2 p, Vector2 a, Vector2 b) {
    Vector2 d = b - a;
    float l2 = d.x * d.x + d.y * d.y;
    float t = l2 > 0 ? std::clamp(((p.x - a.x) * d.x + (p.y - a.y) * d.y) / l2, 0.0f, 1.0f) : 0;
    Vector2 q = a + d * t - p;
    return std::sqrt(q.x * q.x + q.y * q.y);
}

// Prunes the lowest grown side branch off the path to the highest tip, where a short swipe across it
// stays clear of that path on screen.
bool pruneSide(Game& g) {
    TTtree& t = *g.tree();
    TBranch* top = topBranch(t);
    if (!top) return false;
    std::vector<std::pair<Vector2, Vector2>> leader;
    for (auto& ref : t.branchs) {
        TBranch* b = ref.get();
        if (!b || !b->tree || !onLeader(b, top)) continue;
        auto a = g.screenOf(b->bezier->points[0]->position()), c = g.screenOf(b->bezier->points[3]->position());
        if (a && c) leader.emplace_back(*a, *c);
    }
    TBranch* pick = nullptr;
    for (auto& ref : t.branchs) {
        TBranch* b = ref.get();
        if (!b || !b->tree || b->iteration == 0 || onLeader(b, top) || b->bezier->percent < 0.9f) continue;
        Vector3 p0 = b->bezier->points[0]->position(), p3 = b->bezier->points[3]->position();
        auto at = g.screenOf(p0 + (p3 - p0) * 0.3f);
        if (!at) continue;
        float clear = 1e9f;
        for (auto& [a, c] : leader) clear = std::min(clear, segmentDistance(*at, a, c));
        if (clear < 30) continue;
        if (!pick || baseY(b) < baseY(pick)) pick = b;
    }
    if (!pick) return false;
    float before = pick->bezier->percent;
    bool ok = g.swipeAcross(*pick, 0.3f, 12);
    if (std::getenv("SAP_DEBUG")) {
        Vector3 p0 = pick->bezier->points[0]->position(), p3 = pick->bezier->points[3]->position();
        auto at = g.screenOf(p0 + (p3 - p0) * 0.3f);
        std::printf("pick %p percent %.2f -> %.2f at (%.0f %.0f) cut %d mode %d\n", (void*)pick, before, pick->bezier->percent, at->x, at->y, g.main->_cutBranchCount, g.main->_mode);
    }
    return ok;
}
// Cuts the top off the tree: the wrong way to prune.
bool pruneTop(Game& g) {
    TBranch* top = topBranch(*g.tree());
    return top && top->iteration > 0 && top->bezier->percent > 0.5f && g.swipeAcross(*top, 0.25f);
}

// Plays the level from its set-up with `prune` called every half second; the mode it ends in (-3, -4,
// or 2 when neither came within `seconds`).
int play(Game& g, const std::function<bool(Game&)>& prune, float seconds = 120) {
    if (!g.until(2, 60 * 8)) return g.main->_mode;
    int frames = 0;
    while (frames < static_cast<int>(seconds * 60) && g.main->_mode == 2) {
        if (frames % 20 == 0 && prune) prune(g);
        g.h.step();
        ++frames;
    }
    g.h.step(90);
    return g.main->_mode;
}

// Tuning aid: how the level's tree grows when nobody prunes.
TEST(SapworthTuning, DISABLED_UnprunedGrowth) {
    for (std::uint32_t seed = 1; seed <= 6; ++seed) {
        Game g(seed);
        ASSERT_TRUE(g.main);
        int frames = 0;
        while (frames < 60 * 90 && !g.tree()->isAllBranchStopped) {
            g.h.step();
            ++frames;
        }
        std::printf("seed %u: %.1f s stopped %d height %.2f branches %d target %.0f mode %d\n", seed, frames / 60.0,
                    g.tree()->isAllBranchStopped, g.tree()->highestY.y, liveBranches(*g.tree()), g.main->_heigthOfLevel,
                    g.main->_mode);
    }
}

TEST(SapworthTuning, DISABLED_FirstFork) {
    for (std::uint32_t seed = 1; seed <= 4; ++seed) {
        Game g(seed);
        TTtree* t = g.tree();
        g.h.stepUntil([&] { return t->branchs.size() >= 3; }, 600);
        for (auto& ref : t->branchs) {
            TBranch* b = ref.get();
            auto& p = b->bezier->points;
            Vector3 a = p[0]->position(), c = p[2]->position(), d = p[3]->position();
            auto* near = t->getNearestPoint(d, 100);
            std::printf("seed %u it %d state %d p0 (%.2f %.2f %.2f) p2 (%.2f %.2f %.2f) p3 (%.2f %.2f %.2f) near %.2f snapped %d\n", seed,
                        b->iteration, (int)b->state, a.x, a.y, a.z, c.x, c.y, c.z, d.x, d.y, d.z,
                        near ? engine::math::distance(near->position(), d) : -1.0f, b->bezier->getRelativePoint() != nullptr);
        }
    }
}

TEST(SapworthTuning, DISABLED_SideDebug) {
    Game a(1);
    int swipes = 0;
    a.until(2, 600);
    for (int f = 0; f < 60 * 40; ++f) {
        if (f % 20 == 0 && pruneSide(a)) ++swipes;
        a.h.step();
        if (f % 300 == 0) {
            int stopped = 0, live = 0, childless = 0;
            for (auto& r : a.tree()->branchs) {
                if (!r || !r->tree) continue;
                ++live;
                if (r->state == TBranch::enState::stop_growing) ++stopped;
                else if (r->childBranch.empty()) ++childless;
            }
            std::printf("log p: %d over ui %d mouseDown %.1f %.1f %.1f\n", (int)engine::Log::contains("p:"), 0, a.main->_mouseDown.x, a.main->_mouseDown.y, a.main->_mouseDown.z);
            std::printf("t %.1f swipes %d live %d stopped %d growing-tips %d height %.2f\n", f / 60.0, swipes, live, stopped,
                        childless, a.tree()->highestY.y);
        }
    }
}

TEST(SapworthTuning, DISABLED_Strategies) {
    for (std::uint32_t seed = 6; seed <= 10; ++seed) {
        Game a(seed), b(seed), c(seed);
        int ra = play(a, pruneSide), rb = play(b, pruneTop), rc = play(c, nullptr);
        std::printf("seed %u target %.0f side %d (%.1f) top %d (%.1f) none %d (%.1f)\n", seed, a.main->_heigthOfLevel, ra,
                    a.tree()->highestY.y, rb, b.tree()->highestY.y, rc, c.tree()->highestY.y);
    }
}

}  // namespace
