#pragma once
// How each field type is read from scene files and copied when an object is instantiated. Only the JSON
// declarations are included here: the codecs' JSON work is done by the helpers in FieldCodec.cpp.
#include <functional>
#include <initializer_list>
#include <limits>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "platform/core/AssetError.h"
#include "platform/core/Event.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"
#include "platform/core/SmallBlocks.h"

namespace engine {

class GameObject;


// State of one file being loaded; field codecs report errors and defer references through it.
class LoadContext {
public:
    std::string file;
    std::string pointer;  // JSON pointer of the value being read
    GameObject* owner = nullptr;  // object whose component is being read
    // Loads a template by resource path and returns its prototype root (nullptr when missing).
    std::function<GameObject*(const std::string&)> loadTemplate;
    // Resolves an object path of the file; nullptr when nothing is there.
    std::function<GameObject*(const std::string& path, GameObject* owner)> resolve;

    [[noreturn]] void fail(const std::string& expected) const;
    // Runs `assign` with the object at `path` once the whole file is built.
    void deferRef(const std::string& path, std::function<bool(GameObject*)> assign);
    void runFixups();
    // Keeps replaced storage that earlier deferred references still point into until the file is done
    // (a field read twice, as by two overrides of one component).
    void keepUntilDone(std::shared_ptr<void> storage) { kept_.push_back(std::move(storage)); }

private:
    struct Fixup {
        std::string path, pointer;
        GameObject* owner;
        std::function<bool(GameObject*)> assign;
    };
    std::vector<Fixup> fixups_;
    std::vector<std::shared_ptr<void>> kept_;
};

// Maps source objects and components to their copies while instantiating.
// Each source object remembers its copy under this context's number, so a lookup reads one field.
class CloneContext {
public:
    CloneContext() : stamp_(++s_stamps) {}
    void add(const Object* source, Object* copy) {
        source->cloneTwin_ = copy;
        source->cloneStamp_ = stamp_;
    }
    // The copy of `o` made by this instantiate, or `o` itself when it lies outside the copied tree.
    Object* remap(const Object* o) const {
        return o && o->cloneStamp_ == stamp_ ? o->cloneTwin_ : const_cast<Object*>(o);
    }

private:
    inline static std::uint64_t s_stamps = 0;
    std::uint64_t stamp_;
};

// Deepest nesting of arrays and objects a JSON document may have.
constexpr int kMaxJsonDepth = 128;
// Parses a JSON document; a syntax error throws AssetError naming the file, line and column, and a number
// out of range or nesting deeper than kMaxJsonDepth an AssetError naming the file.
nlohmann::json parseJsonDocument(const std::string& text, const std::string& file);

// Fails unless `j` is an object whose keys are all in `allowed`; the error's position is the unknown key,
// or the object itself without `pointAtKey`.
void checkKeys(const nlohmann::json& j, std::initializer_list<const char*> allowed, LoadContext& ctx,
               bool pointAtKey = true);

int readEnum(const nlohmann::json& j, const std::vector<std::string>& names, LoadContext& ctx);
// A JSON number as a float; fails when it lies outside the float range.
float readFloat(const nlohmann::json& j, LoadContext& ctx);
Color readColor(const nlohmann::json& j, LoadContext& ctx);
// Resolves a Ref path to an object for a Ref<T> field (helpers behind the Ref codec).
GameObject* templateRoot(const nlohmann::json& j, LoadContext& ctx);
std::string describe(const nlohmann::json& j);

// Helpers behind the template codecs (each fails through ctx on the wrong kind of value).
bool readBool(const nlohmann::json& j, LoadContext& ctx);
// An integer in [lowest, max].
long long readInteger(const nlohmann::json& j, long long lowest, unsigned long long max, LoadContext& ctx);
// Any JSON number, as a float (range-checked) or as a double.
float readNumberAsFloat(const nlohmann::json& j, LoadContext& ctx);
double readNumberAsDouble(const nlohmann::json& j, LoadContext& ctx);
// An array of exactly n numbers into out[0..n).
void readFloatArray(const nlohmann::json& j, float* out, int n, LoadContext& ctx);
// A reference value: null, an object path (deferred), or {"template": path} (its root).
struct RefValue {
    enum Kind { Null, Path, Template } kind = Null;
    std::string path;
    GameObject* root = nullptr;
};
RefValue readRefValue(const nlohmann::json& j, LoadContext& ctx);
// An array's length, and its element i.
std::size_t readArraySize(const nlohmann::json& j, LoadContext& ctx);
const nlohmann::json& arrayElement(const nlohmann::json& j, std::size_t i);
// A resource path, or false for null.
bool readResourcePath(const nlohmann::json& j, std::string& path, LoadContext& ctx);

template <class V, class = void>
struct FieldCodec {
    static_assert(sizeof(V) == 0, "no FieldCodec for this field type");
};

template <class V>
struct FieldCodec<V, std::enable_if_t<std::is_arithmetic_v<V>>> {
    static void read(const nlohmann::json& j, V& v, LoadContext& ctx) {
        if constexpr (std::is_same_v<V, bool>) {
            v = readBool(j, ctx);
        } else if constexpr (std::is_integral_v<V>) {
            v = static_cast<V>(readInteger(j, static_cast<long long>(std::numeric_limits<V>::lowest()),
                                           static_cast<unsigned long long>(std::numeric_limits<V>::max()), ctx));
        } else if constexpr (std::is_same_v<V, float>) {
            v = readNumberAsFloat(j, ctx);
        } else {
            v = static_cast<V>(readNumberAsDouble(j, ctx));
        }
    }
    static void copy(const V& s, V& d, CloneContext&) { d = s; }
};

template <>
struct FieldCodec<std::string> {
    static void read(const nlohmann::json& j, std::string& v, LoadContext& ctx);
    static void copy(const std::string& s, std::string& d, CloneContext&) { d = s; }
};

template <glm::length_t N>
struct FieldCodec<glm::vec<N, float, glm::defaultp>> {
    using V = glm::vec<N, float, glm::defaultp>;
    static void read(const nlohmann::json& j, V& v, LoadContext& ctx) {
        float f[N];
        readFloatArray(j, f, N, ctx);
        for (glm::length_t i = 0; i < N; ++i) v[i] = f[i];
    }
    static void copy(const V& s, V& d, CloneContext&) { d = s; }
};

// Quaternions are written as Euler degrees [x, y, z] or as [x, y, z, w].
template <>
struct FieldCodec<Quaternion> {
    static void read(const nlohmann::json& j, Quaternion& q, LoadContext& ctx);
    static void copy(const Quaternion& s, Quaternion& d, CloneContext&) { d = s; }
};

// Colours are written as "rrggbb" / "rrggbbaa" hexadecimal text or [r, g, b(, a)] in [0, 1].
template <>
struct FieldCodec<Color> {
    static void read(const nlohmann::json& j, Color& c, LoadContext& ctx) { c = readColor(j, ctx); }
    static void copy(const Color& s, Color& d, CloneContext&) { d = s; }
};

template <>
struct FieldCodec<math::Rect> {
    static void read(const nlohmann::json& j, math::Rect& r, LoadContext& ctx);
    static void copy(const math::Rect& s, math::Rect& d, CloneContext&) { d = s; }
};

// References: "path/of/object" within the file ("." is the component's own object, "./a" below it),
// {"template": "resource/path"} for a template, or null.
template <class T>
struct FieldCodec<Ref<T>> {
    static T* pick(GameObject* g);
    static void read(const nlohmann::json& j, Ref<T>& r, LoadContext& ctx) {
        RefValue value = readRefValue(j, ctx);
        if (value.kind == RefValue::Null) {
            r.reset();
        } else if (value.kind == RefValue::Path) {
            Ref<T>* slot = &r;
            ctx.deferRef(value.path, [slot](GameObject* g) {
                *slot = Ref<T>(pick(g));
                return static_cast<bool>(*slot);
            });
        } else {
            r = Ref<T>(value.root ? pick(value.root) : nullptr);
        }
    }
    static void copy(const Ref<T>& s, Ref<T>& d, CloneContext& ctx) {
        T* src = s.get();
        d = Ref<T>(src ? static_cast<T*>(ctx.remap(src)) : nullptr);
    }
};

template <class V>
struct FieldCodec<std::vector<V>> {
    static void read(const nlohmann::json& j, std::vector<V>& v, LoadContext& ctx) {
        std::size_t n = readArraySize(j, ctx);
        if (!v.empty()) ctx.keepUntilDone(std::make_shared<std::vector<V>>(std::move(v)));
        v.clear();
        v.resize(n);
        std::string base = ctx.pointer;
        for (std::size_t i = 0; i < n; ++i) {
            ctx.pointer = base + "/" + std::to_string(i);
            FieldCodec<V>::read(arrayElement(j, i), v[i], ctx);
        }
        ctx.pointer = base;
    }
    static void copy(const std::vector<V>& s, std::vector<V>& d, CloneContext& ctx) {
        d.clear();
        // A fresh copy takes storage kept from a list given back (a destroyed renderer's materials).
        if (!s.empty()) smallblocks::SpareLists<std::vector<V>>::take(d);
        d.resize(s.size());
        for (std::size_t i = 0; i < s.size(); ++i) FieldCodec<V>::copy(s[i], d[i], ctx);
    }
};

// Resources loaded by path (materials, clips, controllers...): R::load(path) returns the shared resource.
template <class R>
struct FieldCodec<std::shared_ptr<R>> {
    static void read(const nlohmann::json& j, std::shared_ptr<R>& v, LoadContext& ctx) {
        std::string path;
        if (readResourcePath(j, path, ctx)) v = R::load(path);
        else v.reset();
    }
    static void copy(const std::shared_ptr<R>& s, std::shared_ptr<R>& d, CloneContext&) { d = s; }
};

template <>
struct FieldCodec<BoundEvent> {
    static void read(const nlohmann::json& j, BoundEvent& e, LoadContext& ctx);
    static void copy(const BoundEvent& s, BoundEvent& d, CloneContext& ctx);
};

}  // namespace engine

#include "platform/core/GameObject.h"

namespace engine {

template <class T>
T* FieldCodec<Ref<T>>::pick(GameObject* g) {
    if (!g) return nullptr;
    if constexpr (std::is_same_v<T, GameObject>) return g;
    else if constexpr (std::is_same_v<T, Transform>) return &g->transform();
    else return g->getComponent<T>();
}

}  // namespace engine
