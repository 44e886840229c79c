/*
 * Turns the event tracker's calls into fields and hits on the installed web-analytics client.
 * configure has to run first, since it creates the trackers that the later calls address by
 * tracking identifier. Each send goes through dropped, which filters out calls without a client
 * and, in the fire-water edition, those for the suite. The suite and client identifiers come from
 * the user settings; the first is cached in the instance, the second is generated and stored when
 * missing.
 */
#include "game/analytics/LegacyAnalytics.h"

#include "engine/foundation/__Array.h"
#include "engine/foundation/__String.h"
#include "engine/platform/UserDefault.h"
#include "game/analytics/AnalyticsPlatform.h"
#include "game/analytics/RunningIdentity.h"
#include "game/base/GameLog.h"

#include <cstdio>
#include <fstream>
#include <random>

namespace {

LegacyAnalytics* s_instance = nullptr;

zorvanta::analytics::WebAnalyticsClient* client() {
    return zorvanta::analytics::AnalyticsPlatform::current().web;
}

} // namespace

// From the kernel's random source (the standard library's generator where
// that cannot be read).
std::string LegacyAnalytics::newUuid() {
    unsigned char bytes[16] = {};
    std::ifstream source("/dev/urandom", std::ios::binary);
    // A short read counts as a failure too, and the fallback then overwrites all 16 bytes, keeping
    // the low 8 bits of each number drawn.
    if (!source.read(reinterpret_cast<char*>(bytes), sizeof(bytes))) {
        std::random_device device;
        for (unsigned char& byte : bytes)
            byte = static_cast<unsigned char>(device());
    }
    // The UUID layout fixes six bits: the high half of byte 6 is the version, 4, and the top two
    // bits of byte 8 are the variant, 10. A random B7 in byte 6 becomes 47, and FF in byte 8
    // becomes BF, so the third group starts with 4 and the fourth with 8, 9, A or B.
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0f) | 0x40);
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3f) | 0x80);
    // 32 hex digits, 4 hyphens and the terminating zero.
    char text[37];
    std::snprintf(text, sizeof(text), "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X",
                  bytes[0], bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8],
                  bytes[9], bytes[10], bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
    return text;
}

// Settings keys, kept word for word: stored settings use them.
const char* const LegacyAnalytics::SUITE_TRACKING_ID_KEY = "webSuiteTrackingId";
const char* const LegacyAnalytics::PLACEHOLDER_SUITE_TRACKING_ID = "UA-00000000-9";
const char* const LegacyAnalytics::CLIENT_ID_KEY = "webAnalyticsClientId";
const char* const LegacyAnalytics::ALLOW_TRACKING_KEY = "allowTracking";

LegacyAnalytics* LegacyAnalytics::getInstance() {
    if (s_instance == nullptr) s_instance = new LegacyAnalytics();
    return s_instance;
}

void LegacyAnalytics::destroyInstance() {
    delete s_instance;
    // The next getInstance relies on this null to make a new object. References returned by
    // suiteTrackingId point into the deleted one and must not be kept across this call.
    s_instance = nullptr;
}

const std::string& LegacyAnalytics::suiteTrackingId() {
    // Empty means not read yet. Once filled, the value stays for the life of the instance, so a
    // later change of the setting shows only after destroyInstance.
    if (_suiteTrackingId.empty()) {
        _suiteTrackingId = engine::UserDefault::getInstance()->getStringForKey(SUITE_TRACKING_ID_KEY,
                                                                               PLACEHOLDER_SUITE_TRACKING_ID);
    }
    return _suiteTrackingId;
}

std::string LegacyAnalytics::clientId() {
    engine::UserDefault* settings = engine::UserDefault::getInstance();
    std::string id = settings->getStringForKey(CLIENT_ID_KEY, "");
    // An identifier stored as empty counts as missing. The new one is flushed at once, so that an
    // early end of the process does not give the installation another identity at its next start.
    if (id.empty()) {
        id = newUuid();
        settings->setStringForKey(CLIENT_ID_KEY, id);
        settings->flush();
    }
    return id;
}

