/*
 * Builds and animates one folded sheet. updatePaperMesh swaps in a new "paper" child and caches
 * its mesh's materials; setPictureIndex and makeStickerClear then edit that cached list, so the
 * mesh has to be built before a picture is set. Opening, folding and the final peel-off all drive
 * the one tween on "paper/warp", each call setting up the tween fields it needs. Lookups go by
 * child name and give null when a child is absent.
 */
#include "games/puzzle/decalmo/Sticker.h"

#include <string>

#include "framework/ui/Actions.h"
#include "platform/assets/Resources.h"
#include "platform/core/GameObject.h"
#include "platform/core/TypeRegistry.h"
#include "platform/packages/PaperFold.h"
#include "platform/render/Material.h"
#include "platform/render/Renderer.h"
#include "platform/render/Texture.h"

using engine::Transform;
using engine::Vector3;

namespace decalmo {

namespace {
engine::Renderer* rendererAt(Transform* root, const char* path) {
    Transform* t = root ? root->find(path) : nullptr;
    return t ? t->gameObject().getComponent<engine::Renderer>() : nullptr;
}
Actions* warpTween(Transform* paper) {
    Transform* warp = paper ? paper->find("warp") : nullptr;
    return warp ? warp->gameObject().getComponent<Actions>() : nullptr;
}
}  // namespace

Transform* Sticker::paper() const { return transform().find("paper"); }

void Sticker::updatePaperMesh(int sideCount) {
    // The old sheet goes at once, so that later lookups of "paper" by name reach the new one.
    if (Transform* old = paper()) engine::destroyImmediate(&old->gameObject());
    // Three pieces share the four-piece template: a sideCount of 3 loads paper_4, while 5 loads
    // paper_5.
    engine::GameObject* g =
        engine::instantiate("decalmo/prefabs/paper_" + std::to_string(sideCount < 4 ? 4 : sideCount), &transform());
    if (!g) return;
    g->setName("paper");
    g->transform().setLocalPosition(Vector3(0));
    g->transform().setLocalRotation(engine::math::identity);
    // Without a "mesh" renderer the list stays empty, and the loops over it in setPictureIndex and
    // makeStickerClear do nothing.
    _materials.clear();
    if (engine::Renderer* r = rendererAt(&g->transform(), "mesh")) _materials = r->materials();
    if (Transform* mesh = g->transform().find("mesh"))
        if (auto* fold = mesh->gameObject().getComponent<engine::PaperFold>()) fold->init();
}

void Sticker::updatePaperRotate() {
    // This sets the world rotation, which cancels the sticker's own turn. It comes before
    // captureRest so that the fold sees the sheet in its final orientation.
    if (Transform* mesh = transform().find("paper/mesh")) mesh->setRotation(engine::math::identity);
    if (Transform* mesh = transform().find("paper/mesh"))
        if (auto* fold = mesh->gameObject().getComponent<engine::PaperFold>()) fold->captureRest();
}

void Sticker::setPictureIndex(int picIndex, int maskCount, int maskIndex, int pieceIndex1, int pieceIndex2,
                              float randomMaskAngle) {
    auto picture = engine::Texture::load("decalmo/textures/picture_" + std::to_string(picIndex));
    const std::string maskBase =
        "decalmo/textures/mask" + std::to_string(maskCount) + "_" + std::to_string(maskIndex) + "_";
    auto mask1 = engine::Texture::load(maskBase + std::to_string(pieceIndex1));
    auto mask2 = engine::Texture::load(maskBase + std::to_string(pieceIndex2));
    // At most the first two materials are printed. A texture that fails to load leaves its slot as
    // it was, and the shared mask angle is set as soon as either mask is there.
    for (std::size_t i = 0; i < _materials.size() && i < 2; ++i) {
        engine::Material& m = *_materials[i];
        if (picture) m.setTexture("_BackTex", picture);
        if (mask1) {
            m.setTexture("_MaskTex1", mask1);
            m.setFloat("_MaskTexRotate", randomMaskAngle);
        }
        if (mask2) {
            m.setTexture("_MaskTex2", mask2);
            m.setFloat("_MaskTexRotate", randomMaskAngle);
        }
    }
    if (engine::Renderer* r = rendererAt(paper(), "mesh")) r->setSharedMaterials(_materials);
}

void Sticker::makeStickerClear() {
    for (std::size_t i = 0; i < _materials.size() && i < 2; ++i) {
        _materials[i]->setTexture("_MaskTex1", nullptr);
        _materials[i]->setTexture("_MaskTex2", nullptr);
    }
}

void Sticker::setStickerOpen(bool open, bool animation) {
    // The flag is set before the tween is looked up, so the open state is right even for a sheet
    // that can't animate.
    _isOpen = open;
    Transform* p = paper();
    Actions* tween = warpTween(p);
    Transform* fix = p ? p->find("fix") : nullptr;
    if (!tween || !fix) return;
    // flipOutOfScreen switches the same tween to world space, so the space and the target are set
    // again on each call. The folded end lies 0.2 left of "fix" in local x: with "fix" at x = 1 it
    // is 0.8.
    tween->isWorldPositon = false;
    tween->moveTo = engine::Ref<Transform>();
    tween->moveToPosition = fix->localPosition() + Vector3(-0.2f, 0, 0);
    if (animation) {
        tween->runAction(open);
        return;
    }
    // At once: open lies flat at the tween's start point, closed at its end point (as the animated runs end).
    tween->transform().setLocalPosition(open ? tween->moveFromPosition : tween->moveToPosition);
}

void Sticker::flipOutOfScreen(const Vector3& pos, float angle, std::function<void()> callback) {
    Actions* tween = warpTween(paper());
    if (!tween) {
        // With nothing to animate the callback still runs, at once, so a caller waiting for the
        // end is not left hanging.
        if (callback) callback();
        return;
    }
    Transform& warp = tween->transform();
    warp.setPosition(pos);
    // The turn has to be set before warp.right() is read below, as it decides the direction of
    // flight. At angle 0 the sheet moves 2.5 units toward negative x from pos.
    warp.setEulerAngles(Vector3(0, angle, 0));
    tween->isWorldPositon = true;
    tween->moveFrom = engine::Ref<Transform>();
    tween->moveTo = engine::Ref<Transform>();
    tween->moveFromPosition = pos;
    tween->moveToPosition = pos + warp.right() * -2.5f;
    tween->duration = 1;
    tween->runAction(false, [callback](Actions&) {
        if (callback) callback();
    });
}

void registerStickerTypes() {
    engine::registerType<Sticker>("Sticker")
        .field("index", &Sticker::index)
        .field("_isOpen", &Sticker::_isOpen)
        .method("makeStickerClear", &Sticker::makeStickerClear);
}

}  // namespace decalmo
