/*
 * Stateless helpers for level curves, paths, time, stack logging, animator timing and a walk round
 * a grid's border. Apart from documentFilePath, which builds on backDir, no helper here calls
 * another, so their order of use is free. A null animator, an unreadable file or an empty callback
 * gives 0 or no work instead of an error.
 */
#include "framework/helpers/UtilsMisc.h"

#include <chrono>
#include <cmath>
#include <execinfo.h>
#include <filesystem>

#include "platform/animation/Animator.h"
#include "platform/animation/AnimatorController.h"
#include "platform/core/Log.h"
#include "platform/services/Analytics.h"
#include "platform/services/PreferenceStore.h"

float UtilsMisc::getValueByLevel(float min, float max, int level) {
    // Each level closes a tenth of the gap that is left: from 10 to 20, level 1 gives 11 and level
    // 2 gives 11.9.
    return min + (max - min) * (1.0f - std::pow(0.9f, static_cast<float>(level)));
}

std::string UtilsMisc::findNameFromUrl(std::string_view) { return {}; }

std::string UtilsMisc::findExtNameFromUrl(std::string_view url) {
    auto dot = url.rfind('.');
    return dot == std::string_view::npos ? std::string() : std::string(url.substr(dot + 1));
}

std::string UtilsMisc::backDir(std::string_view path) {
    auto slash = path.rfind('/');
    // Tried only when the path has no "/" at all, so "a/b\c" gives "a".
    if (slash == std::string_view::npos) slash = path.rfind('\\');
    return std::string(slash == std::string_view::npos ? path : path.substr(0, slash));
}

std::string UtilsMisc::documentFilePath(int docId) {
    // Only builds text and creates no folder: a data folder "/x/files" with docId 3 gives
    // "/x/Documents/doc_3".
    std::string dir = backDir(engine::PreferenceStore::dataDir().string()) + "/Documents";
    if (docId != -1) dir += "/doc_" + std::to_string(docId);
    return dir;
}

long UtilsMisc::getFileSize(const std::string& fileName) {
    std::error_code ec;
    auto size = std::filesystem::file_size(fileName, ec);
    return ec ? 0 : static_cast<long>(size);
}

long UtilsMisc::GetTimeStamp(bool useSeconds) {
    using namespace std::chrono;
    // The fraction is kept so that rounding happens once, after the division: 1500 ms and 2500 ms
    // both give 2 seconds.
    double ms = duration<double, std::milli>(system_clock::now().time_since_epoch()).count();
    return static_cast<long>(std::nearbyint(useSeconds ? ms / 1000.0 : ms));
}

void UtilsMisc::printStackLog() {
    void* frames[64];
    int n = backtrace(frames, 64);
    std::string text = "Stack Info:";
    // The names come in one allocated block, so a single free releases them all; when it is null,
    // just the heading is logged.
    if (char** names = backtrace_symbols(frames, n)) {
        for (int i = 0; i < n; ++i) text += std::string("\n") + names[i];
        free(names);
    }
    engine::Log::info(text);
}

void UtilsMisc::callMainActivityJavaFunction(const std::string& methodName, const std::vector<std::string>& args) {
    engine::AndroidBridge::call(methodName, args);
}

void UtilsMisc::loopSquareCircle(int width, int height, const std::function<void(engine::Vector2)>& callback, bool cap) {
    if (!callback) return;
    const engine::Vector2 s(static_cast<float>(-(width / 2)), static_cast<float>(-(height / 2)));
    auto cell = [&](int x, int y) { callback(s + engine::Vector2(static_cast<float>(x), static_cast<float>(y))); };
    // Each side stops one cell before its far corner, where the next side starts, so no corner
    // comes twice. A 3 x 3 grid gives 8 calls, and `cap` adds a ninth at the start cell.
    for (int i = 0; i <= width - 2; ++i) cell(i, 0);
    for (int i = 0; i <= height - 2; ++i) cell(width - 1, i);
    for (int i = 0; i <= width - 2; ++i) cell(width - 1 - i, height - 1);
    for (int i = 0; i <= (cap ? height - 1 : height - 2); ++i) cell(0, height - 1 - i);
}

float UtilsMisc::getCurrentAnimationTime(engine::Animator* animator) {
    if (!animator) return 0;
    engine::AnimatorStateInfo info = animator->getCurrentAnimatorStateInfo(0);
    // The whole part of normalizedTime counts finished loops: 2.25 in a 4-second state gives 1
    // second.
    return info.length * (info.normalizedTime - std::floor(info.normalizedTime));
}

float UtilsMisc::getAnimationClipLength(engine::Animator* animator, std::string_view stateName) {
    if (!animator || stateName.empty() || !animator->runtimeAnimatorController()) return 0;
    for (const auto& clip : animator->runtimeAnimatorController()->animationClips())
        if (clip.name == stateName) return clip.length;
    return 0;
}
