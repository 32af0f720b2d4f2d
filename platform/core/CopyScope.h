#pragma once
// Marks the stretch in which Scene::clone makes a copy's objects and components.

namespace engine {

class CopyScope {
public:
    CopyScope() { ++s_depth; }
    ~CopyScope() { --s_depth; }
    CopyScope(const CopyScope&) = delete;
    CopyScope& operator=(const CopyScope&) = delete;

    // True while a clone makes its objects. Nothing outside the copy lies below what is made then, so a
    // rect or canvas made then leaves every answer kept from the hierarchy good (the epoch need not move).
    static bool active() { return s_depth > 0; }

private:
    static inline int s_depth = 0;
};

}  // namespace engine
