#pragma once
// Surface properties of a collider: friction and bounciness, and how two surfaces combine them.
#include <memory>
#include <string>

namespace engine {

// How two values combine; when the two surfaces differ, the later one in this list wins.
enum class PhysicMaterialCombine { Average, Minimum, Multiply, Maximum };

class PhysicMaterial {
public:
    std::string name;
    float dynamicFriction = 0.6f;
    float staticFriction = 0.6f;
    float bounciness = 0;
    PhysicMaterialCombine frictionCombine = PhysicMaterialCombine::Average;
    PhysicMaterialCombine bounceCombine = PhysicMaterialCombine::Average;

    // Loads a material file by resource path ("physics_materials/ice"); cached. nullptr and a log
    // line when missing or malformed.
    static std::shared_ptr<PhysicMaterial> load(const std::string& path);
    // Parses material JSON text; throws AssetError naming `file` on bad input.
    static std::shared_ptr<PhysicMaterial> parse(const std::string& text, const std::string& file);

    // Combines two surfaces' values by the stronger of the two rules.
    static float combine(float a, PhysicMaterialCombine ca, float b, PhysicMaterialCombine cb);
};

}  // namespace engine
