#pragma once
// Blend-shape channels on a mesh: each channel moves every vertex by its own delta, scaled by the
// channel's percent (0 = none, 100 = the whole delta). The morph keeps the base mesh and writes the
// blended vertices into the drawn mesh on the CPU, before drawing, whenever a percent changed. It
// drives the SkinnedMeshRenderer on its object, or else the MeshFilter.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/FieldCodec.h"
#include "platform/core/Math.h"

namespace engine {

class Mesh;
class Renderer;

// One channel: a delta per base vertex (and optionally per normal) and its current percent.
struct MorphChannel {
    std::string name;
    float percent = 0;
    std::vector<Vector3> deltas;
    std::vector<Vector3> normalDeltas;  // empty, or one per vertex
    std::string target;                 // a mesh whose vertices minus the base's give the deltas
};

template <>
struct FieldCodec<MorphChannel> {
    // {"name": s, "percent": p, "deltas": [[x, y, z], ...], "normalDeltas": [...], "target": mesh path};
    // a target mesh gives the deltas as its vertices minus the base's (read when the morph awakes).
    static void read(const nlohmann::json& j, MorphChannel& c, LoadContext& ctx);
    static void copy(const MorphChannel& s, MorphChannel& d, CloneContext&) { d = s; }
};

class MeshMorph : public Behaviour {
public:
    std::vector<MorphChannel> channels;

    // Percents are kept in [0, 100]; a NaN reads as 0. Out-of-range channels are ignored.
    void setPercent(int channel, float percent);
    // The channel's percent; 0 when out of range.
    float percent(int channel) const;
    int channelCount() const { return static_cast<int>(channels.size()); }
    // Index of the named channel, or -1.
    int channelIndex(std::string_view name) const;
    // Adds a channel; false (nothing added, a log line) when the delta count differs from the base's
    // vertex count.
    bool addChannel(std::string name, std::vector<Vector3> deltas, std::vector<Vector3> normalDeltas = {});
    // Adds a channel that morphs the base into `target` (same vertex count).
    bool addChannelFromTarget(std::string name, const Mesh& target);
    // Writes the blended mesh now.
    void apply();
    // The renderer that draws the morphed mesh (skinned, or the MeshRenderer), or nullptr.
    Renderer* renderer() const;
    // The unmorphed mesh (a copy taken at awake), or nullptr without a mesh.
    const Mesh* baseMesh() const { return base_.get(); }
    // The mesh written to.
    std::shared_ptr<Mesh> morphedMesh() const { return out_; }

    void awake() override;
    void lateUpdate() override;

private:
    bool bind();
    bool channelFits(const MorphChannel& c) const;
    std::shared_ptr<Mesh> base_;
    std::shared_ptr<Mesh> out_;
    std::vector<float> applied_;  // the percents last written
    bool dirty_ = true;
};

// The registration block of MeshMorph; listed in registerPlatformTypes.
void registerMeshMorphTypes();

}  // namespace engine
