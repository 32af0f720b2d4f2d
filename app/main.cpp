// The `minigames` program: list the scenes, play one in a window, or run one headless.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/Games.h"
#include "app/Run.h"
#include "platform/core/SceneRegistry.h"

namespace {

const char* kUsage =
    "usage:\n"
    "  minigames list\n"
    "  minigames play SCENE [--seed S] [--data-dir DIR] [--width W] [--height H]\n"
    "  minigames run SCENE --frames N [--input FILE] [--seed S] [--data-dir DIR] [--screenshot FILE.png]\n"
    "               [--width W] [--height H]\n"
    "  minigames --help\n"
    "SCENE is a name from `minigames list` or a scene resource path (\"kelvorrun/scene\").\n"
    "Exit codes: 0 ok, 1 failure, 2 bad arguments.\n";

// Returns the code for bad arguments, so callers can print and leave main in one statement;
// runScene uses 1 for its own failures.
int usageError(const std::string& msg) {
    std::fprintf(stderr, "minigames: %s\n%s", msg.c_str(), kUsage);
    return 2;
}

// Accepts a decimal number only if it fills the whole string and lies in lo..hi, both included:
// "12" passes, "12x" and "" do not. A null s, which is what a missing option value gives, also
// fails. On failure out is left as it was.
bool parseInt(const char* s, long long lo, long long hi, long long& out) {
    if (!s || !*s) return false;
    char* end = nullptr;
    // strtoll sets errno on overflow but never clears it, so an older error would otherwise reject
    // a good number.
    errno = 0;
    long long v = std::strtoll(s, &end, 10);
    if (errno != 0 || *end != '\0' || v < lo || v > hi) return false;
    out = v;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) return usageError("missing command");
    const std::string& cmd = args[0];
    if (cmd == "--help" || cmd == "-h" || cmd == "help") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    // Must precede both the listing and runScene, which read the scene registry. Help is answered
    // earlier and does without it.
    registerAllGames();
    if (cmd == "list") {
        if (args.size() != 1) return usageError("list takes no arguments");
        std::string family;
        for (auto& e : engine::registeredScenes()) std::printf("%-10s %-14s %-28s %s\n", e.family.c_str(), e.name.c_str(), e.path.c_str(), e.title.c_str());
        return 0;
    }
    if (cmd != "run" && cmd != "play") return usageError("unknown command: " + cmd);
    // The second test is a prefix check, so "run --frames 10" is reported as lacking a scene
    // instead of taking the option for its name.
    if (args.size() < 2 || args[1].rfind("--", 0) == 0) return usageError(cmd + " needs a SCENE");
    RunOptions opt;
    opt.scene = args[1];
    opt.window = cmd == "play";
    bool haveFrames = false;
    for (std::size_t i = 2; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the argument after the option and moves i onto it, so the loop does not read the
        // value as an option. Returns null when the option is the last argument.
        auto value = [&](const char* what) -> const char* {
            if (i + 1 >= args.size()) return nullptr;
            (void)what;
            return args[++i].c_str();
        };
        long long n = 0;
        if (a == "--frames") {
            if (!parseInt(value("frames"), 0, 100000000, n)) return usageError("--frames needs a count >= 0");
            opt.frames = static_cast<int>(n);
            haveFrames = true;
        } else if (a == "--seed") {
            // The upper bound is the largest 32-bit unsigned value, so the cast below loses
            // nothing.
            if (!parseInt(value("seed"), 0, 4294967295LL, n)) return usageError("--seed needs an integer 0..4294967295");
            opt.seed = static_cast<std::uint32_t>(n);
        } else if (a == "--width" || a == "--height") {
            if (!parseInt(value("size"), 16, 8192, n)) return usageError(a + " needs a size 16..8192");
            (a == "--width" ? opt.width : opt.height) = static_cast<int>(n);
        } else if (a == "--input" || a == "--data-dir" || a == "--screenshot") {
            const char* v = value("path");
            if (!v) return usageError(a + " needs a path");
            (a == "--input" ? opt.inputFile : a == "--data-dir" ? opt.dataDir : opt.screenshot) = v;
        } else {
            return usageError("unknown option: " + a);
        }
    }
    // Tracked by a flag because an explicit --frames 0 is valid for run and equals the default.
    // For play the option may be left out, as 0 means no limit.
    if (!opt.window && !haveFrames) return usageError("run needs --frames N");
    return runScene(opt);
}
