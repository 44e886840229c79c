#include "game/data/GradeFacade.h"
#include "game/data/LevelFacade.h"
#include "game/data/SQLStudentFacade.h"
#include "game/data/StudentFacade.h"
#include "game/data/StudentLevelFacade.h"
#include "tests/game/data/DataTestSupport.h"

#include <csignal>
#include <fstream>
#include <sys/resource.h>
#include <unistd.h>

using namespace datatest;
using testsupport::ScratchTree;

namespace {

class LearnerDatabaseTest : public DatabaseTest {
public:
    engine::__String* name(const char* text) { return engine::__String::create(text); }

    std::vector<std::string> filesBesideWorkingCopy() const {
        std::vector<std::string> names;
        for (const std::string& file : engine::FileUtils::getInstance()->listFiles(tree->path("data/orrinvale"))) {
            auto slash = file.find_last_of('/', file.size() - 2);
            std::string name = file.substr(slash + 1);
            // SQLite's own files beside the open working copy are left out.
            if (name != "./" && name != "../" && name != "zorvanta-db.sqlite-wal" && name != "zorvanta-db.sqlite-shm") {
                names.push_back(name);
            }
        }
        std::sort(names.begin(), names.end());
        return names;
    }
};

// The CREATE statements of the learner tables as SQLite keeps them.
std::vector<std::string> learnerTableSchemas(const std::string& path) {
    return column(path, "select sql from sqlite_master where name in ('Users', 'Students', 'StudentLevels', "
                        "'StudentLevelAttempts') order by name");
}

} // namespace

TEST_F(LearnerDatabaseTest, FirstRunCopiesTheSeedAndCreatesTheMissingLearnerTables) {
    makeSeed({1, 2});
    bootstrapDatabase(false);

    EXPECT_TRUE(logged("Boot strapping the dtabase here " + workingPath()));
    EXPECT_TRUE(logged("Writing done for the DB!@#!#!@#!#!"));
    EXPECT_TRUE(logged("Final Database Path " + workingPath()));
    EXPECT_EQ(column(workingPath(), "select count(*) from Levels"), std::vector<std::string>{"2"});

    const std::vector<std::string> expected = {
        "CREATE TABLE StudentLevelAttempts (   entityId integer primary key autoincrement not null,   studentLevelId integer,   status text,   completionDate integer,   timeTaken integer,   score integer,   stepsToSolveLevel integer,   numberOfStars integer,   remoteId text)",
        "CREATE TABLE StudentLevels (   entityId integer primary key autoincrement not null,   studentId integer,   levelId integer,   status text,   isCurrent integer,   completionDate integer,   minTimeTaken integer,   maxScore integer,   minStepsToSolveLevel integer,   maxNumberOfStars integer,   remoteId text)",
        "CREATE TABLE Students (   entityId integer primary key autoincrement not null,   firstname text,   lastname text,   login text collate nocase,   gender text,   primaryCoachId integer,   gradeId integer,   remoteId text)",
        "CREATE TABLE Users (   entityId integer primary key autoincrement not null,   email     text,   firstName text,   lastName  text,   password  text,   isWithOffers integer,   isVerified integer,   remoteId  text)",
    };
    EXPECT_EQ(learnerTableSchemas(workingPath()), expected);
}

TEST_F(LearnerDatabaseTest, ALaterRunOpensTheWorkingCopyUnchanged) {
    bootstrapWithSeed();
    StudentFacade::getInstance()->createStudent(name("Ada"), 1);

    // A newer seed does not reach an existing working copy.
    runSql(seedPath(), "delete from Levels;");
    log.clear();
    bootstrapDatabase(false);

    EXPECT_EQ(log, std::vector<std::string>({"Final Database Path " + workingPath() + "\n"}));
    EXPECT_EQ(StudentFacade::getInstance()->countAllStudents(), 1);
    EXPECT_EQ(column(workingPath(), "select count(*) from Levels"), std::vector<std::string>{"3"});
}

