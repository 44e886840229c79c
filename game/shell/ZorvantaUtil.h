#pragma once

#include "engine/foundation/NotificationCenter.h"
#include "engine/foundation/Ref.h"
#include "engine/foundation/__Array.h"
#include "engine/foundation/__Integer.h"
#include "engine/foundation/__String.h"
#include "engine/math/Vec2.h"
#include "game/base/FrameInstance.h"

#include <functional>
#include <memory>
#include <string>

namespace engine {
class ActionInterval;
class FiniteTimeAction;
class Node;
class ParticleSystemQuad;
class Sprite;
namespace ui {
class CheckBox;
}
} // namespace engine

// One reference to the object for as long as the returned holder (or a
// copy) lives; empty for null. For callbacks that may never run.
template <class T> std::shared_ptr<T> holdReference(T* object) {
    if (!object) return nullptr;
    object->retain();
    return std::shared_ptr<T>(object, [](T* held) { held->release(); });
}

// A member function without argument, called on a target.
using SEL_CallFunc = void (engine::Ref::*)();

// A fade to (int)(fraction x 255) opacity.
engine::ActionInterval* fadeToOpacity(float duration, float fraction);

// The utilities that screens and level objects share, one instance for the
// process: the sound and music switches with effects and background music,
// font sizes, splitting of names such as "block3", small conversions, standard
// actions, particle effects, delayed member calls and the store and rating links.
class ZorvantaUtil : public engine::Ref {
public:
    // The one instance, made (and its audio switches read) on the first call.
    static ZorvantaUtil* getInstance();

    ~ZorvantaUtil() override;

    // --- names, sizes and text ------------------------------------------------
    // The text before the number of a name such as "block3"; null when the
    // name has no such number.
    virtual engine::__String* getNamePart(engine::__String* name);
    // The trailing number of such a name; null when there is none.
    virtual engine::__Integer* getNumberPart(engine::__String* name);
    // (int)(100 x factor), an odd result made even by losing 1.
    virtual int getFontSize(float factor);
    virtual int getBaseFontSize();
    // The device is a tablet (ServerSettings::isTablet).
    virtual bool isTablet();
    // (int)(100 x factor).
    virtual int getScaledFontSize(float factor);
    virtual int scaleByVisibleSize(int value);

    // --- sound and music ------------------------------------------------------
    // Reads both switches from the game settings.
    virtual void loadAudioSettings();
    // Plays the file once at gain 2.0, pitch 1.0, pan 0.0 while sound is on;
    // the sound id, 0 when sound is off.
    virtual unsigned int playEffect(const char* file);
    virtual void stopEffect(unsigned int soundId);
    // Registers the callback for the audio id when the audio service knows the id.
    virtual void setAudioFinishCallback(int audioId, const std::function<void(int, const std::string&)>& callback);
    virtual void playClickSound();
    // Plays the file once with these settings while sound is on; 0 when off.
    virtual unsigned int playEffectWithSettings(const char* file, float gain, float pitch, float pan);
    // Flips the sound switch and stores it.
    virtual void toggleSound();
    // Forgets the current music, stops it and ends a cross-fade in progress.
    virtual void stopBackgroundMusic();
    // Resumes the music, then playBackgroundMusicImmediate(file, true).
    virtual void playBackgroundMusic(engine::__String* file);
    virtual void pauseAllEffects();
    virtual void resumeAllEffects();
    // Starts the file looped, or cross-fades to it from the music playing;
    // the same file is never restarted. Nothing while music is off; null
    // stops the music. The flag changes nothing.
    virtual void playBackgroundMusicImmediate(engine::__String* file, bool flag);
    virtual bool isMusicOn();
    virtual bool isEffectsOn();
    virtual bool isSoundOn();
    // Flips the music switch and stores it; starts the file when music is
    // now on, stops the music otherwise.
    virtual void toggleMusic(engine::__String* file);

