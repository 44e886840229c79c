#include "game/data/SQLite.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <string>

#include <sys/stat.h>

namespace sqlite {

namespace {

[[noreturn]] void raise_with(int code, int extended_code, int system_errno, error_kind kind) {
    const char* message = sqlite3_errstr(code);
    switch (code) {
#define SQLITE_BINDER_RAISE(value, name)                                                                    \
    case value: throw exceptions::name(code, message, extended_code, system_errno, kind);
    SQLITE_BINDER_RAISE(SQLITE_ERROR, error)
    SQLITE_BINDER_RAISE(SQLITE_INTERNAL, internal)
    SQLITE_BINDER_RAISE(SQLITE_PERM, perm)
    SQLITE_BINDER_RAISE(SQLITE_ABORT, abort)
    SQLITE_BINDER_RAISE(SQLITE_BUSY, busy)
    SQLITE_BINDER_RAISE(SQLITE_LOCKED, locked)
    SQLITE_BINDER_RAISE(SQLITE_NOMEM, nomem)
    SQLITE_BINDER_RAISE(SQLITE_READONLY, readonly)
    SQLITE_BINDER_RAISE(SQLITE_INTERRUPT, interrupt)
    SQLITE_BINDER_RAISE(SQLITE_IOERR, ioerr)
    SQLITE_BINDER_RAISE(SQLITE_CORRUPT, corrupt)
    SQLITE_BINDER_RAISE(SQLITE_NOTFOUND, notfound)
    SQLITE_BINDER_RAISE(SQLITE_FULL, full)
    SQLITE_BINDER_RAISE(SQLITE_CANTOPEN, cantopen)
    SQLITE_BINDER_RAISE(SQLITE_PROTOCOL, protocol)
    SQLITE_BINDER_RAISE(SQLITE_EMPTY, empty)
    SQLITE_BINDER_RAISE(SQLITE_SCHEMA, schema)
    SQLITE_BINDER_RAISE(SQLITE_TOOBIG, toobig)
    SQLITE_BINDER_RAISE(SQLITE_CONSTRAINT, constraint)
    SQLITE_BINDER_RAISE(SQLITE_MISMATCH, mismatch)
    SQLITE_BINDER_RAISE(SQLITE_MISUSE, misuse)
    SQLITE_BINDER_RAISE(SQLITE_NOLFS, nolfs)
    SQLITE_BINDER_RAISE(SQLITE_AUTH, auth)
    SQLITE_BINDER_RAISE(SQLITE_FORMAT, format)
    SQLITE_BINDER_RAISE(SQLITE_RANGE, range)
    SQLITE_BINDER_RAISE(SQLITE_NOTADB, notadb)
#undef SQLITE_BINDER_RAISE
    default: throw sqlite_exception(code, message, extended_code, system_errno, kind);
    }
}

// SQLite falls back to reading a file it may not write, and opens a file
// beside it (the write-ahead log) for reading only when it may not make it:
// a failure after such a fallback carries the system error of the fallback
// (ENOENT, the file is not there), not of the refusal before it. So "no such
// file" on a connection that reads only, or for a file whose folder exists,
// means the folder takes no new file.
error_kind refined(error_kind kind, bool readsOnly, const std::string& folder) {
    if (kind != error_kind::missing_folder) return kind;
    struct stat info;
    const bool folderExists = !folder.empty() && ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    return readsOnly || folderExists ? error_kind::read_only : kind;
}

std::string folder_of(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
}

// Raises the code with what the connection knows of it: the extended code
// (when it belongs to this failure) and the system error number, which
// SQLite keeps only for "cannot open" and "disk I/O error".
[[noreturn]] void raise_from(sqlite3* db, int code) {
    const int extended = db ? sqlite3_extended_errcode(db) : code;
    const bool same = (extended & 0xff) == (code & 0xff);
    int system_errno = db && same ? sqlite3_system_errno(db) : 0;
    const int primary = code & 0xff;
    if (db && same && system_errno == 0 && (primary == SQLITE_IOERR || primary == SQLITE_CANTOPEN)) {
        // SQLite keeps the system error of a failure met inside a statement,
        // not of one met by the commit that ends it (a write to the log or
        // journal): the connection's file layer still holds it.
        sqlite3_vfs* vfs = nullptr;
        if (sqlite3_file_control(db, "main", SQLITE_FCNTL_VFS_POINTER, &vfs) == SQLITE_OK && vfs &&
            vfs->xGetLastError) {
            system_errno = vfs->xGetLastError(vfs, 0, nullptr);
        }
    }
    const error_kind kind = refined(kind_of(same ? extended : code, system_errno),
                                    db && sqlite3_db_readonly(db, "main") == 1, std::string());
    raise_with(code, same ? extended : code, system_errno, kind);
}

} // namespace

error_kind kind_of_system_error(int system_errno) {
    switch (system_errno) {
    case EROFS:
    case EACCES:
    case EPERM: return error_kind::read_only;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return error_kind::full;
    case ENOENT:
    case ENOTDIR: return error_kind::missing_folder;
    default: return error_kind::other;
    }
}

error_kind kind_of(int extended_code, int system_errno) {
    switch (extended_code & 0xff) {
    case SQLITE_OK: return error_kind::none;
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return error_kind::locked;
    // Every read-only variant: the file, its folder (no journal can be made
    // beside it), a shared-memory file that may not be written.
    case SQLITE_READONLY:
    case SQLITE_PERM: return error_kind::read_only;
    case SQLITE_FULL: return error_kind::full;
    // These say only that a file could not be opened or written; the system
    // error says why (a full disk shows as "disk I/O error" when the
    // shared-memory file cannot grow, a read-only folder as "unable to open").
    case SQLITE_CANTOPEN:
    case SQLITE_IOERR: return kind_of_system_error(system_errno);
    default: return error_kind::other;
    }
}

void raise_error(int code) {
    raise_with(code, code, 0, kind_of(code, 0));
}

database::database(const std::string& path) {
    sqlite3* handle = nullptr;
    int rc = sqlite3_open(path.c_str(), &handle);
    // Owned before the code is looked at, so a failed open is closed too.
    _db = std::shared_ptr<sqlite3>(handle, [](sqlite3* db) { sqlite3_close_v2(db); });
    if (rc != SQLITE_OK) {
        // Read before the failed handle is closed.
        const int extended = handle ? sqlite3_extended_errcode(handle) : rc;
        const int system_errno = handle ? sqlite3_system_errno(handle) : 0;
        _db.reset();
        raise_with(rc, extended, system_errno, refined(kind_of(extended, system_errno), false, folder_of(path)));
    }
}

database database::in_memory(const void* bytes, std::size_t size) {
    database made;
    sqlite3* handle = nullptr;
    const int rc = sqlite3_open(":memory:", &handle);
    made._db = std::shared_ptr<sqlite3>(handle, [](sqlite3* db) { sqlite3_close_v2(db); });
    if (rc != SQLITE_OK) {
        made._db.reset();
        raise_error(rc);
    }
    // SQLite owns the copy from here on, and frees it even when it refuses it.
    auto* copy = static_cast<unsigned char*>(sqlite3_malloc64(size));
    if (!copy && size > 0) raise_error(SQLITE_NOMEM);
    if (size > 0) std::memcpy(copy, bytes, size);
    // A file left in write-ahead mode is read in memory as a plain one: memory
    // has no log beside it.
    if (size > 19 && copy[18] == 2 && copy[19] == 2) copy[18] = copy[19] = 1;
    const int loaded =
        sqlite3_deserialize(handle, "main", copy, static_cast<sqlite3_int64>(size), static_cast<sqlite3_int64>(size),
                            SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_RESIZEABLE);
    if (loaded != SQLITE_OK) raise_from(handle, loaded);
    return made;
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

bool database::read_only() const {
    return sqlite3_db_readonly(_db.get(), "main") == 1;
}

bool database::file_moved() const {
    int moved = 0;
    return sqlite3_file_control(_db.get(), "main", SQLITE_FCNTL_HAS_MOVED, &moved) == SQLITE_OK && moved != 0;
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
        raise_from(_db.get(), rc);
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
    if (rc != SQLITE_OK) raise_from(_db.get(), rc);
    ++_next_index;
    return *this;
}

database_binder& database_binder::operator<<(const std::string& text) {
    return *this << text.c_str();
}

database_binder& database_binder::operator<<(const char* text) {
    int rc = sqlite3_bind_text(_stmt, _next_index, text, -1, SQLITE_TRANSIENT);
    if (rc != SQLITE_OK) raise_from(_db.get(), rc);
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
    raise_from(_db.get(), rc);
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

transaction::transaction(const database& db, bool immediate) : _db(db), _open(false) {
    (_db << (immediate ? "begin immediate;" : "begin;")).execute();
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
