#include "game/data/LearnerDatabase.h"

#include "engine/foundation/Data.h"
#include "engine/platform/AtomicFile.h"
#include "engine/platform/FileUtils.h"
#include "game/base/BackupExclusion.h"
#include "game/base/GameLog.h"
#include "game/data/DomainFacade.h"
#include "game/data/GradeFacade.h"
#include "game/data/LevelFacade.h"
#include "game/data/SkillFacade.h"
#include "game/data/StudentFacade.h"
#include "game/data/StudentLevelAttemptFacade.h"
#include "game/data/StudentLevelFacade.h"
#include "game/data/TopicFacade.h"
#include "game/data/UserFacade.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <optional>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

const char* const kSeedDatabaseResource = "Game-Assets/db/zorvanta-db.sqlite";
const char* const kWorkingDatabaseFileName = "zorvanta-db.sqlite";

namespace {

std::optional<sqlite::database>& sharedDatabase() {
    static std::optional<sqlite::database> shared;
    return shared;
}

LearnerDatabaseState& state() {
    static LearnerDatabaseState current;
    return current;
}

// Long enough for another program's short write to end; short enough that a
// start behind a lock held for good goes on (and says so) soon.
int s_busyTimeoutMs = 3000;

// The first learner id of a game played on the seed in memory: far above the
// ids a family's file reaches, within the ints the facades bind.
constexpr int kFirstLearnerIdInMemory = 1000000001;

// The files SQLite keeps beside a database; a journal left beside a file that
// gets replaced would be played back into the new file.
const std::vector<std::string> kCompanionSuffixes = {"-journal", "-wal", "-shm"};

std::string folderOf(const std::string& path) {
    return path.substr(0, path.find_last_of('/') + 1);
}

bool isEmptyFile(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size == 0;
}

// "damaged-2026-03-01": the day the copy was set aside, in local time.
std::string damagedTag() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char day[16];
    std::strftime(day, sizeof day, "%Y-%m-%d", &local);
    return std::string("damaged-") + day;
}

// Moves the file and its companions to a dated name never used before;
// nothing is deleted. Returns the new name (empty when nothing was there).
std::string setAside(const std::string& path, bool mainFileToo) {
    std::vector<std::string> suffixes = kCompanionSuffixes;
    if (mainFileToo) suffixes.insert(suffixes.begin(), "");
    const std::string aside = engine::keepAside(path, damagedTag(), suffixes);
    if (aside.empty() && errno != ENOENT) {
        const int error = errno;
        throw DatabaseBootstrapError("cannot move " + path + " aside: " + std::strerror(error),
                                     sqlite::kind_of_system_error(error), folderOf(path));
    }
    if (!aside.empty()) gameLog("Kept %s aside as %s", path.c_str(), aside.c_str());
    return aside;
}

// SQLite's quick check: false for a file that is no database or is damaged.
bool isSound(const sqlite::database& db) {
    std::string verdict;
    try {
        (db << "PRAGMA quick_check(1);") >> [&](std::string row) {
            if (verdict.empty()) verdict = row;
        };
    } catch (const sqlite::exceptions::notadb&) {
        return false;
    } catch (const sqlite::exceptions::corrupt&) {
        return false;
    }
    return verdict == "ok";
}

std::function<std::uint64_t()>& momentSource() {
    static std::function<std::uint64_t()> source;
    return source;
}

std::uint64_t currentMoment() {
    return momentSource() ? momentSource()() : 0;
}

// The moment in which a write was last refused because another program held
// the lock; 0: none.
std::uint64_t s_lockedMoment = 0;

void noteRefusal(StorageProblem problem) {
    if (problem == StorageProblem::locked) s_lockedMoment = currentMoment();
}

// True when a write of this moment has already met the lock.
bool lockedThisMoment() {
    return s_lockedMoment != 0 && currentMoment() == s_lockedMoment;
}

