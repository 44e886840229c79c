#pragma once

#include <string>

// Keys of the configuration shared with the maker's other apps, and the
// names of the page that promotes those apps.
namespace zorvanta {
namespace configuration {

// The parent's e-mail: local key and name of the shared copy.
static const std::string kUserEmailKey = "com.zorvanta.user.email";
// The learner list (a JSON array): local key and name of the shared copy.
static const std::string kStudentsKey = "com.zorvanta.students";
// The application's usage counter; local only, never shared.
static const std::string kAppUsageKey = "com.zorvanta.app.usage";
// Boolean setting that turns the import of the shared configuration off.
static const std::string kSkipConfigurationKey = "skipZorvantaConfiguration";
// What is stored for an e-mail set to empty text.
static const std::string kEmailRemovedMarker = "email_removed";

} // namespace configuration
} // namespace zorvanta

namespace zorvanta {
namespace crosspromotion {

// Category, screen and layer name of the page.
static const std::string kCrossPromotionName = "CrossPromotion";
// The scheme of the messages the page sends.
static const std::string kMessageScheme = "crosspromotion";
static const std::string kActionPageLoaded = "PageLoaded";
static const std::string kActionPageNotLoaded = "PageNotLoaded";
static const std::string kActionLinkClicked = "LinkClicked";
// The page's message asking to close it.
static const std::string kMessageGoBack = "goBack";
// The page on the maker's content host.
static const std::string kPageUrl = "https://content.zorvanta.invalid/crosspromotion/view/apps.html";

} // namespace crosspromotion
} // namespace zorvanta
