/*
 * Spawns short-lived UI effects from prefabs or from a given object, and ties the life of each one
 * to its tweens. The common path is to instantiate under the canvas, set text and pose, overwrite
 * the tween settings, then start the run with a completion handler that destroys the instance
 * before telling the caller. Handlers hold a Ref instead of a raw pointer, because the instance
 * may disappear before its tween ends. Number tips also share a map from key to live tip, which
 * lets a later call add to a tip already on screen.
 */
#include "framework/ui/UtilsTips.h"

#include <charconv>
#include <climits>
#include <string>
#include <vector>

#include "framework/helpers/UtilsColor.h"
#include "framework/helpers/UtilsScene.h"
#include "framework/ui/UtilsUi.h"
#include "platform/assets/Resources.h"
#include "platform/core/Random.h"
#include "platform/core/Transform.h"
#include "platform/render/Sprite.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

using namespace engine;

namespace {

// Null when the scene has no canvas object; the spawning functions pass the result on as the
// parent.
Transform* uiRoot() {
    GameObject* canvas = UtilsScene::getCanvasObject();
    return canvas ? &canvas->transform() : nullptr;
}

// Looks for a child called "title" and the Text on it. Either may be absent, so callers must be
// ready for null.
Text* titleOf(GameObject* g) {
    if (!g) return nullptr;
    Transform* t = g->transform().find("title");
    return t ? t->gameObject().getComponent<Text>() : nullptr;
}

// The length test makes the colour optional: an empty string, or "#FF0000" with its seven
// characters, leaves the title as it was.
void colourTitle(Text* title, std::string_view hexcolor) {
    if (title && hexcolor.size() == 6) title->color = UtilsColor::HexToColor(hexcolor);
}

// Detaches the effect from its parent and destroys it at once, so callbacks after it see it gone.
void finishEffect(const Ref<GameObject>& effect) {
    // The Ref yields null once the object is gone, so finishing an effect that was destroyed
    // elsewhere does nothing.
    if (GameObject* g = effect.get()) {
        g->transform().setParent(nullptr, true);
        destroyImmediate(g);
    }
}

// A signed decimal integer with an optional leading "+"; 0 when the text is not one.
long long parseShownNumber(const std::string& text) {
    std::string_view s = text;
    // std::from_chars rejects a leading plus sign, which signedText puts before positive numbers,
    // so it is stripped first.
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    long long v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // The whole text has to be consumed: "+15" gives 15, whereas "15 pts" stops early and gives 0,
    // as does a number too large for long long.
    if (ec != std::errc() || end != s.data() + s.size()) return 0;
    return v;
}

// 5 becomes "+5", 0 stays "0" and -3 stays "-3". parseShownNumber reads all three forms back.
std::string signedText(int number) { return number > 0 ? "+" + std::to_string(number) : std::to_string(number); }

}  // namespace

GameObject* UtilsTips::tipText(const std::string& text, float duration, float delay, std::string_view hexcolor,
                               float xoffset, float yoffset, bool down, TipCallback callback) {
    // Offsets are relative to (0, 200): an xoffset of 30 and a yoffset of -50 put the tip at (30,
    // 150, 0).
    return tipText(Vector3(0, 200, 0) + Vector3(xoffset, yoffset, 0), text, duration, delay, hexcolor, {}, down,
                   std::move(callback));
}

GameObject* UtilsTips::tipText(const Vector3& position, const std::string& text, float duration, float delay,
                               std::string_view hexcolor, std::string_view icon, bool down, TipCallback callback) {
    GameObject* tip = instantiate(TIP_TEXT, uiRoot(), true);
    if (!tip) return nullptr;
    Text* title = titleOf(tip);
    if (title) title->text = text;
    colourTitle(title, hexcolor);

    Transform& t = tip->transform();
    t.setLocalPosition(position);
    t.setLocalRotation(math::identity);
    t.setLocalScale({1.5f, 1.5f, 1});

    if (!icon.empty()) {
        if (Transform* iconT = t.find("icon")) {
            // An icon path that fails to load keeps the sprite of the prefab.
            if (auto sprite = Sprite::load(std::string(icon)))
                if (Image* image = iconT->gameObject().getComponent<Image>()) image->sprite = sprite;
            iconT->gameObject().setActive(true);
        }
    }

    const Ref<GameObject> self(tip);
    for (Actions* a : tip->getComponents<Actions>()) {
        // Timing has to be written before the run starts, since a run under way does not pick up
        // later changes.
        a->duration = duration;
        a->delay = delay;
        a->runAction(false);
        // Only the MoveTo tween carries the completion handler, so its end decides when the tip
        // goes, and the other tweens merely play alongside.
        if (a->type != Actions::enType::MoveTo) continue;
        a->moveFrom.reset();
        a->moveTo.reset();
        a->isWorldPositon = false;
        a->moveFromPosition = position;
        // From y = 200 the tip ends at 300, or at 100 with down set.
        a->moveToPosition = position + Vector3(0, down ? -100.0f : 100.0f, 0);
        a->runAction(false, [self, callback](Actions&) {
            finishEffect(self);
            if (callback) callback();
        });
    }
    return tip;
}

