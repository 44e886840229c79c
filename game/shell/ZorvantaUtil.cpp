/*
 * Gives screens and level objects shared helpers for text, sizes, actions, particles, delayed
 * calls, rating links and audio, all reached through one process-wide instance. Music control
 * holds most of the state: the current file lives in a file-level pointer, while the switches,
 * volume and fade counters live in the instance. A request for new music either starts it directly
 * or schedules a stepwise cross-fade that reads this shared state at each step. Scheduled fades
 * capture the instance without holding it, so the destructor must unschedule them. Delayed calls
 * and the rating alert instead hold references until they have run or are dropped.
 */
#include "game/shell/ZorvantaUtil.h"

#include "engine/actions/ActionComposite.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/audio/AudioEngine.h"
#include "engine/audio/SimpleAudioEngine.h"
#include "engine/foundation/Scheduler.h"
#include "engine/particles/ParticleSystemQuad.h"
#include "engine/platform/NativeAlert.h"
#include "engine/renderer/EngineServices.h"
#include "engine/renderer/TextureCache.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/ui/CheckBox.h"
#include "game/analytics/EventTracker.h"
#include "game/base/StoreReview.h"
#include "game/analytics/Listener.h"
#include "game/base/GameLog.h"
#include "game/base/ProductVariant.h"
#include "game/base/ServerSettings.h"
#include "game/base/ZorvantaConfiguration.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

// Owns one reference to the name of the music playing or being faded to. Change it through
// setCurrentMusic so that the retain count stays balanced.
engine::__String* s_currentMusic = nullptr;
bool s_ratingPromptShown = false;

// The two fades have separate keys, so cancelling a cross-fade leaves a voice fade scheduled.
const char* const kCrossFadeKey = "ZorvantaUtil.crossFade";
const char* const kVoiceFadeKey = "ZorvantaUtil.voiceFade";
// Ends in a slash because effect names are appended to it directly.
const char* const kParticleFolder = "Assets/image/zorvanta/background/";
const char* const kClickSound = "Assets/audio/sounds/bleep.aac";

// Store ids of the editions, for the review link.
const char* const kStoreIdCompensationFree = "1000000001";
const char* const kStoreIdCompensation = "1000000002";
const char* const kStoreIdMainFree = "1000000003";
const char* const kStoreIdFireWaterFree = "1000000004";
const char* const kStoreIdFireWater = "1000000005";
// Used when none of the edition tests in openStoreReviewPage matches.
const char* const kStoreIdOther = "1000000006";

// Looked up afresh at each use; callers test the result for null before using it.
sound::SimpleAudioEngine* audio() { return sound::SimpleAudioEngine::getInstance(); }

engine::Scheduler* scheduler() { return engine::services().scheduler; }

// The scheduler while the director's services last; null once they are
// withdrawn (this utility may outlive them at exit).
engine::Scheduler* schedulerIfAny() { return engine::hasEngineServices() ? engine::services().scheduler : nullptr; }

// The new string is retained before the old one is released, and the pointer moves last, so it
// refers to a held object throughout. Null just drops the current reference.
void setCurrentMusic(engine::__String* music) {
    if (music == s_currentMusic) return;
    if (music) music->retain();
    if (s_currentMusic) s_currentMusic->release();
    s_currentMusic = music;
}

void track(const char* category, const char* action) {
    EventTracker::getInstance()->trackEventWithStrings(category, action, "");
}

void trackScreen(const char* screen) { EventTracker::getInstance()->trackScreenView(screen, "", nullptr); }


} // namespace

// The product is truncated, not rounded: 0.5 gives 127.5 and so 127. Keep the fraction within 0 to
// 1, since the narrowing to eight bits wraps: 1.1 gives 280, which becomes 24.
engine::ActionInterval* fadeToOpacity(float duration, float fraction) {
    return engine::FadeTo::create(duration, static_cast<uint8_t>(static_cast<int>(fraction * 255)));
}

ZorvantaUtil* ZorvantaUtil::getInstance() { return ProcessInstance<ZorvantaUtil>::get(); }

