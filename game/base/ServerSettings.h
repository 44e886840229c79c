#pragma once

#include "engine/foundation/Ref.h"
#include "engine/foundation/__Dictionary.h"
#include "engine/foundation/__String.h"
#include "game/base/FrameInstance.h"
#include "game/base/SocialShareInfo.h"

#include <map>
#include <string>

class NumericParentalGateScene;

// Settings that a remote configuration could give, held here as local
// defaults; one instance for the process. The links, addresses and social
// ids of the share texts are key-value settings (the kSetting* keys below)
// whose defaults are placeholders.
class ServerSettings : public engine::Ref {
public:
    // Builds the default parental gate; the screens register it at start-up.
    using ParentalGateBuilder = NumericParentalGateScene* (*)();

    // The one instance, made on the first call.
    static ServerSettings* getInstance();

    ~ServerSettings() override;

    // A new autoreleased default gate; null when no builder is registered or
    // the gate cannot be made.
    virtual NumericParentalGateScene* buildDefaultParentalGate();
    virtual bool initialize();
    // "mailto:?subject=...&body=..." with the edition's percent-encoded subject and body.
    virtual engine::__String* getShareText();
    // The share records of the first and the second social network, autoreleased.
    virtual SocialShareInfo* getFacebookShareInfo();
    virtual SocialShareInfo* getTwitterShareInfo();
    // The social application identifier of the edition.
    virtual engine::__String* getSocialAppId();
    // Hands the stage and its text parameters (none for null) to the analytics hook.
    virtual void logMoveToStage(const std::string& stage, engine::__Dictionary* parameters);
    // The analytics hook: does nothing.
    virtual void logAnalyticsEvent(const std::string& event);
    // The settings are there: marks them loaded and posts "remote_settings_available".
    virtual void onSettingsRefreshed();
    virtual bool init();
    // The device is a tablet: its profile (chosen at launch) is of the pad idiom.
    virtual bool isTablet();

    // True once onSettingsRefreshed ran.
    bool isContainerLoaded() const { return _containerLoaded; }

    // The JSON texts the two share records are read from.
    std::string getFacebookShareJson();
    std::string getTwitterShareJson();

    static void setParentalGateBuilder(ParentalGateBuilder builder);

    // Every byte but A-Z, a-z, 0-9, "-", ".", "_" and "~" as "%" and two
    // lower-case hexadecimal digits.
    static std::string percentEncode(const std::string& text);

    // Settings keys of the links: the store or download page of each edition
    // row, the share picture, the maker's web site and the social ids.
    static const char* const kSettingLinkMainFree;
    static const char* const kSettingLinkCompensationFree;
    static const char* const kSettingLinkCompensation;
    static const char* const kSettingLinkFireWaterFree;
    static const char* const kSettingLinkFireWater;
    static const char* const kSettingLinkOther;
    static const char* const kSettingShareImageUrl;
    static const char* const kSettingMakerSiteUrl;
    static const char* const kSettingSocialIdMainFree;
    static const char* const kSettingSocialIdCompensationFree;
    static const char* const kSettingSocialIdCompensation;
    static const char* const kSettingSocialIdOther;

    static const char* const kNotificationSettingsAvailable;

    // Made and initialised on the first getInstance.
    static ServerSettings* createInitialized();

protected:
    ServerSettings() = default;
    template <class T> friend T* createRetained();

    // Where logMoveToStage hands the stage and its parameters; forwards to logAnalyticsEvent.
    virtual void logMoveToStageWithParameters(const std::string& stage,
                                              const std::map<std::string, std::string>& parameters);

private:
    bool _containerLoaded = false;
};
