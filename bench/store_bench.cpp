// Preference store costs: a read of a key that is set, and a write (written through to the file).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "platform/services/PreferenceStore.h"

using namespace engine;

namespace {

// The process id in the directory name keeps benchmark processes that run at the same time apart.
// Both benchmarks in one process get the same path, so each removes the directory when it ends.
std::filesystem::path benchFile() {
    auto dir = std::filesystem::temp_directory_path() / ("minigames-store-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    return dir / "prefs.sqlite";
}

void BM_StoreGetInt(benchmark::State& state) {
    auto file = benchFile();
    {
        PreferenceStore s(file);
        // These fifty keys make the timed read pick one key among 51.
        for (int i = 0; i < 50; ++i) s.setInt("key_" + std::to_string(i), i);
        s.setInt("current_level", 5);
        for (auto _ : state) benchmark::DoNotOptimize(s.getInt("current_level"));
    }
    // The inner block has ended, so the store is destroyed before its directory is deleted.
    std::filesystem::remove_all(file.parent_path());
}

void BM_StoreSetInt(benchmark::State& state) {
    auto file = benchFile();
    {
        PreferenceStore s(file);
        int v = 0;
        // The value rises on each pass, so no write repeats the one before it.
        for (auto _ : state) s.setInt("coins", ++v);
    }
    std::filesystem::remove_all(file.parent_path());
}

}  // namespace

BENCHMARK(BM_StoreGetInt);
BENCHMARK(BM_StoreSetInt);
