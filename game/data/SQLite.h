#pragma once

// A thin layer over the SQLite library for the learner database: one shared
// connection, prepared statements with positional binding, and one exception
// class per failing result code, each telling what kind of storage fault
// lies behind it. SQLite's own header stays in SQLite.cpp.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

struct sqlite3;
struct sqlite3_stmt;

namespace sqlite {

class database_binder;

// What a failure says about the place the database lives, in terms a person
// can act on: told apart from SQLite's extended result code and, where the
// code is only "cannot open" or "disk I/O error", the system's error number.
enum class error_kind {
    none,
    read_only,      // the file or its folder may not be written
    locked,         // another connection holds the lock past the busy time-out
    full,           // no space left on the disk (or the user's quota)
    missing_folder, // the folder does not exist (or a file stands in its place)
    other,          // nothing of the above (a damaged file, a wrong statement ...)
};

// The kind of an extended result code with the system error number behind it
// (0 when none).
error_kind kind_of(int extended_code, int system_errno);
// The kind of a system error number alone (a file written without SQLite).
error_kind kind_of_system_error(int system_errno);

// A failed SQLite call: the result code and the library's text for it; the
// extended code and the system error number where the connection knew them.
class sqlite_exception : public std::runtime_error {
public:
    sqlite_exception(int code, const char* message, int extended_code = 0, int system_errno = 0)
        : sqlite_exception(code, message, extended_code, system_errno,
                           kind_of(extended_code ? extended_code : code, system_errno)) {}
    // With the kind told from more than the two numbers (the connection's state).
    sqlite_exception(int code, const char* message, int extended_code, int system_errno, error_kind kind)
        : std::runtime_error(message), _code(code), _extended_code(extended_code ? extended_code : code),
          _system_errno(system_errno), _kind(kind) {}
    int get_code() const { return _code; }
    int extended_code() const { return _extended_code; }
    int system_errno() const { return _system_errno; }
    error_kind kind() const { return _kind; }

private:
    int _code;
    int _extended_code;
    int _system_errno;
    error_kind _kind;
};

namespace exceptions {
#define SQLITE_BINDER_EXCEPTION(name)                                                                        \
    class name : public sqlite_exception {                                                                   \
    public:                                                                                                  \
        using sqlite_exception::sqlite_exception;                                                            \
    };
SQLITE_BINDER_EXCEPTION(error)     // 1
SQLITE_BINDER_EXCEPTION(internal)  // 2
SQLITE_BINDER_EXCEPTION(perm)      // 3
SQLITE_BINDER_EXCEPTION(abort)     // 4
SQLITE_BINDER_EXCEPTION(busy)      // 5
SQLITE_BINDER_EXCEPTION(locked)    // 6
SQLITE_BINDER_EXCEPTION(nomem)     // 7
SQLITE_BINDER_EXCEPTION(readonly)  // 8
SQLITE_BINDER_EXCEPTION(interrupt) // 9
SQLITE_BINDER_EXCEPTION(ioerr)     // 10
SQLITE_BINDER_EXCEPTION(corrupt)   // 11
SQLITE_BINDER_EXCEPTION(notfound)  // 12
SQLITE_BINDER_EXCEPTION(full)      // 13
SQLITE_BINDER_EXCEPTION(cantopen)  // 14
SQLITE_BINDER_EXCEPTION(protocol)  // 15
SQLITE_BINDER_EXCEPTION(empty)     // 16
SQLITE_BINDER_EXCEPTION(schema)    // 17
SQLITE_BINDER_EXCEPTION(toobig)    // 18
SQLITE_BINDER_EXCEPTION(constraint) // 19
SQLITE_BINDER_EXCEPTION(mismatch)  // 20
SQLITE_BINDER_EXCEPTION(misuse)    // 21
SQLITE_BINDER_EXCEPTION(nolfs)     // 22
SQLITE_BINDER_EXCEPTION(auth)      // 23
SQLITE_BINDER_EXCEPTION(format)    // 24
SQLITE_BINDER_EXCEPTION(range)     // 25
SQLITE_BINDER_EXCEPTION(notadb)    // 26
#undef SQLITE_BINDER_EXCEPTION
} // namespace exceptions

// Throws the class of the code (sqlite_exception itself for codes without a
// class of their own), with the library's text for the code. Failures of the
// classes below also carry the connection's extended code and error number.
[[noreturn]] void raise_error(int code);

// The open connection, shared by every copy and by every statement made from
// it; the last holder closes it.
class database {
public:
    // Opens (creating when missing) the file; a failure raises the code's class
    // and leaves no connection open.
    explicit database(const std::string& path);
    // A database of its own in memory, filled from a copy of a database
    // file's bytes; nothing of it reaches a file. A failure raises the
    // code's class (not a database: notadb) and leaves no connection open.
    static database in_memory(const void* bytes, std::size_t size);

