/*
 * Sets an extended attribute on the file and logs a failure by file name.
 */
#include "game/base/BackupExclusion.h"

#include "game/base/GameLog.h"

#include <sys/xattr.h>

#include <cerrno>
#include <cstring>

namespace {

const char kBackupAttribute[] = "user.xdg.robots.backup";
const char kExcluded[] = "false";

} // namespace

void excludeFromBackup(const std::string& path) {
    // Flags of 0 create the attribute or replace it; the value is stored without its terminating
    // zero.
    if (::setxattr(path.c_str(), kBackupAttribute, kExcluded, sizeof(kExcluded) - 1, 0) == 0) return;
    // Saved at once, since later calls may change errno.
    const int error = errno;
    if (error == ENOTSUP) return;
    const size_t slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    gameLog("Error excluding %s from backup %s", name.c_str(), std::strerror(error));
}
