#pragma once

// A scratch folder for the learner database fuzzer and its corpus maker: a
// resource folder holding the seed built from assets/db/*.sql and the
// Levels rows the build writes, and the writable folder where the working
// copy goes. On /dev/shm when there is one,
// so that the many small commits do not wait for a disk.

#include "engine/platform/FileUtils.h"

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <ftw.h>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace fuzzworld {

inline std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::string& root() {
    static std::string path;
    return path;
}

// Removes the scratch folder when the program ends.
inline void removeAtExit() {
    std::atexit([] {
        if (root().empty()) return;
        ::nftw(
            root().c_str(), [](const char* p, const struct stat*, int, struct FTW*) { return std::remove(p); }, 16,
            FTW_DEPTH | FTW_PHYS);
    });
}

// Makes the folders and the seed, and points the file utilities at them.
// Returns the working copy's path, or "" on failure.
inline std::string prepare() {
    char pattern[64];
    std::snprintf(pattern, sizeof pattern, "%s/learner-db-XXXXXX", ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp");
    const char* folder = ::mkdtemp(pattern);
    if (!folder) return "";
    const std::string base = folder;
    fuzzworld::root() = base;
    removeAtExit();
    for (const char* sub : {"/res", "/res/Game-Assets", "/res/Game-Assets/db", "/data"}) {
        ::mkdir((base + sub).c_str(), 0755);
    }
    const std::string sql = readText(SEED_SQL_DIR "/schema.sql") + readText(SEED_SQL_DIR "/content.sql") +
                            readText(SEED_LEVEL_ROWS_SQL);
    sqlite3* db = nullptr;
    const std::string seed = base + "/res/Game-Assets/db/zorvanta-db.sqlite";
    bool made = sqlite3_open(seed.c_str(), &db) == SQLITE_OK &&
                sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    if (!made) return "";

    engine::FileUtils::setResourceRootPath(base + "/res/");
    engine::FileUtils::getInstance()->setWritablePath(base + "/data/");
    return base + "/data/zorvanta-db.sqlite";
}

} // namespace fuzzworld
