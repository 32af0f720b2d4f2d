/*
 * Serves reads from a map in memory and sends each change to an SQLite table before updating that
 * map. Opening runs through Impl::open(), which loads the map and picks one of three outcomes: a
 * working file, a fresh file after a damaged one was moved aside, or memory only. In the last case
 * the database handle and statements are null, and that is what the write paths test. Commits
 * report the log's size to a hook, which wakes a background thread to checkpoint it. The process
 * store is one replaceable global instance.
 */
#include "platform/services/PreferenceStore.h"

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "platform/core/Log.h"
#include "platform/core/StringMap.h"

namespace engine {

namespace {
// Built on first use, so it can be reached from other static initialisers.
std::unique_ptr<PreferenceStore>& global() {
    static std::unique_ptr<PreferenceStore> s;
    return s;
}
std::filesystem::path& dataDirOverride() {
    static std::filesystem::path p;
    return p;
}

// These numbers are stored in the type column, so changing one would make existing files read back
// wrongly.
enum : int { kInt = 0, kFloat = 1, kText = 2 };

// Only the member that matches `type` has meaning; the others keep their defaults.
struct Value {
    int type = kInt;
    sqlite3_int64 i = 0;
    double f = 0;
    std::string s;
};

using ValueMap = StringMap<Value>;

// Pages in the write-ahead log after which the checkpoint thread copies it into the database file.
constexpr int kCheckpointPages = 256;

// Only these mean the file itself is bad; every other failure (busy, locked, full, read-only, cannot open)
// is about the surroundings and leaves the file alone.
bool isDamage(int rc) { return (rc & 0xff) == SQLITE_CORRUPT || (rc & 0xff) == SQLITE_NOTADB; }

// Appends to the whole name instead of replacing the extension: "a.sqlite" with "-wal" gives
// "a.sqlite-wal", the name SQLite itself uses.
std::filesystem::path withSuffix(const std::filesystem::path& p, const std::string& suffix) {
    auto out = p;
    out += suffix;
    return out;
}

// Taken lets the caller try another name; Failed means another name would not help.
enum class Move { Done, Taken, Failed };

// Moves `from` to `to` unless `to` exists (a hard link never replaces a file).
Move moveNoReplace(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (::link(from.c_str(), to.c_str()) == 0) {
        // For a moment both names refer to the same file. If the old name cannot be removed, the
        // new one is dropped again, so the file stays where it was.
        if (::unlink(from.c_str()) == 0) return Move::Done;
        ::unlink(to.c_str());
        return Move::Failed;
    }
    if (errno == EEXIST) return Move::Taken;
    // Other link errors include file systems without hard links. rename() would replace an
    // existing target, hence the check before it.
    std::error_code ec;
    if (std::filesystem::exists(to, ec)) return Move::Taken;
    std::filesystem::rename(from, to, ec);
    return ec ? Move::Failed : Move::Done;
}

// Copies the write-ahead log into the database file on a connection and thread of its own, so the fsyncs
// of a checkpoint never stall the thread that sets values.
class Checkpointer {
public:
    explicit Checkpointer(std::filesystem::path file) : file_(std::move(file)) {}
    ~Checkpointer() {
        {
            std::lock_guard<std::mutex> lock(m_);
            // Set under the mutex so the worker cannot miss it between testing its condition and
            // going to sleep.
            stop_ = true;
        }
        cv_.notify_one();
        // The thread exists only after a first request(), and joining a thread that never started
        // would throw.
        if (thread_.joinable()) thread_.join();
    }
    void request() {
        {
            std::lock_guard<std::mutex> lock(m_);
            pending_ = true;
            // Started on demand, so a store that writes little never gets a thread.
            if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
        }
        cv_.notify_one();
    }

private:
    void run() {
        sqlite3* db = nullptr;
        std::unique_lock<std::mutex> lock(m_);
        while (true) {
            // Requests made during a running checkpoint collapse into a single further round. The
            // predicate also covers a notify that came before the wait.
            cv_.wait(lock, [this] { return pending_ || stop_; });
            // Stopping wins over a pending request; what remains in the log is left to the close
            // of the main connection.
            if (stop_) break;
            pending_ = false;
            // The disk work runs unlocked, so request() on the writing thread does not wait for
            // it.
            lock.unlock();
            // The connection is opened once and kept for later rounds. SQLite can hand back a
            // handle even when opening fails, so it is closed and nulled, and the next request
            // tries again.
            if (!db && sqlite3_open_v2(file_.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
                sqlite3_close(db);
                db = nullptr;
            }
            // Passive mode copies the pages it can without waiting for readers or writers; a later
            // request picks up the rest.
            if (db) sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
            lock.lock();
        }
        lock.unlock();
        if (db) sqlite3_close(db);
    }

    std::filesystem::path file_;
    std::mutex m_;
    std::condition_variable cv_;
    bool pending_ = false;
    bool stop_ = false;
    std::thread thread_;
};

// SQLite calls this after a commit, on the committing thread, with the number of pages now in the
// log: 255 does nothing, 256 wakes the worker. It must return SQLITE_OK, since an error code would
// surface in the statement that committed.
int walHook(void* ctx, sqlite3*, const char*, int pages) {
    if (pages >= kCheckpointPages) static_cast<Checkpointer*>(ctx)->request();
    return SQLITE_OK;
}

}  // namespace

// Every value lives in `values`; one table holds them on disk, its type column keeping int, float and
// text apart. `db` is null when the file could not be opened (values then live in memory only).
struct PreferenceStore::Impl {
    std::filesystem::path file;
    ValueMap values;
    sqlite3* db = nullptr;
    sqlite3_stmt* put = nullptr;
    sqlite3_stmt* del = nullptr;
    // The log hook holds a raw pointer to this object, so it must stay alive as long as the
    // connection commits.
    std::unique_ptr<Checkpointer> checkpointer;
    // Limits write failures to one message per store, shared by step() and deleteAll().
    bool toldWriteFailure = false;

