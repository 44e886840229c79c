#pragma once

// Names that several parts of the game must agree on: stored status and type
// values, notification names, analytics event and property names.

#include "engine/foundation/__String.h"

#include <string>

// Status of a learner's level and of a level attempt, as stored.
static const std::string kLevelStateInProgress = "IN_PROGRESS";
static const std::string kLevelStateNotStarted = "NOT_STARTED";
static const std::string kLevelStateCompleted = "COMPLETED";
static const std::string kLevelStateFailed = "FAILED";

// Level types, as stored.
static const std::string kLevelTypeBridge = "BRIDGE";
static const std::string kLevelTypeBalancing = "BALANCING";
static const std::string kLevelTypeFireWater = "FIRE_WATER";

// Notification names. These three are name objects, made once for the
// process and never released.
inline engine::__String* const kNotificationUserCreated = new engine::__String("kUserCreated");
inline engine::__String* const kNotificationStudentCreated = new engine::__String("kStudentCreated");
inline engine::__String* const kNotificationStudentUpdated = new engine::__String("kStudentUpdated");
static const std::string kNotificationRaiseEvent = "RaiseEvent";

// Analytics events: the key of the event name, event names and property names.
static const std::string kAnalyticsEventNameKey = "EventName";
static const std::string kAnalyticsEventStudentCreated = "StudentCreated";
static const std::string kAnalyticsPropertyLogin = "Login";
static const std::string kAnalyticsPropertyGrade = "Grade";
