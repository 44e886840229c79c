#include "game/data/SQLite.h"

#include <sqlite3.h>

namespace sqlite {

void raise_error(int code) {
    const char* message = sqlite3_errstr(code);
    switch (code) {
    case SQLITE_ERROR: throw exceptions::error(code, message);
    case SQLITE_INTERNAL: throw exceptions::internal(code, message);
    case SQLITE_PERM: throw exceptions::perm(code, message);
    case SQLITE_ABORT: throw exceptions::abort(code, message);
    case SQLITE_BUSY: throw exceptions::busy(code, message);
    case SQLITE_LOCKED: throw exceptions::locked(code, message);
    case SQLITE_NOMEM: throw exceptions::nomem(code, message);
    case SQLITE_READONLY: throw exceptions::readonly(code, message);
    case SQLITE_INTERRUPT: throw exceptions::interrupt(code, message);
    case SQLITE_IOERR: throw exceptions::ioerr(code, message);
    case SQLITE_CORRUPT: throw exceptions::corrupt(code, message);
    case SQLITE_NOTFOUND: throw exceptions::notfound(code, message);
    case SQLITE_FULL: throw exceptions::full(code, message);
    case SQLITE_CANTOPEN: throw exceptions::cantopen(code, message);
    case SQLITE_PROTOCOL: throw exceptions::protocol(code, message);
    case SQLITE_EMPTY: throw exceptions::empty(code, message);
    case SQLITE_SCHEMA: throw exceptions::schema(code, message);
    case SQLITE_TOOBIG: throw exceptions::toobig(code, message);
    case SQLITE_CONSTRAINT: throw exceptions::constraint(code, message);
    case SQLITE_MISMATCH: throw exceptions::mismatch(code, message);
    case SQLITE_MISUSE: throw exceptions::misuse(code, message);
    case SQLITE_NOLFS: throw exceptions::nolfs(code, message);
    case SQLITE_AUTH: throw exceptions::auth(code, message);
    case SQLITE_FORMAT: throw exceptions::format(code, message);
    case SQLITE_RANGE: throw exceptions::range(code, message);
    case SQLITE_NOTADB: throw exceptions::notadb(code, message);
    default: throw sqlite_exception(code, message);
    }
}

database::database(const std::string& path) {
    sqlite3* handle = nullptr;
    int rc = sqlite3_open(path.c_str(), &handle);
    // Owned before the code is looked at, so a failed open is closed too.
    _db = std::shared_ptr<sqlite3>(handle, [](sqlite3* db) { sqlite3_close_v2(db); });
    if (rc != SQLITE_OK) {
        _db.reset();
        raise_error(rc);
    }
}

database_binder database::operator<<(const std::string& sql) const {
    return database_binder(_db, sql.c_str());
}

database_binder database::operator<<(const char* sql) const {
    return database_binder(_db, sql);
}

std::int64_t database::last_insert_rowid() const {
    return sqlite3_last_insert_rowid(_db.get());
}

bool database::in_autocommit() const {
    return sqlite3_get_autocommit(_db.get()) != 0;
}

int database::system_errno() const {
    return sqlite3_system_errno(_db.get());
}

bool database::read_only() const {
    return sqlite3_db_readonly(_db.get(), "main") == 1;
}

void database::set_busy_timeout(int milliseconds) const {
    sqlite3_busy_timeout(_db.get(), milliseconds);
}

database_binder::database_binder(std::shared_ptr<sqlite3> db, const char* sql)
    : _db(std::move(db)), _stmt(nullptr), _next_index(1), _executed(false) {
    int rc = sqlite3_prepare_v2(_db.get(), sql, -1, &_stmt, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(_stmt);
        _stmt = nullptr;
        raise_error(rc);
    }
}

database_binder::database_binder(database_binder&& other) noexcept
    : _db(std::move(other._db)), _stmt(other._stmt), _next_index(other._next_index), _executed(other._executed) {
    other._stmt = nullptr;
}

database_binder::~database_binder() {
    sqlite3_finalize(_stmt);
}

database_binder& database_binder::operator<<(int value) {
    int rc = sqlite3_bind_int(_stmt, _next_index, value);
    if (rc != SQLITE_OK) raise_error(rc);
    ++_next_index;
    return *this;
}

database_binder& database_binder::operator<<(const std::string& text) {
    return *this << text.c_str();
}

database_binder& database_binder::operator<<(const char* text) {
    int rc = sqlite3_bind_text(_stmt, _next_index, text, -1, SQLITE_TRANSIENT);
    if (rc != SQLITE_OK) raise_error(rc);
    ++_next_index;
    return *this;
}

void database_binder::execute() {
    while (step()) {
    }
    _executed = true;
}

bool database_binder::step() {
    // A statement with nothing to run (only a comment or blanks) has no handle.
    if (!_stmt) return false;
    int rc = sqlite3_step(_stmt);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    raise_error(rc);
}

void database_binder::reset() {
    sqlite3_reset(_stmt);
    sqlite3_clear_bindings(_stmt);
    _next_index = 1;
    _executed = false;
}

// A column the row does not have (a table with fewer columns than expected)
// reads like NULL.
bool database_binder::is_null(int index) const {
    return index >= sqlite3_column_count(_stmt) || sqlite3_column_type(_stmt, index) == SQLITE_NULL;
}

void database_binder::read_column(int index, int& out) const {
    out = is_null(index) ? 0 : sqlite3_column_int(_stmt, index);
}

void database_binder::read_column(int index, double& out) const {
    out = is_null(index) ? 0.0 : sqlite3_column_double(_stmt, index);
}

void database_binder::read_column(int index, std::string& out) const {
    if (is_null(index)) {
        out.clear();
        return;
    }
    sqlite3_column_bytes(_stmt, index);
    const unsigned char* text = sqlite3_column_text(_stmt, index);
    // Up to the first zero byte, as a C text.
    out = text ? reinterpret_cast<const char*>(text) : "";
}

transaction::transaction(const database& db) : _db(db), _open(false) {
    (_db << "begin;").execute();
    _open = true;
}

transaction::~transaction() {
    if (!_open) return;
    try {
        (_db << "rollback;").execute();
    } catch (...) {
        // SQLite already ended the transaction itself (some errors do), or
        // nothing more can be done from a destructor.
    }
}

void transaction::commit() {
    (_db << "commit;").execute();
    _open = false;
}

} // namespace sqlite
