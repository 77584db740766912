// server/store_sqlite — the default score store: one SQLite file in WAL mode, prepared statements
// only, the schema version in the file's user_version.
//
// Depends on: server/store, SQLite 3. Limits: one connection behind one mutex; a submission
// is one short transaction, which on one machine is far from the bottleneck.
#include "server/store.h"

#include <sqlite3.h>

#include <atomic>
#include <mutex>

namespace {

// The UNIQUE constraint turns a repeated entry from the same installation into a no-op for INSERT
// OR IGNORE. The index follows the order the top and rank statements use: table, score descending,
// time, id.
constexpr const char* kSchema =
    "CREATE TABLE scores ("
    "  id INTEGER PRIMARY KEY,"
    "  tbl INTEGER NOT NULL,"             // 0..2: Match4, Match5, Match6
    "  score INTEGER NOT NULL,"
    "  name TEXT NOT NULL,"
    "  installation INTEGER NOT NULL,"
    "  address TEXT NOT NULL,"            // where the first copy came from
    "  time INTEGER NOT NULL,"            // seconds since 1970, UTC
    "  UNIQUE (installation, tbl, score, name));"
    "CREATE INDEX scores_rank ON scores (tbl, score DESC, time, id);";

// A prepared statement that resets itself when the scope ends.
struct Bound {
    sqlite3_stmt* stmt;
    explicit Bound(sqlite3_stmt* s) : stmt(s) {}
    // Resetting and clearing at scope end lets the next call bind the same statement again, even
    // after an early return.
    ~Bound() { sqlite3_reset(stmt); sqlite3_clear_bindings(stmt); }
};

class SqliteStore final : public ScoreStore {
public:
    // Statements are finalized before the connection is closed. sqlite3_finalize and sqlite3_close
    // accept null, so this also runs after an Open that failed partway.
    ~SqliteStore() override
    {
        for (sqlite3_stmt* s : {insert_, find_, rank_, top_, count_})
            sqlite3_finalize(s);
        sqlite3_close(db_);
    }