void copySeed(const std::string& path) {
    gameLog("Boot strapping the dtabase here %s", path.c_str());
    engine::Data seed = engine::FileUtils::getInstance()->getDataFromFile(kSeedDatabaseResource);
    if (seed.isNull()) {
        gameLog("The seed database %s is missing or empty", kSeedDatabaseResource);
        throw DatabaseBootstrapError(std::string("the seed database ") + kSeedDatabaseResource +
                                     " is missing or empty");
    }
    setAside(path, false);
    if (!engine::writeFileAtomically(path, seed.getBytes(), static_cast<size_t>(seed.getSize()))) {
        const int error = errno;
        gameLog("Could not write the working database %s: %s", path.c_str(), std::strerror(error));
        throw DatabaseBootstrapError("could not write the working database " + path + ": " + std::strerror(error),
                                     sqlite::kind_of_system_error(error), folderOf(path));
    }
    gameLog("Writing done for the DB!@#!#!@#!#!");
}

// Another program holds the working copy so that it cannot be read or its
// tables made: the game plays on the seed in memory, and the file, which
// holds the children's progress, is left exactly as it is (never moved aside
// or replaced) for the next launch.
sqlite::database seedInMemory() {
    engine::Data seed = engine::FileUtils::getInstance()->getDataFromFile(kSeedDatabaseResource);
    if (seed.isNull()) {
        gameLog("The seed database %s is missing or empty", kSeedDatabaseResource);
        throw DatabaseBootstrapError(std::string("the seed database ") + kSeedDatabaseResource +
                                     " is missing or empty");
    }
    try {
        sqlite::database db = sqlite::database::in_memory(seed.getBytes(), static_cast<size_t>(seed.getSize()));
        if (isSound(db)) return db;
    } catch (const sqlite::sqlite_exception& error) {
        gameLog("The seed database %s cannot be read in memory: %s", kSeedDatabaseResource, error.what());
    }
    gameLog("The seed database %s is damaged", kSeedDatabaseResource);
    throw DatabaseBootstrapError(std::string("the seed database ") + kSeedDatabaseResource + " is damaged");
}

void createTables() {
    DomainFacade::getInstance()->createTableIfNotExists();
    SkillFacade::getInstance()->createTableIfNotExists();
    GradeFacade::getInstance()->createTableIfNotExists();
    TopicFacade::getInstance()->createTableIfNotExists();
    UserFacade::getInstance()->createTableIfNotExists();
    LevelFacade::getInstance()->createTableIfNotExists();
    StudentFacade::getInstance()->createTableIfNotExists();
    StudentLevelFacade::getInstance()->createTableIfNotExists();
    StudentLevelAttemptFacade::getInstance()->createTableIfNotExists();
}

// True when another connection holds the file: one in a transaction, one in
// exclusive locking mode, or any at all in write-ahead mode (each keeps a
// shared lock on the file while it is open). SQLite itself is asked for the
// lock it takes to be alone with the file, without waiting, and gives it back
// at once; it also sees the connections of this process, which a plain
// probe of the lock bytes would not (and whose locks closing that probe's
// descriptor would drop). A file that is not there, or that SQLite cannot
// read as a database, is held by nobody.
bool heldByAnotherConnection(const std::string& path) {
    struct stat info;
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    try {
        sqlite::database probe(path);
        (probe << "PRAGMA locking_mode=EXCLUSIVE;") >> [](const std::string&) {};
        (probe << "begin exclusive;").execute();
        (probe << "rollback;").execute();
    } catch (const sqlite::sqlite_exception& error) {
        return error.kind() == StorageProblem::locked;
    }
    return false;
}

// A working copy about to be replaced or moved aside is left exactly as it is,
// with its journal, log and index, while another program holds it: that
// program goes on using them, and the learners in them are not ours to drop.
void refuseToReplaceIfHeld(const std::string& path) {
    if (!heldByAnotherConnection(path)) return;
    gameLog("The working database %s is held by another program: it is not replaced", path.c_str());
    throw DatabaseBootstrapError("the working database " + path + " is held by another program",
                                 StorageProblem::locked, folderOf(path));
}

