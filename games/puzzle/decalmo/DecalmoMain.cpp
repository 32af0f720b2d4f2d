/*
 * Runs a puzzle of overlapping stickers that must be opened in the right order. Setting up a level
 * creates the stickers, shuffles them and gives each one its place in the shuffled list as its
 * index. That list, front on top, is the shared state: a tap opens a sticker and moves it to the
 * front, and the level is solved when all are open and list order equals index order. onState()
 * then takes the game through peeling off and winning to the next set-up.
 */
#include "games/puzzle/decalmo/DecalmoMain.h"

#include <algorithm>
#include <string>

#include "framework/helpers/Utils.h"
#include "games/puzzle/decalmo/DecalmoRules.h"
#include "platform/assets/Resources.h"
#include "platform/core/Random.h"
#include "platform/core/TypeRegistry.h"
#include "platform/input/Input.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/Renderer.h"
#include "platform/render/Texture.h"
#include "platform/ui/Text.h"

using engine::Ref;
using engine::Transform;
using engine::Vector3;

namespace decalmo {

namespace {
constexpr const char* kColors[] = {"ffe400", "72ff00", "ff4141", "00a2ff", "f600ff", "00ff78", "006cff", "a200ff"};
// Must match the length of the list above, as it is the divisor that keeps the index inside it; a
// ninth sticker gets the first colour again.
constexpr int kColorCount = 8;
}  // namespace

// Drops stickers that are gone or being destroyed, then returns the rest from top to bottom. The
// plain pointers are for immediate use; the list of Refs is what is kept.
std::vector<Sticker*> DecalmoMain::stickers() {
    std::erase_if(_stickers, [](const Ref<Sticker>& s) { return !s || s->gameObject().destroying(); });
    std::vector<Sticker*> out;
    for (auto& s : _stickers) out.push_back(s.get());
    return out;
}

void DecalmoMain::initLevel() {
    _stickers.clear();
    readLevel();
    Transform* parent = world ? world->find("level_parent") : nullptr;
    if (!parent) return;
    // The old level has to go before the new one is added, because peelOff() later finds the level
    // by the path "level_parent/level", which is also why the new object is renamed.
    Utils::DestroyAllChildren(parent, true);
    engine::GameObject* level = engine::instantiate(loop::levelResource("decalmo", _level, levelCount), parent);
    if (!level) return;
    level->setName("level");
    _grayShape = Ref<Transform>(level->transform().find("gray_shape"));
    createStickers(&level->transform());
    templateUpdateUI();
}

int DecalmoMain::getPieceCountByLevel() {
    return pieceCountByLevel(_level, [] { return engine::Random::range(0, 100); });
}

void DecalmoMain::createStickers(Transform* level) {
    Transform* holder = level ? level->find("sticker_parent") : nullptr;
    if (!holder) return;
    const int n = getPieceCountByLevel();
    std::vector<Ref<Sticker>> made;
    for (int i = 0; i < n; ++i) {
        engine::GameObject* g = engine::instantiate("decalmo/prefabs/sticker", holder);
        Sticker* s = g ? g->getComponent<Sticker>() : nullptr;
        if (!s) continue;
        s->updatePaperMesh(n);
        g->transform().setLocalPosition(Vector3(0));
        g->transform().setLocalEulerAngles(Vector3(0, static_cast<float>(stickerAngle(n, i)), 0));
        // Follows the setting of the angle, since the paper is adjusted to the sticker's rotation.
        s->updatePaperRotate();
        if (Transform* fix = g->transform().find("paper/fix"))
            if (auto* r = fix->gameObject().getComponent<engine::Renderer>())
                if (auto m = r->material()) m->setColor(Utils::HexToColor(kColors[i % kColorCount]));
        // The back of the sheet shows the sticker's colour where it is folded over.
        if (s->_materials.size() > 1) s->_materials[1]->setColor(Utils::HexToColor(kColors[i % kColorCount]));
        s->setStickerOpen(false, false);
        made.emplace_back(s);
    }
    // Angle and colour were given out in order of creation; shuffling only now keeps them from
    // telling the player the solution. The place after the shuffle becomes the index.
    _stickers = Utils::randomList(made);
    const int angle = engine::Random::range(0, 360);
    // The double remainder keeps the picture in range for a negative level too: with 5 pictures,
    // level -1 gives -1 + 5 = 4. Without pictures it is 0.
    const int picture = pictureCount > 0 ? ((_level % pictureCount) + pictureCount) % pictureCount : 0;
    const int count = static_cast<int>(_stickers.size());
    for (int k = 0; k < count; ++k) {
        _stickers[static_cast<std::size_t>(k)]->index = k;
        // The two neighbouring numbers run against the list: of 4 stickers the top one gets 3 and
        // 4, the bottom one 0 and 1. All share one random angle.
        _stickers[static_cast<std::size_t>(k)]->setPictureIndex(picture, count, 0, count - 1 - k, count - k,
                                                                static_cast<float>(angle));
    }
    updateStickerYPosition();
    if (_grayShape)
        if (auto* r = _grayShape->gameObject().getComponent<engine::Renderer>())
            if (auto m = r->material())
                m->setMainTexture(engine::Texture::load("decalmo/textures/picture_" + std::to_string(picture)));
}

void DecalmoMain::bringStickerToTop(Sticker& sticker) {
    auto it = std::find_if(_stickers.begin(), _stickers.end(), [&](const Ref<Sticker>& s) { return s.get() == &sticker; });
    if (it == _stickers.end()) return;
    // Copied before the erase, which destroys the list's own entry.
    Ref<Sticker> s = *it;
    _stickers.erase(it);
    _stickers.insert(_stickers.begin(), s);
    updateStickerYPosition();
}

void DecalmoMain::updateStickerYPosition() {
    std::vector<Sticker*> list = stickers();
    const int n = static_cast<int>(list.size());
    // Each place is 0.01 above the next: three stickers lie at 0.03, 0.02 and 0.01, so the lowest
    // still clears 0.
    for (int p = 0; p < n; ++p)
        if (Transform* paper = list[static_cast<std::size_t>(p)]->paper())
            paper->setLocalPosition(engine::math::up * (0.01f * static_cast<float>(n) - 0.01f * static_cast<float>(p)));
}

Sticker* DecalmoMain::getFirstOpenSticker() {
    for (Sticker* s : stickers())
        if (s->isStickerOpen()) return s;
    return nullptr;
}

// Opening moves a sticker to the front, so the one with index 0 has to be opened last. With three
// stickers, opening 2, 1, 0 leaves the list as 0, 1, 2 and solves the level.
bool DecalmoMain::isCompleteGame() {
    std::vector<Sticker*> list = stickers();
    for (std::size_t p = 0; p < list.size(); ++p)
        if (!list[p]->isStickerOpen() || list[p]->index != static_cast<int>(p)) return false;
    return true;
}

// Tells three cases apart: nothing hit, something hit that is no sticker, and a sticker. onTap()
// ignores the first, and in the second closes the topmost open sticker.
Sticker* DecalmoMain::stickerAt(const engine::Vector2& screen, bool& hitSomething) {
    hitSomething = false;
    engine::Camera* cam = engine::Camera::main();
    if (!cam) return nullptr;
    std::vector<engine::RaycastHit> hits =
        engine::Physics::raycastAll(cam->screenPointToRay(screen), kTapRay, engine::Physics::AllLayers);
    if (hits.empty()) return nullptr;
    hitSomething = true;
    // The engine lists the hits in no set order: the touched object is the nearest one.
    auto nearest = std::min_element(hits.begin(), hits.end(), [](const auto& a, const auto& b) { return a.distance < b.distance; });
    return nearest->collider ? nearest->collider->gameObject().getComponentInParent<Sticker>() : nullptr;
}

void DecalmoMain::onTap() {
    Vector3 p = engine::Input::mousePosition();
    bool hit = false;
    Sticker* s = stickerAt({p.x, p.y}, hit);
    if (!hit) return;
    if (s) {
        s->setStickerOpen(!s->isStickerOpen());
        if (s->isStickerOpen()) {
            bringStickerToTop(*s);
            if (isCompleteGame()) {
                _mode = PeelOff;
                _waitTime = 1;
            }
        }
        return;
    }
    if (Sticker* open = getFirstOpenSticker()) open->setStickerOpen(false);
}

void DecalmoMain::peelOff() {
    if (_grayShape) {
        _grayShape->gameObject().setActive(true);
        if (auto* r = _grayShape->gameObject().getComponent<engine::Renderer>())
            if (auto m = r->material()) m->setFloat("_ColorPercent", 0);
    }
    Utils::playAudio("audio/ripe_paper", false, 1);
    std::vector<Sticker*> list = stickers();
    // Remembers which set-up this peeling belongs to. If the level is rebuilt before the last
    // sticker has flown off, the callback sees another serial and leaves the new level alone.
    const unsigned serial = setUpSerial();
    for (std::size_t i = 0; i < list.size(); ++i) {
        list[i]->makeStickerClear();
        std::function<void()> done;
        // Only the last sticker carries the callback, so the win is declared once. It must run
        // after onState() has set PeelingOff; in any other mode it does nothing.
        if (i + 1 == list.size()) {
            Ref<DecalmoMain> me(this);
            done = [me, serial] {
                if (!me || me->_mode != PeelingOff || serial != me->setUpSerial()) return;
                if (Transform* level = me->world ? me->world->find("level_parent/level") : nullptr)
                    if (Transform* confetti = level->find("confetti")) confetti->gameObject().setActive(true);
                me->_mode = Won;
                me->_waitTime = 1;
            };
        }
        list[i]->flipOutOfScreen(Vector3(0.5f, 0, 0.5f), -45, done);
    }
}

bool DecalmoMain::onState(int mode) {
    switch (mode) {
        case Playing:
            if (engine::Input::getMouseButtonDown(0) && !Utils::isPointerOverUI()) onTap();
            return true;
        case PeelOff:
            peelOff();
            _mode = PeelingOff;
            return true;
        case Won:
            // No success panel: the level counts and the next one is set up a second later.
            _waitTime = 1;
            _mode = SetUp;
            templateUpdateUI();
            GlobalData::addValue(loop::kCurrentLevelKey, 1);
            sendLevelFinished(true, 0);
            return true;
        // PeelingOff and SetUp end up here too. The first is left by the callback of the last
        // sticker, not by this function.
        default:
            return false;
    }
}

void registerDecalmoMainTypes() {
    auto t = engine::registerType<DecalmoMain>("DecalmoMain")
                 .field("world", &DecalmoMain::world)
                 .field("levelLabel", &DecalmoMain::levelLabel)
                 .field("followCamera", &DecalmoMain::followCamera)
                 .field("levelCount", &DecalmoMain::levelCount)
                 .field("pictureCount", &DecalmoMain::pictureCount);
    DecalmoMain::registerLoop(t);
}

}  // namespace decalmo
