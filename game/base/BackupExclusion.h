#pragma once

#include <string>

// Marks the file as one that backups should leave out: the desktop's
// "user.xdg.robots.backup" attribute set to "false". A file system without
// user attributes carries no such mark and is left alone; any other failure
// is logged with the file's name, and the caller goes on.
void excludeFromBackup(const std::string& path);