// Opens the working copy, replacing it by a fresh seed copy when it is
// missing, forced or damaged; a damaged copy's new name goes to keptAs. A copy
// another program holds is never replaced (DatabaseBootstrapError, locked).
sqlite::database openWorkingCopy(const std::string& path, bool force, std::string* keptAs) {
    bool fresh = false;
    if (force || !engine::FileUtils::getInstance()->isFileExist(path)) {
        refuseToReplaceIfHeld(path);
        copySeed(path);
        fresh = true;
    } else if (engine::isPresentButNotRegular(path)) {
        // A pipe there would hold the start for ever once SQLite reads it.
        gameLog("The working database %s is not a regular file", path.c_str());
        *keptAs = setAside(path, true);
        copySeed(path);
        fresh = true;
    } else if (isEmptyFile(path)) {
        gameLog("The working database %s is empty", path.c_str());
        refuseToReplaceIfHeld(path);
        *keptAs = setAside(path, true);
        copySeed(path);
        fresh = true;
    }
    gameLog("Final Database Path %s", path.c_str());

    std::optional<sqlite::database> db;
    try {
        db.emplace(path);
        // Set before the first read, which another program's lock may hold up;
        // a start that prepares the database twice waits for it only once.
        db->set_busy_timeout(lockedThisMoment() ? 0 : s_busyTimeoutMs);
        if (isSound(*db)) {
            db->set_busy_timeout(s_busyTimeoutMs);
            return *db;
        }
    } catch (const sqlite::sqlite_exception& error) {
        // A file that cannot even be read: its folder read-only (no journal
        // or shared-memory file can be made beside it), the disk full,
        // another program holding it locked. SQLite's own text is for the log.
        gameLog("The working database %s cannot be opened: %s", path.c_str(), error.what());
        throw DatabaseBootstrapError("the working database " + path + " cannot be opened: " + error.what(),
                                     error.kind(), folderOf(path));
    }
    db.reset();

    if (fresh) {
        // Only our own copy of a broken seed goes; nothing of the learner's.
        ::unlink(path.c_str());
        gameLog("The seed database %s is damaged", kSeedDatabaseResource);
        throw DatabaseBootstrapError(std::string("the seed database ") + kSeedDatabaseResource + " is damaged");
    }
    gameLog("The working database %s is damaged", path.c_str());
    refuseToReplaceIfHeld(path);
    *keptAs = setAside(path, true);
    std::string ignored;
    return openWorkingCopy(path, true, &ignored);
}

// Tries one write of nothing new (the file's own version number written back)
// so that a database that takes no changes is known at the start, not at the
// first result that fails to be saved.
StorageProblem tryWrite(const sqlite::database& db) {
    if (db.read_only()) return StorageProblem::read_only;
    try {
        int version = 0;
        (db << "begin immediate;").execute();
        (db << "PRAGMA user_version;") >> [&](int value) { version = value; };
        (db << "PRAGMA user_version = " + std::to_string(version) + ";").execute();
        (db << "commit;").execute();
    } catch (const sqlite::sqlite_exception& error) {
        const StorageProblem problem = error.kind();
        try {
            if (!db.in_autocommit()) (db << "rollback;").execute();
        } catch (const sqlite::sqlite_exception&) {
        }
        return problem == StorageProblem::none ? StorageProblem::other : problem;
    }
    return StorageProblem::none;
}

const char* describe(StorageProblem problem) {
    switch (problem) {
    case StorageProblem::none: return "writable";
    case StorageProblem::read_only: return "read-only";
    case StorageProblem::locked: return "locked by another program";
    case StorageProblem::full: return "on a full disk";
    case StorageProblem::missing_folder: return "in a missing folder";
    case StorageProblem::other: return "not writable";
    }
    return "not writable";
}

// How many writes are running: a write or look-up made inside one joins it.
int s_writesRunning = 0;

struct RunningWrite {
    RunningWrite() { ++s_writesRunning; }
    ~RunningWrite() { --s_writesRunning; }
    RunningWrite(const RunningWrite&) = delete;
    RunningWrite& operator=(const RunningWrite&) = delete;
};

std::function<void(StorageProblem)>& refusalListener() {
    static std::function<void(StorageProblem)> listener;
    return listener;
}

// A refused write: logged with its cause (the database's condition told by
// `condition` when given, else by the problem), and the first one told.
void refuse(const std::string& what, StorageProblem problem, const char* cause, const char* condition = nullptr) {
    if (problem == StorageProblem::none) problem = StorageProblem::other;
    gameLog("%s was not saved: the working database is %s (%s)", what.c_str(),
            condition ? condition : describe(problem), cause);
    LearnerDatabaseState& current = state();
    if (current.writeProblem != StorageProblem::none || current.laterProblem != StorageProblem::none) return;
    current.laterProblem = problem;
    if (refusalListener()) refusalListener()(problem);
}

