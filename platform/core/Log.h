#pragma once
// The debug log: one line per call, kept in memory for tests and echoed to stderr when asked.
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Log {
public:
    static void info(std::string_view line);
    static void warning(std::string_view line);
    static void error(std::string_view line);
    // Lines written since the last clear.
    static const std::vector<std::string>& lines();
    static bool contains(std::string_view fragment);
    static void clear();
    static void setEcho(bool echo);
    static bool echoing();
};

}  // namespace engine