    // --- nodes and actions ----------------------------------------------------
    // The sprite frame "popup_background.png" stretched over the window; null
    // when the frame is not loaded.
    virtual engine::Sprite* createPopupBackground();
    virtual engine::Sprite* createPopupBackgroundSprite();
    virtual engine::__String* getImageName(engine::__String* name);
    virtual engine::__String* getEmptyText();
    virtual engine::__String* getFileName(engine::__String* name, const char* extension);
    virtual engine::__String* getEmptyLabelText();
    // Rotations summing to 0 over duration / 2.
    virtual engine::ActionInterval* createWobbleAction(float duration);
    // Scale by 1.25, the wobble, scale by 0.8.
    virtual engine::ActionInterval* createPulseWobbleAction(float duration);
    virtual engine::ActionInterval* createBlinkFadeAction(float fadeIn, float fadeOut);
    // The first time in the run: a rating alert whose answer runs the member
    // function 0.01 s later. Afterwards only runs it 0.01 s later.
    virtual void showRatingPromptWithSelector(engine::Ref* target, SEL_CallFunc selector);
    // The text itself when length reaches its byte length, else its first
    // length - 3 bytes (all of it when length < 3) and "...".
    virtual engine::__String* truncateText(engine::__String* text, int length);
    // (x, window height - y).
    virtual engine::Vec2 flipY(const engine::Vec2& point);
    virtual engine::__Integer* toInteger(int value);
    virtual engine::__String* formatTwoDecimals(float value);
    // Moves the child with the tag from one node to the other at z 100.
    virtual void moveChildToParent(engine::Node* from, engine::Node* to, int tag);
    virtual void onUtilityHook();
    // 1.0 on tablets, 0.5 otherwise.
    virtual float getDeviceScale();
    // "%i:%02i" of minutes and seconds.
    virtual engine::__String* formatTime(int seconds);
    virtual bool init();
    // Runs target->*selector(object) after the delay as actions of the acting
    // node, holding the object, the target and this until then. Nothing when
    // the acting node or the target is null.
    virtual void performSelectorWithObjectAfterDelay(engine::SEL_CallFuncO selector, engine::Ref* object, float delay,
                                                     engine::Node* actingNode, engine::Ref* target);
    virtual void performSelectorWithObjectAfterDelay(SEL_CallFunc selector, float delay, engine::Node* actingNode,
                                                     engine::Ref* target);
    // The check box of the game's controls.
    virtual engine::ui::CheckBox* createCheckBox();

    // --- particle effects: each returns the system on the node, or null -------
    engine::ParticleSystemQuad* addTextureParticles(engine::Node* node, const engine::Vec2& size,
                                                    const engine::Vec2& position);
    engine::ParticleSystemQuad* addDragParticles(engine::Node* node, const engine::Vec2& size,
                                                 const engine::Vec2& position, bool large);
    engine::ParticleSystemQuad* addStarParticles(engine::Node* node, const engine::Vec2& size,
                                                 const engine::Vec2& position, bool shortBurst);
    engine::ParticleSystemQuad* addStickParticles(engine::Node* node, const engine::Vec2& size,
                                                  const engine::Vec2& position);
    engine::ParticleSystemQuad* addDropBurstParticles(engine::Node* node, const engine::Vec2& size,
                                                      const engine::Vec2& position);
    engine::ParticleSystemQuad* addFireParticles(engine::Node* node, const engine::Vec2& size,
                                                 const engine::Vec2& position);
    // The active system tagged 15 on the node, else a new one from
    // basePath + ".plist" with the texture basePath + ".png", tagged 15,
    // removed when finished. Null for a null node or an unreadable list.
    engine::ParticleSystemQuad* addParticleEffect(engine::Node* node, const engine::Vec2& size,
                                                  const engine::Vec2& position, const std::string& basePath, int z);
    // The node's child tagged 15 when it is a particle system.
    engine::ParticleSystemQuad* getParticleChild(engine::Node* node);

    // --- store and rating -----------------------------------------------------
    void openStoreReviewPage();
    void openAppStorePage(const char* appId);

    // --- music fades around voice-overs ---------------------------------------
    // 20 steps down to about 0.5 % of the music volume (halved).
    void fadeOutBackgroundMusic();
    // 20 steps up to the music volume (halved).
    void fadeInBackgroundMusic();
    // Resumes the engine's background music.
    void resumeBackgroundMusic();

    // --- plain helpers ---------------------------------------------------------
    // (name, number) of "block3"; null when the name does not end in a number
    // or its number part holds "/".
    static engine::__Array* splitNameAndNumber(engine::__String* name);
    // Digits of the number, 0 for 0; the sign does not count.
    static int countDigits(int value);
    // Not empty and only bytes '0' to '9'.
    static bool isDigitsOnly(const std::string& text);
    // The pieces between commas, empty ones kept.
    static engine::__Array* splitString(const std::string& text);
    // Every digit of the trimmed text read as one number, negated when it
    // begins with "-"; 0 without digits.
    static int parseInteger(const std::string& text);

    // The music file now playing (or being faded to); null when none.
    static engine::__String* getCurrentMusic();
    // True once the rating alert was shown in this run.
    static bool wasRatingPromptShown();

    // Fades step every 0.005 s.
    static constexpr float kFadeStepSeconds = 0.005f;
    static constexpr int kCrossFadeSteps = 100;
    static constexpr int kVoiceFadeSteps = 20;
    static constexpr int kParticleTag = 15;
    static constexpr int kRatingAlertTag = 30239;

protected:
    ZorvantaUtil() = default;
    template <class T> friend T* createRetained();

    bool _soundOn = true;
    bool _musicOn = true;
    int _fadeStep = 1;
    float _musicVolume = 1.0f;

private:
    void setMusicVolume(float value);
    void crossFadeStep(float dt);
    void voiceFadeStep(float dt);
    void cancelCrossFade();

    // Cross-fade state: the counter of the phase, whether the new file has started.
    int _crossFadeCounter = 0;
    bool _crossFadeSwitched = false;
    float _crossFadeFrom = 0.0f;
    bool _voiceFadeIn = false;
};
