#pragma once
// The bottle-dropping game: a tower of jointed pieces with a bottle on top hangs under its holder. While
// the finger is held the tower follows the finger sideways and ghosts show where its pieces will be over
// the next seconds, from a copy of the tower and the stage stepped ahead in a physics world of its own.
// The release drops the real tower; the bottle touching "ground" loses, otherwise the level is won ten
// seconds after the release.
#include <memory>
#include <vector>

#include "framework/loop/LevelLoop.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"
#include "platform/physics/PhysicsPreview.h"

namespace engine {
class Material;
class Text;
class Transform;
}  // namespace engine

namespace plonkit {

class Bottle;

// The steps (1-based) of a preview of `time` seconds after which a ghost is taken: `int(time / 0.02)`
// steps of 0.02 s, a ghost whenever the accumulated time (in float, reset at each ghost) exceeds time / 10.
std::vector<int> ghostSteps(float time);
// The tower's x for a pointer at `pointerX` on a screen `width` pixels wide: -4 at the left edge, 4 at the
// right; 0 for a screen without width.
float aimX(float pointerX, float width);

class PlonkitMain : public LevelLoop<PlonkitMain> {
public:
    static constexpr float kStep = 0.02f;
    static constexpr float kSetUpPreview = 8;
    static constexpr float kAimPreview = 6;
    static constexpr float kGhostAlpha = 0.3f;
    static constexpr float kWinWait = 10;
    static constexpr LoopOptions kLoop{.frameRate60 = false,
                                       .settings = SettingsHook::None,
                                       .analytics = false,
                                       .debugButtons = false};

    engine::Ref<engine::Transform> world;
    engine::Ref<engine::Text> levelLabel;
    engine::Ref<FollowCamera> followCamera;
    // The holder of the current level's tower ("fall_parent").
    engine::Ref<engine::Transform> cube;
    // The figure that moves sideways with the tower.
    engine::Ref<engine::Transform> person;
    // Authored level templates; later levels repeat them.
    int levelCount = 1;
    // The ghosts of the current preview, in the order they were taken.
    std::vector<engine::Ref<engine::GameObject>> _list;
    engine::Vector3 _originalPersonPositoin{0};

    PlonkitMain();
    ~PlonkitMain() override;

    void initLevel();
    // Shows where the tower will be over the next `time` seconds (see ghostSteps).
    void simulate(float time);
    void destroyAllSamples();
    // Every mesh renderer at and below `t` keeps its colour with the alpha replaced (blending when below 1).
    static void setMaterialAlpha(engine::Transform* t, float alpha);
    void setCameraState(int state);

    // The level built by the last set-up, its bottle, and the preview world (for tests).
    engine::Transform* levelRoot() const { return _levelRoot.get(); }
    Bottle* bottle() const;
    engine::PhysicsPreview& preview() { return *_preview; }
    // The copy of the tower in the preview world, or none before the first preview of the level.
    engine::Transform* previewTower() const;
    // Previews run since the scene started (a frame that keeps the ghosts it has runs none, nor a set-up
    // that shows a kept set-up preview again).
    long previewCount() const { return _previewCount; }

private:
    void onStart();
    bool onState(int mode);
    void aim(float x);
    void release();
    void onBottleDown();
    // Puts the tower (and the stage it can land on) into the preview world once per level.
    void preparePreview();
    // Ghost `k`, made the first time it is needed (none without a tower).
    engine::Transform* ghostAt(std::size_t k);
    // Draws a new ghost see-through: its renderers take the ghost copies of their materials (setMaterialAlpha's
    // look), one copy per material shared by all ghosts.
    void showAsGhost(engine::Transform& ghost);
    // Ghost `k` in the preview's current pose.
    void takeGhost(std::size_t k);
    // The set-up's preview: shown again from a kept one when the level's template is set up again from
    // the same start (a restart, a later level repeating it), otherwise run and kept.
    void setUpPreview();
    // Whether the ghosts shown are those a preview of `time` seconds would make now: same length, the
    // tower's pose and every other source the preview reads unchanged, no ghost gone.
    bool ghostsCurrent(float time) const;

    std::unique_ptr<engine::PhysicsPreview> _preview;
    engine::Ref<engine::Transform> _levelRoot;
    engine::Ref<engine::GameObject> _levelPrototype;  // the cached template the level was made from
    engine::Ref<engine::Transform> _previewed;  // the tower the preview holds a copy of
    long _previewCount = 0;
    // What the ghosts shown were made from (time 0: none, or no longer known).
    struct Shown {
        float time = 0;
        engine::Vector3 localPosition{0};
        engine::Quaternion localRotation{1, 0, 0, 0};
    } _shown;
    // One transform of a ghost: its local pose and whether it is active.
    struct GhostPose {
        engine::Vector3 position{0};
        engine::Quaternion rotation{1, 0, 0, 0};
        bool active = true;
    };
    // A set-up preview as it ended: the template it was made from, what the preview started from, and
    // every ghost's transforms (depth first from the ghost).
    struct KeptSetUp {
        engine::Ref<engine::GameObject> prototype;
        engine::PhysicsPreview::Start start;
        std::vector<std::vector<GhostPose>> ghosts;
    };
    std::vector<KeptSetUp> _keptSetUps;  // at most one per template
    // The tower's materials and their ghost copies, while the ghosts last.
    std::vector<std::pair<std::shared_ptr<engine::Material>, std::shared_ptr<engine::Material>>> _ghostMaterials;

public:
    static constexpr LoopHooks<PlonkitMain> kHooks{.initLevel = &PlonkitMain::initLevel,
                                                   .onState = &PlonkitMain::onState,
                                                   .onStart = &PlonkitMain::onStart,
                                                   .levelLabel = &PlonkitMain::levelLabel,
                                                   .followCamera = &PlonkitMain::followCamera};
};

void registerPlonkitMainTypes();

}  // namespace plonkit
