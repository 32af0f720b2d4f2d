#pragma once
// A UI element that draws: its colour, whether it takes part in ray casts, and the geometry it builds in
// its rect's local space.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/core/Math.h"
#include "platform/render/UiDrawList.h"
#include "platform/ui/UIBehaviour.h"

namespace engine {

class Texture;

// A quad in a graphic's local space (corners bottom-left, top-left, top-right, bottom-right; a triangle
// repeats its last corner).
struct UiLocalQuad {
    Vector2 pos[4];
    Vector2 uv[4];
    Color color;
    std::shared_ptr<Texture> texture;
};

// The geometry a graphic builds for one frame.
struct UiMesh {
    std::vector<UiLocalQuad> quads;
    void addQuad(const Vector2 (&pos)[4], const Vector2 (&uv)[4], const Color& c, const std::shared_ptr<Texture>& tex);
    // An axis-aligned rectangle with a uv rectangle.
    void addRect(const math::Rect& r, const math::Rect& uv, const Color& c, const std::shared_ptr<Texture>& tex);
    void addTriangle(Vector2 a, Vector2 b, Vector2 c, Vector2 uva, Vector2 uvb, Vector2 uvc, const Color& col,
                     const std::shared_ptr<Texture>& tex);
};

class Graphic : public UIBehaviour {
public:
    Color color = Color::white();
    bool raycastTarget = true;
    // Multiplies the colour when drawn; a selectable's colour transition sets it.
    Color tint = Color::white();

    // The root canvas this graphic draws on, or nullptr.
    Canvas* canvas() const;
    Color drawColor() const { return color * tint; }

    // Builds the geometry. `pixelsPerUnit`: screen pixels per local unit (text rasterises at that scale).
    virtual void populateMesh(UiMesh& mesh, float pixelsPerUnit) {}
    // Whether populateMesh and appendDrawKey read `pixelsPerUnit` (else the draw list does not work it out).
    virtual bool readsPixelScale() const { return true; }
    // Whether a point of the rect (local space) hits the graphic; the rect test is done already.
    virtual bool raycastLocal(Vector2 /*local*/) const { return true; }

    // Appends everything populateMesh reads besides the rect (the scale too, if it reads it); the UI draw
    // list reuses the last quads while this (with the rect, pose and camera) compares equal. False:
    // unknown, built each time.
    virtual bool appendDrawKey(std::string& /*key*/, float /*pixelsPerUnit*/) const { return false; }
    template <class T>
    static void appendKey(std::string& key, const T& v) {
        static_assert(std::is_trivially_copyable_v<T>);
        char bytes[sizeof(T)];
        std::memcpy(bytes, &v, sizeof(T));
        key.append(bytes, sizeof(T));
    }

    // The quads the last UI draw list took from this graphic and the key they were built for (UiDraw).
    struct DrawCache {
        std::string key;
        std::vector<UiQuad> quads;
        bool valid = false;
        std::uint64_t stamp = 0;  // new with every build of the quads, unique across graphics
        // The graphic's world matrix, kept while its transform and their ancestors stay where they were.
        Matrix4x4 world{1};
        const Transform* worldOf = nullptr;
        unsigned long worldStamp = 0;
    };
    mutable DrawCache drawCache;

    void awake() override;
};

// Registers the component types of this header; listed in registerPlatformTypes.
void registerGraphicTypes();

}  // namespace engine
