#pragma once

// A scratch world for the learner database: a temporary tree whose resource
// folder holds a seed made by the test, the writable folder of the file
// utilities inside it, captured log lines and captured notifications.

#include "engine/foundation/AutoreleasePool.h"
#include "engine/foundation/NotificationCenter.h"
#include "engine/foundation/Ref.h"
#include "engine/platform/FileUtils.h"
#include "game/base/GameLog.h"
#include "game/data/LearnerDatabase.h"
#include "game/data/SQLite.h"
#include "tests/engine/platform/FileTestSupport.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace datatest {

// The statements that make the content tables of a seed (the learner tables
// are left to the bootstrap unless a test adds them).
inline const char* contentSchema() {
    return "create table Domains (entityId integer primary key autoincrement not null, code text, name text);"
           "create table Skills (entityId integer primary key autoincrement not null, code text, "
           "lastNAnswerToConsider integer, minAccuracy integer, minCorrectAnswers integer, name text, "
           "percentageCorrectAnswerPerPlay integer, sequence integer, topicId integer);"
           "create table Grade_Skills (entityId integer primary key autoincrement not null, gradeId integer, "
           "skillId integer, curriculumId integer);"
           "create table Grades (entityId integer primary key autoincrement not null, code text, name text);"
           "create table Topics (entityId integer primary key autoincrement not null, code text, name text, "
           "category text, subCategory text, sequence integer, domainId integer);"
           "create table Levels (entityId integer primary key not null, name text, code text, type text, "
           "jsonFile text, sequence integer);"
           "create table Curriculums (entityId integer primary key autoincrement not null, code text);"
           "insert into Grades (entityId, code, name) values (1, '1', 'Grade 1'), (2, '2', 'Grade 2'), "
           "(6, 'KG', 'KG');";
}

// Runs SQL (several statements) on a file with SQLite itself; fails the test on error.
inline void runSql(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK) << path;
    char* error = nullptr;
    int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    std::string message = error ? error : "";
    sqlite3_free(error);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << message << " in " << sql;
}

// The first column of every row of a query, as text ("" for NULL).
inline std::vector<std::string> column(const std::string& path, const std::string& sql) {
    std::vector<std::string> values;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK) {
            while (sqlite3_step(stmt) == SQLITE_ROW) {
                const unsigned char* text = sqlite3_column_text(stmt, 0);
                values.push_back(text ? reinterpret_cast<const char*>(text) : "");
            }
        }
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return values;
}

// One notification seen by a Recorder.
struct Posted {
    std::string name;
    engine::Ref* object;
};

// Records every post of one notification name.
class Recorder : public engine::Ref {
public:
    Recorder(std::vector<Posted>* seen, const std::string& name) : _seen(seen), _name(name) {
        engine::__NotificationCenter::getInstance()->addObserver(this, ENG_CALLFUNCO_SELECTOR(Recorder::onPosted),
                                                                  name, nullptr);
    }
    ~Recorder() override { engine::__NotificationCenter::getInstance()->removeAllObservers(this); }

    void onPosted(engine::Ref* object) { _seen->push_back({_name, object}); }

private:
    std::vector<Posted>* _seen;
    std::string _name;
};

// Every test gets a fresh tree, file utilities rooted in it, a log recorder
// and a notification recorder. Seeds are written at seedPath().
class DatabaseTest : public ::testing::Test {
public:
    void SetUp() override {
        tree = std::make_unique<testsupport::ScratchTree>();
        engine::FileUtils::destroyInstance();
        engine::FileUtils::setResourceRootPath(tree->resources());
        tree->makeDir("res/Game-Assets/db");
        setGameLogSink([this](const std::string& line) { log.push_back(line); });
    }

    void TearDown() override {
        for (auto& recorder : recorders) recorder->release();
        recorders.clear();
        engine::PoolManager::getInstance()->getCurrentPool()->clear();
        setGameLogSink(nullptr);
        engine::FileUtils::destroyInstance();
        engine::FileUtils::setResourceRootPath("");
        tree.reset();
    }

    std::string seedPath() const { return tree->path("res/Game-Assets/db/zorvanta-db.sqlite"); }
    std::string workingPath() const {
        return engine::FileUtils::getInstance()->getWritablePath() + "zorvanta-db.sqlite";
    }

    // A seed with the content tables, three grades and levels of the given
    // sequences (ids 1, 2, ... in order).
    void makeSeed(const std::vector<int>& levelSequences = {1, 2, 3}) {
        std::string sql = contentSchema();
        for (size_t i = 0; i < levelSequences.size(); ++i) {
            sql += "insert into Levels (entityId, name, code, type, jsonFile, sequence) values (" +
                   std::to_string(i + 1) + ", 'Level " + std::to_string(i + 1) + "', 'L" + std::to_string(i + 1) +
                   "', 'BRIDGE', 'level.tmx', " + std::to_string(levelSequences[i]) + ");";
        }
        runSql(seedPath(), sql);
    }

    // A seed and a bootstrap on it.
    void bootstrapWithSeed(const std::vector<int>& levelSequences = {1, 2, 3}) {
        makeSeed(levelSequences);
        bootstrapDatabase(false);
    }

    // Closes the game's connection to the working copy, as when the game is
    // not running: the database is prepared meanwhile in a folder of its own,
    // and the writable folder is the working copy's again.
    void closeTheGamesConnection() {
        engine::FileUtils* files = engine::FileUtils::getInstance();
        const std::string folder = files->getWritablePath();
        tree->makeDir("elsewhere");
        files->setWritablePath(tree->path("elsewhere") + "/");
        bootstrapDatabase(false);
        files->setWritablePath(folder);
    }

    // Another program's connection to the working copy after it ran the SQL
    // (its lock, say); the caller closes it.
    sqlite3* holdWorkingCopy(const std::string& sql) {
        sqlite3* other = nullptr;
        EXPECT_EQ(sqlite3_open(workingPath().c_str(), &other), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(other, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
        return other;
    }

    void observe(const std::string& name) { recorders.push_back(new Recorder(&posted, name)); }

    bool logged(const std::string& line) const {
        return std::find(log.begin(), log.end(), line + "\n") != log.end();
    }

    std::unique_ptr<testsupport::ScratchTree> tree;
    std::vector<std::string> log;
    std::vector<Posted> posted;
    std::vector<Recorder*> recorders;
};

} // namespace datatest
