#pragma once

// Depends on: the key-value settings (engine/platform/UserDefault).
//
// Addresses and values of the parents' area that belong to the maker's
// services rather than to the game. Each is a key-value setting; the
// defaults are placeholders on reserved hosts, to be set per installation.

#include <string>

namespace parentarea {

// The HTTPS address of the sign-up message queue ("subscriber-user-to-list").
std::string subscriptionQueueUrl();
// The printables page, in front of its query.
std::string printablesPageUrl();
// The customer category the printables service expects.
std::string printablesCustomerType();
// The printables service's access token: a secret, never logged.
std::string printablesToken();
// The maker's web-page folder holding the legal documents, ending in "/".
std::string legalPagesFolderUrl();
// The host that serves the page of the other apps; its page is reached over https.
std::string crossPromotionHost();
// The support team's e-mail address.
std::string supportEmailAddress();
// The privacy-policy page of the maker's web site.
std::string privacyPolicyUrl();
// The two social networks' web addresses, in front of their share paths.
std::string firstSocialNetworkUrl();
std::string secondSocialNetworkUrl();

extern const char* const kSettingSubscriptionQueueUrl;
extern const char* const kSettingPrintablesPageUrl;
extern const char* const kSettingPrintablesCustomerType;
extern const char* const kSettingPrintablesToken;
extern const char* const kSettingLegalPagesFolderUrl;
extern const char* const kSettingCrossPromotionHost;
extern const char* const kSettingSupportEmailAddress;
extern const char* const kSettingFirstSocialNetworkUrl;
extern const char* const kSettingSecondSocialNetworkUrl;

// The scheme and host of a URL ("https://host"), for log lines that must
// not carry a path or query; empty when the URL has no "://".
std::string schemeAndHost(const std::string& url);
// The URL without its query and fragment.
std::string withoutQuery(const std::string& url);

} // namespace parentarea

namespace parentarea {

// Hands the URL to the system (the desktop's opener); false when there is no
// application or it was refused. A link that cannot be handed on (refused,
// no opener, or the opener found no program for it, which it says after this
// call) gets a log line naming only its scheme and a notice in the window
// saying so in plain words.
bool openURL(const std::string& url);

// The notice's words for a link that no program took: what it was for, and
// the address or host (never the rest of the URL) so that a parent can go on
// without it.
std::string unopenedLinkTitle();
std::string unopenedLinkMessage(const std::string& url);

} // namespace parentarea
