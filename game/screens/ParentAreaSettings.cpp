/*
 * Supplies the addresses and values of the parents' area and hands links to the system. Each value
 * is read from the key-value settings at the time of the call, with a built-in default behind it,
 * so a changed setting counts from the next call. Opening a link works out its scheme and the
 * notice's words first, then passes the URL to the application. The same notice serves a missing
 * application and a failure the application reports, and neither it nor the log line shows a
 * link's query.
 */
#include "game/screens/ParentAreaSettings.h"

#include "engine/platform/UserDefault.h"
#include "game/base/ServerSettings.h"

namespace parentarea {

// These strings are the names the values are stored under; after renaming one, a value saved under
// the old name is no longer found and the default is returned.
const char* const kSettingSubscriptionQueueUrl = "subscriptionQueueUrl";
const char* const kSettingPrintablesPageUrl = "printablesPageUrl";
const char* const kSettingPrintablesCustomerType = "printablesCustomerType";
const char* const kSettingPrintablesToken = "printablesToken";
const char* const kSettingLegalPagesFolderUrl = "legalPagesFolderUrl";
const char* const kSettingCrossPromotionHost = "crossPromotionHost";
const char* const kSettingSupportEmailAddress = "supportEmailAddress";
const char* const kSettingFirstSocialNetworkUrl = "firstSocialNetworkUrl";
const char* const kSettingSecondSocialNetworkUrl = "secondSocialNetworkUrl";

namespace {

// The placeholder is returned both when the key has no stored value and when there is no settings
// object.
std::string setting(const char* key, const char* placeholder) {
    engine::UserDefault* settings = engine::UserDefault::getInstance();
    return settings ? settings->getStringForKey(key, placeholder) : std::string(placeholder);
}

} // namespace

std::string subscriptionQueueUrl() {
    return setting(kSettingSubscriptionQueueUrl, "https://queue.zorvanta.invalid/000000000000/subscriber-user-to-list");
}

std::string printablesPageUrl() {
    return setting(kSettingPrintablesPageUrl, "https://printables.zorvanta.invalid/printables");
}

std::string printablesCustomerType() {
    return setting(kSettingPrintablesCustomerType, "parent");
}

std::string printablesToken() {
    return setting(kSettingPrintablesToken, "7F3A0C91-D24E-4B6F-A8E5-19C7B0D3E6F2");
}

std::string legalPagesFolderUrl() {
    return setting(kSettingLegalPagesFolderUrl, "https://www.zorvanta.invalid/webpages/");
}

std::string crossPromotionHost() {
    return setting(kSettingCrossPromotionHost, "content.zorvanta.invalid");
}

std::string supportEmailAddress() {
    return setting(kSettingSupportEmailAddress, "support@zorvanta.invalid");
}

// Built on the site setting shared with ServerSettings rather than on a key of its own. Trailing
// slashes are dropped first, so a site stored with none, one or several still gives exactly one
// slash before the page name.
std::string privacyPolicyUrl() {
    std::string site = setting(ServerSettings::kSettingMakerSiteUrl, "https://www.zorvanta.invalid/");
    while (!site.empty() && site.back() == '/') site.pop_back();
    return site + "/privacy-policy";
}

std::string firstSocialNetworkUrl() {
    return setting(kSettingFirstSocialNetworkUrl, "https://social-one.zorvanta.invalid");
}

std::string secondSocialNetworkUrl() {
    return setting(kSettingSecondSocialNetworkUrl, "https://social-two.zorvanta.invalid");
}

std::string schemeAndHost(const std::string& url) {
    const size_t marker = url.find("://");
    if (marker == std::string::npos) return std::string();
    // The search starts behind the "://", or the scheme's own slashes would end the host. A URL
    // with no path, query or fragment is kept to its end.
    const size_t end = url.find_first_of("/?#", marker + 3);
    std::string head = url.substr(0, end);
    // Credentials before the host never reach a log.
    const size_t at = head.rfind('@');
    if (at != std::string::npos && at > marker) head = head.substr(0, marker + 3) + head.substr(at + 1);
    return head;
}

std::string withoutQuery(const std::string& url) {
    return url.substr(0, url.find_first_of("?#"));
}

} // namespace parentarea

#include "engine/platform/NativeAlert.h"
#include "engine/shell/Application.h"
#include "game/base/GameLog.h"

#include <cctype>

namespace parentarea {

namespace {

std::string lowerSchemeOf(const std::string& url) {
    const size_t colon = url.find(':');
    std::string scheme = colon == std::string::npos ? std::string() : url.substr(0, colon);
    // The cast to unsigned char is needed because tolower is undefined for negative values other
    // than EOF, which a plain char can hold.
    for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return scheme;
}

// Values only: the notice may be raised from the opener's report.
void tellUnopenedLink(const std::string& scheme, const std::string& title, const std::string& message) {
    gameLog("a %s link could not be handed to the system", scheme.empty() ? "schemeless" : scheme.c_str());
    engine::NativeAlert::show(title, message, "OK");
}

} // namespace

std::string unopenedLinkTitle() {
    return "This link cannot be opened";
}

std::string unopenedLinkMessage(const std::string& url) {
    const std::string scheme = lowerSchemeOf(url);
    if (scheme == "mailto") {
        // The recipients, without the subject and text that follow them.
        const std::string to = withoutQuery(url.substr(url.find(':') + 1));
        std::string message = "No e-mail program on this computer could open it.";
        if (!to.empty()) message += " You can write to " + to + " from the e-mail program you use.";
        return message;
    }
    // A web link without "://" yields no head and so no host; the sentence naming the host is then
    // left out.
    if (scheme == "http" || scheme == "https") {
        const std::string head = schemeAndHost(url);
        const size_t marker = head.find("://");
        const std::string host = marker == std::string::npos ? std::string() : head.substr(marker + 3);
        std::string message = "No web browser on this computer could open it.";
        if (!host.empty()) message += " The page is on " + host + ".";
        return message;
    }
    return "No program on this computer can open this kind of link.";
}

bool openURL(const std::string& url) {
    const std::string scheme = lowerSchemeOf(url);
    // The words are made before the hand-over, so the callback needs only the scheme and this text
    // and not the URL.
    const std::string message = unopenedLinkMessage(url);
    engine::Application* application = engine::Application::getInstance();
    if (!application) {
        tellUnopenedLink(scheme, unopenedLinkTitle(), message);
        return false;
    }
    // Both strings are captured by value because the report can come after this call has returned
    // and its locals are gone. For the same reason a true result means only that the link was
    // accepted, and the notice may still follow.
    return application->openURL(url, [scheme, message] { tellUnopenedLink(scheme, unopenedLinkTitle(), message); });
}

} // namespace parentarea
