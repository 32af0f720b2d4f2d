/*
 * Plays a game in which a tower is slid sideways and dropped, with see-through ghosts showing how
 * it will fall. initLevel builds the level, hooks the bottle's callback and shows the first
 * ghosts; after that onState turns a held pointer into aim and a lifted one into release. Ghosts
 * come from simulate, which steps copies held by _preview and records their poses in _list while
 * the real tower waits with auto simulation off. release turns the physics on and sets _mode to
 * Won, which onBottleDown can still change to Lost.
 */
#include "games/stacking/plonkit/PlonkitMain.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "framework/helpers/Utils.h"
#include "games/stacking/plonkit/Bottle.h"
#include "platform/assets/Resources.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/core/Screen.h"
#include "platform/core/Transform.h"
#include "platform/core/TypeRegistry.h"
#include "platform/input/Input.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsPreview.h"
#include "platform/render/Material.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/Renderer.h"
#include "platform/ui/Text.h"

using engine::GameObject;
using engine::Ref;
using engine::Transform;
using engine::Vector3;

namespace plonkit {

namespace {

// Ghosts are drawn and nothing else: no bodies, colliders, joints or behaviours come along.
bool drawnOnly(const engine::Component& c) {
    // The cast drops const only to suit componentCast; the component is tested, not changed.
    auto& k = const_cast<engine::Component&>(c);
    return engine::componentCast<engine::MeshFilter>(&k) || engine::componentCast<engine::Renderer>(&k);
}

// Gives every transform below `to` the local pose of its counterpart below `from` (same shape of tree).
void copyPose(const Transform& from, Transform& to) {
    // The two roots are left alone, so the caller must place `to` itself. If the trees differ, the
    // extra children on either side are skipped.
    const auto& fc = from.children();
    const auto& tc = to.children();
    for (std::size_t i = 0; i < fc.size() && i < tc.size(); ++i) {
        tc[i]->setLocalPosition(fc[i]->localPosition());
        tc[i]->setLocalRotation(fc[i]->localRotation());
        tc[i]->gameObject().setActive(fc[i]->gameObject().activeSelf());
        copyPose(*fc[i], *tc[i]);
    }
}

// Appends the pose of t and then of everything below it, parent before children. writePoses walks
// in the same order, so the flat list needs no names or links.
template <class Pose>
void readPoses(const Transform& t, std::vector<Pose>& out) {
    out.push_back({t.localPosition(), t.localRotation(), t.gameObject().activeSelf()});
    for (const Transform* c : t.children()) readPoses(*c, out);
}

// The index is shared by reference through the whole recursion, so each transform takes the next
// pose. When the list runs out, the remaining transforms keep the pose they have.
template <class Pose>
void writePoses(const std::vector<Pose>& poses, std::size_t& i, Transform& t) {
    if (i >= poses.size()) return;
    const Pose& p = poses[i++];
    t.setLocalPosition(p.position);
    t.setLocalRotation(p.rotation);
    t.gameObject().setActive(p.active);
    for (Transform* c : t.children()) writePoses(poses, i, *c);
}

}  // namespace

// Returns the 1-based steps after which simulate takes a ghost; a time that is zero, negative,
// infinite or NaN gives none. The check comes before the addition, so a time worth 30.5 steps,
// with n = 30 and a threshold of 3.05 steps, gives 5, 9, 13 and so on up to 29.
std::vector<int> ghostSteps(float time) {
    std::vector<int> out;
    if (!(time > 0) || !std::isfinite(time)) return out;
    const int n = static_cast<int>(time / PlonkitMain::kStep);
    const float threshold = time / 10;
    float a = 0;
    for (int i = 1; i <= n; ++i) {
        if (a > threshold) {
            out.push_back(i);
            a = 0;
        }
        a += PlonkitMain::kStep;
    }
    return out;
}

// Maps the screen's width onto -4 to 4 with the middle at 0: pointer 600 on a width of 800 gives
// (0.75 - 0.5) * 8 = 2. A pointer outside the screen goes beyond that range, and an unusable width
// or pointer gives the middle.
float aimX(float pointerX, float width) {
    if (!(width > 0) || !std::isfinite(pointerX)) return 0;
    return (pointerX / width - 0.5f) * 8.0f;
}

PlonkitMain::PlonkitMain() : _preview(std::make_unique<engine::PhysicsPreview>()) {}

// Defined here, where PhysicsPreview is a complete type, because unique_ptr needs that to delete
// it.
PlonkitMain::~PlonkitMain() = default;

void PlonkitMain::onStart() {
    GlobalData::setInt(loop::kCurrentLevelKey, 0);
    // Keeps the real tower still while the player aims; release turns simulation on.
    engine::Physics::setAutoSimulation(false);
    if (Transform* p = world ? world->find("person") : nullptr) _originalPersonPositoin = p->position();
}

bool PlonkitMain::onState(int mode) {
    if (mode == SetUp) {
        // The last drop may have left simulation on, and the new tower must not fall before it is
        // released.
        engine::Physics::setAutoSimulation(false);
        return false;  // the template sets up and plays
    }
    if (mode == Playing) {
        if (engine::Input::getMouseButton(0) && !Utils::isPointerOverUI())
            aim(aimX(engine::Input::mousePosition().x, static_cast<float>(engine::Screen::width())));
        if (engine::Input::getMouseButtonUp(0) && !Utils::isPointerOverUI()) release();
        // Input is read in this state only. release moves _mode to Won, so later frames return
        // false and cannot aim or drop the tower again.
        return true;
    }
    return false;
}

void PlonkitMain::initLevel() {
    readLevel();
    // Ghosts are siblings of the tower inside the level, so they go before the level's objects are
    // destroyed. Clearing _previewed below makes preparePreview fill the preview again for the new
    // tower.
    destroyAllSamples();
    _preview->clear();
    _previewed = Ref<Transform>();
    cube = Ref<Transform>();
    _levelRoot = Ref<Transform>();
    _levelPrototype = Ref<GameObject>();
    if (Transform* parent = world ? world->find("level_parent") : nullptr) {
        Utils::DestroyAllChildren(parent, true);
        const std::string path = loop::levelResource("plonkit", _level, levelCount);
        if (GameObject* level = engine::instantiate(path, parent)) {
            _levelRoot = Ref<Transform>(&level->transform());
            // The template serves as the key under which setUpPreview keeps the ghosts of this
            // level.
            _levelPrototype = Ref<GameObject>(engine::Resources::loadTemplate(path));
        }
    }
    if (Transform* level = _levelRoot.get()) cube = Ref<Transform>(level->find("fall_parent"));
    if (Bottle* b = bottle()) {
        Ref<PlonkitMain> me(this);
        // The callback remembers the set-up it was made in, so a touch by a bottle from an earlier
        // set-up cannot lose the current one. The Ref also covers this object being gone by then.
        const unsigned serial = setUpSerial();
        b->setCallback([me, serial] {
            if (me && me->setUpSerial() == serial) me->onBottleDown();
        });
    }
    if (person) person->setPosition(_originalPersonPositoin);
    setCameraState(0);
    callUpdateUI();
    setUpPreview();
}

// Shows the ghosts of a freshly built level, reusing kept poses when the same template begins from
// an equal start, so that a replay needs no stepping. Without a tower or template there is no key,
// and simulate does the work or clears the ghosts.
void PlonkitMain::setUpPreview() {
    GameObject* prototype = _levelPrototype.get();
    if (!cube || !prototype) {
        simulate(kSetUpPreview);
        return;
    }
    preparePreview();
    // Must be taken before simulate steps the preview, since it describes where the run begins.
    engine::PhysicsPreview::Start start = _preview->start();
    auto kept = std::find_if(_keptSetUps.begin(), _keptSetUps.end(),
                             [&](const KeptSetUp& k) { return k.prototype.get() == prototype; });
    if (kept != _keptSetUps.end() && start.complete && kept->start == start) {
        // Copies of the same template from the same start step alike: the kept ghosts are this preview's.
        destroyAllSamples();
        for (std::size_t k = 0; k < kept->ghosts.size(); ++k)
            if (Transform* ghost = ghostAt(k)) {
                std::size_t i = 0;
                writePoses(kept->ghosts[k], i, *ghost);
            }
        return;
    }
    simulate(kSetUpPreview);
    // Drops entries whose template is gone and the outdated one for this template, so a template
    // has at most one entry.
    _keptSetUps.erase(std::remove_if(_keptSetUps.begin(), _keptSetUps.end(),
                                     [&](const KeptSetUp& k) { return !k.prototype || k.prototype.get() == prototype; }),
                      _keptSetUps.end());
    if (!start.complete) return;
    KeptSetUp made{Ref<GameObject>(prototype), std::move(start), {}};
    for (const Ref<GameObject>& g : _list) {
        // A set with a missing ghost is not kept, because a later replay would show it incomplete.
        if (!g) return;
        readPoses(g->transform(), made.ghosts.emplace_back());
    }
    _keptSetUps.push_back(std::move(made));
}

// Looked up afresh on each call, so it follows cube to the new level; null when the tower, its
// "bottle" child or the component is missing.
Bottle* PlonkitMain::bottle() const {
    Transform* t = cube ? cube->find("bottle") : nullptr;
    return t ? t->gameObject().getComponent<Bottle>() : nullptr;
}

Transform* PlonkitMain::previewTower() const { return cube ? _preview->copyOf(*cube) : nullptr; }

// Fills the preview once per tower and returns early after that, so aiming can call it through
// simulate on every frame.
void PlonkitMain::preparePreview() {
    Transform* tower = cube.get();
    if (!tower || _previewed.get() == tower) return;
    _preview->clear();
    // The tower and what it can land on, in the level's order, so both worlds build alike.
    if (Transform* level = tower->parent())
        for (Transform* child : level->children())
            if (child == tower || child->gameObject().getComponentInChildren<engine::Collider>(false))
                _preview->add(child->gameObject());
    _previewed = Ref<Transform>(tower);
}

// Brings the ghosts in line with the tower's present pose, looking `time` seconds ahead. Existing
// ghosts are reused and the real tower is not moved. A missing tower or an unusable time removes
// the ghosts instead.
void PlonkitMain::simulate(float time) {
    Transform* tower = cube.get();
    if (!tower || !(time > 0) || !std::isfinite(time)) {
        destroyAllSamples();
        return;
    }
    preparePreview();
    if (ghostsCurrent(time)) return;
    _shown = Shown{};
    _preview->reset();
    ++_previewCount;
    // The count, threshold and order of check and addition mirror ghostSteps and must change
    // together. Here i starts at 0, so a ghost taken at i shows the state after i + 1 steps, the
    // number ghostSteps returns.
    const int n = static_cast<int>(time / kStep);
    const float threshold = time / 10;
    float a = 0;
    std::size_t taken = 0;
    bool resting = false;
    for (int i = 0; i < n; ++i) {
        // Once every copy sleeps nothing moves any more: the remaining steps would change nothing.
        if (!resting) {
            _preview->step(kStep);
            resting = _preview->asleep();
        }
        // This still runs once the copies rest, so the number of ghosts depends on the time alone
        // and the later ones repeat the resting pose.
        if (a > threshold) {
            takeGhost(taken++);
            a = 0;
        }
        a += kStep;
    }
    // An earlier, longer run may have left more ghosts than this one took; the surplus is removed
    // from the back, so the indices of the others hold.
    while (_list.size() > taken) {
        if (GameObject* g = _list.back().get()) g->scene()->destroyImmediate(g);
        _list.pop_back();
    }
    _shown = Shown{time, tower->localPosition(), tower->localRotation()};
}

// True when the ghosts on show already answer this request: same time, same tower pose, no ghost
// destroyed and the preview's sources unchanged. The comparison is exact, so a pointer held still
// costs no new stepping, while the smallest move does.
bool PlonkitMain::ghostsCurrent(float time) const {
    const Transform* tower = cube.get();
    if (!tower || _shown.time != time || _shown.localPosition != tower->localPosition() ||
        _shown.localRotation != tower->localRotation())
        return false;
    for (const Ref<GameObject>& g : _list)
        if (!g) return false;
    return _preview->sourcesUnchanged();
}

// Returns ghost k, cloning the tower when the list is too short. One call adds at most one ghost,
// at the end, so callers ask for 0, 1, 2 and so on in order.
Transform* PlonkitMain::ghostAt(std::size_t k) {
    Transform* tower = cube.get();
    if (!tower) return nullptr;
    if (k < _list.size() && !_list[k]) _list.erase(_list.begin() + static_cast<std::ptrdiff_t>(k), _list.end());
    if (k < _list.size()) return &_list[k]->transform();
    // The ghost shares the tower's parent, so local poses can be copied between them unchanged.
    GameObject* ghost = tower->gameObject().scene()->clone(tower->gameObject(), tower->parent(), false, drawnOnly);
    if (!ghost) return nullptr;
    ghost->setName("ghost_" + std::to_string(_list.size()));
    ghost->setActive(true);
    showAsGhost(ghost->transform());
    _list.emplace_back(ghost);
    return &ghost->transform();
}

// The ghost's root takes the real tower's local pose, and the parts below it take theirs from the
// stepped copy. Without a copy in the preview, no ghost is made or changed.
void PlonkitMain::takeGhost(std::size_t k) {
    Transform* tower = cube.get();
    Transform* copy = previewTower();
    if (!tower || !copy) return;
    Transform* ghost = ghostAt(k);
    if (!ghost) return;
    ghost->setLocalPosition(tower->localPosition());
    ghost->setLocalRotation(tower->localRotation());
    copyPose(*copy, *ghost);
}

void PlonkitMain::destroyAllSamples() {
    for (Ref<GameObject>& g : _list)
        if (GameObject* o = g.get()) o->scene()->destroyImmediate(o);
    _list.clear();
    _ghostMaterials.clear();
    // The record must go with the ghosts: ghostsCurrent accepts an empty list, so a leftover
    // record could make simulate return with nothing on show.
    _shown = Shown{};
}

namespace {
// The material's colour at `alpha`, blended and drawn with the transparent queue below 1.
void setAlpha(engine::Material& m, float alpha) {
    engine::Color c = m.color();
    c.a = alpha;
    m.setColor(c);
    if (alpha < 1) {
        m.enableKeyword("_ALPHABLEND_ON");
        m.setRenderQueue(engine::RenderQueue::Transparent);
    }
}
}  // namespace

// Works on inactive children too and changes the materials in place, whereas showAsGhost fades
// clones.
void PlonkitMain::setMaterialAlpha(Transform* t, float alpha) {
    if (!t) return;
    for (engine::MeshRenderer* r : t->gameObject().getComponentsInChildren<engine::MeshRenderer>(true))
        for (const std::shared_ptr<engine::Material>& m : r->materials())
            if (m) setAlpha(*m, alpha);
}

// Swaps each material for a see-through clone, leaving the tower's own look as it is.
// _ghostMaterials pairs each source with its clone, so ten ghosts sharing one material need a
// single clone. Empty slots stay empty.
void PlonkitMain::showAsGhost(Transform& ghost) {
    for (engine::MeshRenderer* r : ghost.gameObject().getComponentsInChildren<engine::MeshRenderer>(true)) {
        std::vector<std::shared_ptr<engine::Material>> look = r->sharedMaterials;
        for (std::shared_ptr<engine::Material>& m : look) {
            if (!m) continue;
            auto kept = std::find_if(_ghostMaterials.begin(), _ghostMaterials.end(),
                                     [&](const auto& e) { return e.first == m; });
            if (kept == _ghostMaterials.end()) {
                std::shared_ptr<engine::Material> see = m->clone();
                setAlpha(*see, kGhostAlpha);
                kept = _ghostMaterials.insert(_ghostMaterials.end(), {m, std::move(see)});
            }
            m = kept->second;
        }
        r->setSharedMaterials(std::move(look));
    }
}

// A state other than 0 or 1 leaves the camera as it was.
void PlonkitMain::setCameraState(int state) {
    if (!followCamera) return;
    if (state == 0) {
        followCamera->distanceAway = 9;
        followCamera->distanceUp = 4;
        followCamera->targetOffset = Vector3(0, 0, 0);
    } else if (state == 1) {
        followCamera->distanceAway = 5;
        followCamera->distanceUp = 5;
        followCamera->targetOffset = Vector3(0, 6, 0);
    }
}

void PlonkitMain::aim(float x) {
    if (Transform* tower = cube.get()) {
        Vector3 p = tower->position();
        p.x = x;
        tower->setPosition(p);
    }
    // Measured from the remembered position and not the current one, so repeated calls do not add
    // up. The tower has to be moved before simulate, which reads its pose.
    if (person) person->setPosition(_originalPersonPositoin + Vector3(x, 0, 0));
    simulate(kAimPreview);
}

void PlonkitMain::release() {
    destroyAllSamples();
    // The drop starts from a clean world, as the preview did, so it follows the ghosts.
    if (engine::PhysicsWorld* w = engine::Physics::world()) w->restart();
    // Comes after the restart, so the real drop does not begin in the old world state.
    engine::Physics::setAutoSimulation(true);
    _waitTime = kWinWait;
    // The drop counts as won unless the bottle touches the ground during the wait; onBottleDown
    // then makes it Lost.
    _mode = Won;
}

void PlonkitMain::onBottleDown() {
    // The drop is judged until the success panel shows; a touch after that changes nothing.
    if (_mode == Playing || _mode == Won) _mode = Lost;
}

// The field names are strings separate from the members, so renaming a member does not rename its
// registered field.
void registerPlonkitMainTypes() {
    auto t = engine::registerType<PlonkitMain>("plonkit.PlonkitMain")
                 .field("world", &PlonkitMain::world)
                 .field("levelLabel", &PlonkitMain::levelLabel)
                 .field("followCamera", &PlonkitMain::followCamera)
                 .field("cube", &PlonkitMain::cube)
                 .field("person", &PlonkitMain::person)
                 .field("levelCount", &PlonkitMain::levelCount)
                 .field("_originalPersonPositoin", &PlonkitMain::_originalPersonPositoin);
    PlonkitMain::registerLoop(t);
}

}  // namespace plonkit
