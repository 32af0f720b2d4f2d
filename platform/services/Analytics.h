#pragma once
// Level events for the publisher's analytics: recorded in memory and appended as JSON lines
// to analytics.jsonl in the data directory.
#include <map>
#include <string>
#include <vector>

namespace engine {

struct AnalyticsEvent {
    std::string kind;  // "level_started" or "level_finished"
    std::string level;
    bool won = false;
    float score = 0;
    std::map<std::string, std::string> properties;
};

class Analytics {
public:
    static void levelStarted(const std::string& level);
    static void levelFinished(bool won, float score, const std::string& level,
                              const std::map<std::string, std::string>& properties = {});
    static const std::vector<AnalyticsEvent>& events();
    static void clear();
    // Off: events are only recorded in memory.
    static void setFileOutput(bool on);
};

// Short haptic pulses; logged and recorded (the desktop has no vibration motor).
class Haptics {
public:
    enum class Impact { Light, Medium, Heavy };
    static void impact(Impact kind);
    static const std::vector<Impact>& played();
    static void clear();
};

// The phone's activity bridge: calls are logged and recorded.
class AndroidBridge {
public:
    static void call(const std::string& method, const std::vector<std::string>& args = {});
    static const std::vector<std::string>& calls();
    static void clear();
};

}  // namespace engine