    bool Open(const std::string& path, std::string* error)
    {
        // FULLMUTEX serialises the connection itself; mutex_ still guards the shared prepared
        // statements and counts_.
        if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE |
                            SQLITE_OPEN_FULLMUTEX, nullptr) != SQLITE_OK)
            return Fail(error, "cannot open");
        sqlite3_busy_timeout(db_, 5000);   // a backup (sqlite3 .backup) may hold the file briefly
        if (!Exec("PRAGMA journal_mode=WAL") || !Exec("PRAGMA synchronous=NORMAL"))
            return Fail(error, "cannot switch to WAL mode");
        // A user_version of 0 marks a new file, which gets the schema below. A version above
        // STORE_SchemaVersion is refused before anything is read.
        int version = UserVersion();
        if (version < 0)
            return Fail(error, "cannot read the schema version");
        if (version > STORE_SchemaVersion) {
            *error = path + ": written by a newer server (schema " + std::to_string(version) +
                     ", this one knows " + std::to_string(STORE_SchemaVersion) + ")";
            return false;
        }
        // The schema and its version are written in one transaction, so a failure does not commit
        // a half-built schema.
        if (version == 0 && !(Exec("BEGIN") && Exec(kSchema) &&
                              Exec("PRAGMA user_version=" + std::to_string(STORE_SchemaVersion)) &&
                              Exec("COMMIT")))
            return Fail(error, "cannot create the tables");
        // rank_ counts the rows that come before an entry in top_'s order: a higher score, an
        // equal score with an earlier time, or an equal time with a lower id.
        if (!Prepare(&insert_, "INSERT OR IGNORE INTO scores (tbl, score, name, installation, address, time) "
                               "VALUES (?1, ?2, ?3, ?4, ?5, ?6)") ||
            !Prepare(&find_, "SELECT id, time FROM scores WHERE installation = ?1 AND tbl = ?2 AND score = ?3 AND name = ?4") ||
            !Prepare(&rank_, "SELECT COUNT(*) FROM scores WHERE tbl = ?1 AND (score > ?2 OR (score = ?2 AND "
                             "(time < ?3 OR (time = ?3 AND id < ?4))))") ||
            !Prepare(&top_, "SELECT id, name, score, time FROM scores WHERE tbl = ?1 "
                            "ORDER BY score DESC, time, id LIMIT ?2") ||
            !Prepare(&count_, "SELECT COUNT(*) FROM scores WHERE tbl = ?1"))
            return Fail(error, "cannot prepare the statements");
        // The totals are counted once and then kept up to date, not counted on every page.
        for (int t = 0; t < SCORE_TableCount; ++t) {
            // counts_ starts from the file's real totals here; Add then adds only the rows it
            // newly stores.
            Bound b(count_);
            sqlite3_bind_int(count_, 1, t);
            if (sqlite3_step(count_) != SQLITE_ROW)
                return Fail(error, "cannot count the scores");
            counts_[t] = sqlite3_column_int64(count_, 0);
        }
        return true;
    }

    // mutex_ is held for the whole transaction. On any failure the submission is rolled back and
    // false is returned; callers read places only after a true result.
    bool Add(const ScoreSubmission& sub, const std::string& address, int64_t now,
             std::vector<StorePlace>* places) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        places->assign(sub.entries.size(), StorePlace{});
        if (!Exec("BEGIN IMMEDIATE"))
            return false;
        // All entries first, then the ranks, so that each rank counts the others of this submission.
        int added = 0;
        // times holds each entry's stored time, which for a duplicate is the first copy's time,
        // not now; Rank needs it to place the entry.
        std::vector<int64_t> times(sub.entries.size());
        for (size_t i = 0; i < sub.entries.size(); ++i) {
            if (!AddOne(sub, sub.entries[i], address, now, &(*places)[i], &times[i])) {
                Exec("ROLLBACK");
                return false;
            }
            added += (*places)[i].stored;
        }
        for (size_t i = 0; i < sub.entries.size(); ++i) {
            if (!Rank(sub.entries[i], times[i], &(*places)[i])) {
                Exec("ROLLBACK");
                return false;
            }
        }
        // A failed COMMIT can leave the transaction open, so it is rolled back before false is
        // returned.
        if (!Exec("COMMIT")) {
            Exec("ROLLBACK");
            return false;
        }
        // counts_ and the generation change only after a successful commit. A submission made only
        // of duplicates leaves the generation unchanged, so the cached page stays valid.
        for (size_t i = 0; i < sub.entries.size(); ++i)
            counts_[sub.entries[i].table] += (*places)[i].stored;
        if (added)
            generation_.fetch_add(1);
        return true;
    }

    // Returns up to limit rows in score-descending, time, id order. It returns false when stepping
    // ends with an error instead of SQLITE_DONE; the rows read up to then stay in rows.
    bool Top(int table, int limit, std::vector<StoreRow>* rows) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        rows->clear();
        Bound b(top_);
        sqlite3_bind_int(top_, 1, table);
        sqlite3_bind_int(top_, 2, limit);
        int rc;
        while ((rc = sqlite3_step(top_)) == SQLITE_ROW) {
            StoreRow row;
            row.id = sqlite3_column_int64(top_, 0);
            // A null text column gives an empty name.
            const unsigned char* name = sqlite3_column_text(top_, 1);
            row.name = name ? (const char*)name : "";
            row.score = sqlite3_column_int(top_, 2);
            row.time = sqlite3_column_int64(top_, 3);
            rows->push_back(std::move(row));
        }
        return rc == SQLITE_DONE;
    }

    // Answers from counts_ without touching the database; a table out of range counts 0.
    int64_t Count(int table) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return table >= 0 && table < SCORE_TableCount ? counts_[table] : 0;
    }

    // Read without mutex_. Because it starts at 1, it never equals the handler's 0 for "nothing
    // cached".
    uint64_t Generation() override { return generation_.load(); }

