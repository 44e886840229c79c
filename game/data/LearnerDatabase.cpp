#include "game/data/LearnerDatabase.h"

#include "engine/foundation/Data.h"
#include "engine/platform/AtomicFile.h"
#include "engine/platform/FileUtils.h"
#include "game/app/base/BackupExclusion.h"
#include "game/app/base/GameLog.h"
#include "game/data/DomainFacade.h"
#include "game/data/GradeFacade.h"
#include "game/data/LevelFacade.h"
#include "game/data/SkillFacade.h"
#include "game/data/StudentFacade.h"
#include "game/data/StudentLevelAttemptFacade.h"
#include "game/data/StudentLevelFacade.h"
#include "game/data/TopicFacade.h"
#include "game/data/UserFacade.h"

#include <cstdio>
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

// The files SQLite keeps beside a database; a journal left beside a file that
// gets replaced would be played back into the new file.
const char* const kCompanionSuffixes[] = {"-journal", "-wal", "-shm"};

bool exists(const std::string& path) {
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0;
}

bool isEmptyFile(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size == 0;
}

// Moves the file and its companions to the first free "<path>.damaged-N"
// name; nothing is deleted.
void setAside(const std::string& path, bool mainFileToo) {
    std::vector<std::string> suffixes;
    if (mainFileToo) suffixes.push_back("");
    for (const char* suffix : kCompanionSuffixes) suffixes.push_back(suffix);

    bool any = false;
    for (const std::string& suffix : suffixes) any = any || exists(path + suffix);
    if (!any) return;

    for (int n = 1;; ++n) {
        std::string aside = path + ".damaged-" + std::to_string(n);
        bool free = true;
        for (const std::string& suffix : suffixes) free = free && !exists(aside + suffix);
        if (!free) continue;
        for (const std::string& suffix : suffixes) {
            if (!exists(path + suffix)) continue;
            if (std::rename((path + suffix).c_str(), (aside + suffix).c_str()) != 0) {
                throw DatabaseBootstrapError("cannot move " + path + suffix + " aside");
            }
            gameLog("Kept %s%s aside as %s%s", path.c_str(), suffix.c_str(), aside.c_str(), suffix.c_str());
        }
        return;
    }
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
        gameLog("Could not write the working database %s", path.c_str());
        throw DatabaseBootstrapError("could not write the working database " + path);
    }
    gameLog("Writing done for the DB!@#!#!@#!#!");
}

// Opens the working copy, replacing it by a fresh seed copy when it is
// missing, forced or damaged.
sqlite::database openWorkingCopy(const std::string& path, bool force) {
    bool fresh = false;
    if (force || !engine::FileUtils::getInstance()->isFileExist(path)) {
        copySeed(path);
        fresh = true;
    } else if (isEmptyFile(path)) {
        gameLog("The working database %s is empty", path.c_str());
        setAside(path, true);
        copySeed(path);
        fresh = true;
    }
    gameLog("Final Database Path %s", path.c_str());

    std::optional<sqlite::database> db(std::in_place, path);
    if (isSound(*db)) return *db;
    db.reset();

    if (fresh) {
        // Only our own copy of a broken seed goes; nothing of the learner's.
        ::unlink(path.c_str());
        gameLog("The seed database %s is damaged", kSeedDatabaseResource);
        throw DatabaseBootstrapError(std::string("the seed database ") + kSeedDatabaseResource + " is damaged");
    }
    gameLog("The working database %s is damaged", path.c_str());
    setAside(path, true);
    return openWorkingCopy(path, true);
}

} // namespace

void bootstrapDatabase(bool force) {
    const std::string path = engine::FileUtils::getInstance()->getWritablePath() + kWorkingDatabaseFileName;
    // The previous connection goes first, so that no file it still uses is
    // replaced under it.
    sharedDatabase().reset();
    sharedDatabase().emplace(openWorkingCopy(path, force));

    // A result is one small commit: appended to the write-ahead log, which is
    // synced at checkpoints, so a commit costs no disk flush and a killed
    // process still loses nothing it committed.
    sqlite::database db = *sharedDatabase();
    (db << "PRAGMA journal_mode=WAL;") >> [](const std::string&) {};
    (db << "PRAGMA synchronous=NORMAL;").execute();

    DomainFacade::getInstance()->createTableIfNotExists();
    SkillFacade::getInstance()->createTableIfNotExists();
    GradeFacade::getInstance()->createTableIfNotExists();
    TopicFacade::getInstance()->createTableIfNotExists();
    UserFacade::getInstance()->createTableIfNotExists();
    LevelFacade::getInstance()->createTableIfNotExists();
    StudentFacade::getInstance()->createTableIfNotExists();
    StudentLevelFacade::getInstance()->createTableIfNotExists();
    StudentLevelAttemptFacade::getInstance()->createTableIfNotExists();

    excludeFromBackup(path);
}

sqlite::database getSharedDatabase() {
    if (!sharedDatabase()) sqlite::raise_error(21);
    return *sharedDatabase();
}
