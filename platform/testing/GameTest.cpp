/*
 * Drives a Harness the way a player would and reads back the results. Tapping resolves a path to a
 * screen point, then feeds that point to the harness as input. The event helpers scan the recorded
 * analytics history, so their answers cover everything since its last clear. Offscreen drawing
 * installs a renderer globally for the lifetime of one object.
 */
#include "platform/testing/GameTest.h"

#include <cstdlib>

#include "platform/core/GameObject.h"
#include "platform/render/GlBackend.h"
#include "platform/render/OffscreenContext.h"
#include "platform/render/RenderBackend.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/Texture.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace engine::testing {

std::optional<Vector2> screenPointOfPath(Harness& h, std::string_view path) {
    GameObject* g = h.find(path);
    if (!g) return std::nullopt;
    // Layout has to be current before the rect is read, or the point could come from an earlier
    // arrangement.
    Canvas::forceUpdateCanvases();
    if (auto* rt = g->getComponent<RectTransform>()) rt->placeChain();
    return h.screenPointOf(*g);
}

bool tapPath(Harness& h, std::string_view path, int holdFrames) {
    std::optional<Vector2> p = screenPointOfPath(h, path);
    if (!p) return false;
    h.tap(*p, holdFrames);
    return true;
}

std::string textAt(Harness& h, std::string_view path) {
    GameObject* g = h.scene().findPath(path);
    auto* t = g ? g->getComponent<Text>() : nullptr;
    return t ? t->text : "<none>";
}

OffscreenDrawing::OffscreenDrawing() {
    // The context comes before the backend that draws with it; error_ takes the message of
    // whichever step failed.
    context_ = OffscreenContext::create(&error_);
    std::unique_ptr<GlBackend> gl;
    if (context_) gl = GlBackend::create(GlBackend::Target::Offscreen, &error_);
    if (!gl) return;
    Graphics::setBackend(std::move(gl));
    ready_ = true;
}

OffscreenDrawing::~OffscreenDrawing() {
    // Runs while context_ still exists, since members are destroyed after this body.
    if (ready_) Graphics::setBackend(nullptr);
}

std::shared_ptr<Texture> OffscreenDrawing::capture(Harness& h) {
    if (!ready_) return nullptr;
    h.scene().system<RenderSystem>();
    // Rendering stays enabled on the harness afterwards, and the step advances the game by one
    // frame.
    h.engine().setRenderEnabled(true);
    h.step();
    return Graphics::backend().capture();
}

std::string screenshotPath(const Harness& h, const char* envVar, const char* fileName) {
    const char* out = std::getenv(envVar);
    return out ? std::string(out) : (h.dataDir() / fileName).string();
}

int countEvents(std::string_view kind) {
    int n = 0;
    for (const AnalyticsEvent& e : Analytics::events())
        if (e.kind == kind) ++n;
    return n;
}

int countFinished(bool won) {
    int n = 0;
    for (const AnalyticsEvent& e : Analytics::events())
        if (e.kind == "level_finished" && e.won == won) ++n;
    return n;
}

// Points into the recorded list, so a further event or a clear can invalidate it.
const AnalyticsEvent* lastEvent(std::string_view kind) {
    const auto& events = Analytics::events();
    for (auto it = events.rbegin(); it != events.rend(); ++it)
        if (it->kind == kind) return &*it;
    return nullptr;
}

}  // namespace engine::testing
