/*
 * Supplies the running edition's share mail, social share records and social app identifier, and
 * announces refreshed settings. The bundle tests are reduced to a Row, which selects the wording
 * and a link that a stored setting can replace. Both networks' records come from one JSON builder,
 * whose text is then parsed into a SocialShareInfo. The ServerSettings object is shared through an
 * instance slot, while the parental gate builder is kept outside it and must be registered before
 * a gate can be built.
 */
#include "game/base/ServerSettings.h"

#include "engine/foundation/NotificationCenter.h"
#include "engine/foundation/__Array.h"
#include "engine/platform/UserDefault.h"
#include "engine/shell/linux/DeviceProfile.h"
#include "game/base/Json.h"
#include "game/base/ProductVariant.h"

namespace {

// Belongs to the file and not to the instance, so a registered builder outlives any one
// ServerSettings object.
ServerSettings::ParentalGateBuilder s_parentalGateBuilder = nullptr;

// The edition rows of the share texts, in the order their tests run.
enum class Row { MainFree, CompensationFree, Compensation, FireWaterFree, FireWater, Other };

// The paid main edition has no row of its own: it ends in Other, together with the Brassel Quest 2
// editions and unknown bundles.
Row editionRow() {
    if (isMainFreeEdition()) return Row::MainFree;
    if (isCompensationFreeEdition()) return Row::CompensationFree;
    if (isCompensationEdition()) return Row::Compensation;
    if (isFireWaterFreeEdition()) return Row::FireWaterFree;
    if (isFireWaterEdition()) return Row::FireWater;
    return Row::Other;
}

// The social records have no fire-water rows: those editions share the last one.
Row socialRow() {
    const Row row = editionRow();
    return row == Row::FireWaterFree || row == Row::FireWater ? Row::Other : row;
}

bool isCompensationRow(Row row) {
    return row == Row::CompensationFree || row == Row::Compensation;
}

// Falls back to the placeholder as well when there is no settings store, so callers get a usable
// text either way.
std::string setting(const char* key, const char* placeholder) {
    engine::UserDefault* settings = engine::UserDefault::getInstance();
    return settings ? settings->getStringForKey(key, placeholder) : std::string(placeholder);
}

// Each Row is listed and there is no default label, so a compiler that warns about unhandled
// enumerators can point here when a row is added. Other leaves the switch for the shared return
// below.
std::string productLink(Row row) {
    switch (row) {
    case Row::MainFree:
        return setting(ServerSettings::kSettingLinkMainFree, "https://orrinvale.zorvanta.invalid/free");
    case Row::CompensationFree:
        return setting(ServerSettings::kSettingLinkCompensationFree,
                       "https://yarrowtilt.zorvanta.invalid/free");
    case Row::Compensation:
        return setting(ServerSettings::kSettingLinkCompensation, "https://yarrowtilt.zorvanta.invalid/");
    case Row::FireWaterFree:
        return setting(ServerSettings::kSettingLinkFireWaterFree, "https://pindletrek.zorvanta.invalid/free");
    case Row::FireWater:
        return setting(ServerSettings::kSettingLinkFireWater, "https://pindletrek.zorvanta.invalid/");
    case Row::Other:
        break;
    }
    return setting(ServerSettings::kSettingLinkOther, "https://orrinvale.zorvanta.invalid/");
}

// Expects raw text. Passing something already escaped would escape its backslashes a second time.
std::string quoted(const std::string& text) {
    return "\"" + json::escapeString(text) + "\"";
}

// A JSON string whose every "/" is written "\/".
std::string quotedWithEscapedSlashes(const std::string& text) {
    // The slashes are handled after the general escaping; the other way round, the added
    // backslashes would themselves be escaped. "a/b" becomes "a\/b", which a JSON parser reads as
    // "a/b" again.
    std::string out;
    for (char c : json::escapeString(text)) {
        if (c == '/') out += '\\';
        out += c;
    }
    return "\"" + out + "\"";
}

enum class Network { First, Second };

// Builds the record in two steps: a table holds each member's value as finished JSON, then a key
// list decides which members appear and in what order. Changing the order or leaving a member out
// therefore needs no change to the values.
std::string shareJson(Network network) {
    const Row row = socialRow();
    const bool compensation = isCompensationRow(row);
    const bool first = network == Network::First;
    // The values are already encoded and go into the output as they are. This is how the second
    // network's title can be a bare null while the first network's is an empty string in quotes.
    const std::pair<const char*, std::string> members[] = {
        {"cancelEvent", quoted(first ? "ContactUsFaceBookCanceled" : "ContactUsTwitterCanceled")},
        {"body", quoted(compensation ? "Kids love Yarrow Tilt. Try it out now!"
                                     : "Kids love Orrin Vale. Try it out now!")},
        {"title", first ? quoted("") : "null"},
        {"via", quoted("zorvanta")},
        {"hashtags", quoted(compensation ? "brasselquest-multiplayer" : "brasselquest2")},
        {"url", quoted(productLink(row))},
        {"imageUrl", quotedWithEscapedSlashes("Assets/image/zorvanta/social/split_screen.jpg")},
        {"serviceType", quoted(first ? "com.apple.social.facebook" : "com.apple.social.twitter")},
        {"onlineImageUrl", quoted(setting(ServerSettings::kSettingShareImageUrl,
                                          "https://www.zorvanta.invalid/share/split_screen.jpg"))},
        {"sharedEvent", quoted(first ? "ContactUsFaceBookShared" : "ContactUsTwitterShared")},
        {"redirectUrl",
         quoted(setting(ServerSettings::kSettingMakerSiteUrl, "https://www.zorvanta.invalid/"))},
    };
    // The second network's edition rows have no title and name the link
    // right after the body.
    static const char* const kOrder[] = {"cancelEvent",    "body",        "title",      "via",
                                         "hashtags",       "url",         "imageUrl",   "serviceType",
                                         "onlineImageUrl", "sharedEvent", "redirectUrl"};
    static const char* const kSecondNetworkEditionOrder[] = {
        "cancelEvent", "body",           "url",         "via",        "hashtags", "imageUrl",
        "serviceType", "onlineImageUrl", "sharedEvent", "redirectUrl"};
    // True only for the second network in the free main, free compensation and paid compensation
    // editions. The fire-water editions were folded into Other by socialRow(), so they get the
    // full list, with a null title.
    const bool editionForm = !first && row != Row::Other;
    std::string text = "{";
    // A key without a row in the table adds nothing, so a new key must be entered in both places.
    // The text holds only "{" before the first member, so a size above 1 means a comma is due.
    const auto append = [&](const char* key) {
        for (const auto& member : members) {
            if (std::string(member.first) != key) continue;
            if (text.size() > 1) text += ",";
            text += quoted(key) + ":" + member.second;
        }
    };
    if (editionForm) {
        for (const char* key : kSecondNetworkEditionOrder)
            append(key);
    } else {
        for (const char* key : kOrder)
            append(key);
    }
    return text + "}";
}

} // namespace

