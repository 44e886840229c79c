#include "game/data/GradeFacade.h"
#include "game/data/LevelFacade.h"
#include "game/data/SQLStudentFacade.h"
#include "game/data/StudentFacade.h"
#include "game/data/StudentLevelFacade.h"
#include "tests/game/data/DataTestSupport.h"
#include "tests/support/FolderSnapshot.h"
#include "tests/support/SQLiteFaults.h"

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fcntl.h>
#include <fstream>
#include <optional>
#include <regex>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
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

// A set-aside copy's name: the working copy's, "damaged-" and the day, a
// number from the second copy of a day on, then the companion's suffix.
bool isDamagedName(const std::string& name, const std::string& suffix = "", int number = 1) {
    const std::string numbered = number == 1 ? "" : "-" + std::to_string(number);
    return std::regex_match(name, std::regex("zorvanta-db\\.sqlite\\.damaged-[0-9]{4}-[0-9]{2}-[0-9]{2}" + numbered +
                                             suffix));
}

std::string fileName(const std::string& path) {
    return path.substr(path.find_last_of('/') + 1);
}

// The CREATE statements of the learner tables as SQLite keeps them.
std::vector<std::string> learnerTableSchemas(const std::string& path) {
    return column(path, "select sql from sqlite_master where name in ('Users', 'Students', 'StudentLevels', "
                        "'StudentLevelAttempts') order by name");
}

std::string nameOf(StorageProblem problem) {
    switch (problem) {
    case StorageProblem::none: return "none";
    case StorageProblem::read_only: return "read-only";
    case StorageProblem::locked: return "locked";
    case StorageProblem::full: return "full";
    case StorageProblem::missing_folder: return "missing";
    case StorageProblem::other: return "other";
    }
    return "?";
}

// Bootstraps and tells what came of it: "start: <problem>, <learners>" or
// "error: <problem>".
std::string bootstrapOutcome() {
    try {
        bootstrapDatabase(false);
        return "start: " + nameOf(learnerDatabaseState().writeProblem) + ", " +
               std::to_string(StudentFacade::getInstance()->countAllStudents());
    } catch (const DatabaseBootstrapError& error) {
        return "error: " + nameOf(error.problem());
    }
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
    const std::string outcome = bootstrapOutcome();
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &saved), 0);
    std::signal(SIGXFSZ, SIG_DFL);
    EXPECT_EQ(outcome, "error: full");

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
        log.clear();

        bootstrapDatabase(false);

        const std::string aside = learnerDatabaseState().damagedCopy;
        EXPECT_TRUE(isDamagedName(fileName(aside))) << aside;
        EXPECT_EQ(filesBesideWorkingCopy(), std::vector<std::string>({"zorvanta-db.sqlite", fileName(aside)}));
        EXPECT_EQ(ScratchTree::readFile(aside), damaged) << "kept byte for byte";
        EXPECT_TRUE(logged("Kept " + workingPath() + " aside as " + aside));
        // The learner's rows lay beyond what is left, or nothing of the file reads.
        EXPECT_EQ(StudentFacade::getInstance()->countAllStudents(), 0);
        EXPECT_EQ(learnerDatabaseState().salvaged.total(), 0);
        EXPECT_EQ(column(workingPath(), "PRAGMA integrity_check"), std::vector<std::string>{"ok"});
        std::remove(aside.c_str());
    }
}

// A working copy with four learners (the last one deleted again), a level row
// each and many attempts, all in the file itself, and content spread over
// several pages.
class DamagedPageTest : public LearnerDatabaseTest {
public:
    static constexpr int kAttempts = 600;

    void fill() {
        makeSeed();
        std::string rows = "begin;";
        for (int i = 0; i < 400; ++i) rows += "insert into Domains (code, name) values ('D" + std::to_string(i) + "', 'a domain name');";
        runSql(seedPath(), rows + "commit;");
        bootstrapDatabase(false);
        for (const char* learner : {"Ada", "Ben", "Cyd", "Dee"}) StudentFacade::getInstance()->createStudent(name(learner), 1);
        std::string sql = "begin; delete from Students where firstname = 'Dee';";
        for (int learner = 1; learner <= 3; ++learner) {
            sql += "insert into StudentLevels (studentId, levelId, status, isCurrent) values (" +
                   std::to_string(learner) + ", 1, 'IN_PROGRESS', 1);";
        }
        for (int i = 0; i < kAttempts; ++i) {
            sql += "insert into StudentLevelAttempts (studentLevelId, status, stepsToSolveLevel, numberOfStars) "
                   "values (" + std::to_string(1 + i % 3) + ", 'COMPLETED', " + std::to_string(i) + ", 3);";
        }
        runSql(workingPath(), sql + "commit; PRAGMA wal_checkpoint(TRUNCATE);");
    }

