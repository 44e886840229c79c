/*
 * Checks the sqlite wrapper against real database files in a scratch folder. One table of failing
 * operations compares the exception class, the SQLite code and the storage kind of each, and a
 * second table feeds the code-to-kind functions directly, without a file. The remaining tests
 * cover binding, reading, running and rolling back statements on the fixture's table t. A binder
 * made with << only prepares and binds; execute() or >> is what runs it, and several tests here
 * depend on that difference.
 */
#include "game/data/SQLite.h"
#include "tests/engine/platform/FileTestSupport.h"
#include "tests/support/SQLiteFaults.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cerrno>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <typeinfo>

using testsupport::ScratchTree;

namespace {

class SQLiteBinderTest : public ::testing::Test {
public:
    void SetUp() override {
        // The folder has to exist first, since path() asks the tree for the file's place in it.
        tree = std::make_unique<ScratchTree>();
        db = std::make_unique<sqlite::database>(path());
        (*db << "create table t (id integer primary key not null, name text not null, score integer, ratio real);")
            .execute();
    }
    void TearDown() override {
        // The connection goes before the tree that holds its file.
        db.reset();
        tree.reset();
    }
    std::string path() const { return tree->path("binder.sqlite"); }
    // Reads the table on a connection opened under the fault, the file left
    // in write-ahead mode with no connection open (so no log or index stays
    // beside it).
    void readUnder(testsupport::SQLiteFaults::Fault fault) {
        // The fixture's connection must be gone before the mode is changed and the file reopened.
        // It is not made again, so db is empty for the rest of the test and rows() can no longer
        // be called.
        db.reset();
        {
            sqlite::database wal(path());
            (wal << "PRAGMA journal_mode=WAL;") >> [](const std::string&) {};
        }
        // Declared before the connection, so that the connection is both opened and closed while
        // the fault is in force.
        testsupport::SQLiteFaults faults(fault);
        sqlite::database again(path());
        // The binder is dropped without a call, so the select is prepared but no row is read. That
        // is enough to meet the fault: SQLite has to read the schema from the file to compile the
        // statement.
        again << "select * from t";
    }
    // Writes a row on a connection opened under the fault.
    void writeUnder(testsupport::SQLiteFaults::Fault fault) {
        // The callers all insert id 5 into the same file, so each of these writes has to fail. One
        // that succeeded would make the next fail on the primary key and report code 19 instead of
        // the storage fault.
        testsupport::SQLiteFaults faults(fault);
        sqlite::database again(path());
        (again << "insert into t (id, name) values (5, 'e')").execute();
    }
    int rows() const {
        // Starts at a value no count can have, so a callback that never runs is not taken for an
        // empty table.
        int count = -1;
        (*db << "select count(*) from t") >> [&](int n) { count = n; };
        return count;
    }

    std::unique_ptr<ScratchTree> tree;
    // Declared after tree, so it is also the first of the two to be destroyed.
    std::unique_ptr<sqlite::database> db;
};

// Runs an operation and reports the exception's class, code and the kind of
// storage fault it stands for.
struct Failure {
    const char* operation;
    // Takes the fixture as an argument, so the lambdas in the table need no captures.
    std::function<void(SQLiteBinderTest&)> run;
    // A reference because type_info cannot be copied; what typeid returns lives until the program
    // ends.
    const std::type_info& expectedClass;
    // The primary result code, compared with get_code(); the extended code appears only in the
    // failure message.
    int expectedCode;
    // Does not follow from the code alone. Code 14 is missing_folder for an absent folder but
    // read_only for a new file on a read-only file system, and code 10 appears below as full,
    // read_only and other.
    sqlite::error_kind expectedKind;
};

} // namespace

