#pragma once

// The product variant: one code base builds several editions, told apart by
// the bundle identifier; a few regional rules follow the time zone
// (TimeZone.h). Every test reads the platform anew on each call.

#include "game/base/TimeZone.h"

#include <string>

class b2World;

// The bundle identifier of the running application (the --bundle-id launch
// option, "com.zorvanta.orrinvale" by default).
std::string getBundleIdentifier();

// The editions, each a bundle identifier compared exactly (letter case included).
bool isMainFreeEdition();
bool isMainEdition();
bool isCompensationFreeEdition();
bool isCompensationEdition();
bool isFireWaterFreeEdition();
bool isFireWaterEdition();
bool isBrasselQuest2FreeEdition();
bool isBrasselQuest2Edition();
bool isBrasselQuest2MpFreeEdition();
bool isBrasselQuest2MpEdition();

// Names of the running edition, built once for the process. Bundles of no
// known edition get empty names and the short name "unknown".
struct AppIdentity {
    std::string displayName;
    std::string freeDisplayName;
    std::string analyticsAppName;
    std::string webTrackingId;
    std::string shortName = "unknown";

    // The record of the process, built from the bundle identifier on the first call.
    static const AppIdentity& getInstance();

    // Fills the record for the current bundle identifier: the main edition
    // (free or paid) first, then the compensation, then the fire-water edition.
    void initForBundle();
    void initMainEdition();
    void initCompensationEdition();
    void initFireWaterEdition();

    // The setting that holds the web-analytics tracking identifier; without
    // it each edition has a placeholder of its own, for free and for paid.
    static const char* const WEB_TRACKING_ID_SETTING_KEY;
};

// A new physics world, owned by the caller, whose gravity (metres per second
// squared, 32 pixels a metre) is (0, -30) in the main edition, (0, -15) in the
// compensation edition and (0, -10) otherwise.
b2World* createPhysicsWorld();
