#include "platform/services/PreferenceStore.h"

#include <sqlite3.h>

#include <cstdlib>

#include "platform/core/Log.h"

namespace engine {

namespace {
std::unique_ptr<PreferenceStore>& global() {
    static std::unique_ptr<PreferenceStore> s;
    return s;
}
std::filesystem::path& dataDirOverride() {
    static std::filesystem::path p;
    return p;
}
}  // namespace

// Values live in one table; the type column keeps int, float and text apart.
struct PreferenceStore::Impl {
    sqlite3* db = nullptr;
    sqlite3_stmt* get = nullptr;
    sqlite3_stmt* put = nullptr;
    sqlite3_stmt* del = nullptr;

    ~Impl() { closeDb(); }
    void closeDb() {
        sqlite3_finalize(get);
        sqlite3_finalize(put);
        sqlite3_finalize(del);
        get = put = del = nullptr;
        if (db) sqlite3_close(db);
        db = nullptr;
    }
    bool openDb(const std::filesystem::path& file) {
        if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) return false;
        sqlite3_busy_timeout(db, 2000);
        const char* schema =
            "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
            "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY, type INTEGER NOT NULL, value);";
        if (sqlite3_exec(db, schema, nullptr, nullptr, nullptr) != SQLITE_OK) return false;
        // A read of the whole table catches a damaged file now rather than later.
        if (sqlite3_exec(db, "SELECT count(*) FROM prefs;", nullptr, nullptr, nullptr) != SQLITE_OK) return false;
        return sqlite3_prepare_v2(db, "SELECT type, value FROM prefs WHERE key = ?1", -1, &get, nullptr) == SQLITE_OK &&
               sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO prefs (key, type, value) VALUES (?1, ?2, ?3)", -1,
                                  &put, nullptr) == SQLITE_OK &&
               sqlite3_prepare_v2(db, "DELETE FROM prefs WHERE key = ?1", -1, &del, nullptr) == SQLITE_OK;
    }
};

enum : int { kInt = 0, kFloat = 1, kText = 2 };

PreferenceStore::PreferenceStore(const std::filesystem::path& file) : impl_(std::make_unique<Impl>()), file_(file) {
    std::error_code ec;
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    if (!impl_->openDb(file)) {
        impl_->closeDb();
        auto aside = file;
        aside += ".damaged";
        std::filesystem::remove(aside, ec);
        std::filesystem::rename(file, aside, ec);
        for (const char* suffix : {"-wal", "-shm"}) {
            auto extra = file;
            extra += suffix;
            std::filesystem::remove(extra, ec);
        }
        Log::error("preference store " + file.string() + " was damaged; moved aside to " + aside.string() +
                   ", starting empty");
        if (!impl_->openDb(file)) {
            impl_->closeDb();
            Log::error("preference store " + file.string() + " cannot be opened; values will not be kept");
            if (!impl_->openDb(":memory:")) impl_->closeDb();
        }
    }
}

PreferenceStore::~PreferenceStore() = default;

static void bindKey(sqlite3_stmt* st, std::string_view key) {
    sqlite3_bind_text(st, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
}

int PreferenceStore::getInt(std::string_view key, int def) const {
    auto* st = impl_->get;
    if (!st) return def;
    sqlite3_reset(st);
    bindKey(st, key);
    int out = def;
    if (sqlite3_step(st) == SQLITE_ROW && sqlite3_column_int(st, 0) == kInt) {
        sqlite3_int64 v = sqlite3_column_int64(st, 1);
        out = static_cast<int>(v);
    }
    sqlite3_reset(st);
    return out;
}

float PreferenceStore::getFloat(std::string_view key, float def) const {
    auto* st = impl_->get;
    if (!st) return def;
    sqlite3_reset(st);
    bindKey(st, key);
    float out = def;
    if (sqlite3_step(st) == SQLITE_ROW && sqlite3_column_int(st, 0) == kFloat)
        out = static_cast<float>(sqlite3_column_double(st, 1));
    sqlite3_reset(st);
    return out;
}

std::string PreferenceStore::getString(std::string_view key, std::string_view def) const {
    auto* st = impl_->get;
    if (!st) return std::string(def);
    sqlite3_reset(st);
    bindKey(st, key);
    std::string out(def);
    if (sqlite3_step(st) == SQLITE_ROW && sqlite3_column_int(st, 0) == kText) {
        const unsigned char* t = sqlite3_column_text(st, 1);
        int n = sqlite3_column_bytes(st, 1);
        out.assign(t ? reinterpret_cast<const char*>(t) : "", t ? static_cast<std::size_t>(n) : 0);
    }
    sqlite3_reset(st);
    return out;
}

template <class Bind>
static void put(sqlite3* db, sqlite3_stmt* st, std::string_view key, int type, Bind bindValue) {
    if (!st) return;
    sqlite3_reset(st);
    bindKey(st, key);
    sqlite3_bind_int(st, 2, type);
    bindValue(st);
    if (sqlite3_step(st) != SQLITE_DONE) Log::error(std::string("preference store write failed: ") + sqlite3_errmsg(db));
    sqlite3_reset(st);
}

void PreferenceStore::setInt(std::string_view key, int v) {
    put(impl_->db, impl_->put, key, kInt, [v](sqlite3_stmt* st) { sqlite3_bind_int64(st, 3, v); });
}

void PreferenceStore::setFloat(std::string_view key, float v) {
    put(impl_->db, impl_->put, key, kFloat, [v](sqlite3_stmt* st) { sqlite3_bind_double(st, 3, v); });
}

void PreferenceStore::setString(std::string_view key, std::string_view v) {
    put(impl_->db, impl_->put, key, kText, [v](sqlite3_stmt* st) {
        sqlite3_bind_text(st, 3, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    });
}

bool PreferenceStore::hasKey(std::string_view key) const {
    auto* st = impl_->get;
    if (!st) return false;
    sqlite3_reset(st);
    bindKey(st, key);
    bool has = sqlite3_step(st) == SQLITE_ROW;
    sqlite3_reset(st);
    return has;
}

void PreferenceStore::deleteKey(std::string_view key) {
    auto* st = impl_->del;
    if (!st) return;
    sqlite3_reset(st);
    bindKey(st, key);
    sqlite3_step(st);
    sqlite3_reset(st);
}

void PreferenceStore::deleteAll() {
    if (impl_->db) sqlite3_exec(impl_->db, "DELETE FROM prefs;", nullptr, nullptr, nullptr);
}

std::filesystem::path PreferenceStore::dataDir() {
    if (!dataDirOverride().empty()) return dataDirOverride();
    if (const char* d = std::getenv("MINIGAMES_DATA_DIR"); d && *d) return d;
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return std::filesystem::path(x) / "minigames";
    if (const char* h = std::getenv("HOME"); h && *h) return std::filesystem::path(h) / ".local/share/minigames";
    return std::filesystem::temp_directory_path() / "minigames";
}

void PreferenceStore::setDataDir(const std::filesystem::path& dir) { dataDirOverride() = dir; }

PreferenceStore& PreferenceStore::instance() {
    if (!global()) global() = std::make_unique<PreferenceStore>(defaultFile());
    return *global();
}

void PreferenceStore::open(const std::filesystem::path& file) { global() = std::make_unique<PreferenceStore>(file); }

void PreferenceStore::close() { global().reset(); }

}  // namespace engine
