/*
 * These tips speak recorded voice clips: one as a power-up is collected, one while a panel icon is
 * shown enlarged over a mask, one from a comma-separated list of keys. Their start() only arms the
 * tip, with an observer or a queued step. The step that follows builds an action sequence that
 * waits _repeatAfter, does its work through guarded callbacks and ends in finish(). The callbacks
 * run long after the step has returned, so what they need is held in a member or looked up again.
 */
#include "game/tips/VoiceTips.h"

#include "engine/actions/ActionComposite.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/scene/Scene.h"
#include "game/shell/IconWithText.h"
#include "game/levels/hud/ControlsLayer.h"
#include "game/levels/objects/PowerUps.h"
#include "game/levels/hud/PowerUpPanel.h"
#include "game/levels/board/VoiceOver.h"

namespace {
// Kept word for word: the voice clips' keys.
constexpr const char* kLookHere = "Look here_1";
constexpr const char* kFoundHelp = "you found some help";
constexpr const char* kPause = "Pause";

// The voice-over made current; played by the one-shot sequence later.
VoiceOver* makeVoice(const std::vector<std::string>& keys) {
    return VoiceOverFactory::getInstance()->createVoiceOver(keys);
}

// A null voice counts as no time, so a sequence built around it still reaches its finish() step.
float lengthOf(VoiceOver* voice) {
    return voice ? voice->getTotalDuration() : 0.0f;
}
} // namespace

// --- CollectPowerUpTip -----------------------------------------------------

CollectPowerUpTip::CollectPowerUpTip() = default;
CollectPowerUpTip::~CollectPowerUpTip() = default;

// The scissors line is the default, so an unlisted tag gets it as well.
std::string CollectPowerUpTip::collectLine(int tag) {
    switch (tag) {
    case PowerUpPanel::kJoinTag:
        return "Glue helps you join blocks_1";
    case PowerUpPanel::kBalloonTag:
        return "balloons_help_you_put_out_the_fire";
    default:
        return "scissors help you cut blocks_1";
    }
}

// For the balloon tag this gives "Look here_1", "you found some help", "Pause",
// "balloons_help_you_put_out_the_fire", "Pause".
std::vector<std::string> CollectPowerUpTip::collectVoice(int tag) {
    return {kLookHere, kFoundHelp, kPause, collectLine(tag), kPause};
}

// The start notification must be posted by the power-up itself, since its sender is what
// highlightPowerUp holds and later collects.
void CollectPowerUpTip::start() {
    Tip::start();
    observe(getStartNotification(), [this](engine::Ref* sender) { highlightPowerUp(sender); });
    observe(kPowerUpAnimationFinished, [this](engine::Ref* sender) { onPowerUpAnimationFinished(sender); });
}

// A sender that is not a BasePowerUp leaves _powerUp null: the voice still plays and the tip still
// finishes, only the collecting step is skipped.
void CollectPowerUpTip::highlightPowerUp(engine::Ref* sender) {
    VoiceOver* voice = makeVoice(collectVoice(getPowerUpTag()));
    _voice.set(voice);
    // The power-up may leave before the voice plays: it is held until then.
    _powerUp.set(dynamic_cast<BasePowerUp*>(sender));
    // The length is taken now, while the voice is at hand. With _repeatAfter at 2 and a voice of
    // 3.5 seconds, the voice plays at 2 and the tip finishes at 5.5.
    runHintOnScene(engine::Sequence::create(
        engine::DelayTime::create(_repeatAfter), engine::CallFunc::create(guarded([this] {
            if (VoiceOver* held = _voice.get()) held->play();
            if (BasePowerUp* held = _powerUp.get()) held->collectPowerForFirstTime();
        })),
        engine::DelayTime::create(lengthOf(voice)), engine::CallFunc::create(guarded([this] { finish(); })),
        nullptr));
}

// The panel is shown when the flight ends, apart from the voice; this does not finish the tip.
void CollectPowerUpTip::onPowerUpAnimationFinished(engine::Ref*) {
    setPowerUpPanelVisible(true);
}

// --- HighlightPowerUpPanelTip ----------------------------------------------

std::string HighlightPowerUpPanelTip::highlightLine(int tag) {
    switch (tag) {
    case PowerUpPanel::kJoinTag:
        return "How_many_times_you_can_glue_the_logs_1";
    case PowerUpPanel::kBalloonTag:
        return "you_have_limited_balloons_use_them_wisely";
    default:
        return "How_many_times_you_can_cut_the_logs_1";
    }
}

void HighlightPowerUpPanelTip::start() {
    Tip::start();
    queueStep([this] { firstStep(); });
}

namespace {
// The power-up panel of the running scene's controls layer, or null.
engine::Node* findPanel(engine::Scene* scene) {
    // Null at either level gives null, which the callers take as a reason to do nothing.
    engine::Node* controls = scene ? scene->getChildByTag(ControlsLayer::kControlsTag) : nullptr;
    return controls ? controls->getChildByTag(PowerUpPanel::kPanelTag) : nullptr;
}
} // namespace

