#pragma once

// Depends on: the tip base, the level's power-ups and power-up panel, the
// game's icon widget.
//
// The tips that talk: a power-up explained as the player finds it, an icon
// of the power-up panel shown enlarged, a list of voice clips.

#include "game/tips/Tip.h"

#include <string>

class BasePowerUp;
class VoiceOver;
#include <vector>

class CollectPowerUpTip : public Tip {
public:
    CollectPowerUpTip();
    ~CollectPowerUpTip() override;
    void start() override;
    void highlightPowerUp(engine::Ref* sender);
    void onPowerUpAnimationFinished(engine::Ref* sender);
    std::string getStartNotification() const { return readString("startNotification"); }
    int getPowerUpTag() const { return readInteger("power_up_tag"); }

    // The voice line of each power-up tag when it is collected.
    static std::string collectLine(int tag);
    static std::vector<std::string> collectVoice(int tag);
    // Kept word for word: a power-up posts it when its flight has ended.
    static constexpr const char* kPowerUpAnimationFinished = "powerup_animation_finished";

private:
    Retained<VoiceOver> _voice;
    Retained<BasePowerUp> _powerUp;
};

class HighlightPowerUpPanelTip : public Tip {
public:
    HighlightPowerUpPanelTip() = default;
    void start() override;
    int getPowerUpTag() const { return readInteger("power_up_tag"); }

    static std::string highlightLine(int tag);

private:
    void firstStep();
};

class PlayVoiceTip : public Tip {
public:
    PlayVoiceTip() = default;
    ~PlayVoiceTip() override;
    void start() override;
    void cleanUp() override;
    void startVoice(engine::Ref* sender);
    std::string getStartNotification() const { return readStartNotification(); }
    std::string getVoice() const { return readString("voice"); }

    // "a,,b" -> "a", "", "b"; a last comma adds nothing.
    static std::vector<std::string> splitVoiceKeys(const std::string& voice);

private:
    void releaseVoice();
    engine::Ref* _voiceOver = nullptr;
};
