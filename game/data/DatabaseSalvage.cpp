#include "game/data/DatabaseSalvage.h"

#include "engine/platform/AtomicFile.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace {

// The learner tables and the columns the game creates them with: the only
// names that reach the statements built here.
struct LearnerTable {
    const char* name;
    std::vector<const char*> columns;
    int SalvageReport::*count;
};

const LearnerTable kLearnerTables[] = {
    {"Users",
     {"entityId", "email", "firstName", "lastName", "password", "isWithOffers", "isVerified", "remoteId"},
     &SalvageReport::users},
    {"Students",
     {"entityId", "firstname", "lastname", "login", "gender", "primaryCoachId", "gradeId", "remoteId"},
     &SalvageReport::learners},
    {"StudentLevels",
     {"entityId", "studentId", "levelId", "status", "isCurrent", "completionDate", "minTimeTaken", "maxScore",
      "minStepsToSolveLevel", "maxNumberOfStars", "remoteId"},
     &SalvageReport::levelRows},
    {"StudentLevelAttempts",
     {"entityId", "studentLevelId", "status", "completionDate", "timeTaken", "score", "stepsToSolveLevel",
      "numberOfStars", "remoteId"},
     &SalvageReport::attempts},
};

constexpr int kMaxLookUps = 1 << 15;

using Connection = std::unique_ptr<sqlite3, int (*)(sqlite3*)>;
using Statement = std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)>;

Connection open(const std::string& path, int flags) {
    sqlite3* handle = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &handle, flags, nullptr);
    Connection db(handle, sqlite3_close_v2);
    if (rc != SQLITE_OK) db.reset();
    return db;
}

Statement prepare(sqlite3* db, const std::string& sql) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
        sqlite3_finalize(stmt);
        stmt = nullptr;
    }
    return Statement(stmt, sqlite3_finalize);
}

bool run(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// The allowed columns the damaged table has, in the game's order; empty when
// it has no such table. `readable` turns false when its schema cannot be read.
std::vector<const char*> presentColumns(sqlite3* damaged, const LearnerTable& table, bool* readable) {
    std::vector<std::string> names;
    Statement info = prepare(damaged, "select name from pragma_table_info(?1)");
    if (!info) {
        *readable = false;
        return {};
    }
    sqlite3_bind_text(info.get(), 1, table.name, -1, SQLITE_STATIC);
    int rc;
    while ((rc = sqlite3_step(info.get())) == SQLITE_ROW) {
        names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(info.get(), 0)));
    }
    if (rc != SQLITE_DONE) *readable = false;
    std::vector<const char*> present;
    for (const char* column : table.columns) {
        for (const std::string& name : names) {
            if (sqlite3_stricmp(name.c_str(), column) == 0) {
                present.push_back(column);
                break;
            }
        }
    }
    // Without its key a row cannot keep its links.
    if (present.empty() || present.front() != table.columns.front()) return {};
    return present;
}

// The highest id the damaged table holds: from the table itself, or when
// that does not read, from its id counter; -1 when neither reads.
std::int64_t highestId(sqlite3* damaged, const LearnerTable& table) {
    const std::string byMax = std::string("select max(entityId) from ") + table.name;
    for (const std::string& sql : {byMax, std::string("select seq from sqlite_sequence where name = ?1")}) {
        Statement stmt = prepare(damaged, sql);
        if (!stmt) continue;
        if (sqlite3_bind_parameter_count(stmt.get()) == 1)
            sqlite3_bind_text(stmt.get(), 1, table.name, -1, SQLITE_STATIC);
        if (sqlite3_step(stmt.get()) == SQLITE_ROW && sqlite3_column_type(stmt.get(), 0) != SQLITE_NULL) {
            return sqlite3_column_int64(stmt.get(), 0);
        }
    }
    return -1;
}

// Copies one table. A scan in id order runs until it meets a page that does
// not read; from there single ids are looked up one by one until a look-up
// lands on readable pages again, and the scan resumes after it. So a damaged
// page costs only the rows stored on it.
void salvageTable(sqlite3* damaged, sqlite3* fresh, const LearnerTable& table, SalvageReport* report) {
    bool readable = true;
    const std::vector<const char*> columns = presentColumns(damaged, table, &readable);
    if (!readable) report->unreadable = true;
    if (columns.empty()) return;

    std::string list;
    std::string places;
    for (size_t i = 0; i < columns.size(); ++i) {
        list += (i ? ", " : "") + std::string(columns[i]);
        places += (i ? ", ?" : "?") + std::to_string(i + 1);
    }
    const std::string from = std::string(" from ") + table.name;
    Statement scan = prepare(damaged, "select " + list + from + " where entityId > ?1 order by entityId");
    Statement lookUp = prepare(damaged, "select " + list + from + " where entityId = ?1");
    Statement insert =
        prepare(fresh, std::string("insert or ignore into ") + table.name + " (" + list + ") values (" + places + ")");
    if (!insert) {
        report->notWritten = true;
        return;
    }
    if (!scan || !lookUp) {
        report->unreadable = true;
        return;
    }

    auto copyRow = [&](sqlite3_stmt* row) {
        for (size_t i = 0; i < columns.size(); ++i) {
            sqlite3_bind_value(insert.get(), static_cast<int>(i + 1), sqlite3_column_value(row, static_cast<int>(i)));
        }
        if (sqlite3_step(insert.get()) == SQLITE_DONE) {
            report->*table.count += sqlite3_changes(fresh);
        } else {
            report->notWritten = true;
        }
        sqlite3_reset(insert.get());
        sqlite3_clear_bindings(insert.get());
    };

    std::int64_t after = INT64_MIN;
    std::int64_t highest = -2; // not looked up yet
    // A damaged page may claim ids far beyond any real table; the look-ups
    // stop after what many pages of a learner table could hold.
    int lookUpsLeft = kMaxLookUps;
    while (true) {
        sqlite3_reset(scan.get());
        sqlite3_bind_int64(scan.get(), 1, after);
        int rc;
        while ((rc = sqlite3_step(scan.get())) == SQLITE_ROW) {
            after = sqlite3_column_int64(scan.get(), 0);
            copyRow(scan.get());
        }
        if (rc == SQLITE_DONE) return;

        report->unreadable = true;
        if (highest == -2) highest = highestId(damaged, table);
        // Ids below 1 are never given out; a scan that fails before its first
        // row starts the look-ups at 1.
        std::int64_t id = after < 0 ? 1 : after + 1;
        bool found = false;
        for (; id <= highest && !found && lookUpsLeft > 0; ++id, --lookUpsLeft) {
            sqlite3_reset(lookUp.get());
            sqlite3_bind_int64(lookUp.get(), 1, id);
            rc = sqlite3_step(lookUp.get());
            if (rc == SQLITE_ROW) copyRow(lookUp.get());
            found = rc == SQLITE_ROW || rc == SQLITE_DONE;
            if (found) after = id;
        }
        if (!found) return;
    }
}