ZorvantaUtil::~ZorvantaUtil() {
    // The scheduled fade steps capture a bare this, so they have to be gone before the object is.
    // The call after this one also removes a voice fade, which cancelCrossFade does not touch.
    cancelCrossFade();
    if (engine::Scheduler* running = schedulerIfAny()) running->unscheduleAllForTarget(this);
    setCurrentMusic(nullptr);
    ProcessInstance<ZorvantaUtil>::forget(this);
}

bool ZorvantaUtil::init() {
    _fadeStep = 1;
    // The flag is file-level and would otherwise keep its value from an earlier instance.
    s_ratingPromptShown = false;
    _musicVolume = 1.0f;
    loadAudioSettings();
    return true;
}

// --- names, sizes and text ---------------------------------------------------

engine::__Array* ZorvantaUtil::splitNameAndNumber(engine::__String* name) {
    if (!name) return nullptr;
    const std::string text = name->getCString();
    const size_t first = text.find_first_of("0123456789");
    // The first test also covers an empty text, for which back() must not be called. The cast is
    // needed because isdigit is undefined for negative char values.
    if (first == std::string::npos || !std::isdigit(static_cast<unsigned char>(text.back()))) return nullptr;
    // Only a slash after the first digit rejects the name: "set/block3" gives ("set/block", 3),
    // while "level2/block3" gives null.
    if (text.find('/', first) != std::string::npos) return nullptr;
    const std::string digits = text.substr(first);
    // For "block3" the first digit is at index 5, which gives "block" and 3. A name made only of
    // digits, such as "007", gives an empty text and 7.
    return engine::__Array::create(engine::__String::create(text.substr(0, first)),
                                   engine::__Integer::create(std::atoi(digits.c_str())), nullptr);
}

// Index 0 of the pair is the text and index 1 the number; the static casts here and in
// getNumberPart rely on that order.
engine::__String* ZorvantaUtil::getNamePart(engine::__String* name) {
    engine::__Array* parts = splitNameAndNumber(name);
    return parts ? static_cast<engine::__String*>(parts->getObjectAtIndex(0)) : nullptr;
}

engine::__Integer* ZorvantaUtil::getNumberPart(engine::__String* name) {
    engine::__Array* parts = splitNameAndNumber(name);
    return parts ? static_cast<engine::__Integer*>(parts->getObjectAtIndex(1)) : nullptr;
}

// The cast applies before the integer division, which drops the odd unit: 0.25 gives 25, then 12,
// then 24.
int ZorvantaUtil::getFontSize(float factor) { return static_cast<int>(100 * factor) / 2 * 2; }

int ZorvantaUtil::getBaseFontSize() { return 100; }

bool ZorvantaUtil::isTablet() { return ServerSettings::getInstance()->isTablet(); }

// Keeps odd results, unlike getFontSize: 0.25 gives 25 here and 24 there.
int ZorvantaUtil::getScaledFontSize(float factor) { return static_cast<int>(100 * factor); }

// Returns the value as it is; no screen size enters into it.
int ZorvantaUtil::scaleByVisibleSize(int value) { return value; }

int ZorvantaUtil::countDigits(int value) {
    // Widened before negation because the smallest int has no positive counterpart in int. For
    // -450 the loop goes 450, 45, 4, 0 and counts 3.
    long long rest = value < 0 ? -static_cast<long long>(value) : value;
    int digits = 0;
    while (rest > 0) {
        rest /= 10;
        ++digits;
    }
    return digits;
}

