#pragma once
// Frame and physics-step timing, set by the engine each frame.
namespace engine {

class Time {
public:
    // Scaled frame time; inside fixedUpdate and the physics step it is the fixed step.
    static float deltaTime() { return s_inFixed ? s_fixedDeltaTime : s_deltaTime; }
    static float unscaledDeltaTime() { return s_unscaledDeltaTime; }
    static float fixedDeltaTime() { return s_fixedDeltaTime; }
    static void setFixedDeltaTime(float dt);
    static float timeScale() { return s_timeScale; }
    static void setTimeScale(float s) { s_timeScale = s > 0 ? s : 0; }  // NaN reads as 0
    // Scaled time since the scene started.
    static float time() { return s_time; }
    static float unscaledTime() { return s_unscaledTime; }
    static float realtimeSinceStartup() { return s_unscaledTime; }
    static float fixedTime() { return s_fixedTime; }
    static long frameCount() { return s_frameCount; }
    static bool inFixedTimeStep() { return s_inFixed; }
    // Upper bound of one frame's scaled delta.
    static float maximumDeltaTime() { return s_maximumDeltaTime; }
    static int targetFrameRate() { return s_targetFrameRate; }
    static void setTargetFrameRate(int fps) { s_targetFrameRate = fps; }

private:
    friend class Engine;
    static void reset();
    static inline float s_deltaTime = 0;
    static inline float s_unscaledDeltaTime = 0;
    static inline float s_fixedDeltaTime = 0.02f;
    static inline float s_timeScale = 1;
    static inline float s_time = 0;
    static inline float s_unscaledTime = 0;
    static inline float s_fixedTime = 0;
    static inline long s_frameCount = 0;
    static inline bool s_inFixed = false;
    static inline float s_maximumDeltaTime = 1.0f / 3.0f;
    static inline int s_targetFrameRate = -1;
};

}  // namespace engine