bool LegacyAnalytics::dropped(const std::string& trackingId) {
    // The senders below use client() without a check of their own and depend on this test for
    // null. It also comes first so that no settings are read when there is no client.
    return client() == nullptr ||
           (zorvanta::analytics::isRunningFireWaterEdition() && trackingId == suiteTrackingId());
}

void LegacyAnalytics::configure() {
    gameLog("Configuring the web analytics");
    zorvanta::analytics::WebAnalyticsClient* web = client();
    if (!web) return;
    const bool allowed = engine::UserDefault::getInstance()->getBoolForKey(ALLOW_TRACKING_KEY, true);
    // The setting says whether tracking is allowed and the client asks for the opposite, hence the
    // negation. It is applied before any tracker exists.
    web->setOptOut(!allowed);
    web->setDispatchInterval(120);
    web->setReportsUncaughtExceptions(false);
    const AppIdentity& identity = zorvanta::analytics::runningIdentity();
    web->createTracker(identity.analyticsAppName, identity.webTrackingId);
    web->setField(identity.webTrackingId, "&aip", "true");
    // Leaving here means the suite tracker is never created in this edition, which is why dropped
    // must hold back whatever is addressed to it.
    if (zorvanta::analytics::isRunningFireWaterEdition()) return;
    gameLog("Configuring the suite tracker");
    const std::string& suite = suiteTrackingId();
    // The suite's app fields, kept word for word: the service groups hits by them.
    web->createTracker("Brassel Quest - All", suite);
    web->setField(suite, "&aip", "true");
    web->setField(suite, "&an", "Brassel Quest Suite");
    web->setField(suite, "&aid", "9090909081");
    web->setField(suite, "&av", "9");
    web->setField(suite, "&aiid", "com.zorvanta.bq-suite");
    // On an installation's first run this call also creates and stores the identifier.
    web->setField(suite, "&cid", clientId());
}

void LegacyAnalytics::sendEvent(const std::string& trackingId, const std::string& category,
                                const std::string& action, const std::string& label, int) {
    if (dropped(trackingId)) return;
    client()->sendEventHit(trackingId, category, action, label);
}

void LegacyAnalytics::sendScreenView(const std::string& trackingId, const std::string& screenName) {
    if (dropped(trackingId)) return;
    // The screen name is a field of the tracker, not an argument of the hit, so it has to be set
    // first. It stays there, and later event hits on this tracker carry it until another screen
    // replaces it.
    client()->setField(trackingId, "&cd", screenName);
    client()->sendScreenViewHit(trackingId);
}

void LegacyAnalytics::sendScreenViewWithCustomDimensions(const std::string& trackingId,
                                                         engine::__Dictionary* dimensions,
                                                         const std::string& screenName,
                                                         const std::string& currency) {
    if (dropped(trackingId)) return;
    client()->setField(trackingId, "&cd", screenName);
    if (!currency.empty()) client()->setField(trackingId, "&cu", currency);
    // Only null means a plain screen view; an empty dictionary goes on to sendHit with an empty
    // field list.
    if (dimensions == nullptr) {
        client()->sendScreenViewHit(trackingId);
        return;
    }
    std::vector<std::pair<std::string, std::string>> fields;
    engine::__Array* keys = dimensions->allKeys();
    for (ssize_t i = 0; keys && i < keys->count(); ++i) {
        auto* key = dynamic_cast<engine::__String*>(keys->getObjectAtIndex(i));
        // Entries whose key is not a string are skipped, while a value that is not a string is
        // sent as empty text. A string 3 under level and a number under score give (level, 3) and
        // (score, empty).
        if (!key) continue;
        auto* value = dynamic_cast<engine::__String*>(dimensions->objectForKey(key->getCString()));
        fields.emplace_back(key->getCString(), value ? value->getCString() : "");
    }
    client()->sendHit(trackingId, fields);
}

void LegacyAnalytics::setCustomDimension(const std::string& trackingId, const std::string& value) {
    if (dropped(trackingId)) return;
    client()->setCustomDimension(trackingId, 1, value);
}
