#pragma once
// A named animation clip: its length and loop flag, and optional keyframed curves for the local
// position, rotation (Euler degrees) and scale of the object that plays it and of bones below it.
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/FieldCodec.h"
#include "platform/core/Math.h"

namespace engine {

class Transform;

// One key of a curve: a value at a time in seconds.
struct ClipKeyframe {
    float time = 0;
    Vector3 value{0};
};

// The curves of one bone: an object below the one that plays the clip, by path ("hips/spine").
struct BoneCurves {
    std::string path;
    std::vector<ClipKeyframe> position, rotation, scale;
};

class AnimationClip {
public:
    std::string name;
    float length = 1;  // seconds, above zero
    bool loop = false;
    // Keys in increasing time; an empty curve leaves its property alone.
    std::vector<ClipKeyframe> position, rotation, scale;
    // Bone curves in path order; an animator poses these bones (the legacy Animation does not).
    std::vector<BoneCurves> bones;

    bool hasCurves() const { return !position.empty() || !rotation.empty() || !scale.empty(); }
    // The bone curves for `path`; none when the clip does not move that bone.
    const BoneCurves* bone(std::string_view path) const;
    // Writes the curves at `time` seconds (clamped to [0, length]) to the transform's local values.
    void sample(Transform& t, float time) const;
    // One curve's value at `time`: linear between keys, held before the first and after the last.
    static Vector3 evaluate(const std::vector<ClipKeyframe>& curve, float time);

    // "animations/x" is assets/animations/x.json; none and a log line when missing or malformed.
    static std::shared_ptr<AnimationClip> load(const std::string& path);
    // Reads a clip object; throws AssetError naming ctx.file and the JSON position.
    static std::shared_ptr<AnimationClip> fromJson(const nlohmann::json& j, LoadContext& ctx);
    static std::shared_ptr<AnimationClip> make(std::string name, float length, bool loop = false);
};

// A clip field in a scene file: a resource path, an inline clip object, or null.
template <>
struct FieldCodec<std::shared_ptr<AnimationClip>> {
    static void read(const nlohmann::json& j, std::shared_ptr<AnimationClip>& v, LoadContext& ctx);
    static void copy(const std::shared_ptr<AnimationClip>& s, std::shared_ptr<AnimationClip>& d, CloneContext&) {
        d = s;
    }
};

}  // namespace engine
