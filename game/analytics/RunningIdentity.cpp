/*
 * Keeps one cached edition record, rebuilt by running() when the bundle identifier differs from
 * the one it was built for.
 */
#include "game/analytics/RunningIdentity.h"

namespace zorvanta {
namespace analytics {

namespace {

struct Edition {
    std::string bundle;
    AppIdentity identity;
    bool fireWater = false;
    bool made = false;
};

const Edition& running() {
    static Edition edition;
    const std::string bundle = getBundleIdentifier();
    if (!edition.made || edition.bundle != bundle) {
        edition.bundle = bundle;
        edition.identity = AppIdentity();
        edition.identity.initForBundle();
        edition.fireWater = isFireWaterFreeEdition() || isFireWaterEdition();
        edition.made = true;
    }
    // Both accessors read this one static, so a reference from runningIdentity shows the new names
    // after a rebuild.
    return edition;
}

} // namespace

const AppIdentity& runningIdentity() {
    return running().identity;
}

bool isRunningFireWaterEdition() {
    return running().fireWater;
}

} // namespace analytics
} // namespace zorvanta