    // The number and the row count of the second leaf page of a table.
    std::pair<int, int> secondLeafOf(const char* table) {
        const std::vector<std::string> found = column(
            workingPath(), std::string("select pageno || ' ' || ncell from dbstat where name = '") + table +
                               "' and pagetype = 'leaf' order by pageno limit 1 offset 1");
        if (found.size() != 1) return {0, 0};
        const auto space = found[0].find(' ');
        return {std::stoi(found[0].substr(0, space)), std::stoi(found[0].substr(space + 1))};
    }

    std::string zeroPage(int page) {
        std::string bytes = ScratchTree::readFile(workingPath());
        bytes.replace(static_cast<size_t>(page - 1) * 4096, 4096, std::string(4096, '\0'));
        tree->writeFile("data/orrinvale/zorvanta-db.sqlite", bytes);
        return bytes;
    }
};

TEST_F(DamagedPageTest, AZeroedPageCostsOnlyTheRowsStoredOnIt) {
    struct Case {
        const char* table; // whose second leaf page is zeroed
        bool attemptsLost;
    };
    for (const Case& c : {Case{"Domains", false}, Case{"StudentLevelAttempts", true}}) {
        SCOPED_TRACE(c.table);
        tree.reset();
        SetUp();
        fill();
        const std::pair<int, int> leaf = secondLeafOf(c.table);
        ASSERT_GT(leaf.first, 1);
        const int levelRows = std::stoi(column(workingPath(), "select count(*) from StudentLevels").at(0));
        const std::string damaged = zeroPage(leaf.first);

        bootstrapDatabase(false);

        const LearnerDatabaseState& state = learnerDatabaseState();
        EXPECT_EQ(ScratchTree::readFile(state.damagedCopy), damaged);
        const int attempts = kAttempts - (c.attemptsLost ? leaf.second : 0);
        EXPECT_EQ(state.salvaged.learners, 3);
        EXPECT_EQ(state.salvaged.levelRows, levelRows);
        EXPECT_EQ(state.salvaged.attempts, attempts);
        EXPECT_EQ(state.salvaged.unreadable, c.attemptsLost);
        EXPECT_FALSE(state.salvaged.notWritten);
        EXPECT_EQ(column(workingPath(), "select entityId || ' ' || firstname from Students order by entityId"),
                  std::vector<std::string>({"1 Ada", "2 Ben", "3 Cyd"}));
        EXPECT_EQ(column(workingPath(), "select count(*) from StudentLevelAttempts where studentLevelId between 1 and 3"),
                  std::vector<std::string>{std::to_string(attempts)});
        EXPECT_EQ(column(workingPath(), "PRAGMA integrity_check"), std::vector<std::string>{"ok"});
        // The content comes whole from the seed again.
        EXPECT_EQ(column(workingPath(), "select count(*) from Domains"), std::vector<std::string>{"400"});
        // An id once given out (the deleted learner's) is not given again.
        StudentFacade::getInstance()->createStudent(name("Eve"), 1);
        EXPECT_EQ(column(workingPath(), "select entityId from Students where firstname = 'Eve'"),
                  std::vector<std::string>{"5"});
    }
}

TEST_F(DamagedPageTest, CopiesSetAsideTheSameDayAreNumberedAndNoneIsReplaced) {
    fill();
    std::vector<std::string> kept;
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        const std::string damaged = zeroPage(1);
        bootstrapDatabase(false);
        const std::string aside = learnerDatabaseState().damagedCopy;
        EXPECT_TRUE(isDamagedName(fileName(aside), "", round)) << aside;
        EXPECT_EQ(ScratchTree::readFile(aside), damaged);
        kept.push_back(aside);
        runSql(workingPath(), "PRAGMA wal_checkpoint(TRUNCATE);");
    }
    for (const std::string& aside : kept) EXPECT_TRUE(ScratchTree::exists(aside)) << aside;
    // Prepared again in the same run (after an update's migration), the
    // damage found stays to be told.
    bootstrapDatabase(false);
    EXPECT_EQ(learnerDatabaseState().damagedCopy, kept.back());
}