// The cases run in order on one fixture and leave their traces. The primary-key case leaves row 1
// in the table. The first readUnder case empties db and leaves the file in write-ahead mode, so a
// case that uses t.db has to stand before it; the later ones open their own connections by path.
TEST_F(SQLiteBinderTest, EachFailingOperationRaisesTheClassOfItsCode) {
    const Failure failures[] = {
        {"syntax error at prepare", [](SQLiteBinderTest& t) { *t.db << "selec nothing"; },
         typeid(sqlite::exceptions::error), 1, sqlite::error_kind::other},
        {"a third bind on two parameters",
         [](SQLiteBinderTest& t) { *t.db << "insert into t (id, name) values (?, ?)" << 1 << "a" << 2; },
         typeid(sqlite::exceptions::range), 25, sqlite::error_kind::other},
        {"a NOT NULL constraint",
         [](SQLiteBinderTest& t) { (*t.db << "insert into t (id) values (?)" << 1).execute(); },
         typeid(sqlite::exceptions::constraint), 19, sqlite::error_kind::other},
        {"a primary-key constraint",
         [](SQLiteBinderTest& t) {
             (*t.db << "insert into t (id, name) values (1, 'a')").execute();
             (*t.db << "insert into t (id, name) values (1, 'b')").execute();
         },
         typeid(sqlite::exceptions::constraint), 19, sqlite::error_kind::other},
        {"a folder that does not exist",
         [](SQLiteBinderTest& t) { sqlite::database(t.tree->path("missing/folder/x.sqlite")); },
         typeid(sqlite::exceptions::cantopen), 14, sqlite::error_kind::missing_folder},
        {"a file of random bytes",
         [](SQLiteBinderTest& t) {
             // A fixed seed gives the same bytes on every run. The file must not be empty, because
             // SQLite takes an empty file for a new database; 8192 bytes are more than its
             // 100-byte header, so the header check has something to refuse.
             std::mt19937 random(7);
             std::ofstream out(t.tree->path("noise.sqlite"), std::ios::binary);
             for (int i = 0; i < 8192; ++i) out.put(static_cast<char>(random()));
             // Closing writes out the buffered bytes before SQLite opens the file.
             out.close();
             sqlite::database noise(t.tree->path("noise.sqlite"));
             // Preparing is again enough, as it reads the file's header and schema.
             noise << "select * from sqlite_master";
         },
         typeid(sqlite::exceptions::notadb), 26, sqlite::error_kind::other},
        {"a write while another connection holds the lock",
         [](SQLiteBinderTest& t) {
             // Holds its exclusive transaction until the exception from the insert unwinds this
             // lambda. Closing it then ends the transaction, so the following cases find the file
             // unlocked.
             sqlite::database other(t.path());
             (other << "begin exclusive;").execute();
             (*t.db << "insert into t (id, name) values (5, 'e')").execute();
         },
         typeid(sqlite::exceptions::busy), 5, sqlite::error_kind::locked},
        {"a file in place of the folder",
         [](SQLiteBinderTest& t) { sqlite::database(t.path() + "/x.sqlite"); },
         typeid(sqlite::exceptions::cantopen), 14, sqlite::error_kind::missing_folder},
        // SQLite says only "disk I/O error": the shared-memory index of a
        // database in write-ahead mode cannot grow, for want of space.
        {"a full disk under a database in write-ahead mode",
         [](SQLiteBinderTest& t) { t.readUnder(testsupport::SQLiteFaults::Fault::NoSpace); },
         typeid(sqlite::exceptions::ioerr), 10, sqlite::error_kind::full},
        {"a write that does not fit",
         [](SQLiteBinderTest& t) { t.writeUnder(testsupport::SQLiteFaults::Fault::NoSpaceForWrites); },
         typeid(sqlite::exceptions::full), 13, sqlite::error_kind::full},
        // The commit's write fails: SQLite keeps no system error for it, the
        // file layer does.
        {"a write when the file system turned read-only under the open file",
         [](SQLiteBinderTest& t) { t.writeUnder(testsupport::SQLiteFaults::Fault::ReadOnlyUnderOpenFiles); },
         typeid(sqlite::exceptions::ioerr), 10, sqlite::error_kind::read_only},
        {"a write the disk fails",
         [](SQLiteBinderTest& t) { t.writeUnder(testsupport::SQLiteFaults::Fault::WriteError); },
         typeid(sqlite::exceptions::ioerr), 10, sqlite::error_kind::other},
        {"a folder that takes no journal",
         [](SQLiteBinderTest& t) { t.writeUnder(testsupport::SQLiteFaults::Fault::ReadOnlyFolder); },
         typeid(sqlite::exceptions::readonly), 8, sqlite::error_kind::read_only},
        // SQLite reads the file read-only and cannot make its log: the error
        // behind that is its read-only retry's "no such file".
        {"a read-only file system under a database in write-ahead mode",
         [](SQLiteBinderTest& t) { t.readUnder(testsupport::SQLiteFaults::Fault::ReadOnlyFileSystem); },
         typeid(sqlite::exceptions::cantopen), 14, sqlite::error_kind::read_only},
        {"a new file on a read-only file system",
         [](SQLiteBinderTest& t) {
             // Must be in force before the open, because creating the file is the step meant to
             // fail.
             testsupport::SQLiteFaults readOnly(testsupport::SQLiteFaults::Fault::ReadOnlyFileSystem);
             sqlite::database(t.tree->path("new.sqlite"));
         },
         typeid(sqlite::exceptions::cantopen), 14, sqlite::error_kind::read_only},
    };
    for (const Failure& failure : failures) {
        SCOPED_TRACE(failure.operation);
        try {
            failure.run(*this);
            // Reached only when the operation did not throw. Unlike FAIL, this does not return, so
            // the remaining cases still run.
            ADD_FAILURE() << "no exception";
        } catch (const sqlite::sqlite_exception& e) {
            // On a reference to a polymorphic object typeid gives the thrown object's own class,
            // so the base class or a sibling does not pass for the expected one.
            EXPECT_EQ(typeid(e), failure.expectedClass) << typeid(e).name();
            EXPECT_EQ(e.get_code(), failure.expectedCode);
            // The message is SQLite's fixed text for the code, such as "constraint failed" for 19,
            // so it carries no table, column or statement.
            EXPECT_STREQ(e.what(), sqlite3_errstr(failure.expectedCode));
            EXPECT_EQ(e.kind(), failure.expectedKind) << e.extended_code() << " " << e.system_errno();
        }
    }
}

