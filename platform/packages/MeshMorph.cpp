/*
 * Blends weighted vertex and normal deltas into a mesh that replaces the one the object was
 * drawing. The work rests on bind, which runs on first need, keeps one clone as the base and hands
 * a second to the renderer or filter; the fit check reads that base, so callers bind first.
 * Setters and added channels only raise a dirty flag. Then lateUpdate calls apply, which rebuilds
 * the output from the base and records the percents it used.
 */
#include "platform/packages/MeshMorph.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/TypeRegistry.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/Renderer.h"

namespace engine {

namespace {

// A NaN differs even from itself, so lateUpdate would see a change on each frame, and it would
// spread into the vertices. 150 becomes 100 and -5 becomes 0.
float percent100(float p) { return std::isnan(p) ? 0.0f : math::clamp(p, 0.0f, 100.0f); }

}  // namespace

void FieldCodec<MorphChannel>::read(const nlohmann::json& j, MorphChannel& c, LoadContext& ctx) {
    if (!j.is_object()) ctx.fail("a morph channel object, got " + describe(j));
    const std::string base = ctx.pointer;
    for (auto it = j.begin(); it != j.end(); ++it) {
        ctx.pointer = base + "/" + it.key();
        if (it.key() == "name") FieldCodec<std::string>::read(it.value(), c.name, ctx);
        else if (it.key() == "percent") FieldCodec<float>::read(it.value(), c.percent, ctx);
        else if (it.key() == "deltas") FieldCodec<std::vector<Vector3>>::read(it.value(), c.deltas, ctx);
        else if (it.key() == "normalDeltas") FieldCodec<std::vector<Vector3>>::read(it.value(), c.normalDeltas, ctx);
        else if (it.key() == "target") FieldCodec<std::string>::read(it.value(), c.target, ctx);
        else ctx.fail("name, percent, deltas, normalDeltas or target");
    }
    ctx.pointer = base;
    // Clamped after the loop, so the place of percent among the keys does not matter; without that
    // key the value already in c is clamped.
    c.percent = percent100(c.percent);
}

void MeshMorph::setPercent(int channel, float percent) {
    if (channel < 0 || channel >= channelCount()) return;
    float p = percent100(percent);
    if (channels[channel].percent != p) dirty_ = true;
    channels[channel].percent = p;
}

float MeshMorph::percent(int channel) const {
    return channel < 0 || channel >= channelCount() ? 0.0f : channels[channel].percent;
}

int MeshMorph::channelIndex(std::string_view name) const {
    for (int i = 0; i < channelCount(); ++i)
        if (channels[i].name == name) return i;
    return -1;
}

Renderer* MeshMorph::renderer() const {
    if (auto* s = getComponent<SkinnedMeshRenderer>()) return s;
    return getComponent<MeshRenderer>();
}

// A skinned renderer without a mesh gives false even when a MeshFilter has one. Nothing is stored
// on failure, so a later call tries again.
bool MeshMorph::bind() {
    if (out_) return true;
    std::shared_ptr<Mesh> source;
    auto* skinned = getComponent<SkinnedMeshRenderer>();
    auto* filter = getComponent<MeshFilter>();
    if (skinned) source = skinned->sharedMesh;
    else if (filter) source = filter->sharedMesh;
    if (!source) return false;
    base_ = source->clone();
    out_ = source->clone();
    if (skinned) skinned->sharedMesh = out_;
    else filter->setMesh(out_);
    return true;
}

bool MeshMorph::channelFits(const MorphChannel& c) const {
    std::size_t n = base_->vertices.size();
    return c.deltas.size() == n && (c.normalDeltas.empty() || c.normalDeltas.size() == n);
}

bool MeshMorph::addChannel(std::string name, std::vector<Vector3> deltas, std::vector<Vector3> normalDeltas) {
    MorphChannel c{std::move(name), 0, std::move(deltas), std::move(normalDeltas), {}};
    // Without a mesh there is nothing to compare with, so the channel is accepted and apply checks
    // the fit once bind succeeds.
    if (bind() && !channelFits(c)) {
        Log::warning("morph channel '" + c.name + "' does not fit the mesh of " + gameObject().name());
        return false;
    }
    channels.push_back(std::move(c));
    dirty_ = true;
    return true;
}

bool MeshMorph::addChannelFromTarget(std::string name, const Mesh& target) {
    if (!bind() || target.vertices.size() != base_->vertices.size()) {
        Log::warning("morph target for '" + name + "' does not fit the mesh of " + gameObject().name());
        return false;
    }
    std::vector<Vector3> d(target.vertices.size()), nd;
    // Base plus the whole delta gives the target: base x 1 and target x 3 make a delta of 2, so 50
    // percent puts x at 2.
    for (std::size_t i = 0; i < d.size(); ++i) d[i] = target.vertices[i] - base_->vertices[i];
    if (target.normals.size() == d.size() && base_->normals.size() == d.size()) {
        nd.resize(d.size());
        for (std::size_t i = 0; i < d.size(); ++i) nd[i] = target.normals[i] - base_->normals[i];
    }
    return addChannel(std::move(name), std::move(d), std::move(nd));
}

void MeshMorph::awake() {
    if (!bind()) return;
    for (auto& c : channels) {
        // Deltas already present win over the target. A target that does not load or differs in
        // vertex count leaves them empty for the fit check below.
        if (c.target.empty() || !c.deltas.empty()) continue;
        auto t = Mesh::load(c.target);
        if (!t || t->vertices.size() != base_->vertices.size()) continue;
        c.deltas.resize(t->vertices.size());
        for (std::size_t i = 0; i < c.deltas.size(); ++i) c.deltas[i] = t->vertices[i] - base_->vertices[i];
    }
    for (auto& c : channels)
        if (!channelFits(c)) Log::warning("morph channel '" + c.name + "' does not fit the mesh of " + gameObject().name());
    dirty_ = true;
    apply();
}

void MeshMorph::apply() {
    if (!bind()) return;
    const Mesh& base = *base_;
    Mesh& out = *out_;
    std::size_t n = base.vertices.size();
    // Starting from the base again keeps one blend from piling up on the last.
    out.vertices = base.vertices;
    out.normals = base.normals;
    bool normalsMoved = false;
    Vector3* v = out.vertices.data();
    Vector3* nm = out.normals.data();
    for (auto& c : channels) {
        if (c.percent == 0 || !channelFits(c)) continue;
        float w = c.percent / 100.0f;
        const Vector3* d = c.deltas.data();
        for (std::size_t i = 0; i < n; ++i) v[i] += d[i] * w;
        if (!c.normalDeltas.empty() && out.normals.size() == n) {
            const Vector3* nd = c.normalDeltas.data();
            for (std::size_t i = 0; i < n; ++i) nm[i] += nd[i] * w;
            normalsMoved = true;
        }
    }
    // Added deltas change a normal's length, so lengths are restored only if some channel moved
    // normals; otherwise the base's pass through unchanged.
    if (normalsMoved)
        for (std::size_t i = 0, count = out.normals.size(); i < count; ++i) {
            float len = glm::length(nm[i]);  // as math::normalized, without the call
            nm[i] = len > 1e-5f ? nm[i] / len : Vector3(0);
        }
    out.recalculateBounds();
    out.markChanged();
    applied_.clear();
    for (auto& c : channels) applied_.push_back(c.percent);
    dirty_ = false;
}

void MeshMorph::lateUpdate() {
    // Code can write a percent in the public channels without setting dirty_, so the values are
    // compared with applied_. A size mismatch sets changed first, which keeps the loop from
    // indexing past applied_. Without a mesh apply returns early and dirty_ stays set, so the next
    // frame tries again.
    bool changed = dirty_ || applied_.size() != channels.size();
    for (std::size_t i = 0; !changed && i < channels.size(); ++i) changed = applied_[i] != channels[i].percent;
    if (changed) apply();
}

void registerMeshMorphTypes() {
    registerType<MeshMorph>("MeshMorph")
        .field("channels", &MeshMorph::channels)
        .method("apply", &MeshMorph::apply);
}

}  // namespace engine
