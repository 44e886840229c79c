#include "game/base/TimeZone.h"

#include <climits>
#include <cstdlib>
#include <unistd.h>

namespace {

const char kZoneInfoFolder[] = "/zoneinfo/";

// The zone a path inside a zoneinfo folder names ("posix/" and "right/"
// are variants of the same zones); empty when the path is in no such folder.
std::string zoneFromPath(const std::string& path) {
    const size_t at = ("/" + path).rfind(kZoneInfoFolder);
    if (at == std::string::npos) return std::string();
    std::string zone = path.substr(at + sizeof(kZoneInfoFolder) - 2);
    for (const char* variant : {"posix/", "right/"}) {
        const std::string prefix = variant;
        if (zone.compare(0, prefix.size(), prefix) == 0) zone.erase(0, prefix.size());
    }
    return zone;
}

} // namespace

std::string getLocalTimeZoneName(const std::string& localtimeLink) {
    const char* tz = std::getenv("TZ");
    if (tz && tz[0] != '\0') {
        const std::string value = tz[0] == ':' ? std::string(tz + 1) : std::string(tz);
        const std::string zone = zoneFromPath(value);
        return zone.empty() ? value : zone;
    }

    char target[PATH_MAX];
    const ssize_t length = ::readlink(localtimeLink.c_str(), target, sizeof(target) - 1);
    if (length <= 0) return std::string();
    return zoneFromPath(std::string(target, static_cast<size_t>(length)));
}

bool isIndiaTimeZone() {
    const std::string zone = getLocalTimeZoneName();
    return zone == "Asia/Kolkata" || zone == "Asia/Calcutta";
}

bool isLondonTimeZone() { return getLocalTimeZoneName() == "Europe/London"; }