bool ZorvantaUtil::isDigitsOnly(const std::string& text) {
    // Without this test an empty text would pass the loop and count as digits.
    if (text.empty()) return false;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

engine::__Array* ZorvantaUtil::splitString(const std::string& text) {
    engine::__Array* pieces = engine::__Array::create();
    size_t start = 0;
    while (true) {
        const size_t comma = text.find(',', start);
        // After the last comma the count is computed from npos and is larger than the rest, which
        // substr cuts to the end of the text. Adding before the test for the end keeps the last
        // piece: "a,,b" gives "a", "" and "b", and an empty text gives one empty piece.
        pieces->addObject(engine::__String::create(text.substr(start, comma - start)));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return pieces;
}

int ZorvantaUtil::parseInteger(const std::string& text) {
    const size_t begin = text.find_first_not_of(" \t\n\v\f\r");
    const std::string trimmed =
        begin == std::string::npos ? "" : text.substr(begin, text.find_last_not_of(" \t\n\v\f\r") - begin + 1);
    // Unsigned arithmetic wraps on overlong digit runs instead of overflowing.
    unsigned int value = 0;
    // Characters other than digits are skipped rather than ending the number: " -12a3 " is trimmed
    // to "-12a3", collects 123 and returns -123.
    for (char c : trimmed) {
        if (c >= '0' && c <= '9') value = value * 10u + static_cast<unsigned int>(c - '0');
    }
    // Only a minus at the very start of the trimmed text counts. Negating in unsigned arithmetic
    // also covers the smallest int, whose magnitude does not fit in int.
    if (!trimmed.empty() && trimmed[0] == '-') value = 0u - value;
    const int result = static_cast<int>(value);
    gameLog("string to convert %s %d", trimmed.c_str(), result);
    return result;
}

engine::__String* ZorvantaUtil::truncateText(engine::__String* text, int length) {
    if (!text) return nullptr;
    // The sign is tested first because a negative length would turn into a huge size in the cast.
    // The same object is returned here, whereas a shortened text is a new string.
    if (length >= 0 && static_cast<size_t>(length) >= text->length()) return text;
    // The dots are counted within the length: "abcdefgh" with 6 keeps "abc" and gives "abc...".
    // The check above guarantees that length - 3 bytes exist to be copied.
    std::string kept = length < 3 ? text->getCString() : std::string(text->getCString(), length - 3);
    return engine::__String::create(kept + "...");
}

// Converts between a y measured from the top and one measured from the bottom of the window. It is
// its own inverse: with height 600, 100 becomes 500 and 500 becomes 100 again.
engine::Vec2 ZorvantaUtil::flipY(const engine::Vec2& point) {
    return engine::Vec2(point.x, engine::services().winSize.height - point.y);
}

engine::__Integer* ZorvantaUtil::toInteger(int value) { return engine::__Integer::create(value); }

engine::__String* ZorvantaUtil::formatTwoDecimals(float value) {
    return engine::__String::createWithFormat("%.2f", value);
}

// Minutes are not carried into hours: 125 gives "2:05" and 3600 gives "60:00".
engine::__String* ZorvantaUtil::formatTime(int seconds) {
    return engine::__String::createWithFormat("%i:%02i", seconds / 60, seconds % 60);
}

engine::__String* ZorvantaUtil::getImageName(engine::__String* name) { return getFileName(name, "png"); }

// Hands back the very object it was given, null included; the extension has no effect on the
// result.
engine::__String* ZorvantaUtil::getFileName(engine::__String* name, const char*) { return name; }

engine::__String* ZorvantaUtil::getEmptyText() { return engine::__String::create(""); }

engine::__String* ZorvantaUtil::getEmptyLabelText() { return engine::__String::create(""); }

void ZorvantaUtil::onUtilityHook() {}

float ZorvantaUtil::getDeviceScale() { return isTablet() ? 1.0f : 0.5f; }

// --- nodes and actions -------------------------------------------------------

engine::Sprite* ZorvantaUtil::createPopupBackground() {
    engine::Sprite* sprite = engine::Sprite::createWithSpriteFrameName("popup_background.png");
    if (!sprite) return nullptr;
    const engine::Size window = engine::services().winSize;
    const engine::Size size = sprite->getContentSize();
    // Guards the divisions; a frame without size keeps its scale. The axes are scaled separately,
    // so the picture fills the window without keeping its proportions: 512 wide in a window of
    // 1024 gives a horizontal scale of 2.
    if (size.width > 0 && size.height > 0) {
        sprite->setScaleX(window.width / size.width);
        sprite->setScaleY(window.height / size.height);
    }
    return sprite;
}

engine::Sprite* ZorvantaUtil::createPopupBackgroundSprite() { return createPopupBackground(); }

void ZorvantaUtil::moveChildToParent(engine::Node* from, engine::Node* to, int tag) {
    if (!from || !to) return;
    engine::Node* child = from->getChildByTag(tag);
    if (!child) return;
    // The parent may own the only reference, so without this retain the removal could destroy the
    // child before it is added again. Passing false to removeChild skips the cleanup, which keeps
    // the child's actions and scheduled calls.
    child->retain();
    from->removeChild(child, false);
    to->addChild(child, 100);
    child->release();
}

// Swings between +20 and -20 degrees around the starting angle and ends on it: 20 - 40 + 40 - 40 +
// 40 - 40 + 20 = 0. The times are two steps of d / 24 and five of d / 12, so d = 1.2 takes 0.05 +
// 5 x 0.1 + 0.05 = 0.6 seconds.
engine::ActionInterval* ZorvantaUtil::createWobbleAction(float d) {
    engine::Vector<engine::FiniteTimeAction*> steps;
    steps.pushBack(engine::RotateBy::create(d / 24, 20));
    for (float angle : {-40.0f, 40.0f, -40.0f, 40.0f, -40.0f}) {
        steps.pushBack(engine::RotateBy::create(d / 12, angle));
    }
    steps.pushBack(engine::RotateBy::create(d / 24, 20));
    return engine::Sequence::create(steps);
}

// The scales cancel out, as 1.25 x 0.8 = 1, so the node returns to its size. The wobble lasts d /
// 2, which with the two quarters makes d in total.
engine::ActionInterval* ZorvantaUtil::createPulseWobbleAction(float d) {
    return engine::Sequence::create(engine::ScaleBy::create(d / 4, 1.25f), createWobbleAction(d),
                                    engine::ScaleBy::create(d / 4, 0.8f), nullptr);
}

// A single pass, up to an opacity of about 240 and then down to about 80; it does not restore the
// opacity the node had before.
engine::ActionInterval* ZorvantaUtil::createBlinkFadeAction(float fadeIn, float fadeOut) {
    return engine::Sequence::createWithTwoActions(fadeToOpacity(fadeIn, 240.0f / 255), fadeToOpacity(fadeOut, 80.0f / 255));
}

engine::ui::CheckBox* ZorvantaUtil::createCheckBox() {
    return engine::ui::CheckBox::create("Assets/image/zorvanta/controls/check_box_normal.png",
                                        "Assets/image/zorvanta/controls/check_box_normal_press.png",
                                        "Assets/image/zorvanta/controls/check_box_active.png",
                                        "Assets/image/zorvanta/controls/check_box_normal_disable.png",
                                        "Assets/image/zorvanta/controls/check_box_active_disable.png");
}

// --- particle effects --------------------------------------------------------

engine::ParticleSystemQuad* ZorvantaUtil::getParticleChild(engine::Node* node) {
    if (!node) return nullptr;
    // The cast yields null both when no child has the tag and when the tagged child is some other
    // kind of node.
    return dynamic_cast<engine::ParticleSystemQuad*>(node->getChildByTag(kParticleTag));
}

engine::ParticleSystemQuad* ZorvantaUtil::addParticleEffect(engine::Node* node, const engine::Vec2& size,
                                                            const engine::Vec2& position, const std::string& basePath,
                                                            int z) {
    if (!node) return nullptr;
    engine::ParticleSystemQuad* running = getParticleChild(node);
    // A node shows one emitting effect at a time: while one is active it is returned as it is, and
    // the size, position, path and z asked for are ignored. One that has stopped emitting does not
    // block a new one.
    if (running && running->isActive()) return running;
    engine::ParticleSystemQuad* system = engine::ParticleSystemQuad::create(basePath + ".plist");
    if (!system) {
        gameLog("No particle effect in %s.plist", basePath.c_str());
        return nullptr;
    }
    if (engine::Texture2D* texture = engine::services().textureCache->addImage(basePath + ".png")) {
        system->setTexture(texture);
    }
    system->setPosition(position);
    // The variance reaches to both sides of the position, so half the size covers the whole area:
    // 100 x 60 emits within 50 and 30 units of the centre.
    system->setPosVar(size / 2);
    system->setTag(kParticleTag);
    // The node drops the system once it has finished, so a caller that keeps the returned pointer
    // longer has to retain it.
    system->setAutoRemoveOnFinish(true);
    node->addChild(system, z);
    return system;
}

engine::ParticleSystemQuad* ZorvantaUtil::addTextureParticles(engine::Node* node, const engine::Vec2& size,
                                                              const engine::Vec2& position) {
    return addParticleEffect(node, size, position, std::string(kParticleFolder) + "particle_texture", 1);
}

engine::ParticleSystemQuad* ZorvantaUtil::addDragParticles(engine::Node* node, const engine::Vec2& size,
                                                           const engine::Vec2& position, bool large) {
    engine::ParticleSystemQuad* system =
        addParticleEffect(node, size, position, std::string(kParticleFolder) + "drag", 1);
    // This also enlarges a system that was already running and was merely returned by
    // addParticleEffect.
    if (system && large) system->setStartSize(111);
    return system;
}

engine::ParticleSystemQuad* ZorvantaUtil::addStarParticles(engine::Node* node, const engine::Vec2& size,
                                                           const engine::Vec2& position, bool shortBurst) {
    // The name selects both the particle list and the texture, since addParticleEffect derives the
    // two paths from it.
    return addParticleEffect(node, size, position,
                             std::string(kParticleFolder) + (shortBurst ? "particle_star_short" : "particle_star"), 1);
}

engine::ParticleSystemQuad* ZorvantaUtil::addStickParticles(engine::Node* node, const engine::Vec2& size,
                                                            const engine::Vec2& position) {
    return addParticleEffect(node, size, position, std::string(kParticleFolder) + "particle_sticks", 1);
}

engine::ParticleSystemQuad* ZorvantaUtil::addDropBurstParticles(engine::Node* node, const engine::Vec2& size,
                                                                const engine::Vec2& position) {
    return addParticleEffect(node, size, position, std::string(kParticleFolder) + "drop_burst", 1);
}

engine::ParticleSystemQuad* ZorvantaUtil::addFireParticles(engine::Node* node, const engine::Vec2& size,
                                                           const engine::Vec2& position) {
    return addParticleEffect(node, size, position, std::string(kParticleFolder) + "fire_texture", 1);
}

// --- delayed calls -----------------------------------------------------------

void ZorvantaUtil::performSelectorWithObjectAfterDelay(engine::SEL_CallFuncO selector, engine::Ref* object,
                                                       float delay, engine::Node* actingNode, engine::Ref* target) {
    // Without an acting node there is nothing to run the delay, so the selector is dropped, not
    // called at once.
    if (!actingNode || !target) return;
    // Held until the call has run, or until the action goes unrun with its node.
    auto call = engine::CallFunc::create([selector, heldObject = holdReference(object), heldTarget = holdReference(target),
                                          heldSelf = holdReference(this)]() mutable {
        if (selector) (heldTarget.get()->*selector)(heldObject.get());
        // Releases the references straight after the call instead of when the action is destroyed.
        // The target is empty from then on, so the action is good for one run only and must not be
        // repeated.
        heldObject.reset();
        heldTarget.reset();
        heldSelf.reset();
    });
    actingNode->runAction(engine::Sequence::createWithTwoActions(engine::DelayTime::create(delay), call));
}

void ZorvantaUtil::performSelectorWithObjectAfterDelay(SEL_CallFunc selector, float delay, engine::Node* actingNode,
                                                       engine::Ref* target) {
    if (!actingNode || !target) return;
    // Works like the overload above but without an argument. The lambda is mutable because it
    // empties its own holders.
    auto call = engine::CallFunc::create([selector, heldTarget = holdReference(target),
                                          heldSelf = holdReference(this)]() mutable {
        if (selector) (heldTarget.get()->*selector)();
        heldTarget.reset();
        heldSelf.reset();
    });
    actingNode->runAction(engine::Sequence::createWithTwoActions(engine::DelayTime::create(delay), call));
}

// --- store and rating --------------------------------------------------------

void ZorvantaUtil::openStoreReviewPage() {
    const char* id = kStoreIdOther;
    // The tests run in this order and the first match decides the id.
    if (isCompensationFreeEdition()) {
        id = kStoreIdCompensationFree;
    } else if (isCompensationEdition()) {
        id = kStoreIdCompensation;
    } else if (isMainFreeEdition()) {
        id = kStoreIdMainFree;
    } else if (isFireWaterFreeEdition()) {
        id = kStoreIdFireWaterFree;
    } else if (isFireWaterEdition()) {
        id = kStoreIdFireWater;
    }
    openAppStorePage(id);
}

void ZorvantaUtil::openAppStorePage(const char* appId) {
    // A null id becomes an empty string here, because std::string must not be built from a null
    // pointer.
    const std::string id = appId ? appId : "";
    gameLog("#######Taking them to the appstore: %s", id.c_str());
    track("Setup", "AppStoreAppOpenedForRating");
    engine::__NotificationCenter::getInstance()->postNotification(
        "RaiseEvent", zorvanta::analytics::Listener::getInstance()->createEvent("Store Opened For Rating"));
    // No store application runs here: the store layer records the request.
    StoreReview::openReviewPage(id);
}

void ZorvantaUtil::showRatingPromptWithSelector(engine::Ref* target, SEL_CallFunc selector) {
    engine::Scene* scene = engine::services().runningScene;
    if (s_ratingPromptShown) {
        // Later calls skip the alert but still let the caller continue. With no running scene the
        // acting node is null and the selector does not run.
        performSelectorWithObjectAfterDelay(selector, 0.01f, scene, target);
        return;
    }
    // Set before the alert opens, so a second request made while it is still waiting for an answer
    // does not open another.
    s_ratingPromptShown = true;
    track("Setup", "RatingPromptShownOnUpgrade");
    trackScreen("showRatingPrompt");
    // The answer may never come (no alert can be shown): the callback holds
    // the target and this utility until it goes.
    engine::NativeAlert::showWithCallback(
        "Thank You!", "Would you mind also leaving a review for us?", "Review", "Maybe later!", "", kRatingAlertTag,
        [selector, heldTarget = holdReference(target), heldSelf = holdReference(this)](int, engine::NativeAlert::ButtonType button) {
            gameLog("Got the mmessage: %d", static_cast<int>(button));
            ZorvantaUtil* util = heldSelf.get();
            if (heldTarget && selector) {
                // Queued for either answer, before the answer itself is handled. The running scene
                // is looked up now because it may have changed since the alert was shown.
                util->performSelectorWithObjectAfterDelay(
                    selector, 0.01f, engine::services().runningScene, heldTarget.get());
            }
            // CANCEL is the agreeing answer here and leads to the store page; any other button
            // counts as a refusal.
            if (button == engine::NativeAlert::CANCEL) {
                track("Setup", "RatingPromptRateUsClickedOnUpgrade");
                trackScreen("RatingPromptRateUsClickedOnUpgrade");
                util->openStoreReviewPage();
            } else {
                track("Setup", "RatingPromptNoThanksClickedOnUpgrade");
                trackScreen("RatingPromptNoThanksClickedOnUpgrade");
            }
        });
}

bool ZorvantaUtil::wasRatingPromptShown() { return s_ratingPromptShown; }

// --- sound and music ---------------------------------------------------------

void ZorvantaUtil::loadAudioSettings() {
    _musicOn = ZorvantaConfiguration::isAudioOn(engine::__String::create("music"));
    _soundOn = ZorvantaConfiguration::isAudioOn(engine::__String::create("sound"));
}

unsigned int ZorvantaUtil::playEffectWithSettings(const char* file, float gain, float pitch, float pan) {
    if (!_soundOn || !file || !audio()) return 0;
    // The engine takes pitch, pan, gain, whereas this method takes gain, pitch, pan; all three are
    // floats, so a mix-up would compile unnoticed.
    return audio()->playEffect(file, false, pitch, pan, gain);
}

unsigned int ZorvantaUtil::playEffect(const char* file) { return playEffectWithSettings(file, 2.0f, 1.0f, 0.0f); }

void ZorvantaUtil::playClickSound() { playEffect(kClickSound); }

void ZorvantaUtil::stopEffect(unsigned int soundId) {
    if (audio()) audio()->stopEffect(soundId);
}

void ZorvantaUtil::pauseAllEffects() {
    if (audio()) audio()->pauseAllEffects();
}

void ZorvantaUtil::resumeAllEffects() {
    if (audio()) audio()->resumeAllEffects();
}

void ZorvantaUtil::setAudioFinishCallback(int audioId, const std::function<void(int, const std::string&)>& callback) {
    engine::experimental::AudioEngine::setFinishCallback(audioId, callback);
}

// Affects effects started from now on; those already playing are not stopped.
void ZorvantaUtil::toggleSound() {
    _soundOn = !_soundOn;
    ZorvantaConfiguration::setAudioOn(engine::__String::create("sound"), _soundOn);
}

bool ZorvantaUtil::isSoundOn() { return _soundOn; }

bool ZorvantaUtil::isEffectsOn() { return _soundOn; }

bool ZorvantaUtil::isMusicOn() { return _musicOn; }

engine::__String* ZorvantaUtil::getCurrentMusic() { return s_currentMusic; }

// Halves the value on its way to the engine, so 1.0 here is 0.5 there. _musicVolume is not
// changed, which lets the fades compute from it again and again.
void ZorvantaUtil::setMusicVolume(float value) {
    if (audio()) audio()->setBackgroundMusicVolume(value * 0.5f);
}

void ZorvantaUtil::resumeBackgroundMusic() {
    if (audio()) audio()->resumeBackgroundMusic();
}

void ZorvantaUtil::stopBackgroundMusic() {
    // Cancelled first, as remaining steps would go on changing the volume after the stop.
    // Forgetting the file as well means a later request for it is not taken for music already
    // playing.
    cancelCrossFade();
    setCurrentMusic(nullptr);
    if (audio()) audio()->stopBackgroundMusic();
}

void ZorvantaUtil::playBackgroundMusic(engine::__String* file) {
    // Resumed before the request so that a paused track can count as playing there: the same file
    // then continues, and another one is cross-faded.
    resumeBackgroundMusic();
    playBackgroundMusicImmediate(file, true);
}

void ZorvantaUtil::playBackgroundMusicImmediate(engine::__String* file, bool) {
    // With music off even a null file does nothing, so this path never stops anything.
    if (!_musicOn) return;
    if (!file || file->length() == 0) {
        stopBackgroundMusic();
        return;
    }
    sound::SimpleAudioEngine* engine = audio();
    if (!engine) return;
    // With nothing playing there is nothing to fade from: the file starts at once, and the volume
    // is set explicitly because an earlier fade may have left it low.
    if (!engine->isBackgroundMusicPlaying()) {
        cancelCrossFade();
        engine->playBackgroundMusic(file->getCString(), true);
        engine->setBackgroundMusicVolume(_musicVolume * 0.5f);
        setCurrentMusic(file);
        return;
    }
    // Compares the text, not the pointer. During a cross-fade the current music is already the new
    // file, so asking for it again lets the fade run on.
    if (s_currentMusic && s_currentMusic->isEqual(file)) return;
    // A fade in progress gives way to this one, which starts from the volume
    // it reached. It runs on the scheduler, so a scene leaving mid-fade does
    // not strand the music lowered or the new file unstarted.
    cancelCrossFade();
    // Set before the fade starts because crossFadeStep reads the file to start from here, not from
    // its own capture.
    setCurrentMusic(file);
    _crossFadeCounter = 0;
    _crossFadeSwitched = false;
    _crossFadeFrom = engine->getBackgroundMusicVolume();
    // The repeat count excludes the first call, so 199 repeats make 200 steps: 100 down and 100
    // up, nominally 200 x 0.005 = 1 second.
    scheduler()->schedule([this](float dt) { crossFadeStep(dt); }, this, kFadeStepSeconds,
                          2 * kCrossFadeSteps - 1, kFadeStepSeconds, false, kCrossFadeKey);
}

// Runs in two phases that share one counter, each going from 0 to 99. The 100th call lowers the
// volume a last time, starts the new file and resets the counter; the next call begins the rise
// from volume 0.
void ZorvantaUtil::crossFadeStep(float) {
    if (!_crossFadeSwitched) {
        const float step = _crossFadeFrom / kCrossFadeSteps;
        setMusicVolume(_crossFadeFrom - step * _crossFadeCounter);
        if (++_crossFadeCounter < kCrossFadeSteps) return;
        _crossFadeSwitched = true;
        _crossFadeCounter = 0;
        // The new file starts only at the low point, so the change of track is hardly heard.
        if (audio() && s_currentMusic) audio()->playBackgroundMusic(s_currentMusic->getCString(), true);
        return;
    }
    // The float comes first in the product, which avoids an integer division: at volume 1.0,
    // counter 50 gives 0.5, which reaches the engine as 0.25.
    setMusicVolume(_musicVolume * _crossFadeCounter / kCrossFadeSteps);
    ++_crossFadeCounter;
}

// Removes only the scheduled steps; the volume stays where the fade left it. The null check
// matters because the destructor calls this too, possibly after the services are gone.
void ZorvantaUtil::cancelCrossFade() {
    if (engine::Scheduler* running = schedulerIfAny()) running->unschedule(kCrossFadeKey, this);
}

void ZorvantaUtil::toggleMusic(engine::__String* file) {
    // Flipped before the file is started, since playBackgroundMusicImmediate returns at once while
    // the switch is off.
    _musicOn = !_musicOn;
    ZorvantaConfiguration::setAudioOn(engine::__String::create("music"), _musicOn);
    if (_musicOn) {
        playBackgroundMusic(file);
    } else {
        stopBackgroundMusic();
    }
}

void ZorvantaUtil::fadeOutBackgroundMusic() {
    // Counting starts at 1 so that the last of the 20 steps is 20 / 20, the full fade.
    _fadeStep = 1;
    _voiceFadeIn = false;
    scheduler()->schedule([this](float dt) { voiceFadeStep(dt); }, this, kFadeStepSeconds, kVoiceFadeSteps - 1,
                          kFadeStepSeconds, false, kVoiceFadeKey);
}

void ZorvantaUtil::fadeInBackgroundMusic() {
    _fadeStep = 1;
    // The scheduled call is the same as for the fade-out; the direction is read from this flag at
    // every step.
    _voiceFadeIn = true;
    scheduler()->schedule([this](float dt) { voiceFadeStep(dt); }, this, kFadeStepSeconds, kVoiceFadeSteps - 1,
                          kFadeStepSeconds, false, kVoiceFadeKey);
}

void ZorvantaUtil::voiceFadeStep(float) {
    const float step = static_cast<float>(_fadeStep);
    if (_voiceFadeIn) {
        setMusicVolume(_musicVolume * step / kVoiceFadeSteps);
    } else {
        // Dividing by -1.01 instead of -1 keeps the music just above silence: at volume 1.0, step
        // 10 gives about 0.505 and step 20 about 0.0099, before setMusicVolume halves them.
        setMusicVolume(_musicVolume + _musicVolume * step / kVoiceFadeSteps / -1.01f);
    }
    ++_fadeStep;
}
