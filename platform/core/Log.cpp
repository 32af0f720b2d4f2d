/*
 * Appends each message to one in-memory list shared by all severities, and copies it to stderr
 * while echo is on. The list is bounded, and the severity prefix appears only in the echo, so
 * searches see the bare text.
 */
#include "platform/core/Log.h"

#include <cstdio>

namespace engine {

namespace {
std::vector<std::string>& store() {
    static std::vector<std::string> s;
    return s;
}
bool s_echo = false;
constexpr std::size_t kMaxLines = 20000;

void write(const char* prefix, std::string_view line) {
    auto& s = store();
    // At 20000 lines the oldest 10000 go in one erase, so the cost of shifting isn't paid on every
    // write.
    if (s.size() >= kMaxLines) s.erase(s.begin(), s.begin() + kMaxLines / 2);
    s.emplace_back(line);
    // A string_view need not end in a null, so its length is passed as the precision.
    if (s_echo) std::fprintf(stderr, "%s%.*s\n", prefix, static_cast<int>(line.size()), line.data());
}
}  // namespace

void Log::info(std::string_view line) { write("", line); }
void Log::warning(std::string_view line) { write("warning: ", line); }
void Log::error(std::string_view line) { write("error: ", line); }
const std::vector<std::string>& Log::lines() { return store(); }
bool Log::contains(std::string_view fragment) {
    for (auto& l : store())
        if (l.find(fragment) != std::string::npos) return true;
    return false;
}
void Log::clear() { store().clear(); }
void Log::setEcho(bool echo) { s_echo = echo; }
bool Log::echoing() { return s_echo; }

}  // namespace engine