// A write as storeLearnerData runs it. The game's last write (heldAtEnd)
// waits for another program's lock even in a moment that already met it, and
// logs its own success.
bool store(const std::string& what, const std::function<void(const sqlite::database&)>& write, bool heldAtEnd) {
    std::optional<sqlite::database> db;
    try {
        db.emplace(getSharedDatabase());
    } catch (const sqlite::sqlite_exception& error) {
        refuse(what, error.kind(), error.what());
        return false;
    }
    if (s_writesRunning > 0 || !db->in_autocommit()) {
        RunningWrite running;
        write(*db);
        return true;
    }
    if (db->file_moved()) {
        // What would be written now is lost when the game ends.
        refuse(what, StorageProblem::other, "its file was deleted or moved while the game ran");
        return false;
    }
    // The seed in memory takes every write: only the file is locked.
    if (!state().inMemory && !heldAtEnd && lockedThisMoment()) {
        refuse(what, StorageProblem::locked, "database is locked: a write of this moment already met the lock");
        return false;
    }
    try {
        RunningWrite running;
        // The write lock is taken at the start ("begin immediate"): a
        // transaction that has read first (a result merged with its row,
        // the progress held below) gets no busy wait when it comes to write
        // behind another program's lock, and would be refused at once.
        const bool heldProgress = hasUnsavedProgress();
        sqlite::transaction transaction(*db, true);
        // Progress refused earlier in the run goes in first, in the same
        // transaction: no later change is saved without it.
        if (heldProgress) writeUnsavedProgress(*db);
        write(*db);
        transaction.commit();
        if (heldProgress) {
            forgetUnsavedProgress();
            if (!heldAtEnd) gameLog("%s was saved with the progress held since a save was refused", what.c_str());
        }
        return true;
    } catch (const sqlite::sqlite_exception& error) {
        // The transaction is rolled back by now.
        noteRefusal(error.kind());
        // A change that breaks a rule of the tables says nothing of whether
        // the file takes changes: named as what it is.
        const bool constraint = dynamic_cast<const sqlite::exceptions::constraint*>(&error) != nullptr;
        refuse(what, error.kind(), error.what(), constraint ? "unchanged: a constraint failed" : nullptr);
        return false;
    }
}

} // namespace

bool storeLearnerData(const std::string& what, const std::function<void(const sqlite::database&)>& write) {
    return store(what, write, false);
}

bool saveHeldProgress() {
    if (!hasUnsavedProgress()) return true;
    // Nobody is left to tell of a refusal: the log says what became of it.
    std::function<void(StorageProblem)> listener = std::move(refusalListener());
    refusalListener() = nullptr;
    const bool saved = store("The progress held since a save was refused", [](const sqlite::database&) {}, true);
    refusalListener() = std::move(listener);
    if (saved) gameLog("The progress held since a save was refused was saved as the game ended");
    return saved;
}

bool readLearnerData(const std::string& what, const std::function<void(const sqlite::database&)>& read) {
    if (s_writesRunning > 0) {
        read(getSharedDatabase());
        return true;
    }
    try {
        read(getSharedDatabase());
        return true;
    } catch (const sqlite::sqlite_exception& error) {
        gameLog("%s could not be read: %s", what.c_str(), error.what());
        return false;
    }
}

void setSaveRefusalListener(std::function<void(StorageProblem)> listener) {
    refusalListener() = std::move(listener);
}

const LearnerDatabaseState& learnerDatabaseState() {
    return state();
}

void setDatabaseMomentSource(std::function<std::uint64_t()> source) {
    momentSource() = std::move(source);
}

void setDatabaseBusyTimeout(int milliseconds) {
    s_busyTimeoutMs = milliseconds;
}