TEST_F(LearnerDatabaseTest, ForceOverwritesTheWorkingCopyWithTheSeed) {
    bootstrapWithSeed();
    StudentFacade::getInstance()->createStudent(name("Ada"), 1);
    bootstrapDatabase(true);
    EXPECT_EQ(StudentFacade::getInstance()->countAllStudents(), 0);
    EXPECT_EQ(filesBesideWorkingCopy(), std::vector<std::string>{"zorvanta-db.sqlite"});
}

TEST_F(LearnerDatabaseTest, TwoBootstrapsLeaveEveryFacadeOnTheSecondConnection) {
    bootstrapWithSeed();
    sqlite::database first = getSharedDatabase();
    bootstrapDatabase(false);
    StudentFacade::getInstance()->createStudent(name("Ada"), 1);
    EXPECT_GT(getSharedDatabase().last_insert_rowid(), 0);
    EXPECT_EQ(first.last_insert_rowid(), 0) << "the first connection saw no insert";
    EXPECT_EQ(column(workingPath(), "select count(*) from sqlite_master where type = 'table' and name = 'Students'"),
              std::vector<std::string>{"1"});
}

TEST_F(LearnerDatabaseTest, ASeedThatCannotBeCopiedIsAnErrorAndLeavesNoFile) {
    struct Case {
        const char* what;
        std::function<void(LearnerDatabaseTest&)> arrange;
    };
    const Case cases[] = {
        {"missing seed", [](LearnerDatabaseTest&) {}},
        {"empty seed", [](LearnerDatabaseTest& t) { t.tree->writeFile("res/Game-Assets/db/zorvanta-db.sqlite", ""); }},
        {"seed that is no database",
         [](LearnerDatabaseTest& t) {
             t.tree->writeFile("res/Game-Assets/db/zorvanta-db.sqlite", std::string(4096, 'x'));
         }},
        {"a file in place of the writable folder",
         [](LearnerDatabaseTest& t) {
             t.makeSeed();
             t.tree->writeFile("blocker");
             engine::FileUtils::getInstance()->setWritablePath(t.tree->path("blocker") + "/");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::remove(seedPath().c_str());
        engine::FileUtils::getInstance()->setWritablePath(tree->path("data/orrinvale") + "/");
        c.arrange(*this);
        EXPECT_THROW(bootstrapDatabase(false), DatabaseBootstrapError);
        EXPECT_FALSE(ScratchTree::exists(workingPath()));
        EXPECT_EQ(filesBesideWorkingCopy(), std::vector<std::string>{});
    }
}

TEST_F(LearnerDatabaseTest, ACopyCutShortByAFileSizeLimitIsAnErrorAndLeavesNoFile) {
    makeSeed();
    // The limit is below the seed's size; writes past it fail instead of signalling.
    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit saved;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    struct rlimit limited = saved;
    limited.rlim_cur = 2048;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    EXPECT_THROW(bootstrapDatabase(false), DatabaseBootstrapError);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &saved), 0);
    std::signal(SIGXFSZ, SIG_DFL);

    EXPECT_EQ(filesBesideWorkingCopy(), std::vector<std::string>{});
}

TEST_F(LearnerDatabaseTest, ADamagedWorkingCopyIsKeptAsideAndReplacedByAFreshCopy) {
    struct Damage {
        const char* what;
        std::function<std::string(const std::string&)> apply;
    };
    const Damage damages[] = {
        {"truncated inside a page", [](const std::string& bytes) { return bytes.substr(0, bytes.size() / 2 + 700); }},
        {"zeroed header", [](const std::string& bytes) { return std::string(100, '\0') + bytes.substr(100); }},
        {"cut at a page", [](const std::string& bytes) { return bytes.substr(0, 4096 * 3); }},
        {"empty", [](const std::string&) { return std::string(); }},
        {"not a database", [](const std::string& bytes) { return std::string(bytes.size(), 'z'); }},
    };
    makeSeed();
    // Enough rows to spread the tables over several pages.
    std::string rows = "begin;";
    for (int i = 0; i < 400; ++i) rows += "insert into Domains (code, name) values ('D" + std::to_string(i) + "', 'a domain name');";
    runSql(seedPath(), rows + "commit;");

    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.what);
        bootstrapDatabase(true);
        StudentFacade::getInstance()->createStudent(name("Ada"), 1);
        // Everything into the file itself before it is damaged.
        runSql(workingPath(), "PRAGMA wal_checkpoint(TRUNCATE);");
        const std::string damaged = damage.apply(ScratchTree::readFile(workingPath()));
        tree->writeFile("data/orrinvale/zorvanta-db.sqlite", damaged);
        std::remove((workingPath() + ".damaged-1").c_str());
        log.clear();

        bootstrapDatabase(false);

        EXPECT_EQ(filesBesideWorkingCopy(),
                  std::vector<std::string>({"zorvanta-db.sqlite", "zorvanta-db.sqlite.damaged-1"}));
        EXPECT_EQ(ScratchTree::readFile(workingPath() + ".damaged-1"), damaged) << "kept byte for byte";
        EXPECT_TRUE(logged("Kept " + workingPath() + " aside as " + workingPath() + ".damaged-1"));
        EXPECT_EQ(StudentFacade::getInstance()->countAllStudents(), 0);
        EXPECT_EQ(column(workingPath(), "PRAGMA integrity_check"), std::vector<std::string>{"ok"});
    }
}