// The fresh file's id counters do not fall below the damaged file's, so ids
// of rows deleted (or lost) before are not handed out again.
void carryIdCounters(sqlite3* damaged, sqlite3* fresh) {
    Statement read = prepare(damaged, "select name, seq from sqlite_sequence");
    Statement raise = prepare(fresh, "update sqlite_sequence set seq = ?2 where name = ?1 and seq < ?2");
    Statement add = prepare(fresh, "insert into sqlite_sequence (name, seq) select ?1, ?2 where not exists "
                                   "(select 1 from sqlite_sequence where name = ?1)");
    if (!read || !raise || !add) return;
    while (sqlite3_step(read.get()) == SQLITE_ROW) {
        const char* name = reinterpret_cast<const char*>(sqlite3_column_text(read.get(), 0));
        if (!name) continue;
        bool learnerTable = false;
        for (const LearnerTable& table : kLearnerTables) learnerTable = learnerTable || sqlite3_stricmp(name, table.name) == 0;
        if (!learnerTable) continue;
        for (sqlite3_stmt* stmt : {raise.get(), add.get()}) {
            sqlite3_bind_text(stmt, 1, name, -1, SQLITE_TRANSIENT);
            sqlite3_bind_int64(stmt, 2, sqlite3_column_int64(read.get(), 1));
            sqlite3_step(stmt);
            sqlite3_reset(stmt);
            sqlite3_clear_bindings(stmt);
        }
    }
}

// SQLite makes a shared-memory index and an empty log beside a database in
// write-ahead mode even to read it; the ones it made beside the kept copy go
// again, so that only what was set aside stays there.
class ReaderLeftovers {
public:
    explicit ReaderLeftovers(const std::string& path) : _path(path) {
        for (int i = 0; i < 2; ++i) _existed[i] = present(_path + kSuffixes[i]);
    }
    ~ReaderLeftovers() {
        for (int i = 0; i < 2; ++i) {
            const std::string name = _path + kSuffixes[i];
            struct stat info;
            if (_existed[i] || ::lstat(name.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
            if (i == 0 && info.st_size != 0) continue; // a log with frames is never dropped
            ::unlink(name.c_str());
        }
    }

private:
    static bool present(const std::string& name) {
        struct stat info;
        return ::lstat(name.c_str(), &info) == 0;
    }
    static constexpr const char* kSuffixes[2] = {"-wal", "-shm"};
    std::string _path;
    bool _existed[2] = {true, true};
};

} // namespace

SalvageReport salvageLearnerRows(const std::string& damagedPath, const std::string& freshPath, int busyTimeoutMs) {
    SalvageReport report;
    // Declared first: the connections below close before it tidies up.
    ReaderLeftovers leftovers(damagedPath);
    // Opening a pipe would wait for a writer.
    if (engine::isPresentButNotRegular(damagedPath)) {
        report.unreadable = true;
        return report;
    }
    Connection damaged = open(damagedPath, SQLITE_OPEN_READONLY);
    if (!damaged) {
        report.unreadable = true;
        return report;
    }
    Connection fresh = open(freshPath, SQLITE_OPEN_READWRITE);
    if (!fresh) {
        report.notWritten = true;
        return report;
    }
    sqlite3_busy_timeout(fresh.get(), busyTimeoutMs);
    // The file's schema itself may be what is damaged.
    if (sqlite3_exec(damaged.get(), "select count(*) from sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK) {
        report.unreadable = true;
        return report;
    }

    if (!run(fresh.get(), "begin immediate;")) {
        report.notWritten = true;
        return report;
    }
    for (const LearnerTable& table : kLearnerTables) salvageTable(damaged.get(), fresh.get(), table, &report);
    carryIdCounters(damaged.get(), fresh.get());
    if (report.notWritten || !run(fresh.get(), "commit;")) {
        run(fresh.get(), "rollback;");
        report.notWritten = true;
        report.users = report.learners = report.levelRows = report.attempts = 0;
    }
    return report;
}