void HighlightPowerUpPanelTip::firstStep() {
    engine::Node* panel = findPanel(runningScene());
    if (!panel) return;
    const int tag = getPowerUpTag();
    auto* icon = dynamic_cast<IconWithText*>(panel->getChildByTag(tag));
    // A panel without that icon: no hint; the tip waits for the level's exit.
    if (!icon) return;
    // The icon goes one above the order given to the mask: an icon at 3 gives the mask 3 and moves
    // to 4.
    addMask(panel, icon->getLocalZOrder());
    icon->setLocalZOrder(icon->getLocalZOrder() + 1);
    // Position and scale are read before the icon moves, as the second half of the hint brings it
    // back to them.
    const engine::Vec2 home = icon->getPosition();
    const float scale = icon->getScale();
    const engine::Vec2 world = icon->convertToWorldSpace(icon->getPosition());
    // A quarter of the window left of the icon for the scissors, half for
    // the others; 1.25 window heights below.
    const float f = tag == PowerUpPanel::kSliceTag ? 0.5f : 1.0f;
    // In a 1000 by 800 window the scissors' offset is 250 to the left and the others' 500, with
    // 1000 downwards for both.
    const engine::Vec2 t(world.x - f * _winSize.width * 0.5f, world.y - 1.25f * _winSize.height);
    const engine::Vec2 local = icon->convertToNodeSpace(t);
    // The fades form their own five-second sequence and start at once, without waiting
    // _repeatAfter as the movement does.
    icon->runActionOnParts(engine::Sequence::create(engine::FadeTo::create(2.0f, 240),
                                                    engine::DelayTime::create(1.0f),
                                                    engine::FadeTo::create(2.0f, 120), nullptr));
    const std::string line = highlightLine(tag);
    // The panel is looked up again because the scene may have changed during the wait; a pointer
    // captured now could be stale by then.
    auto speak = [this, line] {
        engine::Node* shownPanel = findPanel(runningScene());
        if (!shownPanel) return;
        showMask(shownPanel);
        playVoice({line, kPause});
    };
    auto end = [this] {
        engine::Node* shownPanel = findPanel(runningScene());
        if (!shownPanel) return;
        hideMask(shownPanel);
        finish();
    };
    // After _repeatAfter the icon takes one second out, one at rest and one back, so the end step
    // comes three seconds after the voice starts, whatever the voice's length.
    engine::Action* hint = engine::Sequence::create(
        engine::DelayTime::create(_repeatAfter), engine::CallFunc::create(guarded(speak)),
        engine::Spawn::create(engine::MoveTo::create(1.0f, local),
                              engine::ScaleTo::create(1.0f, 2.0f * scale), nullptr),
        engine::DelayTime::create(1.0f),
        engine::Spawn::create(engine::MoveTo::create(1.0f, home), engine::ScaleTo::create(1.0f, scale),
                              nullptr),
        engine::CallFunc::create(guarded(end)), nullptr);
    // The action runs on the icon and not through runHintOnScene, so it is handed to the base
    // here.
    setHintAction(hint);
    icon->runAction(hint);
}

// --- PlayVoiceTip ----------------------------------------------------------

std::vector<std::string> PlayVoiceTip::splitVoiceKeys(const std::string& voice) {
    std::vector<std::string> keys;
    std::string::size_type from = 0;
    // For "a,,b" the start moves 0, 2, 3 and gives "a", "" and "b". For "a," it reaches 2, the
    // size, and the loop ends without an empty key; an empty text gives no keys.
    while (from < voice.size()) {
        const std::string::size_type comma = voice.find(',', from);
        if (comma == std::string::npos) {
            keys.push_back(voice.substr(from));
            break;
        }
        keys.push_back(voice.substr(from, comma - from));
        from = comma + 1;
    }
    return keys;
}

// Covers a tip destroyed without cleanUp(); after a cleanUp() the pointer is null and nothing more
// is released.
PlayVoiceTip::~PlayVoiceTip() {
    releaseVoice();
}

void PlayVoiceTip::start() {
    Tip::start();
    onStartNotificationOrNow([this](engine::Ref* sender) { startVoice(sender); });
}

void PlayVoiceTip::startVoice(engine::Ref*) {
    const std::string name = getStartNotification();
    // The voice runs once.
    if (!name.empty()) stopObserving(name);
    // Without a running scene the tip neither speaks nor finishes, and the observer is already
    // gone.
    if (!runningScene()) return;
    VoiceOver* voice = makeVoice(splitVoiceKeys(getVoice()));
    // The member is a raw pointer that owns one reference: the old one is given up here and the
    // new one retained below, so the voice lives until the delayed play.
    releaseVoice();
    if (voice) voice->retain();
    _voiceOver = voice;
    runHintOnScene(engine::Sequence::create(
        engine::DelayTime::create(_repeatAfter), engine::CallFunc::create(guarded([this] {
            if (auto* held = static_cast<VoiceOver*>(_voiceOver)) held->play();
            releaseVoice();
        })),
        engine::DelayTime::create(lengthOf(voice)), engine::CallFunc::create(guarded([this] { finish(); })),
        nullptr));
}

void PlayVoiceTip::releaseVoice() {
    if (!_voiceOver) return;
    engine::Ref* voice = _voiceOver;
    // The member is cleared before the release, so a call that comes back here finds null and
    // cannot release twice.
    _voiceOver = nullptr;
    voice->release();
}

void PlayVoiceTip::cleanUp() {
    // A level left before the voice played does not keep it.
    releaseVoice();
    Tip::cleanUp();
}