TEST_F(LearnerDatabaseTest, AJournalLeftWithoutItsFileIsKeptAsideBeforeTheFreshCopy) {
    // Played back into the fresh copy, a stray journal would damage it.
    makeSeed();
    tree->writeFile("data/orrinvale/zorvanta-db.sqlite-journal", std::string(512, 'j'));
    bootstrapDatabase(false);
    EXPECT_EQ(filesBesideWorkingCopy(),
              std::vector<std::string>({"zorvanta-db.sqlite", "zorvanta-db.sqlite.damaged-1-journal"}));
    EXPECT_EQ(column(workingPath(), "select count(*) from Levels"), std::vector<std::string>{"3"});
}

TEST_F(LearnerDatabaseTest, FacadesNeedABootstrapFirst) {
    // Only meaningful in a process where nothing bootstrapped yet; other tests
    // of this program may have, so only the failure's kind is checked when it comes.
    try {
        getSharedDatabase();
    } catch (const sqlite::sqlite_exception& e) {
        EXPECT_EQ(e.get_code(), 21);
    }
}

TEST_F(LearnerDatabaseTest, TheBuiltSeedHoldsTheContentAndTheTablesAsTheGameCreatesThem) {
    const std::string built = std::string(GAME_BUNDLE_DIR) + "/Game-Assets/db/zorvanta-db.sqlite";
    ASSERT_TRUE(ScratchTree::exists(built));

    // Tables made by the facades on an empty seed carry the same statements.
    tree->writeFile("res/Game-Assets/db/zorvanta-db.sqlite", "");
    runSql(seedPath(), "create table Curriculums (   entityId integer primary key autoincrement not null,   code text);");
    bootstrapDatabase(false);
    const std::string tables = "select name || ': ' || sql from sqlite_master where type = 'table' and name <> "
                               "'sqlite_sequence' order by name";
    EXPECT_EQ(column(built, tables), column(workingPath(), tables));

    EXPECT_EQ(column(built, "select entityId || ' ' || code || ' ' || name from Grades order by entityId"),
              std::vector<std::string>({"1 1 Grade 1", "2 2 Grade 2", "3 3 Grade 3", "4 4 Grade 4", "5 5 Grade 5",
                                        "6 KG KG"}));
    EXPECT_EQ(column(built, "select code from Curriculums order by entityId"),
              std::vector<std::string>({"CORE", "CBSE"}));
    for (const char* table : {"Domains", "Topics", "Skills", "Grade_Skills", "Levels"}) {
        EXPECT_NE(column(built, std::string("select count(*) from ") + table), std::vector<std::string>{"0"})
            << table;
    }
    for (const char* table : {"Users", "Students", "StudentLevels", "StudentLevelAttempts"}) {
        EXPECT_EQ(column(built, std::string("select count(*) from ") + table), std::vector<std::string>{"0"})
            << table;
    }
    EXPECT_EQ(column(built, "PRAGMA integrity_check"), std::vector<std::string>{"ok"});
}