TEST_F(DamagedPageTest, AWriteLockHeldPastTheBusyTimeOutIsCalledLockedAndTheLearnersStillRead) {
    fill();
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(workingPath().c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "begin immediate;", nullptr, nullptr, nullptr), SQLITE_OK);
    // No real wait: the lock is still held when the time-out ends.
    setDatabaseBusyTimeout(0);
    bootstrapDatabase(false);
    setDatabaseBusyTimeout(3000);
    EXPECT_EQ(learnerDatabaseState().writeProblem, StorageProblem::locked);
    EXPECT_TRUE(logged("The working database " + workingPath() + " is locked by another program: progress will "
                       "not be saved"));
    EXPECT_EQ(StudentFacade::getInstance()->countAllStudents(), 3);
    sqlite3_exec(other, "rollback;", nullptr, nullptr, nullptr);
    sqlite3_close(other);

    bootstrapDatabase(false);
    EXPECT_EQ(learnerDatabaseState().writeProblem, StorageProblem::none);
}

namespace {

// Runs `body` in a child process with mounts of its own (a tmpfs can be
// mounted there without touching the machine's), returning what it reports;
// "unsupported" where the machine does not allow mount namespaces.
std::string inPrivateMounts(const std::function<std::string()>& body) {
    int out[2];
    if (::pipe(out) != 0) return "no pipe";
    const pid_t child = ::fork();
    if (child == 0) {
        // A child that hangs is ended, and the parent sees an empty report.
        ::alarm(120);
        ::close(out[0]);
        std::string report = "unsupported";
        if (::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0) {
            // The connection the parent left open is not the child's to close.
            static auto* inherited = new std::optional<sqlite::database>();
            try {
                inherited->emplace(getSharedDatabase());
            } catch (const sqlite::sqlite_exception&) {
            }
            report = body();
        }
        const ssize_t written = ::write(out[1], report.data(), report.size());
        ::_exit(written == static_cast<ssize_t>(report.size()) ? 0 : 1);
    }
    ::close(out[1]);
    std::string report;
    char buffer[512];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) report.append(buffer, static_cast<size_t>(n));
    ::close(out[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return report;
}

// Fills the file system of `folder` to the last byte.
void fillUp(const std::string& folder) {
    const int fd = ::open((folder + "/filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const std::string block(4096, 'f');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    while (::write(fd, block.data(), 1) > 0) {
    }
    ::close(fd);
}

} // namespace

TEST_F(LearnerDatabaseTest, ADataFolderThatTakesNoWritesIsNamedForWhatItIs) {
    struct Case {
        const char* what;
        bool learnerFirst;                                // a learner is saved before the folder fails
        std::function<void(const std::string&)> fail;     // on the mounted data folder
        const char* outcome;
    };
    // A read-only view of the folder over itself: files already open for
    // writing (the first start's connection) keep the file system writable.
    const auto readOnly = [](const std::string& folder) {
        if (::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
            ::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
            std::perror("read-only mount");
    };
    const Case cases[] = {
        {"read-only before the first start", false, readOnly, "error: read-only"},
        {"read-only later", true, readOnly, "start: read-only, 1"},
        {"full before the first start", false, fillUp, "error: full"},
        {"full later", true, fillUp, "start: full, 1"},
    };
    makeSeed();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string folder = tree->path(std::string("mounted-") + std::to_string(&c - cases));
        ::mkdir(folder.c_str(), 0755);
        const std::string report = inPrivateMounts([&]() -> std::string {
            if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=512k") != 0) return "unsupported";
            engine::FileUtils::getInstance()->setWritablePath(folder + "/");
            if (c.learnerFirst) {
                bootstrapDatabase(false);
                StudentFacade::getInstance()->createStudent(engine::__String::create("Ada"), 1);
            }
            c.fail(folder);
            return bootstrapOutcome();
        });
        if (report == "unsupported") GTEST_SKIP() << "this machine allows no private mounts";
        EXPECT_EQ(report, c.outcome);
    }
}

// The same faults where no file system of one's own can be mounted: the
// system's own answers where even root meets them, SQLite's where only a
// fault injected under it makes them.
TEST_F(LearnerDatabaseTest, EachDataFolderFaultAtTheStartIsNamedForWhatItIs) {
    using testsupport::SQLiteFaults;
    struct Case {
        const char* what;
        const char* folder; // the writable folder; null: a folder of the case's own, with a learner saved
        std::optional<SQLiteFaults::Fault> fault;
        const char* outcome;
    };
    const Case cases[] = {
        {"a folder that cannot be made (under /proc)", "/proc/orrinvale-data/", std::nullopt, "error: missing"},
        {"a file in place of the folder", "blocker/", std::nullopt, "error: missing"},
        // sysfs takes no new files, not even root's.
        {"a read-only folder at the first start", "/sys/kernel/", std::nullopt, "error: read-only"},
        {"a read-only folder later", nullptr, SQLiteFaults::Fault::ReadOnlyFolder, "error: read-only"},
        {"a read-only file system later", nullptr, SQLiteFaults::Fault::ReadOnlyFileSystem, "error: read-only"},
        {"a full disk later", nullptr, SQLiteFaults::Fault::NoSpace, "error: full"},
        {"a full disk that still reads", nullptr, SQLiteFaults::Fault::NoSpaceForWrites, "start: full, 1"},
    };
    makeSeed();
    tree->writeFile("blocker");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string folder = c.folder ? c.folder : "case-" + std::to_string(&c - cases) + "/";
        if (folder[0] != '/') folder = tree->path(folder);
        engine::FileUtils::getInstance()->setWritablePath(folder);
        if (!c.folder) {
            ::mkdir(folder.c_str(), 0755);
            bootstrapDatabase(false);
            StudentFacade::getInstance()->createStudent(name("Ada"), 1);
        }
        std::optional<SQLiteFaults> fault;
        if (c.fault) fault.emplace(*c.fault);
        EXPECT_EQ(bootstrapOutcome(), c.outcome);
    }
}

TEST_F(LearnerDatabaseTest, AFileAnotherProgramHoldsLockedForReadingIsLeftAsItIsWhileTheGamePlaysOnTheSeedInMemory) {
    // Its exclusive lock keeps readers out while it lasts, in either journal mode.
    const struct {
        const char* journal;
        const char* lock;
    } locks[] = {
        {"rollback journal", "PRAGMA journal_mode=DELETE; PRAGMA locking_mode=EXCLUSIVE; begin exclusive;"},
        {"write-ahead log", "PRAGMA journal_mode=WAL; PRAGMA locking_mode=EXCLUSIVE; begin exclusive; commit;"},
    };
    makeSeed();
    engine::FileUtils* files = engine::FileUtils::getInstance();
    const auto folderList = [](const std::string& folder) {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    };
    for (const auto& held : locks) {
        SCOPED_TRACE(held.journal);
        const std::string folder = tree->path(std::string("held-") + std::to_string(&held - locks)) + "/";
        tree->makeDir(folder.substr(tree->path().size() + 1));
        // An earlier start left a working copy with a learner in it; the game
        // is not running when the other program takes its lock.
        files->setWritablePath(folder);
        ASSERT_EQ(bootstrapOutcome(), "start: none, 0");
        StudentFacade::getInstance()->createStudent(name("Ada"), 1);
        closeTheGamesConnection();
        sqlite3* other = holdWorkingCopy(held.lock);
        const std::string bytes = ScratchTree::readFile(workingPath());
        const std::vector<std::string> beside = folderList(folder);
        setDatabaseBusyTimeout(0);
        log.clear();

        EXPECT_EQ(bootstrapOutcome(), "start: locked, 0") << "the seed's learners: none";
        EXPECT_TRUE(learnerDatabaseState().inMemory);
        EXPECT_TRUE(learnerDatabaseState().damagedCopy.empty());
        EXPECT_TRUE(logged("The working database " + workingPath() +
                           " is held by another program: playing on the seed in memory"));
        // Play goes on in memory: a new learner is there for the run, under
        // an id no learner of the file has (the settings keep the active
        // one's), and nothing more is told.
        StudentModel* bo = StudentFacade::getInstance()->createStudent(name("Bo"), 1);
        ASSERT_NE(bo, nullptr);
        EXPECT_EQ(bo->getEntityId()->getValue(), 1000000001);
        EXPECT_EQ(StudentFacade::getInstance()->countAllStudents(), 1);
        EXPECT_EQ(learnerDatabaseState().laterProblem, StorageProblem::none);
        // The file is left exactly as it was: nothing moved aside or made beside it.
        EXPECT_EQ(ScratchTree::readFile(workingPath()), bytes);
        EXPECT_EQ(folderList(folder), beside);

        // The next launch, the lock gone, uses the file again.
        setDatabaseBusyTimeout(3000);
        sqlite3_close(other);
        EXPECT_EQ(bootstrapOutcome(), "start: none, 1");
        EXPECT_FALSE(learnerDatabaseState().inMemory);
        EXPECT_EQ(column(workingPath(), "select login from Students"), std::vector<std::string>{"Ada"});
    }
}

// A working copy that another program holds in any way (in a transaction of
// its own, in exclusive locking mode, or only open in write-ahead mode) is
// never replaced, renamed or moved aside, nor are its log and index: a fresh
// copy asked for is refused as locked and the folder stays byte for byte as
// it was; an empty copy held so is left for the seed in memory.
TEST_F(LearnerDatabaseTest, AWorkingCopyAnotherProgramHoldsIsNeverReplacedOrMovedAside) {
    const struct {
        const char* holder;
        const char* sql;
    } holders[] = {
        {"exclusive mode in a transaction", "PRAGMA locking_mode=EXCLUSIVE; begin exclusive;"},
        {"exclusive mode between transactions", "PRAGMA locking_mode=EXCLUSIVE; begin exclusive; commit;"},
        {"a write lock", "begin exclusive;"},
        {"a reader between transactions", "select count(*) from Students;"},
        {"a rollback journal in exclusive mode",
         "PRAGMA journal_mode=DELETE; PRAGMA locking_mode=EXCLUSIVE; begin exclusive;"},
    };
    makeSeed();
    engine::FileUtils* files = engine::FileUtils::getInstance();
    for (const auto& held : holders) {
        SCOPED_TRACE(held.holder);
        const std::string folder = tree->path(std::string("held-") + std::to_string(&held - holders)) + "/";
        tree->makeDir(folder.substr(tree->path().size() + 1));
        files->setWritablePath(folder);
        bootstrapDatabase(false);
        StudentFacade::getInstance()->createStudent(name("Ada"), 1);
        // The game is not running when the other program opens the file,
        // which makes a change of its own first, still in its log when it
        // takes the lock.
        closeTheGamesConnection();
        sqlite3* other = holdWorkingCopy(std::string("insert into Students (login) values ('Bo');") + held.sql);
        const testsupport::FolderSnapshot before = testsupport::snapshotFolder(folder);
        setDatabaseBusyTimeout(0);

        EXPECT_TRUE(workingCopyIsHeld());
        try {
            bootstrapDatabase(true);
            ADD_FAILURE() << "a fresh copy was made over the held file";
        } catch (const DatabaseBootstrapError& error) {
            EXPECT_EQ(error.problem(), StorageProblem::locked) << error.what();
        }
        EXPECT_EQ(testsupport::differences(before, testsupport::snapshotFolder(folder)), std::vector<std::string>{});
        EXPECT_TRUE(logged("The working database " + workingPath() + " is held by another program: it is not replaced"));
        // The other program reads on from what it holds.
        EXPECT_EQ(sqlite3_exec(other, "select count(*) from Students;", nullptr, nullptr, nullptr), SQLITE_OK);

        // Let go, the file is the run's to replace.
        sqlite3_close(other);
        setDatabaseBusyTimeout(3000);
        EXPECT_FALSE(workingCopyIsHeld());
        bootstrapDatabase(true);
        EXPECT_EQ(StudentFacade::getInstance()->countAllStudents(), 0);
    }

    // An empty working copy another program holds: left as it is, for the
    // seed in memory.
    tree->makeDir("held-empty");
    files->setWritablePath(tree->path("held-empty") + "/");
    tree->writeFile("held-empty/zorvanta-db.sqlite", "");
    sqlite3* other = holdWorkingCopy("begin exclusive;");
    const testsupport::FolderSnapshot before = testsupport::snapshotFolder(tree->path("held-empty"));
    setDatabaseBusyTimeout(0);
    EXPECT_EQ(bootstrapOutcome(), "start: locked, 0");
    EXPECT_TRUE(learnerDatabaseState().inMemory);
    EXPECT_EQ(testsupport::differences(before, testsupport::snapshotFolder(tree->path("held-empty"))),
              std::vector<std::string>{});
    setDatabaseBusyTimeout(3000);
    sqlite3_close(other);
}

TEST_F(LearnerDatabaseTest, ANamedPipeInPlaceOfTheWorkingCopyIsKeptAsideWithoutWaiting) {
    makeSeed();
    tree->makeDir("data/orrinvale");
    ASSERT_EQ(::mkfifo(workingPath().c_str(), 0600), 0);
    // Reading the pipe would wait for a writer for ever: a hang ends the run.
    ::alarm(60);
    bootstrapDatabase(false);
    ::alarm(0);
    const LearnerDatabaseState& state = learnerDatabaseState();
    EXPECT_TRUE(logged("The working database " + workingPath() + " is not a regular file"));
    struct stat info;
    ASSERT_EQ(::stat(state.damagedCopy.c_str(), &info), 0) << state.damagedCopy;
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    EXPECT_TRUE(state.salvaged.unreadable);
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
