#pragma once
// Replacing the template placeholders of a level by instances of their templates.
namespace engine {
class GameObject;
}

struct UtilsCreators {
    // Every active AutoCreateInstance at or below `parent` (the parent's own included) replaces itself by an
    // instance of its template. When `parent` itself is a placeholder it is destroyed.
    static void createAllCreators(engine::GameObject* parent);
};