// Calls the two mapping functions with plain numbers, which covers combinations that are hard to
// bring about with real files.
TEST(SQLiteErrorKindTest, ExtendedCodesAndSystemErrorsAreNamedForWhatTheySayOfTheStorage) {
    using sqlite::error_kind;
    struct Case {
        int extended;
        // The errno value behind the failure, 0 where there is none.
        int system;
        error_kind kind;
    };
    // An extended code keeps its primary code in the low byte: SQLITE_BUSY_SNAPSHOT is 517, or 2 *
    // 256 + 5, and 5 is SQLITE_BUSY, so both rows give locked. Where the primary code says too
    // little, the system error decides: SQLITE_CANTOPEN is read_only with EROFS and missing_folder
    // with ENOENT or ENOTDIR.
    const Case cases[] = {
        {SQLITE_BUSY, 0, error_kind::locked},
        {SQLITE_BUSY_SNAPSHOT, 0, error_kind::locked},
        {SQLITE_LOCKED_SHAREDCACHE, 0, error_kind::locked},
        {SQLITE_READONLY, 0, error_kind::read_only},
        {SQLITE_READONLY_DIRECTORY, 0, error_kind::read_only},
        {SQLITE_READONLY_CANTINIT, 0, error_kind::read_only},
        {SQLITE_PERM, 0, error_kind::read_only},
        {SQLITE_FULL, 0, error_kind::full},
        {SQLITE_IOERR_SHMSIZE, ENOSPC, error_kind::full},
        {SQLITE_IOERR_WRITE, EDQUOT, error_kind::full},
        {SQLITE_IOERR_SHMOPEN, EACCES, error_kind::read_only},
        {SQLITE_CANTOPEN, EROFS, error_kind::read_only},
        {SQLITE_CANTOPEN, ENOENT, error_kind::missing_folder},
        {SQLITE_CANTOPEN, ENOTDIR, error_kind::missing_folder},
        {SQLITE_IOERR_READ, EIO, error_kind::other},
        {SQLITE_IOERR, 0, error_kind::other},
        {SQLITE_CORRUPT, 0, error_kind::other},
        // The system error is looked at only where the code comes from the files.
        {SQLITE_CONSTRAINT, EACCES, error_kind::other},
        {SQLITE_OK, 0, error_kind::none},
    };
    for (const Case& c : cases) EXPECT_EQ(sqlite::kind_of(c.extended, c.system), c.kind) << c.extended << " " << c.system;

    // A file written without SQLite (the seed's copy) is named by its error alone.
    const std::pair<int, error_kind> errors[] = {
        {EROFS, error_kind::read_only}, {EACCES, error_kind::read_only}, {EPERM, error_kind::read_only},
        {ENOSPC, error_kind::full},     {EDQUOT, error_kind::full},     {EFBIG, error_kind::full},
        {ENOENT, error_kind::missing_folder}, {ENOTDIR, error_kind::missing_folder}, {EIO, error_kind::other},
    };
    for (const auto& e : errors) EXPECT_EQ(sqlite::kind_of_system_error(e.first), e.second) << e.first;
}

TEST_F(SQLiteBinderTest, ACodeWithoutAClassOfItsOwnRaisesTheBaseClass) {
    try {
        sqlite::raise_error(100);
        FAIL();
    } catch (const sqlite::sqlite_exception& e) {
        // The handler would also catch any derived class, so the exact type is compared.
        EXPECT_EQ(typeid(e), typeid(sqlite::sqlite_exception));
        EXPECT_EQ(e.get_code(), 100);
    }
}

TEST_F(SQLiteBinderTest, AFailedOpenLeavesNoConnectionBehind) {
    // SQLite's own count of the heap it has in use, with the fixture's open connection already in
    // it. sqlite3_open usually hands back a handle even when it fails, and that handle has to be
    // closed; one left open would show as a higher count at the end.
    const sqlite3_int64 before = sqlite3_memory_used();
    for (int i = 0; i < 3; ++i) {
        EXPECT_THROW(sqlite::database(tree->path("missing/x.sqlite")), sqlite::exceptions::cantopen);
    }
    EXPECT_EQ(sqlite3_memory_used(), before);
}