const char* const ServerSettings::kSettingLinkMainFree = "shareLinkMainFree";
const char* const ServerSettings::kSettingLinkCompensationFree = "shareLinkCompensationFree";
const char* const ServerSettings::kSettingLinkCompensation = "shareLinkCompensation";
const char* const ServerSettings::kSettingLinkFireWaterFree = "shareLinkFireWaterFree";
const char* const ServerSettings::kSettingLinkFireWater = "shareLinkFireWater";
const char* const ServerSettings::kSettingLinkOther = "shareLinkOther";
const char* const ServerSettings::kSettingShareImageUrl = "shareImageUrl";
const char* const ServerSettings::kSettingMakerSiteUrl = "makerSiteUrl";
const char* const ServerSettings::kSettingSocialIdMainFree = "socialAppIdMainFree";
const char* const ServerSettings::kSettingSocialIdCompensationFree = "socialAppIdCompensationFree";
const char* const ServerSettings::kSettingSocialIdCompensation = "socialAppIdCompensation";
const char* const ServerSettings::kSettingSocialIdOther = "socialAppIdOther";
const char* const ServerSettings::kNotificationSettingsAvailable = "remote_settings_available";

// Serves as the slot's factory, so an instance made on demand has gone through initialize() before
// anyone receives it.
ServerSettings* ServerSettings::createInitialized() {
    ServerSettings* settings = createRetained<ServerSettings>();
    settings->initialize();
    return settings;
}

namespace {
using Instance = InstanceSlot<ServerSettings, &ServerSettings::createInitialized>;
}

ServerSettings* ServerSettings::getInstance() {
    return Instance::get();
}

ServerSettings::~ServerSettings() {
    // Runs while the object's storage still exists, so the slot hears of the deletion before the
    // address can be reused.
    Instance::forget(this);
}

// A later call replaces the earlier builder, and passing null removes it.
void ServerSettings::setParentalGateBuilder(ParentalGateBuilder builder) {
    s_parentalGateBuilder = builder;
}

// Returns null until a builder is registered, so callers must check the result. Any scene returned
// is whatever the builder made; nothing is cached here.
NumericParentalGateScene* ServerSettings::buildDefaultParentalGate() {
    return s_parentalGateBuilder ? s_parentalGateBuilder() : nullptr;
}

