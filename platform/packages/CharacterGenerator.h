#pragma once
// A modular character look: slots (hair, body, hat, ...) each choosing one of its option objects (children
// of the generator, by name) and one of its colours. makeReady() finds the options and hides them all;
// randomize() picks a look, from the global generator or from a seed, shows the chosen options and tints
// their renderers. Options can be switched off so no look picks them.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/FieldCodec.h"
#include "platform/core/GameObject.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"

namespace engine {

class GameObject;

struct CharacterSlot {
    std::string name;
    std::vector<std::string> options;  // names of objects under the generator
    std::vector<Color> colors;         // empty: the options keep their materials' colours
    bool optional = false;             // may choose no option
};

template <>
struct FieldCodec<CharacterSlot> {
    // {"name": s, "options": [names], "colors": ["rrggbb", ...], "optional": b}
    static void read(const nlohmann::json& j, CharacterSlot& s, LoadContext& ctx);
    static void copy(const CharacterSlot& s, CharacterSlot& d, CloneContext&) { d = s; }
};

// A chosen look: per slot, the option index (-1 none) and the colour index (-1 none).
struct CharacterLook {
    std::vector<int> options;
    std::vector<int> colors;
    bool operator==(const CharacterLook&) const = default;
};

class CharacterGenerator : public Behaviour {
public:
    std::vector<CharacterSlot> slots;
    std::vector<std::string> disabledOptions;  // option names never picked
    bool randomizeOnStart = false;

    // Finds the option objects and hides them. Missing names are logged once and left out.
    void makeReady();
    bool isReady() const { return ready_; }
    // Switches an option off (or on again) for the looks to come.
    void setOptionEnabled(std::string_view option, bool enabled);
    // Picks and shows a look from the global generator, or from `seed` (the global one is left as it was).
    CharacterLook randomize();
    CharacterLook randomizeWithSeed(std::uint32_t seed);
    // Shows a look; indices out of range read as none.
    void apply(const CharacterLook& look);
    const CharacterLook& look() const { return look_; }
    // The object shown in a slot, or nullptr.
    GameObject* chosen(std::string_view slot) const;

    void start() override;

private:
    CharacterLook pick();
    bool enabledOption(const std::string& name) const;
    std::vector<std::vector<Ref<GameObject>>> objects_;  // per slot, per option (none when missing)
    CharacterLook look_;
    bool ready_ = false;
};

// The registration block of CharacterGenerator; listed in registerPlatformTypes.
void registerCharacterGeneratorTypes();

}  // namespace engine
