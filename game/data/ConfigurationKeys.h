#pragma once

#include <string>

// Keys of the configuration shared with the maker's other apps.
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
