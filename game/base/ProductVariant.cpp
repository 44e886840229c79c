/*
 * Tells the editions apart by bundle identifier and derives from that their names, web tracking
 * identifier and physics gravity. The edition tests ask for the identifier on each call, while the
 * names are built once, on the first request for the shared AppIdentity, and then kept. That
 * record also reads the tracking setting, so the setting has to be in place before the first
 * request to have an effect there.
 */
#include "game/base/ProductVariant.h"

#include "engine/platform/UserDefault.h"
#include "engine/shell/linux/MainBundle.h"

#include <box2d/box2d.h>

namespace {

// Compares the whole text, not a prefix. This matters because the main edition's identifier is
// also the beginning of the compensation and fire-water ones.
bool isBundle(const char* identifier) { return getBundleIdentifier() == identifier; }

struct EditionNames {
    const char* name;
    const char* shortName;
    const char* paidTrackingId;
    const char* freeTrackingId;
};

// The tracking identifiers are placeholders: the real ones belong to the
// maker's web-analytics account and come in through the setting.
const EditionNames kMainNames = {"Orrin Vale", "orrinvale", "UA-00000000-1", "UA-00000000-2"};
const EditionNames kCompensationNames = {"Yarrow Tilt", "yarrowtilt", "UA-00000000-3", "UA-00000000-4"};
const EditionNames kFireWaterNames = {"Pindle Trek", "pindletrek", "UA-00000000-5", "UA-00000000-6"};

// The free flag selects the analytics name and the fallback tracking identifier; both display
// names are filled in either case.
void fill(AppIdentity* identity, const EditionNames& names, bool free) {
    identity->displayName = names.name;
    identity->freeDisplayName = std::string(names.name) + " Free";
    identity->analyticsAppName = free ? identity->freeDisplayName : identity->displayName;
    identity->shortName = names.shortName;
    const std::string configured =
        engine::UserDefault::getInstance()->getStringForKey(AppIdentity::WEB_TRACKING_ID_SETTING_KEY, "");
    // A configured identifier wins for free and paid alike. With none configured, the free main
    // edition gets "UA-00000000-2" and the paid one "UA-00000000-1".
    identity->webTrackingId = !configured.empty() ? configured : free ? names.freeTrackingId : names.paidTrackingId;
}

} // namespace

std::string getBundleIdentifier() { return engine::MainBundle::getIdentifier(); }

bool isMainFreeEdition() { return isBundle("com.zorvanta.orrinvalefree"); }
bool isMainEdition() { return isBundle("com.zorvanta.orrinvale"); }
bool isCompensationFreeEdition() { return isBundle("com.zorvanta.orrinvale-compensation-free"); }
bool isCompensationEdition() { return isBundle("com.zorvanta.orrinvale-compensation"); }
bool isFireWaterFreeEdition() { return isBundle("com.zorvanta.orrinvale-fire-water-free"); }
bool isFireWaterEdition() { return isBundle("com.zorvanta.orrinvale-fire-water"); }
bool isBrasselQuest2FreeEdition() { return isBundle("com.zorvanta.brasselquest2free"); }
bool isBrasselQuest2Edition() { return isBundle("com.zorvanta.brasselquest2"); }
bool isBrasselQuest2MpFreeEdition() { return isBundle("com.zorvanta.brassel-quest-2-mp-free"); }
bool isBrasselQuest2MpEdition() { return isBundle("com.zorvanta.brassel-quest-2-mp"); }

const char* const AppIdentity::WEB_TRACKING_ID_SETTING_KEY = "webTrackingId";

const AppIdentity& AppIdentity::getInstance() {
    // The function-local static makes the first call build the record exactly once, even with
    // several threads. It is never deleted, so the returned reference stays valid until the
    // process ends.
    static const AppIdentity* identity = [] {
        auto* made = new AppIdentity();
        made->initForBundle();
        return made;
    }();
    return *identity;
}

// An identifier outside these three pairs, including the Brassel Quest 2 ones, takes no branch and
// keeps the members' initial values.
void AppIdentity::initForBundle() {
    if (isMainFreeEdition() || isMainEdition()) {
        initMainEdition();
    } else if (isCompensationFreeEdition() || isCompensationEdition()) {
        initCompensationEdition();
    } else if (isFireWaterFreeEdition() || isFireWaterEdition()) {
        initFireWaterEdition();
    }
}

void AppIdentity::initMainEdition() { fill(this, kMainNames, isMainFreeEdition()); }

void AppIdentity::initCompensationEdition() { fill(this, kCompensationNames, isCompensationFreeEdition()); }

void AppIdentity::initFireWaterEdition() { fill(this, kFireWaterNames, isFireWaterFreeEdition()); }

b2World* createPhysicsWorld() {
    // The fire-water and Brassel Quest 2 editions keep this value, since neither test below
    // matches them.
    float gravity = -10.0f;
    if (isMainFreeEdition() || isMainEdition()) {
        gravity = -30.0f;
    } else if (isCompensationFreeEdition() || isCompensationEdition()) {
        gravity = -15.0f;
    }
    return new b2World(b2Vec2(0.0f, gravity));
}