bool ServerSettings::initialize() {
    return true;
}

std::string ServerSettings::percentEncode(const std::string& text) {
    // The leading :: selects the free function. Without it the name would resolve to this member,
    // which would call itself without end.
    return ::percentEncode(text);
}

// Uses editionRow() directly and not socialRow(), so the fire-water editions keep their own
// wording and link here, unlike in the social records.
engine::__String* ServerSettings::getShareText() {
    const Row row = editionRow();
    // These defaults serve the free main edition and everything in Other; only the compensation
    // and fire-water rows replace them.
    std::string subject = "Orrin Vale - An Awesome Math Game For Kids!";
    std::string product = "Orrin Vale";
    if (isCompensationRow(row)) {
        subject = "Yarrow Tilt - An Awesome Math Multiplayer Game For Kids!";
        product = "Brassel Quest";
    } else if (row == Row::FireWaterFree || row == Row::FireWater) {
        subject = "Pindle Trek - An Awesome Math Game For Kids!";
        product = "Pindle Trek";
    }
    const std::string body = "I just found this cool Math game for kids called " + product +
                             ".\n\nWhy don\u2019t you try it out?\n\n" + productLink(row);
    // Subject and body are encoded separately and the "?subject=" and "&body=" around them stay
    // raw. Encoding the joined text would turn those separators into ordinary characters.
    return engine::__String::create("mailto:?subject=" + percentEncode(subject) +
                                    "&body=" + percentEncode(body));
}

std::string ServerSettings::getFacebookShareJson() {
    return shareJson(Network::First);
}

std::string ServerSettings::getTwitterShareJson() {
    return shareJson(Network::Second);
}

SocialShareInfo* ServerSettings::getFacebookShareInfo() {
    return SocialShareInfo::createFromJson(getFacebookShareJson());
}

SocialShareInfo* ServerSettings::getTwitterShareInfo() {
    return SocialShareInfo::createFromJson(getTwitterShareJson());
}

// Selects through socialRow(), so the default branch serves the paid main edition, both fire-water
// editions and any other bundle with one shared identifier.
engine::__String* ServerSettings::getSocialAppId() {
    std::string id;
    switch (socialRow()) {
    case Row::MainFree:
        id = setting(kSettingSocialIdMainFree, "https://social.zorvanta.invalid/app/orrinvale-free");
        break;
    case Row::CompensationFree:
        id = setting(kSettingSocialIdCompensationFree, "https://social.zorvanta.invalid/app/yarrowtilt-free");
        break;
    case Row::Compensation:
        id = setting(kSettingSocialIdCompensation, "https://social.zorvanta.invalid/app/yarrowtilt");
        break;
    default:
        id = setting(kSettingSocialIdOther, "https://social.zorvanta.invalid/app/orrinvale");
        break;
    }
    return engine::__String::create(id);
}

// Copies the dictionary into a plain string map and hands it on. A null dictionary gives an empty
// map, and the stage is still logged.
void ServerSettings::logMoveToStage(const std::string& stage, engine::__Dictionary* parameters) {
    std::map<std::string, std::string> converted;
    if (parameters) {
        if (engine::__Array* keys = parameters->allKeys()) {
            for (ssize_t i = 0; i < keys->count(); ++i) {
                auto* key = dynamic_cast<engine::__String*>(keys->getObjectAtIndex(i));
                // A key that is not a string object makes the cast give null, and the entry is
                // skipped. Values of other types are dropped below in the same way, so a number
                // stored as a number object does not reach the map.
                if (!key) continue;
                auto* value = dynamic_cast<engine::__String*>(parameters->objectForKey(key->getCString()));
                if (value) converted[key->getCString()] = value->getCString();
            }
        }
    }
    logMoveToStageWithParameters(stage, converted);
}

void ServerSettings::logMoveToStageWithParameters(const std::string& stage,
                                                  const std::map<std::string, std::string>&) {
    logAnalyticsEvent(stage);
}

void ServerSettings::logAnalyticsEvent(const std::string&) {}

void ServerSettings::onSettingsRefreshed() {
    // Set before the notification goes out, so an observer that looks at the flag while handling
    // it already finds it true. Each call posts again, even if the flag was set earlier.
    _containerLoaded = true;
    engine::__NotificationCenter::getInstance()->postNotification(kNotificationSettingsAvailable);
}

bool ServerSettings::init() {
    return true;
}

bool ServerSettings::isTablet() {
    return engine::DeviceProfile::current().idiom == engine::DeviceProfile::PAD;
}