GameObject* UtilsTips::tipTextWorldSpace(const Vector3& worldPosition, const std::string& text, std::string_view icon,
                                         float duration, float delay, std::string_view hexcolor) {
    // The world point is converted once, when the tip is created, so the tip does not follow an
    // object that moves afterwards.
    return tipText(UtilsUi::worldPositionToRectTransformPosition(worldPosition), text, duration, delay, hexcolor, icon, false, nullptr);
}

GameObject* UtilsTips::showTipNumber(const std::string& key, int number, float duration, float delay, bool moveDown,
                                     std::string_view hexcolor, float xoffset, float yoffset) {
    auto it = s_objectByKey.find(key);
    if (it != s_objectByKey.end()) {
        GameObject* live = it->second.get();
        // An object already marked for destruction can still be reached through the Ref. Adding to
        // it would lose the number, so it counts as gone and a new tip is made.
        if (live && !live->destroying()) {
            Text* title = titleOf(live);
            // Adds in long long so that two large ints cannot overflow, then clamps to the int
            // range. A tip showing "+5" that receives 7 shows "+12"; one at INT_MAX that receives
            // 1 stays at INT_MAX.
            long long sum = static_cast<long long>(number) + (title ? parseShownNumber(title->text) : 0);
            sum = sum > INT_MAX ? INT_MAX : (sum < INT_MIN ? INT_MIN : sum);
            if (title) title->text = signedText(static_cast<int>(sum));
            // Runs under way keep their timing; the longer delay counts only for runs started later.
            for (Actions* a : live->getComponents<Actions>()) a->delay += 1;
            return live;
        }
        s_objectByKey.erase(it);
    }
    // The handler captures the key by value because it runs long after this call has returned.
    GameObject* tip = tipText(signedText(number), duration, delay, hexcolor, xoffset, yoffset, moveDown, [key] {
        auto found = s_objectByKey.find(key);
        // tipText destroys the tip before calling this, so the entry of the finished tip reads as
        // empty here. An entry that still resolves belongs to a newer tip under the same key and
        // must stay.
        if (found != s_objectByKey.end() && !found->second) s_objectByKey.erase(found);
    });
    if (tip) s_objectByKey[key] = Ref<GameObject>(tip);
    return tip;
}

void UtilsTips::showSealText(const std::string& text, float /*duration*/, float stayTime, float angle, float xpos) {
    GameObject* seal = instantiate(SEAL_TEXT, uiRoot(), true);
    if (!seal) return;
    if (Text* label = seal->getComponent<Text>()) label->text = text;
    Transform& t = seal->transform();
    t.setLocalPosition({xpos, 300, 0});
    t.setLocalEulerAngles({0, 0, angle});
    t.setLocalScale({1, 1, 1});
    const Ref<GameObject> self(seal);
    if (Actions* first = seal->getComponent<Actions>())
        first->runAllSiblingActions(false, [self, stayTime](Actions&) {
            // The countdown of stayTime begins when the tweens have ended, not when the seal
            // appears.
            if (GameObject* g = self.get()) destroy(g, stayTime);
        }, 0);
}

