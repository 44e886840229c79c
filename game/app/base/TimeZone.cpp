/*
 * Finds the zone's name from the environment first and from the /etc/localtime link second, then
 * compares it with the two Indian names.
 */
#include "game/app/base/TimeZone.h"

#include <climits>
#include <cstdlib>
#include <unistd.h>

namespace {

const char kZoneInfoFolder[] = "zoneinfo/";

} // namespace

std::string getLocalTimeZoneName() {
    const char* tz = std::getenv("TZ");
    if (tz && tz[0] != '\0') return tz[0] == ':' ? std::string(tz + 1) : std::string(tz);

    char target[PATH_MAX];
    // readlink writes no terminating zero, so the string below is built from the returned length.
    const ssize_t length = ::readlink("/etc/localtime", target, sizeof(target) - 1);
    if (length <= 0) return std::string();
    const std::string path(target, static_cast<size_t>(length));
    const size_t at = path.rfind(kZoneInfoFolder);
    // "/usr/share/zoneinfo/Asia/Kolkata" gives "Asia/Kolkata".
    return at == std::string::npos ? std::string() : path.substr(at + sizeof(kZoneInfoFolder) - 1);
}

bool isIndiaTimeZone() {
    const std::string zone = getLocalTimeZoneName();
    return zone == "Asia/Kolkata" || zone == "Asia/Calcutta";
}
