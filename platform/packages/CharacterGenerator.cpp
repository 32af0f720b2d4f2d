/*
 * Chooses and shows one option object and one colour per slot. makeReady fills objects_ in step
 * with slots, pick draws indices into both, and apply turns those indices into active objects and
 * material colours and records them in look_. Since objects_ is built once and indexed by slot and
 * option, slots changed after that need another makeReady before the next look.
 */
#include "platform/packages/CharacterGenerator.h"

#include <algorithm>

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/TypeRegistry.h"
#include "platform/render/Renderer.h"

namespace engine {

namespace {

// Depth first: a child is tested before its own descendants, and the first match wins. The
// starting object itself is not tested.
GameObject* findUnder(Transform& from, std::string_view name) {
    for (Transform* ch : from.children()) {
        if (ch->gameObject().name() == name) return &ch->gameObject();
        if (GameObject* g = findUnder(*ch, name)) return g;
    }
    return nullptr;
}

}  // namespace

void FieldCodec<CharacterSlot>::read(const nlohmann::json& j, CharacterSlot& s, LoadContext& ctx) {
    if (!j.is_object()) ctx.fail("a slot object, got " + describe(j));
    // Each key is appended to this base, giving for example "/slots/0/name", so that an error
    // points at the value being read; the base is put back at the end. Keys left out of the object
    // leave their fields unchanged.
    const std::string base = ctx.pointer;
    for (auto it = j.begin(); it != j.end(); ++it) {
        ctx.pointer = base + "/" + it.key();
        if (it.key() == "name") FieldCodec<std::string>::read(it.value(), s.name, ctx);
        else if (it.key() == "options") FieldCodec<std::vector<std::string>>::read(it.value(), s.options, ctx);
        else if (it.key() == "colors") FieldCodec<std::vector<Color>>::read(it.value(), s.colors, ctx);
        else if (it.key() == "optional") FieldCodec<bool>::read(it.value(), s.optional, ctx);
        else ctx.fail("name, options, colors or optional");
    }
    ctx.pointer = base;
}

void CharacterGenerator::makeReady() {
    objects_.clear();
    for (const CharacterSlot& s : slots) {
        std::vector<Ref<GameObject>> found;
        for (const std::string& n : s.options) {
            GameObject* g = findUnder(transform(), n);
            if (!g) Log::warning("character generator on " + gameObject().name() + ": no option named '" + n + "'");
            else g->setActive(false);
            // A missing option is stored as an empty reference to keep the indices in step: with
            // a, b, c and no b, index 2 still means c.
            found.emplace_back(g);
        }
        objects_.push_back(std::move(found));
    }
    // All found options were just hidden, so the recorded look is none in each slot.
    look_.options.assign(slots.size(), -1);
    look_.colors.assign(slots.size(), -1);
    ready_ = true;
}

void CharacterGenerator::setOptionEnabled(std::string_view option, bool enabled) {
    // A name is added only when absent, so a single erase is enough to switch it on again. The
    // look on show does not change.
    auto it = std::find(disabledOptions.begin(), disabledOptions.end(), option);
    if (enabled && it != disabledOptions.end()) disabledOptions.erase(it);
    if (!enabled && it == disabledOptions.end()) disabledOptions.emplace_back(option);
}

bool CharacterGenerator::enabledOption(const std::string& name) const {
    return std::find(disabledOptions.begin(), disabledOptions.end(), name) == disabledOptions.end();
}

CharacterLook CharacterGenerator::pick() {
    if (!ready_) makeReady();
    CharacterLook l;
    for (std::size_t s = 0; s < slots.size(); ++s) {
        std::vector<int> usable;
        for (std::size_t o = 0; o < slots[s].options.size(); ++o)
            if (objects_[s][o] && enabledOption(slots[s].options[o])) usable.push_back(static_cast<int>(o));
        // An optional slot gets one extra draw that stands for no option: with two usable options,
        // a draw of 2 lies past the list and becomes -1.
        int choices = static_cast<int>(usable.size()) + (slots[s].optional ? 1 : 0);
        int k = choices > 0 ? Random::range(0, choices) : -1;
        l.options.push_back(k >= 0 && k < static_cast<int>(usable.size()) ? usable[k] : -1);
        // The colour is drawn even when the slot got no option.
        int colors = static_cast<int>(slots[s].colors.size());
        l.colors.push_back(colors > 0 ? Random::range(0, colors) : -1);
    }
    return l;
}

CharacterLook CharacterGenerator::randomize() {
    CharacterLook l = pick();
    apply(l);
    return l;
}

CharacterLook CharacterGenerator::randomizeWithSeed(std::uint32_t seed) {
    Random::State saved = Random::state();
    Random::initState(seed);
    CharacterLook l = pick();
    // The global state goes back before apply runs, so only the picking uses the seeded sequence.
    Random::setState(saved);
    apply(l);
    return l;
}

void CharacterGenerator::apply(const CharacterLook& look) {
    if (!ready_) makeReady();
    // Slots that the given look does not cover read as -1, so a look shorter than slots is
    // accepted.
    look_.options.assign(slots.size(), -1);
    look_.colors.assign(slots.size(), -1);
    for (std::size_t s = 0; s < slots.size(); ++s) {
        int o = s < look.options.size() ? look.options[s] : -1;
        if (o < 0 || o >= static_cast<int>(objects_[s].size()) || !objects_[s][o]) o = -1;
        int c = s < look.colors.size() ? look.colors[s] : -1;
        if (c < 0 || c >= static_cast<int>(slots[s].colors.size())) c = -1;
        // Walks all options of the slot, so the one shown before is hidden in the same pass.
        for (int k = 0; k < static_cast<int>(objects_[s].size()); ++k)
            if (objects_[s][k]) objects_[s][k]->setActive(k == o);
        // Without a colour index the material is left as it stands, including a tint from an
        // earlier look.
        if (o >= 0 && c >= 0)
            for (Renderer* r : objects_[s][o]->getComponentsInChildren<Renderer>(true))
                if (auto m = r->material()) m->setColor(slots[s].colors[c]);
        // The corrected indices are stored, so look() can differ from the look passed in.
        look_.options[s] = o;
        look_.colors[s] = c;
    }
}

GameObject* CharacterGenerator::chosen(std::string_view slot) const {
    // look_ is empty until makeReady or a look has run, so the second bound gives nullptr before
    // then.
    for (std::size_t s = 0; s < slots.size() && s < look_.options.size(); ++s)
        if (slots[s].name == slot && look_.options[s] >= 0) return objects_[s][look_.options[s]].get();
    return nullptr;
}

void CharacterGenerator::start() {
    // With the flag off, the options stay as authored until makeReady or a look is asked for.
    if (randomizeOnStart) randomize();
}

void registerCharacterGeneratorTypes() {
    registerType<CharacterGenerator>("CharacterGenerator")
        .field("slots", &CharacterGenerator::slots)
        .field("disabledOptions", &CharacterGenerator::disabledOptions)
        .field("randomizeOnStart", &CharacterGenerator::randomizeOnStart)
        .method("makeReady", &CharacterGenerator::makeReady)
        .method("randomize", static_cast<CharacterLook (CharacterGenerator::*)()>(&CharacterGenerator::randomize));
}

}  // namespace engine
