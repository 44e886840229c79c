#include "game/shell/AppService.h"

#include "game/base/ConfigurationKeys.h"
#include "game/data/ConfigurationStore.h"

#include <climits>
#include <cstdlib>
#include <string>

namespace zorvanta {
namespace configuration {

AppService* AppService::getInstance() {
    static AppService* instance = new AppService();
    return instance;
}

bool AppService::isFirstUse() {
    return getConfigurationValue(kAppUsageKey).empty();
}

void AppService::incrementUsage() {
    const std::string stored = getConfigurationValue(kAppUsageKey);
    long long count = 0;
    if (!stored.empty()) {
        // Read as the C library reads a leading number; a count that would
        // pass the int range stays at its top.
        count = std::strtoll(stored.c_str(), nullptr, 10);
        if (count >= INT_MAX) count = INT_MAX - 1;
        if (count < INT_MIN) count = INT_MIN;
    }
    setConfigurationValue(kAppUsageKey, std::to_string(count + 1));
}

} // namespace configuration
} // namespace zorvanta
