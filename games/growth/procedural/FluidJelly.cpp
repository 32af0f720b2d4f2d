/*
 * Drives a fluid solver and shows its dye on the object's material. Every step goes through
 * stepWith, whether it comes from the frame update or from addFluid, and draws its injection from
 * the front of the queue or from the mouse test. The step counter ties the readbacks to the
 * solver: texture2D refreshes its copy when the counter has moved, and the colour queries all read
 * that copy. ensureSolver lets steps and readbacks happen before start.
 */
#include "games/growth/procedural/FluidJelly.h"

#include <algorithm>
#include <cmath>

#include "games/growth/procedural/FluitInjecter.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Time.h"
#include "platform/core/TypeRegistry.h"
#include "platform/input/Input.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/Renderer.h"
#include "platform/render/Texture.h"

using namespace engine;

namespace StableFluids {

namespace {
// On a 512 x 512 dye this visits 0, 50 and so on to 500 on each axis, 121 samples in all.
constexpr int kSampleStride = 50;
// A squared distance, equal to 0.3 in RGB space; comparing squares avoids a root per sample.
constexpr float kNearColor = 0.09f;

// Alpha is left out, so coverage does not affect how close two colours are.
float distance2(const Color& a, const Color& b) {
    const float r = a.r - b.r, g = a.g - b.g, bl = a.b - b.b;
    return r * r + g * g + bl * bl;
}
}  // namespace

void FluidJelly::awake() {
    // Gives grid() valid sizes before a solver exists.
    _grid = FluidGrid::make(_resolution, _textureWidth, _textureHeight);
}

void FluidJelly::start() {
    ensureSolver();
    if (auto* r = gameObject().getComponent<Renderer>()) _material = r->material();
    if (_material) _material->setMainTexture(_solver->displayTexture());
}

void FluidJelly::ensureSolver() {
    if (_solver) return;
    // Worked out again because the size settings may have changed since awake.
    _grid = FluidGrid::make(_resolution, _textureWidth, _textureHeight);
    _solver = makeFluidSolver(_grid, backend, _compute, _shader);
}

void FluidJelly::setSolver(std::unique_ptr<FluidSolver> s) {
    if (!s) return;
    _solver = std::move(s);
    // The readbacks index by _grid, so it must match the new solver's dye.
    _grid = _solver->grid();
    // The step count does not change here, so the cached copy would pass as current; -1 never
    // equals a count that starts at 0 and rises.
    _texture2DStep = -1;
    if (_material) _material->setMainTexture(_solver->displayTexture());
}

void FluidJelly::update() { UpdateFluid(); }

void FluidJelly::lateUpdate() {
    // The shown picture follows the dye once a frame, however many steps ran.
    if (_material && _solver) _material->setMainTexture(_solver->displayTexture());
}

void FluidJelly::onDestroy() {
    // The material is shared and may outlive this component, so it lets go of the picture before
    // the solver is released.
    if (_material && _solver) _material->setMainTexture(nullptr);
    _solver.reset();
}

// The new entry joins the back while the step serves the front, so with others waiting this step
// injects the oldest one instead.
void FluidJelly::addFluid(float amount, const Color& clr, Vector2 uv) {
    _fluidInfos.push_back(FluidInfo{amount, clr, uv});
    UpdateFluid();
}

FluidJelly::FluidInfo* FluidJelly::getFirstFluidInfo() { return _fluidInfos.empty() ? nullptr : &_fluidInfos.front(); }

bool FluidJelly::getUV(FluidInfo& info) const {
    if (!Input::getMouseButton(0)) return false;
    Camera* cam = Camera::main();
    if (!cam) return false;
    const Vector3 mp = Input::mousePosition();
    RaycastHit hit;
    if (!Physics::raycast(cam->screenPointToRay(Vector2(mp.x, mp.y)), hit)) return false;
    // The nearest hit must be this object; another collider in front blocks the test. info is
    // written only on success.
    if (!hit.collider || &hit.collider->gameObject() != &gameObject()) return false;
    info = FluidInfo{Time::deltaTime(), Color::red(), hit.textureCoord};
    return true;
}

void FluidJelly::UpdateFluid() { stepWith(Time::deltaTime()); }

void FluidJelly::stepWith(float frameTime) {
    ensureSolver();
    // A paused or broken clock steps with 0: nothing moves, nothing turns into NaN.
    const float dt = std::isfinite(frameTime) && frameTime > 0 ? frameTime : 0.0f;
    FluidInfo mouse;
    FluidInfo* info = getFirstFluidInfo();
    bool fromMouse = false;
    // The pointer takes precedence, and the queue is neither used nor drained during such a step.
    if (mouseTestEnabled && getUV(mouse)) {
        info = &mouse;
        fromMouse = true;
    }
    const Vector2 origin = info ? info->uvPoint - Vector2(0.5f) : Vector2(0);
    // An entry queued with no time left still gets one step, without dye or force, and is then
    // removed.
    const bool injecting = info && info->amount > 0;

    // This returns a fresh FluidStep, so the fields set below must be filled in again for each
    // step.
    FluidStep s = stepWeights(_grid.ny, dt, _viscosity);
    s.time = Time::time();
    s.forceOrigin = origin;
    s.forceExponent = std::isfinite(_exponent) ? std::max(_exponent, 0.0f) : 0.0f;
    if (injecting) {
        const Vector2 r = Random::insideUnitCircle();
        // A new random direction each step; with _force at 300 the length is at most 300 * 0.025 =
        // 7.5.
        s.forceVector = r * (_force * kForceScale);
    }
    // With nothing to inject, the dye origin is moved so far off that the injection does not reach
    // the surface.
    const float k = injecting ? 0.0f : kFarOffset;
    s.dyeOrigin = origin + Vector2(k);
    if (info) _injectionColor = info->color;
    s.injectionColor = _injectionColor;
    _solver->step(s);
    _last = s;
    // Also marks the copy behind texture2D as out of date.
    ++_steps;

    if (info) {
        // info may point into _fluidInfos, so nothing between its lookup and here may change the
        // queue. With frames of 0.02 s an amount of 0.05 goes to 0.03, 0.01 and -0.01, so it lasts
        // three steps. The negated test below also drops an entry whose amount has become NaN.
        info->amount -= frameTime;
        if (!fromMouse && !(info->amount > 0)) _fluidInfos.erase(_fluidInfos.begin());
    }
}

// The copy is what an 8-bit picture of the dye holds: a texel whose coverage rounds to 0 is undyed, and
// a dyed texel's colour is its dye colour (the stored colour divided by the coverage).
const std::vector<Color>& FluidJelly::texture2D() {
    ensureSolver();
    if (_texture2DStep != _steps) {
        _solver->readDye(_texture2D);
        for (Color& c : _texture2D) {
            // Coverage 0.001 scales to 0.255 and rounds to 0, undyed; 0.5 becomes 128 / 255. A
            // coverage that is not finite counts as undyed.
            const float a = std::isfinite(c.a) ? std::round(std::clamp(c.a, 0.0f, 1.0f) * 255.0f) / 255.0f : 0.0f;
            if (a == 0) {
                c = Color::clear();
                continue;
            }
            // Here a is at least 1 / 255, so the division is defined. Taking the larger value also
            // handles coverage above 1: at 2, the colour is halved while a stays 1.
            const float k = 1.0f / std::max(c.a, a);
            auto ch = [k](float v) { return std::isfinite(v) ? std::clamp(v * k, 0.0f, 1.0f) : 0.0f; };
            c = Color(ch(c.r), ch(c.g), ch(c.b), a);
        }
        _texture2DStep = _steps;
    }
    return _texture2D;
}

Color FluidJelly::getPixelColor(Vector2 uv) {
    const auto& px = texture2D();
    const int w = _grid.textureWidth, h = _grid.textureHeight;
    if (px.size() != static_cast<std::size_t>(w) * h) return Color::clear();
    // uv 1 (and anything outside) reads the edge texel.
    auto texel = [](float f, int n) {
        if (!std::isfinite(f)) return 0;
        // With n = 512, 0.5 gives texel 256, while 1 gives 512 and is pulled back to 511.
        return std::clamp(static_cast<int>(std::clamp(f, 0.0f, 1.0f) * static_cast<float>(n)), 0, n - 1);
    };
    return px[static_cast<std::size_t>(texel(uv.y, h)) * w + texel(uv.x, w)];
}

// Undyed samples are left out of the total, so 10 near ones among 40 dyed give 0.25. Returns 0
// when nothing is dyed.
float FluidJelly::calculateColorPercent(const Color& color1) {
    const auto& px = texture2D();
    const int w = _grid.textureWidth, h = _grid.textureHeight;
    int counted = 0, near = 0;
    for (int y = 0; y < h; y += kSampleStride)
        for (int x = 0; x < w; x += kSampleStride) {
            const Color& c = px[static_cast<std::size_t>(y) * w + x];
            if (c.a == 0) continue;
            ++counted;
            if (distance2(c, color1) < kNearColor) ++near;
        }
    return counted ? static_cast<float>(near) / static_cast<float>(counted) : 0.0f;
}

float FluidJelly::calculateResult(const Color& color1, const Color& color2) {
    const auto& px = texture2D();
    const int w = _grid.textureWidth, h = _grid.textureHeight;
    int counted = 0, nearer = 0;
    for (int y = 0; y < h; y += kSampleStride)
        for (int x = 0; x < w; x += kSampleStride) {
            const Color& c = px[static_cast<std::size_t>(y) * w + x];
            if (c.a == 0) continue;
            ++counted;
            // A tie counts for color2, so two equal colours give 0 on a dyed surface.
            if (distance2(c, color1) < distance2(c, color2)) ++nearer;
        }
    return counted ? static_cast<float>(nearer) / static_cast<float>(counted) : 0.5f;
}

void registerFluidTypes() {
    registerType<FluidJelly>("FluidJelly")
        .field("_resolution", &FluidJelly::_resolution)
        .field("_viscosity", &FluidJelly::_viscosity)
        .field("_force", &FluidJelly::_force)
        .field("_exponent", &FluidJelly::_exponent)
        .field("_textureWidth", &FluidJelly::_textureWidth)
        .field("_textureHeight", &FluidJelly::_textureHeight)
        .field("mouseTestEnabled", &FluidJelly::mouseTestEnabled)
        .field("_compute", &FluidJelly::_compute)
        .field("_shader", &FluidJelly::_shader)
        .field("backend", &FluidJelly::backend);
    registerType<FluitInjecter>("FluitInjecter")
        .field("amount", &FluitInjecter::amount)
        .field("length", &FluitInjecter::length)
        .field("color", &FluitInjecter::color)
        .field("mode", &FluitInjecter::mode);
}

}  // namespace StableFluids
