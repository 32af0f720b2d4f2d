#pragma once
// Small behaviours that scenes and level templates carry: turning and aiming decoration, template
// placeholders, a list of timed callbacks, and a static registry of textures, colours and templates.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"

namespace engine {
class GameObject;
class Transform;
class Texture;
}  // namespace engine

// Turns the object continuously about an axis, in world or own space.
class AutoRotation : public engine::Behaviour {
public:
    engine::Vector3 axis{0, 1, 0};
    float speed = 1;  // degrees per second
    bool worldSpace = false;

    void update() override;
};

// Turns the object continuously by Euler angles per second in its own space.
class Rotate : public engine::Behaviour {
public:
    float speed = 0;
    engine::Vector3 eulerAngles{0};  // degrees per second per unit of speed about own x, y, z

    void update() override;
};

// Keeps the object's forward axis on a target (world up).
class LookAt : public engine::Behaviour {
public:
    engine::Ref<engine::Transform> target;

    void update() override;
};

// A placeholder replaced by an instance of its template when Utils::createAllCreators runs over a level.
class AutoCreateInstance : public engine::Behaviour {
public:
    engine::Ref<engine::GameObject> prefab;

    // Placeholders inside placeholders are replaced to this depth, and one replacement copies at most
    // kMaxObjects objects; past either (a template that contains itself) the rest stay in place, logged.
    static constexpr int kMaxNesting = 16;
    static constexpr int kMaxObjects = 10000;

    // Replaces the placeholder by an instance of the template (same parent, world position and rotation,
    // local scale), replaces the active placeholders inside the instance, destroys the placeholder's object
    // at once and returns the instance. None when the template is unset; the placeholder then stays.
    engine::GameObject* createObjectAndDeleteSelf();

    // Replaces every active placeholder at or below `parent`, the parent's own included.
    static void createAll(engine::GameObject* parent);

private:
    struct Pass {
        int objects = 0;
        bool logged = false;
    };
    engine::GameObject* replace(int depth, Pass& pass);
    static engine::GameObject* replaceInside(engine::GameObject* root, int depth, Pass& pass);
};

// A list of timed callbacks stepped every frame.
class DelayCallbackManager : public engine::Behaviour {
public:
    struct DelayCbData {
        float duration = 0;  // seconds
        float time = 0;  // elapsed
        std::function<void()> callback;
        bool unscaledTime = false;  // count real time instead of scaled time
    };
    std::vector<DelayCbData> _datas;

    void addCallback(float duration, std::function<void()> callback, bool unscaledTime = false);
    // Steps the entries in list order; a due entry is removed, then its callback runs. Entries added by a
    // callback wait for the next frame.
    void update() override;
};

// A static registry of textures, colours and templates by name; empty until something fills it.
class ResourcesData {
public:
    static inline bool bInitizlized = false;
    static inline std::map<std::string, std::shared_ptr<engine::Texture>, std::less<>> textures;
    static inline std::vector<engine::Color> colors;
    static inline std::map<std::string, engine::Ref<engine::GameObject>, std::less<>> prefabs;

    // Marks the registry set up; loads nothing.
    static void loadData() { bInitizlized = true; }
    // The registered texture or template of that name, or none.
    static std::shared_ptr<engine::Texture> getTexture2DByName(std::string_view name);
    static engine::GameObject* getPrefabByName(std::string_view name);
    // The colour at that index; black when the index is outside the list.
    static engine::Color getColorByIndex(int clrIdx);
};

// Registers the small behaviours and TriggerCallback.
// Registers the component types of this header; listed in registerFrameworkTypes.
void registerSmallBehavioursTypes();
