#pragma once
// Draws its object highlighted while enabled: an outline (a shell of the object's meshes pushed out along
// the normals and seen only from inside, drawn unlit in the colour) or a tint of the object's materials
// toward the colour. Disabling the component (or destroying it) takes the highlight off and restores
// the materials, unless something else has replaced them meanwhile.
#include <memory>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/render/Renderer.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"

namespace engine {

class GameObject;
class Material;
class Renderer;

class Highlighter : public Behaviour {
public:
    enum class Mode { Outline, Tint };

    Mode mode = Mode::Outline;
    Color color{1, 0.85f, 0.2f, 1};
    float outlineWidth = 0.03f;  // in the meshes' own units
    float tintAmount = 0.5f;     // [0, 1]
    bool includeChildren = true;

    // On while enabled and active.
    bool isHighlighted() const { return on_; }
    // Switches the highlight again after the mode or colour changed.
    void refresh();

    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

private:
    void show();
    void hide();
    struct Tinted {
        Ref<Renderer> renderer;
        std::vector<std::shared_ptr<Material>> original;
        std::vector<std::shared_ptr<Material>> tinted;
    };
    std::vector<Tinted> tinted_;
    std::vector<Ref<GameObject>> shells_;
    bool on_ = false;
};

// The registration block of Highlighter; listed in registerPlatformTypes.
void registerHighlighterTypes();

}  // namespace engine