    ~Impl() { closeDb(); }

    void closeDb() {
        // The checkpoint thread goes first; closing the last connection checkpoints what is left.
        checkpointer.reset();
        // The hook still has the old checkpointer's address, so nothing may commit on this
        // connection from here on. Statements are finalized before the close because
        // sqlite3_close() refuses while some are open. Null handles are harmless, which lets
        // closeDb() run twice.
        sqlite3_finalize(put);
        sqlite3_finalize(del);
        put = del = nullptr;
        if (db) sqlite3_close(db);
        db = nullptr;
    }

    int exec(const char* sql, std::string& why) {
        char* msg = nullptr;
        int rc = sqlite3_exec(db, sql, nullptr, nullptr, &msg);
        // The message belongs to SQLite, so it is copied before being freed.
        if (rc != SQLITE_OK) why = msg ? msg : sqlite3_errstr(rc);
        sqlite3_free(msg);
        return rc;
    }

    // Opens the file, checks it and reads every value; an SQLite result code and `why` on failure.
    int openDb(std::string& why) {
        // A failed open can still leave a handle in `db`; the caller releases it through
        // closeDb().
        int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        if (rc != SQLITE_OK) {
            why = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
            return rc;
        }
        // Extended codes put detail above the low byte, which is why isDamage() masks with 0xff.
        sqlite3_extended_result_codes(db, 1);
        // Waits up to two seconds for another connection's lock before reporting busy.
        sqlite3_busy_timeout(db, 2000);
        // Automatic checkpoints are off because they would run inside the commit of the thread
        // setting a value. With a write-ahead log, NORMAL leaves syncing to the checkpoints:
        // commits survive a killed process, but a power cut may lose the latest ones.
        rc = exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA wal_autocheckpoint=0;"
                  "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY, type INTEGER NOT NULL, value);",
                  why);
        if (rc != SQLITE_OK) return rc;
        if ((rc = integrityCheck(why)) != SQLITE_OK) return rc;
        if ((rc = readAll(db, why)) != SQLITE_OK) return rc;
        if (sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO prefs (key, type, value) VALUES (?1, ?2, ?3)", -1, &put,
                               nullptr) != SQLITE_OK ||
            sqlite3_prepare_v2(db, "DELETE FROM prefs WHERE key = ?1", -1, &del, nullptr) != SQLITE_OK) {
            why = sqlite3_errmsg(db);
            return sqlite3_extended_errcode(db);
        }
        checkpointer = std::make_unique<Checkpointer>(file);
        sqlite3_wal_hook(db, walHook, checkpointer.get());
        return SQLITE_OK;
    }