void bootstrapDatabase(bool force) {
    const std::string path = engine::FileUtils::getInstance()->getWritablePath() + kWorkingDatabaseFileName;
    const LearnerDatabaseState previous = state();
    state() = LearnerDatabaseState();
    state().workingCopy = path;
    // The previous connection goes first, so that no file it still uses is
    // replaced under it.
    sharedDatabase().reset();
    forgetUnsavedProgress();
    // Another file is not held by the lock this one met.
    if (previous.workingCopy != path) s_lockedMoment = 0;
    bool held = false;
    try {
        sharedDatabase().emplace(openWorkingCopy(path, force, &state().damagedCopy));
    } catch (const DatabaseBootstrapError& error) {
        // A fresh copy asked for is not to be had while another program
        // holds the file: the seed in memory is no such copy.
        if (error.problem() != StorageProblem::locked || force) throw;
        held = true;
    }
    // A start may prepare the database twice (an update's migration first):
    // damage the first time found stays to be told.
    if (state().damagedCopy.empty() && previous.workingCopy == path) {
        state().damagedCopy = previous.damagedCopy;
        state().salvaged = previous.salvaged;
    }
    // A refusal already told in this process is not told again.
    if (previous.workingCopy == path) state().laterProblem = previous.laterProblem;

    if (!held) {
        sqlite::database db = *sharedDatabase();
        // A result is one small commit: appended to the write-ahead log, which is
        // synced at checkpoints, so a commit costs no disk flush and a killed
        // process still loses nothing it committed. A database that takes no
        // writes keeps the mode it has; the write below finds out why.
        try {
            (db << "PRAGMA journal_mode=WAL;") >> [](const std::string&) {};
            (db << "PRAGMA synchronous=NORMAL;").execute();
        } catch (const sqlite::sqlite_exception& error) {
            gameLog("The working database %s keeps its journal mode: %s", path.c_str(), error.what());
            // Behind another program's write lock: the try to write below
            // does not wait for it a second time.
            noteRefusal(error.kind());
        }
        try {
            createTables();
        } catch (const sqlite::sqlite_exception& error) {
            const StorageProblem problem = error.kind();
            gameLog("The tables of the working database %s cannot be made: %s", path.c_str(), error.what());
            if (problem != StorageProblem::locked) {
                throw DatabaseBootstrapError(std::string("the working database is ") + describe(problem), problem,
                                             folderOf(path));
            }
            held = true;
        }
    }

    if (held) {
        // Nothing of the file is used, moved or written from here on.
        gameLog("The working database %s is held by another program: playing on the seed in memory",
                path.c_str());
        sharedDatabase().reset();
        sharedDatabase().emplace(seedInMemory());
        state().inMemory = true;
        state().damagedCopy.clear();
        state().salvaged = SalvageReport();
        try {
            createTables();
            // Learners made in memory get ids no learner of the file has had:
            // the active learner the settings keep must not name another
            // child's row when the file is used again.
            sqlite::database memory = *sharedDatabase();
            (memory << "delete from sqlite_sequence where name = 'Students';").execute();
            (memory << "insert into sqlite_sequence (name, seq) values ('Students', ?);" << kFirstLearnerIdInMemory - 1)
                .execute();
        } catch (const sqlite::sqlite_exception& error) {
            gameLog("The tables of the seed in memory cannot be made: %s", error.what());
            throw DatabaseBootstrapError(std::string("the seed database ") + kSeedDatabaseResource +
                                         " is damaged");
        }
        state().writeProblem = StorageProblem::locked;
        // A second preparation in this moment does not wait for the lock again.
        noteRefusal(StorageProblem::locked);
        gameLog("The working database %s is %s: progress will not be saved", path.c_str(),
                describe(state().writeProblem));
        return;
    }

    sqlite::database db = *sharedDatabase();
    if (!state().damagedCopy.empty()) {
        state().salvaged = salvageLearnerRows(state().damagedCopy, path, s_busyTimeoutMs);
        const SalvageReport& saved = state().salvaged;
        gameLog("Carried %d learner(s), %d level row(s), %d attempt(s) and %d parent row(s) over from %s%s",
                saved.learners, saved.levelRows, saved.attempts, saved.users, state().damagedCopy.c_str(),
                saved.unreadable ? "; part of it could not be read" : "");
    }

    // A start that prepares the database twice waits for a lock only once.
    state().writeProblem = lockedThisMoment() ? StorageProblem::locked : tryWrite(db);
    noteRefusal(state().writeProblem);
    if (state().writeProblem != StorageProblem::none) {
        gameLog("The working database %s is %s: progress will not be saved", path.c_str(),
                describe(state().writeProblem));
    }

    excludeFromBackup(path);
}

bool workingCopyIsHeld() {
    return heldByAnotherConnection(engine::FileUtils::getInstance()->getWritablePath() + kWorkingDatabaseFileName);
}

sqlite::database getSharedDatabase() {
    if (!sharedDatabase()) sqlite::raise_error(21);
    return *sharedDatabase();
}
