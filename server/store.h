// server/store — where the score server keeps its entries: one small interface, so that the
// SQLite file of a single machine can give way to a database server without touching the
// handlers. STORE_OpenSqlite gives the default implementation.
//
// Depends on: core/scorecode (entries and tables). Limits: every call is thread-safe; an
// implementation serialises what it must.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/scorecode.h"

inline constexpr int STORE_SchemaVersion = 1;   // the layout this server writes and reads

// One row of a table as the page shows it.
struct StoreRow {
    int64_t id = 0;
    std::string name;
    int32_t score = 0;
    int64_t time = 0;      // seconds since 1970 (UTC) when it was first stored
};

// Where an entry of a submission stands after it was stored.
struct StorePlace {
    int64_t id = 0;        // the entry's row (also when it was stored before)
    bool stored = false;   // false when the same entry was already there
    int rank = 0;          // 1 = top of its table
};

class ScoreStore {
public:
    virtual ~ScoreStore() = default;
    // Stores the entries of one submission in one transaction; an entry already stored for the
    // same installation (same table, score and name) is kept once. places gets one element per
    // entry. False (and nothing stored) on a storage failure.
    virtual bool Add(const ScoreSubmission& sub, const std::string& address, int64_t now,
                     std::vector<StorePlace>* places) = 0;
    // The best `limit` rows of a table: highest score first, the earlier entry first at a tie.
    virtual bool Top(int table, int limit, std::vector<StoreRow>* rows) = 0;
    // Rows in a table (all of them, not only the top).
    virtual int64_t Count(int table) = 0;
    // Changes whenever an entry is stored, so that a rendered page can be cached until then.
    virtual uint64_t Generation() = 0;
};

// Opens (creating when missing) the SQLite file at path in WAL mode with the current schema.
// Null with *error set when the file cannot be opened or was written by a newer server.
std::unique_ptr<ScoreStore> STORE_OpenSqlite(const std::string& path, std::string* error);