    // A damaged page can read back as a missing row without any error; the check finds it now.
    int integrityCheck(std::string& why) {
        // The argument 1 stops at the first problem. The check yields the row "ok" or a
        // description; a description becomes SQLITE_CORRUPT, so open() treats it as damage. If the
        // statement itself fails, its own code is returned.
        sqlite3_stmt* st = nullptr;
        int rc = sqlite3_prepare_v2(db, "PRAGMA integrity_check(1)", -1, &st, nullptr);
        if (rc == SQLITE_OK) {
            rc = sqlite3_step(st);
            if (rc == SQLITE_ROW) {
                const unsigned char* t = sqlite3_column_text(st, 0);
                std::string result = t ? reinterpret_cast<const char*>(t) : "";
                rc = result == "ok" ? SQLITE_OK : SQLITE_CORRUPT;
                if (rc != SQLITE_OK) why = "integrity check: " + result;
            } else {
                why = sqlite3_errmsg(db);
            }
        } else {
            why = sqlite3_errmsg(db);
        }
        sqlite3_finalize(st);
        return rc;
    }

    int readAll(sqlite3* from, std::string& why) {
        values.clear();
        sqlite3_stmt* st = nullptr;
        int rc = sqlite3_prepare_v2(from, "SELECT key, type, value FROM prefs", -1, &st, nullptr);
        // Each row resets rc to SQLITE_OK to keep the loop going, so after the loop it holds
        // SQLITE_DONE or a real error.
        while (rc == SQLITE_OK && (rc = sqlite3_step(st)) == SQLITE_ROW) {
            rc = SQLITE_OK;
            const unsigned char* k = sqlite3_column_text(st, 0);
            // SQLite allows NULL in a primary key that is not an integer key, so such a row is
            // possible and is skipped.
            if (!k) continue;
            // The byte count is used instead of a terminator, so keys with embedded zero bytes
            // stay whole.
            std::string key(reinterpret_cast<const char*>(k), static_cast<std::size_t>(sqlite3_column_bytes(st, 0)));
            Value v;
            v.type = sqlite3_column_int(st, 1);
            if (v.type == kInt) {
                v.i = sqlite3_column_int64(st, 2);
            } else if (v.type == kFloat) {
                v.f = sqlite3_column_double(st, 2);
            } else if (v.type == kText) {
                const unsigned char* t = sqlite3_column_text(st, 2);
                if (t) v.s.assign(reinterpret_cast<const char*>(t), static_cast<std::size_t>(sqlite3_column_bytes(st, 2)));
            } else {
                // A row of an unknown type stays in the file but is not visible through the store.
                continue;
            }
            values.insert_or_assign(std::move(key), std::move(v));
        }
        if (rc == SQLITE_DONE) rc = SQLITE_OK;
        if (rc != SQLITE_OK) why = sqlite3_errmsg(from);
        sqlite3_finalize(st);
        return rc;
    }