    // Prepares a statement at once (a failure raises).
    database_binder operator<<(const std::string& sql) const;
    database_binder operator<<(const char* sql) const;

    // Row id of the last successful insert on this connection.
    std::int64_t last_insert_rowid() const;
    // False while a transaction is open on the connection.
    bool in_autocommit() const;
    // True when the file was opened read-only (SQLite falls back to reading a
    // file it may not write).
    bool read_only() const;
    // True when the file was deleted or renamed since it was opened (in
    // write-ahead mode SQLite would go on writing to the orphaned log).
    bool file_moved() const;
    // How long a statement waits for another program's lock before failing busy.
    void set_busy_timeout(int milliseconds) const;

private:
    database() = default;

    std::shared_ptr<sqlite3> _db;
};

// One prepared statement. It runs only through execute or operator>>; the
// destructor only finalises it, whatever happened before.
class database_binder {
public:
    database_binder(database_binder&& other) noexcept;
    database_binder& operator=(database_binder&&) = delete;
    database_binder(const database_binder&) = delete;
    database_binder& operator=(const database_binder&) = delete;
    ~database_binder();

    // Binds the next parameter (1-based, in call order).
    database_binder& operator<<(int value);
    database_binder& operator<<(const std::string& text);
    database_binder& operator<<(const char* text);

    // Runs to completion, discarding rows.
    void execute();

    // Runs and calls the callback once per row; parameter i of the callback
    // receives column i as int, double or std::string (NULL: 0, 0.0, "").
    // Afterwards the statement is reset with its bindings cleared, ready to be
    // bound and run again.
    template <typename Callback> void operator>>(Callback&& callback) {
        using Args = typename callable_traits<std::decay_t<Callback>>::args;
        _executed = true;
        while (step()) {
            call_with_row(callback, Args{}, std::make_index_sequence<std::tuple_size<Args>::value>{});
        }
        reset();
    }

    bool executed() const { return _executed; }

private:
    friend class database;
    database_binder(std::shared_ptr<sqlite3> db, const char* sql);

    // True on a row, false when done; raises on anything else.
    bool step();
    void reset();
    bool is_null(int index) const;
    void read_column(int index, int& out) const;
    void read_column(int index, double& out) const;
    void read_column(int index, std::string& out) const;

    template <typename T> struct callable_traits : callable_traits<decltype(&T::operator())> {};
    template <typename C, typename R, typename... A> struct callable_traits<R (C::*)(A...) const> {
        using args = std::tuple<std::decay_t<A>...>;
    };
    template <typename C, typename R, typename... A> struct callable_traits<R (C::*)(A...)> {
        using args = std::tuple<std::decay_t<A>...>;
    };
    template <typename R, typename... A> struct callable_traits<R (*)(A...)> {
        using args = std::tuple<std::decay_t<A>...>;
    };

    template <typename Callback, typename... A, std::size_t... I>
    void call_with_row(Callback& callback, std::tuple<A...>, std::index_sequence<I...>) {
        std::tuple<A...> row;
        (read_column(static_cast<int>(I), std::get<I>(row)), ...);
        callback(std::get<I>(std::move(row))...);
    }

    std::shared_ptr<sqlite3> _db;
    sqlite3_stmt* _stmt;
    int _next_index;
    bool _executed;
};

// "begin;" at construction ("begin immediate;" when immediate: the write lock
// is taken at once, waiting for another connection's as a write does, where a
// transaction that has read first cannot wait its way up to writing); commit()
// runs "commit;". Leaving the scope without a successful commit rolls back, so
// a failure in between leaves nothing half-written and the connection ready
// for the next "begin;".
class transaction {
public:
    explicit transaction(const database& db, bool immediate = false);
    ~transaction();
    transaction(const transaction&) = delete;
    transaction& operator=(const transaction&) = delete;

    void commit();

private:
    database _db;
    bool _open;
};

} // namespace sqlite