private:
    // Inserts the entry unless the same installation, table, score and name are already stored,
    // then looks the row up either way. For a duplicate, place->id and *time therefore come from
    // the first copy.
    bool AddOne(const ScoreSubmission& sub, const ScoreEntry& e, const std::string& address,
                int64_t now, StorePlace* place, int64_t* time)
    {
        {
            Bound b(insert_);
            sqlite3_bind_int(insert_, 1, e.table);
            sqlite3_bind_int(insert_, 2, e.score);
            sqlite3_bind_text(insert_, 3, e.name.data(), (int)e.name.size(), SQLITE_TRANSIENT);
            sqlite3_bind_int64(insert_, 4, sub.installation);
            sqlite3_bind_text(insert_, 5, address.data(), (int)address.size(), SQLITE_TRANSIENT);
            sqlite3_bind_int64(insert_, 6, now);
            if (sqlite3_step(insert_) != SQLITE_DONE)
                return false;
            // sqlite3_changes is 0 when OR IGNORE skipped the row; that is how a duplicate is told
            // apart from a new entry.
            place->stored = sqlite3_changes(db_) > 0;
        }
        Bound b(find_);
        sqlite3_bind_int64(find_, 1, sub.installation);
        sqlite3_bind_int(find_, 2, e.table);
        sqlite3_bind_int(find_, 3, e.score);
        sqlite3_bind_text(find_, 4, e.name.data(), (int)e.name.size(), SQLITE_TRANSIENT);
        if (sqlite3_step(find_) != SQLITE_ROW)
            return false;
        place->id = sqlite3_column_int64(find_, 0);
        *time = sqlite3_column_int64(find_, 1);
        return true;
    }

    // The rank is one plus the rows ahead of the entry, counted inside the transaction so that the
    // submission's other new entries are included; 4 rows ahead give rank 5.
    bool Rank(const ScoreEntry& e, int64_t time, StorePlace* place)
    {
        Bound b(rank_);
        sqlite3_bind_int(rank_, 1, e.table);
        sqlite3_bind_int(rank_, 2, e.score);
        sqlite3_bind_int64(rank_, 3, time);
        sqlite3_bind_int64(rank_, 4, place->id);
        if (sqlite3_step(rank_) != SQLITE_ROW)
            return false;
        place->rank = (int)sqlite3_column_int64(rank_, 0) + 1;
        return true;
    }

    bool Exec(const std::string& sql) { return sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK; }

    bool Prepare(sqlite3_stmt** stmt, const char* sql)
    {
        // SQLITE_PREPARE_PERSISTENT marks the statements as kept and reused for the store's
        // lifetime.
        return sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, stmt, nullptr) == SQLITE_OK;
    }

    int UserVersion()
    {
        sqlite3_stmt* s = nullptr;
        if (!Prepare(&s, "PRAGMA user_version"))
            return -1;
        int version = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int(s, 0) : -1;
        sqlite3_finalize(s);
        return version;
    }

    // db_ is null only when sqlite3_open_v2 could not allocate a connection, so there is no handle
    // to ask for a message.
    bool Fail(std::string* error, const char* what)
    {
        *error = std::string(what) + ": " + (db_ ? sqlite3_errmsg(db_) : "out of memory");
        return false;
    }

    sqlite3* db_ = nullptr;
    sqlite3_stmt* insert_ = nullptr;
    sqlite3_stmt* find_ = nullptr;
    sqlite3_stmt* rank_ = nullptr;
    sqlite3_stmt* top_ = nullptr;
    sqlite3_stmt* count_ = nullptr;
    int64_t counts_[SCORE_TableCount] = {};
    std::mutex mutex_;
    std::atomic<uint64_t> generation_{1};
};

} // namespace

std::unique_ptr<ScoreStore> STORE_OpenSqlite(const std::string& path, std::string* error)
{
    auto store = std::make_unique<SqliteStore>();
    if (!store->Open(path, error)) {
        // Puts the path in front of the error unless the message already names it, as the
        // newer-schema message does.
        if (error->find(path) == std::string::npos)
            *error = path + ": " + *error;
        return nullptr;
    }
    return store;
}