TEST_F(SQLiteBinderTest, NullColumnsReadAsZeroAndEmptyText) {
    (*db << "insert into t (id, name, score, ratio) values (1, '', null, null)").execute();
    // None of the three starting values is an expected result, so a callback that is never called
    // fails the test.
    int score = -1;
    double ratio = -1;
    std::string text = "unset";
    (*db << "select score, ratio, null from t") >> [&](int s, double r, std::string n) {
        score = s;
        ratio = r;
        text = n;
    };
    EXPECT_EQ(score, 0);
    EXPECT_EQ(ratio, 0.0);
    EXPECT_EQ(text, "");
}

// The stored text has 10 bytes, 4 for "left", 1 for the zero and 5 for "right"; the callback
// receives the first 4.
TEST_F(SQLiteBinderTest, TextStopsAtAnEmbeddedZeroByte) {
    (*db << "insert into t (id, name) values (1, 'left' || char(0) || 'right')").execute();
    std::string name;
    (*db << "select name from t") >> [&](const std::string& n) { name = n; };
    EXPECT_EQ(name, "left");
}

TEST_F(SQLiteBinderTest, AStatementRunsOnlyWhenAskedTo) {
    { auto unused = *db << "insert into t (id, name) values (1, 'dropped')"; }
    EXPECT_EQ(rows(), 0) << "a binder destroyed without a call runs nothing";

    {
        // A named binder stays alive over several statements, so its binding, its run and its flag
        // can be looked at separately.
        auto statement = *db << "insert into t (id, name) values (?, ?)";
        statement << 2 << "once";
        statement.execute();
        EXPECT_TRUE(statement.executed());
    }
    EXPECT_EQ(rows(), 1) << "an executed binder is not run again when it goes";

    int reads = 0;
    auto select = *db << "select name from t where id = ?";
    select << 2;
    select >> [&](std::string) { ++reads; };
    EXPECT_FALSE(select.executed());
    // The parameter position starts over after a read. This value goes to the only parameter
    // again; counted on from the first bind, it would be a second value for one parameter and out
    // of range.
    select << 2;
    select >> [&](std::string) { ++reads; };
    EXPECT_EQ(reads, 2) << "reading rows leaves the statement ready to be bound and run again";
}

TEST_F(SQLiteBinderTest, RowsReachTheCallbackInColumnOrder) {
    (*db << "insert into t (id, name, score, ratio) values (1, 'a', 10, 0.5), (2, 'b', 20, 1.5)").execute();
    // Each row adds id, name, score, a colon and the ratio. std::to_string prints a double with
    // six decimals, so row 1 becomes "1a10:0.500000" and a space.
    std::string seen;
    (*db << "select id, name, score, ratio from t order by id") >> [&](int id, std::string name, int score,
                                                                      double ratio) {
        seen += std::to_string(id) + name + std::to_string(score) + ":" + std::to_string(ratio) + " ";
    };
    EXPECT_EQ(seen, "1a10:0.500000 2b20:1.500000 ");
}

// The second insert breaks NOT NULL and throws past commit(). Unwinding destroys the transaction
// object, which takes the first insert back as well, hence 0 rows.
TEST_F(SQLiteBinderTest, AFailureInsideATransactionRollsBackAndTheNextWriteSucceeds) {
    try {
        sqlite::transaction transaction(*db);
        (*db << "insert into t (id, name) values (1, 'kept only with its partner')").execute();
        (*db << "insert into t (id) values (2)").execute(); // NOT NULL
        transaction.commit();
        FAIL();
    } catch (const sqlite::exceptions::constraint&) {
    }
    // Autocommit is on only while no transaction is open. SQLite does not nest BEGIN, so one left
    // open would make the next transaction fail to start.
    EXPECT_TRUE(db->in_autocommit());
    EXPECT_EQ(rows(), 0);

    sqlite::transaction transaction(*db);
    (*db << "insert into t (id, name) values (3, 'c')").execute();
    transaction.commit();
    EXPECT_EQ(rows(), 1);
}

TEST_F(SQLiteBinderTest, CopiesShareOneConnection) {
    sqlite::database copy = *db;
    (copy << "insert into t (id, name) values (1, 'a')").execute();
    // SQLite keeps the last row id for each connection. The insert went through the copy, so
    // reading 1 through db shows that both use the same one; a separate connection that had
    // inserted nothing would give 0.
    EXPECT_EQ(db->last_insert_rowid(), 1);
}
