/*
 * Logs just the last part of the path; a path without a slash is logged whole.
 */
#include "game/app/base/BackupExclusion.h"

#include "game/app/base/GameLog.h"

void excludeFromBackup(const std::string& path) {
    auto slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    gameLog("No device backup here: %s needs no exclusion", name.c_str());
}