void UtilsTips::coinsFlyToPosition(int amount, const Vector3& from, const Vector3& to,
                                   std::function<void(int)> callback, float scale, float offsetScale) {
    // An amount of zero or less spawns nothing, and the callback is then never called.
    for (int j = 0; j < amount; ++j) {
        GameObject* coin = instantiate(COIN, uiRoot(), true);
        if (!coin) return;
        coin->transform().setPosition(from);
        for (Actions* a : coin->getComponents<Actions>()) {
            if (a->type == Actions::enType::ScaleTo) a->scaleFrom = Vector3(scale);
            if (a->type == Actions::enType::MoveTo) {
                // Whatever endpoints the prefab had are cleared, and both ends are given as world
                // positions instead.
                a->moveFrom.reset();
                a->moveTo.reset();
                a->isWorldPositon = true;
                a->moveFromPosition = from;
                a->moveToPosition = to;
                a->sinOffset = Vector3(Random::insideUnitCircle() * offsetScale, 0);
            }
        }
        const Ref<GameObject> self(coin);
        // Destroys the coin before reporting it, so a callback that counts or inspects coins no
        // longer finds this one. The index is captured by value, as each coin needs its own.
        auto arrived = [self, callback, j] {
            finishEffect(self);
            if (callback) callback(j);
        };
        Actions* first = coin->getComponent<Actions>();
        // A coin without a tween still counts, at once.
        if (!first) arrived();
        else first->runAllSiblingActions(false, [arrived](Actions&) { arrived(); },
                                         static_cast<float>(amount - j - 1) * 0.05f);
    }
}

GameObject* UtilsTips::tipTextInWorldSpace(const Vector3& position, const std::string& text, float duration,
                                           float delay, std::string_view hexcolor, std::string_view /*icon*/) {
    // This prefab is placed without a parent and so takes world coordinates, which is why the rise
    // below is 1 unit and not the 100 used on the canvas.
    GameObject* tip = instantiate(CANVAS_TIP_TEXT, nullptr, true);
    if (!tip) return nullptr;
    Text* title = titleOf(tip);
    if (title) title->text = text;
    colourTitle(title, hexcolor);
    Transform& t = tip->transform();
    t.setPosition(position);
    t.setRotation(math::identity);
    t.setLocalScale({1, 1, 1});
    const Ref<GameObject> self(tip);
    for (Actions* a : tip->getComponents<Actions>()) {
        a->duration = duration;
        a->delay = delay;
        a->isWorldPositon = true;
        a->runAction(false);
        if (a->type != Actions::enType::MoveTo) continue;
        a->moveFrom.reset();
        a->moveTo.reset();
        a->moveFromPosition = position;
        a->moveToPosition = position + Vector3(0, 1, 0);
        // As in tipText, the end of the MoveTo tween is what removes the tip.
        a->runAction(false, [self](Actions&) { finishEffect(self); });
    }
    return tip;
}

void UtilsTips::delayTipText(GameObject* obj, float delay) {
    if (!obj) return;
    for (Actions* a : obj->getComponents<Actions>()) a->delay += delay;
}

// A copy of `original` on the UI root that tweens from `from` to `to` (local) and is gone at the end.
static void flyCopy(const GameObject& original, const Vector3& from, const Vector3& to, float duration, float delay,
                    Actions::Callback callback) {
    GameObject* copy = instantiate(original, uiRoot(), false);
    if (!copy) return;
    Transform& t = copy->transform();
    t.setLocalPosition(from);
    t.setLocalRotation(math::identity);
    t.setLocalScale(Vector3(1.5f));
    const Ref<GameObject> self(copy);
    Actions* a = copy->getComponent<Actions>();
    // Without a tween nothing would ever end the copy, so it is removed at once, and the callback
    // is not called.
    if (!a) {
        finishEffect(self);
        return;
    }
    a->moveFrom.reset();
    a->moveTo.reset();
    a->isWorldPositon = false;
    a->moveFromPosition = from;
    a->moveToPosition = to;
    a->duration = duration;
    a->delay = delay;
    a->runAction(false, [self, callback](Actions& finished) {
        finishEffect(self);
        if (callback) callback(finished);
    });
}

void UtilsTips::showRandomEffect(const GameObject* original, const math::Rect& rect, const Vector3& target) {
    if (!original) return;
    // Starts are 0.1 s apart and each flight takes 0.5 s, so the last copy leaves after 0.9 s and
    // lands after about 1.4 s.
    for (int i = 0; i < 10; ++i)
        flyCopy(*original, UtilsUi::randomPositionInRect(rect), target, 0.5f, static_cast<float>(i) * 0.1f, nullptr);
}

void UtilsTips::flyRubyTo(const GameObject* original, const Vector3& from, const Vector3& to,
                          Actions::Callback callback) {
    if (original) flyCopy(*original, from, to, 0.6f, 0, std::move(callback));
}
