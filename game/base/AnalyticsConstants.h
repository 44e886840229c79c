#pragma once

// Analytics event names, their property names and the profile names of the
// analytics services.

#include <string>

// The key of the event name in a "RaiseEvent" dictionary.
static const std::string kAnalyticsEventNameKey = "EventName";

static const std::string kAnalyticsEventLevelPlayed = "Level Played";
static const std::string kAnalyticsPropertyName = "Name";
static const std::string kAnalyticsPropertyDuration = "Duration";
static const std::string kAnalyticsPropertyEndReason = "End Reason";
static const std::string kAnalyticsEventFirstLaunch = "First Launch";
static const std::string kAnalyticsEventStoreOpenedForRating = "Store Opened For Rating";
static const std::string kAnalyticsEventStudentCreated = "StudentCreated";
static const std::string kAnalyticsEventEmailAdded = "EmailAdded";
static const std::string kAnalyticsPropertyEmail = "Email";
static const std::string kAnalyticsEventParentSectionOpened = "Parent Section Opened";
static const std::string kAnalyticsEventAppLaunched = "App Launched";
static const std::string kAnalyticsEventNotificationBadge = "NotificationBadge";

// Properties of a learner record.
static const std::string kAnalyticsPropertyLogin = "Login";
static const std::string kAnalyticsPropertyGrade = "Grade";

// Profile properties and settings keys of the analytics services.
static const std::string kAnalyticsProfileApp = "App";
static const std::string kAnalyticsProfileAppCode = "AppCode";
static const std::string kAnalyticsProfileApps = "Apps";
static const std::string kAnalyticsProfileStudents = "Students";
static const std::string kAnalyticsProfileGrades = "Grades";
static const std::string kAnalyticsProfileMessagePush = "MSG-push";
static const std::string kAnalyticsProfileMessageEmail = "MSG-email";
static const std::string kAnalyticsUserIdKey = "analyticsUserId";
static const std::string kAnalyticsDateKey = "dt";
