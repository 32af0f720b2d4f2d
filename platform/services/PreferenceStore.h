#pragma once
// The player's key/value store (int, float and text by key) on SQLite. Reads come from memory; every set
// is written through to the file at once, so a killed process keeps every value that was set. Checkpoints
// of the write-ahead log run on a thread of their own. Only a file SQLite reports as damaged (or one that
// fails the integrity check on open) is moved aside, never over an earlier backup; any other failure to
// open leaves the file untouched and keeps values in memory only, said once in the log and on stderr.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

class PreferenceStore {
public:
    // Opens (creating when absent) the store file.
    explicit PreferenceStore(const std::filesystem::path& file);
    ~PreferenceStore();
    PreferenceStore(const PreferenceStore&) = delete;
    PreferenceStore& operator=(const PreferenceStore&) = delete;

    // The store the games use; opened on first use at defaultFile() unless open() chose another.
    static PreferenceStore& instance();
    // Replaces the process store with one at `file` (tests, --data-dir).
    static void open(const std::filesystem::path& file);
    static void close();
    // The data directory: $MINIGAMES_DATA_DIR, else $XDG_DATA_HOME/minigames, else ~/.local/share/minigames.
    static std::filesystem::path dataDir();
    static void setDataDir(const std::filesystem::path& dir);
    static std::filesystem::path defaultFile() { return dataDir() / "preferences.sqlite"; }

    // Typed reads give the default when the key is absent or holds another type.
    int getInt(std::string_view key, int def = 0) const;
    float getFloat(std::string_view key, float def = 0) const;
    std::string getString(std::string_view key, std::string_view def = "") const;
    void setInt(std::string_view key, int v);
    void setFloat(std::string_view key, float v);
    void setString(std::string_view key, std::string_view v);
    bool hasKey(std::string_view key) const;
    void deleteKey(std::string_view key);
    void deleteAll();
    // No-op: every set is already on disk.
    void save() {}

    const std::filesystem::path& file() const { return file_; }
    // False when the file could not be opened and values live in memory only.
    bool persistent() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::filesystem::path file_;
};

}  // namespace engine
