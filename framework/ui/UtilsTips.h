#pragma once
// Feedback effects on the UI root: floating tip texts, keyed number tips that add up, a stamped seal text,
// coins flying to a point, and copies of a template flying to a target. Each is a template instance moved
// by its own tweens that destroys itself when they end.
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "framework/ui/Actions.h"
#include "platform/core/GameObject.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"

struct UtilsTips {
    using TipCallback = std::function<void()>;

    // Templates loaded by path.
    static constexpr const char* TIP_TEXT = "prefabs/tip_text";
    static constexpr const char* CANVAS_TIP_TEXT = "prefabs/canvas_tip_text";
    static constexpr const char* SEAL_TEXT = "prefabs/seal_text";
    static constexpr const char* COIN = "prefabs/coin";

    // A tip at (0, 200) + (xoffset, yoffset) of the UI root. A `hexcolor` of exactly six digits colours the
    // title; other texts leave the template's colour.
    static engine::GameObject* tipText(const std::string& text, float duration = 1, float delay = 1,
                                       std::string_view hexcolor = {}, float xoffset = 0, float yoffset = 0,
                                       bool down = false, TipCallback callback = nullptr);
    // A tip at a local position of the UI root: every tween of the template gets `duration` and `delay`;
    // its MoveTo rises 100 units (falls with `down`), then the tip is destroyed and `callback` called.
    // With `icon`, the image at that path goes on the child "icon", which is shown either way.
    static engine::GameObject* tipText(const engine::Vector3& position, const std::string& text, float duration = 1,
                                       float delay = 0, std::string_view hexcolor = {}, std::string_view icon = {},
                                       bool down = false, TipCallback callback = nullptr);
    // A tip at the point of the UI root where the world position shows.
    static engine::GameObject* tipTextWorldSpace(const engine::Vector3& worldPosition, const std::string& text,
                                                 std::string_view icon = {}, float duration = 1, float delay = 0,
                                                 std::string_view hexcolor = {});
    // One tip per key: while the key's tip lives, `number` is added to the number it shows; otherwise a new
    // tip shows it ("+" before positive numbers) and leaves the registry when it is gone.
    static engine::GameObject* showTipNumber(const std::string& key, int number, float duration = 1, float delay = 1,
                                             bool moveDown = false, std::string_view hexcolor = {}, float xoffset = 0,
                                             float yoffset = 0);
    // A stamp at (xpos, 300) of the UI root turned by `angle` degrees; its tweens run together and it goes
    // `stayTime` seconds after the longest ends. `duration` is unused: the tweens keep their own.
    static void showSealText(const std::string& text, float duration = 0.25f, float stayTime = 2, float angle = 12,
                             float xpos = -100);
    // `amount` coins fly from the world point `from` to `to` on arcs of random bend (times `offsetScale`),
    // starting at scale `scale`, the last coin first and 0.05 s apart; `callback` receives each coin's index
    // once that coin is destroyed.
    static void coinsFlyToPosition(int amount, const engine::Vector3& from, const engine::Vector3& to,
                                   std::function<void(int)> callback = nullptr, float scale = 1,
                                   float offsetScale = 1);
    // A world-space tip (no parent) rising one unit from `position`; `icon` has no effect.
    static engine::GameObject* tipTextInWorldSpace(const engine::Vector3& position, const std::string& text,
                                                   float duration = 1, float delay = 0,
                                                   std::string_view hexcolor = {}, std::string_view icon = {});
    // Adds `delay` seconds to the delay of every tween on the object (for runs started afterwards).
    static void delayTipText(engine::GameObject* obj, float delay);
    // Ten copies of the template at random points of `rect` (UI root local) flying to `target`.
    static void showRandomEffect(const engine::GameObject* original, const engine::math::Rect& rect,
                                 const engine::Vector3& target);
    // One copy of the template flying from `from` to `to` (UI root local) in 0.6 s.
    static void flyRubyTo(const engine::GameObject* original, const engine::Vector3& from, const engine::Vector3& to,
                          Actions::Callback callback = nullptr);

    // The live keyed tips. An entry whose tip was destroyed any other way (its parent, a scene change)
    // reads as none and is replaced.
    static inline std::map<std::string, engine::Ref<engine::GameObject>, std::less<>> s_objectByKey;
};
