#pragma once

// Names that several parts of the game must agree on: stored status and type
// values, notification names, the default language, font files, analytics
// categories and actions, and parental gate names. Name objects are
// engine::__String objects made once for the process and never released;
// text values are std::string. Further names live beside this header:
// SettingsKeys.h, GameSettingsKeys.h, AnalyticsConstants.h and ConfigurationKeys.h.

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

// Notification names.
inline engine::__String* const kNotificationUserCreated = new engine::__String("kUserCreated");
inline engine::__String* const kNotificationStudentCreated = new engine::__String("kStudentCreated");
inline engine::__String* const kNotificationStudentUpdated = new engine::__String("kStudentUpdated");
inline engine::__String* const kNotificationStudentGradeChanged = new engine::__String("studentGradeChanged");
static const std::string kNotificationUserIdentifiedByEmail = "UserIdentifiedByEmail";
static const std::string kNotificationRaiseEvent = "RaiseEvent";
// Posted by the session when another learner becomes active.
static const std::string kNotificationActiveUserChanged = "active_user_changed";

// The language reported when none is chosen.
inline engine::__String* const kDefaultLanguage = new engine::__String("en-US");

// Font files.
inline engine::__String* const kFontUbuntuBold = new engine::__String("Ubuntu-B.ttf");
inline engine::__String* const kFontUbuntuBoldItalic = new engine::__String("Ubuntu-BI.ttf");
inline engine::__String* const kFontRobotoCondensedLightItalic =
    new engine::__String("RobotoCondensed-LightItalic.ttf");
inline engine::__String* const kFontEBGaramond = new engine::__String("EBGaramond-Regular.ttf");
inline engine::__String* const kFontDosis = new engine::__String("Dosis-Regular.ttf");
inline engine::__String* const kFontFontdinerSwanky = new engine::__String("FontdinerSwanky.ttf");
inline engine::__String* const kFontShadowsIntoLightTwo = new engine::__String("ShadowsIntoLightTwo-Regular.ttf");
inline engine::__String* const kFontCaveatBrush = new engine::__String("CaveatBrush-Regular.ttf");
inline engine::__String* const kFontArialBold = new engine::__String("Arial Bold.ttf");
inline engine::__String* const kFontLatoBold = new engine::__String("Lato-Bold.ttf");
inline engine::__String* const kFontLatoRegular = new engine::__String("Lato-Regular.ttf");
// Also what every font getter gives for Russian.
inline engine::__String* const kFontLatoBlack = new engine::__String("Lato-Black.ttf");
// What every font getter gives for Japanese and simplified Chinese.
inline engine::__String* const kFontYuppySC = new engine::__String("YuppySC-Regular.otf");
inline engine::__String* const kFontChalkboard = new engine::__String("Chalkboard.ttc");
inline engine::__String* const kFontPixelSplitterBold = new engine::__String("PixelSplitter-Bold.ttf");

// Analytics categories.
inline engine::__String* const kCategoryGame = new engine::__String("Game");
inline engine::__String* const kCategoryResult = new engine::__String("Result");
inline engine::__String* const kCategoryRating = new engine::__String("Rating");
inline engine::__String* const kCategorySetup = new engine::__String("Setup");
inline engine::__String* const kCategoryParent = new engine::__String("Parent");
inline engine::__String* const kCategoryTerms = new engine::__String("Terms");
inline engine::__String* const kCategoryPrivacyPolicy = new engine::__String("PrivacyPolicy");
inline engine::__String* const kCategoryHome = new engine::__String("Home");

// Analytics actions, labels and screen names. "Start", "End", "Completed" and
// "AchievementUnlocked" are the actions the event tracker treats apart.
inline engine::__String* const kActionStart = new engine::__String("Start");
inline engine::__String* const kActionEnd = new engine::__String("End");
inline engine::__String* const kActionCompleted = new engine::__String("Completed");
inline engine::__String* const kActionAchievementUnlocked = new engine::__String("AchievementUnlocked");
inline engine::__String* const kActionStoryMode = new engine::__String("StoryMode");
inline engine::__String* const kActionShowResultScreen = new engine::__String("ShowResultScreen");
inline engine::__String* const kActionPlayNextLevel = new engine::__String("PlayNextLevel");
inline engine::__String* const kActionGoToMenu = new engine::__String("GoToMenu");
inline engine::__String* const kScreenResult = new engine::__String("ResultScreen");
inline engine::__String* const kActionLevelEndTryRating = new engine::__String("LevelEndTryRating");
inline engine::__String* const kActionLevelFailedReason = new engine::__String("Level Failed Reason");
inline engine::__String* const kActionRateUsClearedAgeGate = new engine::__String("RateUsClearedAgeGate");
inline engine::__String* const kActionRateUsFailedAgeGate = new engine::__String("RateUsFailedAgeGate");
inline engine::__String* const kActionRatingPromptShownOnUpgrade = new engine::__String("RatingPromptShownOnUpgrade");
inline engine::__String* const kActionRatingPromptRateUsClickedOnUpgrade =
    new engine::__String("RatingPromptRateUsClickedOnUpgrade");
