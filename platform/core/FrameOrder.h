#pragma once
// The order of one frame (Engine::step), in one place:
//
//  1. Sample input (pointer, keys) for this frame.
//  2. Scene systems' beginFrame: UI pointer events (clicks fire here).
//  3. start() for components that have not started yet.
//  4. Fixed steps while the time accumulator allows (0.02 s each): every component's fixedUpdate,
//     then the systems' fixedStep (physics step, then its trigger and collision events).
//  5. start() for components created during the fixed steps.
//  6. update() on every started, enabled component of an active object.
//  7. Due delayed calls, then routines.
//  8. lateUpdate().
//  9. Scene systems' lateFrame.
// 10. Deferred destroys (end-of-frame and timed ones that are due); freed memory.
// 11. Render, when a renderer is attached.
//
// awake() and onEnable() run when an object becomes active in the hierarchy: at once when it is
// instantiated or created active, or when it or an ancestor is activated. onDisable() runs when it
// leaves the active hierarchy or its component is disabled, and before onDestroy().
namespace engine {

enum class FramePhase {
    Input,
    BeginFrame,
    Start,
    FixedUpdate,
    SystemsFixedStep,
    Update,
    DelayedCalls,
    LateUpdate,
    LateFrame,
    Destroy,
    Render,
};

}  // namespace engine
