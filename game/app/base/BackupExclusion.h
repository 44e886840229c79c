#pragma once

#include <string>

// Keeps the file out of device backups. The desktop has no device backup, so
// this only notes the file in the log.
void excludeFromBackup(const std::string& path);