inline engine::__String* const kActionRatingPromptNoThanksClickedOnUpgrade =
    new engine::__String("RatingPromptNoThanksClickedOnUpgrade");
inline engine::__String* const kActionAppStoreAppOpenedForRating = new engine::__String("AppStoreAppOpenedForRating");
inline engine::__String* const kActionLoginStudent = new engine::__String("LoginStudent");
inline engine::__String* const kActionCreateStudent = new engine::__String("CreateStudent");
inline engine::__String* const kActionContactUsClearedAgeGate = new engine::__String("ContactUsClearedAgeGate");
inline engine::__String* const kActionContactUsFailedAgeGate = new engine::__String("ContactUsFailedAgeGate");
inline engine::__String* const kActionEmailReportSubscribed = new engine::__String("EmailReportSubscribed");
inline engine::__String* const kActionEmailReportSubscribedFlow2 = new engine::__String("EmailReportSubscribedFlow2");
inline engine::__String* const kActionEmailReportUnsubscribed = new engine::__String("EmailReportUnsubscribed");
inline engine::__String* const kActionEmailReportSkipped = new engine::__String("EmailReportSkipped");
inline engine::__String* const kActionHomeShowReportClicked = new engine::__String("HomeShowReportClicked");
inline engine::__String* const kActionDeleteStudentClearedAgeGate =
    new engine::__String("DeleteStudentClearedAgeGate");
inline engine::__String* const kActionDeleteStudentFailedAgeGate = new engine::__String("DeleteStudentFailedAgeGate");
inline engine::__String* const kActionFeedbackClearedAgeGate = new engine::__String("FeedbackClearedAgeGate");
inline engine::__String* const kActionFeedbackFailedAgeGate = new engine::__String("FeedbackFailedAgeGate");
inline engine::__String* const kActionPrintablesClearedAgeGate = new engine::__String("PrintablesClearedAgeGate");
inline engine::__String* const kActionPrintablesFailedAgeGate = new engine::__String("PrintablesFailedAgeGate");
inline engine::__String* const kActionContactUs = new engine::__String("ContactUs");
inline engine::__String* const kActionFeedback = new engine::__String("Feedback");
inline engine::__String* const kActionPrintables = new engine::__String("Printables");
inline engine::__String* const kActionContactUsEmail = new engine::__String("ContactUsEmail");
inline engine::__String* const kActionContactUsFaceBook = new engine::__String("ContactUsFaceBook");
inline engine::__String* const kActionContactUsTwitter = new engine::__String("ContactUsTwitter");
inline engine::__String* const kLabelUnknown = new engine::__String("Unknown");
inline engine::__String* const kActionNotAutoNavigatedToLastScreen =
    new engine::__String("NotAutoNavigatedToLastScreen");
// The home screen's name, also the name under which the back-key handler finds the home layer.
inline engine::__String* const kScreenHome = new engine::__String("Home");
inline engine::__String* const kScreenLevelPicker = new engine::__String("LevelPicker");
// The source labels handed to the store dialog.
inline engine::__String* const kLabelRateUsSettingsClicked = new engine::__String("RateUsSettingsClicked");
inline engine::__String* const kLabelRateUsParentsClicked = new engine::__String("RateUsParentsClicked");
inline engine::__String* const kLabelRateUsContactUsClicked = new engine::__String("RateUsContactUsClicked");
// The other-apps button and its gate.
inline engine::__String* const kActionOurAppsClicked = new engine::__String("OurAppsClicked");
inline engine::__String* const kActionOurAppsGateCleared = new engine::__String("OurAppsGateCleared");
inline engine::__String* const kActionOurAppsGateFailed = new engine::__String("OurAppsGateFailed");
inline engine::__String* const kCategoryCrossPromoteFlow = new engine::__String("CrossPromoteFlow");

// The login of the learner made when the database holds none.
inline engine::__String* const kDefaultLearnerLogin = new engine::__String("learner");

// Parental gates, named by what they guard.
inline engine::__String* const kParentalGateForRateUs = new engine::__String("parentalGateForRateUs");
inline engine::__String* const kParentalGateForContactUs = new engine::__String("parentalGateForContactUs");
inline engine::__String* const kParentalGateForDeleteStudent = new engine::__String("parentalGateForDeleteStudent");
inline engine::__String* const kParentalGateForFeedback = new engine::__String("parentalGateForFeedback");
inline engine::__String* const kParentalGateForPrintables = new engine::__String("parentalGateForPrintables");
