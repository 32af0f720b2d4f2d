/*
 * Keeps three independent histories, for level events, haptic pulses and bridge calls, each in its
 * own function-local static vector that grows until its clear(). An entry is recorded first and
 * then logged, so tests can read back what a game did. Level events take one more step: append()
 * also writes them as a JSON line while file output is on.
 */
#include "platform/services/Analytics.h"

#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/core/Log.h"
#include "platform/services/PreferenceStore.h"

namespace engine {

namespace {
std::vector<AnalyticsEvent>& events_() {
    static std::vector<AnalyticsEvent> e;
    return e;
}
bool s_fileOutput = true;

void append(const AnalyticsEvent& e) {
    events_().push_back(e);
    nlohmann::json j{{"event", e.kind}, {"level", e.level}};
    // A started event carries placeholder won and score values, so its line holds just event and
    // level.
    if (e.kind == "level_finished") {
        j["won"] = e.won;
        j["score"] = e.score;
        j["properties"] = e.properties;
    }
    Log::info("analytics: " + j.dump());
    if (!s_fileOutput) return;
    // A failed directory creation is not reported here; the stream then fails to open and the line
    // is skipped, leaving the memory and log records.
    std::error_code ec;
    auto dir = PreferenceStore::dataDir();
    std::filesystem::create_directories(dir, ec);
    std::ofstream out(dir / "analytics.jsonl", std::ios::app);
    if (out) out << j.dump() << '\n';
}
}  // namespace

void Analytics::levelStarted(const std::string& level) { append({"level_started", level, false, 0, {}}); }

void Analytics::levelFinished(bool won, float score, const std::string& level,
                              const std::map<std::string, std::string>& properties) {
    append({"level_finished", level, won, score, properties});
}

const std::vector<AnalyticsEvent>& Analytics::events() { return events_(); }
void Analytics::clear() { events_().clear(); }
void Analytics::setFileOutput(bool on) { s_fileOutput = on; }

namespace {
std::vector<Haptics::Impact>& impacts() {
    static std::vector<Haptics::Impact> v;
    return v;
}
std::vector<std::string>& bridgeCalls() {
    static std::vector<std::string> v;
    return v;
}
}  // namespace

void Haptics::impact(Impact kind) {
    // Indexed by the enum's value, so the order must match Light, Medium, Heavy.
    static const char* names[] = {"light", "medium", "heavy"};
    impacts().push_back(kind);
    Log::info(std::string("haptic: ") + names[static_cast<int>(kind)]);
}
const std::vector<Haptics::Impact>& Haptics::played() { return impacts(); }
void Haptics::clear() { impacts().clear(); }

void AndroidBridge::call(const std::string& method, const std::vector<std::string>& args) {
    std::string line = method + "(";
    // "show" with arguments a and b is recorded as "show(a, b)", without arguments as "show()".
    for (std::size_t i = 0; i < args.size(); ++i) line += (i ? ", " : "") + args[i];
    line += ")";
    bridgeCalls().push_back(line);
    Log::info("android bridge: " + line);
}
const std::vector<std::string>& AndroidBridge::calls() { return bridgeCalls(); }
void AndroidBridge::clear() { bridgeCalls().clear(); }

}  // namespace engine
