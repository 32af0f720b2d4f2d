#pragma once
// The level curve, animator timings, file and path helpers, the time stamp, the phone bridge and
// the walk around a grid's border.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Math.h"

namespace engine {
class Animator;
}

struct UtilsMisc {
    // min + (max - min) * (1 - 0.9^level): min at level 0, approaching max as the level grows.
    static float getValueByLevel(float min, float max, int level);
    // Seconds into the current loop of the animator's current state (first layer).
    static float getCurrentAnimationTime(engine::Animator* animator);
    // Length of the controller's first clip named `stateName`; 0 for any missing input.
    static float getAnimationClipLength(engine::Animator* animator, std::string_view stateName);

    // Always the empty text.
    static std::string findNameFromUrl(std::string_view url);
    // The text after the last ".", or the empty text.
    static std::string findExtNameFromUrl(std::string_view url);
    // The text before the last "/", else before the last "\", else the path itself.
    static std::string backDir(std::string_view path);
    // The app's documents folder (beside its data folder), or a document in it when docId is not -1.
    static std::string documentFilePath(int docId = -1);
    // Size in bytes, 0 when the file does not exist.
    static long getFileSize(const std::string& fileName);
    // Seconds (or milliseconds) since 1970-01-01 00:00 UTC, rounded to nearest (halves to even).
    static long GetTimeStamp(bool useSeconds = true);
    // Writes "Stack Info:" and the current call stack to the debug log.
    static void printStackLog();
    // Calls a method of the phone's activity through the engine's bridge.
    static void callMainActivityJavaFunction(const std::string& methodName, const std::vector<std::string>& args = {});

    // Walks the border cells of a width x height grid centred on the origin, once round (back to the
    // start cell when `cap`).
    static void loopSquareCircle(int width, int height, const std::function<void(engine::Vector2)>& callback,
                                 bool cap = false);
};