    // What can still be read from a file that cannot be opened for writing.
    void readWhatCanBeRead() {
        sqlite3* ro = nullptr;
        if (sqlite3_open_v2(file.c_str(), &ro, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_busy_timeout(ro, 100);
            std::string ignored;
            // A read that breaks off part way is discarded, so the result is the full set of rows
            // or nothing.
            if (readAll(ro, ignored) != SQLITE_OK) values.clear();
        }
        sqlite3_close(ro);
    }

    void tell(const std::string& line) {
        Log::error(line);
        // Printed directly only when the log does not echo, so the message is not shown twice.
        if (!Log::echoing()) std::fprintf(stderr, "minigames: %s\n", line.c_str());
    }

    void keepInMemory(const std::string& why) {
        // Leaves `db`, `put` and `del` null, which makes later sets skip the disk and persistent()
        // return false.
        closeDb();
        readWhatCanBeRead();
        tell("preference store " + file.string() + " cannot be opened (" + why +
             "); the file is left as it is and values are kept in memory only");
    }

    // The first free backup name: <file>.damaged, then <file>.damaged.2, .3, ...
    std::filesystem::path moveAside() {
        // Returns an empty path when moving fails or all 999 names are taken.
        for (int n = 1; n < 1000; ++n) {
            auto aside = withSuffix(file, n == 1 ? ".damaged" : ".damaged." + std::to_string(n));
            std::error_code ec;
            // A name with a leftover "-wal" is skipped too, since SQLite would pair that foreign
            // log with the moved database.
            if (std::filesystem::exists(aside, ec) || std::filesystem::exists(withSuffix(aside, "-wal"), ec)) continue;
            Move m = moveNoReplace(file, aside);
            if (m == Move::Taken) continue;
            if (m == Move::Failed) return {};
            // The log travels with its database (SQLite pairs "<name>-wal" with "<name>"); the index is rebuilt.
            auto wal = withSuffix(file, "-wal");
            if (std::filesystem::exists(wal, ec)) moveNoReplace(wal, withSuffix(aside, "-wal"));
            std::filesystem::remove(withSuffix(file, "-shm"), ec);
            return aside;
        }
        return {};
    }

    void open() {
        std::string why;
        int rc = openDb(why);
        if (rc == SQLITE_OK) return;
        if (!isDamage(rc)) {
            keepInMemory(why);
            return;
        }
        // The connection is closed before its files are renamed, and rows read before the damage
        // showed are dropped.
        closeDb();
        values.clear();
        auto aside = moveAside();
        if (aside.empty()) {
            tell("preference store " + file.string() + " is damaged (" + why +
                 ") and cannot be moved aside; values are kept in memory only");
            return;
        }
        tell("preference store " + file.string() + " was damaged (" + why + "); moved aside to " + aside.string() +
             ", starting empty");
        why.clear();
        // The second attempt creates a new file at the old path. If it fails for whatever reason,
        // the store goes to memory instead of moving files again.
        if ((rc = openDb(why)) != SQLITE_OK) keepInMemory(why);
    }

    // A key held under another type counts as absent, which is how the typed getters come to
    // return their default. The pointer is good until the map changes.
    const Value* find(std::string_view key, int type) const {
        auto it = values.find(key);
        return it != values.end() && it->second.type == type ? &it->second : nullptr;
    }

    void step(sqlite3_stmt* st) {
        int rc = sqlite3_step(st);
        if (rc != SQLITE_DONE && !toldWriteFailure) {
            toldWriteFailure = true;
            tell(std::string("preference store ") + file.string() + " write failed (" + sqlite3_errmsg(db) +
                 "); values are kept in memory");
        }
        // Reset makes the statement reusable and ends its hold on the database. Clearing the
        // bindings drops pointers to the caller's memory, which may be gone after the return.
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
    }

    void write(std::string_view key, Value v) {
        if (put) {
            // SQLITE_STATIC means SQLite does not copy the bytes; key and v outlive the step, so
            // that holds. The write comes before the map update because v is moved from there.
            sqlite3_bind_text(put, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
            sqlite3_bind_int(put, 2, v.type);
            if (v.type == kInt) sqlite3_bind_int64(put, 3, v.i);
            else if (v.type == kFloat) sqlite3_bind_double(put, 3, v.f);
            else sqlite3_bind_text(put, 3, v.s.data(), static_cast<int>(v.s.size()), SQLITE_STATIC);
            step(put);
        }
        // Runs even after a failed disk write, so reads in this process see the new value. Looking
        // up first avoids building a string for a key already present. The old type goes too:
        // setInt followed by setFloat leaves only the float.
        auto it = values.find(key);
        if (it != values.end()) it->second = std::move(v);
        else values.emplace(std::string(key), std::move(v));
    }
};

PreferenceStore::PreferenceStore(const std::filesystem::path& file) : impl_(std::make_unique<Impl>()), file_(file) {
    // An error here is ignored because opening the file then fails and is reported there.
    std::error_code ec;
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    impl_->file = file;
    impl_->open();
}

// Defined here because destroying the unique_ptr needs the complete Impl.
PreferenceStore::~PreferenceStore() = default;

bool PreferenceStore::persistent() const { return impl_->db != nullptr; }

int PreferenceStore::getInt(std::string_view key, int def) const {
    const Value* v = impl_->find(key, kInt);
    // The column holds 64 bits, so a stored 3000000000 reads as 2147483647 instead of wrapping.
    return v ? static_cast<int>(std::clamp<sqlite3_int64>(v->i, INT_MIN, INT_MAX)) : def;
}

float PreferenceStore::getFloat(std::string_view key, float def) const {
    const Value* v = impl_->find(key, kFloat);
    if (!v) return def;
    if (std::isnan(v->f)) return def;
    // Converting a double beyond float's range is undefined, so 1e300 is first limited to FLT_MAX.
    return static_cast<float>(std::clamp(v->f, -static_cast<double>(FLT_MAX), static_cast<double>(FLT_MAX)));
}

std::string PreferenceStore::getString(std::string_view key, std::string_view def) const {
    const Value* v = impl_->find(key, kText);
    return v ? v->s : std::string(def);
}

void PreferenceStore::setInt(std::string_view key, int v) {
    Value val;
    val.type = kInt;
    val.i = v;
    impl_->write(key, std::move(val));
}

void PreferenceStore::setFloat(std::string_view key, float v) {
    Value val;
    val.type = kFloat;
    val.f = v;
    impl_->write(key, std::move(val));
}

void PreferenceStore::setString(std::string_view key, std::string_view v) {
    Value val;
    val.type = kText;
    val.s.assign(v);
    impl_->write(key, std::move(val));
}

bool PreferenceStore::hasKey(std::string_view key) const { return impl_->values.find(key) != impl_->values.end(); }

// Removes the key whatever its type; an absent key is no error.
void PreferenceStore::deleteKey(std::string_view key) {
    if (impl_->del) {
        sqlite3_bind_text(impl_->del, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        impl_->step(impl_->del);
    }
    if (auto it = impl_->values.find(key); it != impl_->values.end()) impl_->values.erase(it);
}

void PreferenceStore::deleteAll() {
    if (impl_->db) {
        std::string why;
        if (impl_->exec("DELETE FROM prefs;", why) != SQLITE_OK && !impl_->toldWriteFailure) {
            impl_->toldWriteFailure = true;
            impl_->tell("preference store " + impl_->file.string() + " write failed (" + why + ")");
        }
    }
    impl_->values.clear();
}

// An override from setDataDir() comes before the environment. A variable set to an empty string
// counts as unset, and without a home directory the system's temporary directory is used.
std::filesystem::path PreferenceStore::dataDir() {
    if (!dataDirOverride().empty()) return dataDirOverride();
    if (const char* d = std::getenv("MINIGAMES_DATA_DIR"); d && *d) return d;
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return std::filesystem::path(x) / "minigames";
    if (const char* h = std::getenv("HOME"); h && *h) return std::filesystem::path(h) / ".local/share/minigames";
    return std::filesystem::temp_directory_path() / "minigames";
}

void PreferenceStore::setDataDir(const std::filesystem::path& dir) { dataDirOverride() = dir; }

// After close() the next call opens the default file again, so a data directory must be set before
// first use.
PreferenceStore& PreferenceStore::instance() {
    if (!global()) global() = std::make_unique<PreferenceStore>(defaultFile());
    return *global();
}

// The new store is fully open before the old one is destroyed, and references taken from
// instance() earlier become invalid.
void PreferenceStore::open(const std::filesystem::path& file) { global() = std::make_unique<PreferenceStore>(file); }

void PreferenceStore::close() { global().reset(); }

}  // namespace engine
