#pragma once
// Running a scene: headless for a number of frames, or in a window until it is closed.
#include <cstdint>
#include <string>

struct RunOptions {
    std::string scene;
    bool window = false;
    int frames = 0;
    std::uint32_t seed = 0;
    int width = 540;
    int height = 960;
    std::string inputFile;
    std::string dataDir;
    std::string screenshot;
};

// Returns the exit code: 0 ok, 1 failure (with a message on stderr).
int runScene(const RunOptions& opt);
