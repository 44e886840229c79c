#pragma once

#include "engine/foundation/NotificationCenter.h"
#include "engine/foundation/__Array.h"
#include "engine/foundation/__String.h"
#include "engine/math/Vec2.h"
#include "engine/scene/Node.h"
#include "engine/ui/Widget.h"
#include "game/shell/ZorvantaUtil.h"

#include <string>

namespace engine {
class Event;
class EventListenerTouchOneByOne;
class Scene;
class Sprite;
class Touch;
namespace ui {
class Button;
}
} // namespace engine

class IconWithText;
class StudentLevelModel;

// The base of every screen and level: the visible size (the larger side as
// width) and the layout units, a background with five fitting modes, the
// pause button and menu, the back, exit and go buttons, quitting and
// restarting, one touch listener at fixed priority 30, the modal switching
// off of every control under a dialog, a dimming overlay, the rating dialog
// behind the parental gate, music, an activity indicator and a log line on
// every entry and exit.
class ZorvantaLayerBase : public engine::Node {
public:
    // Builds the scene of a learner's level; level play registers it.
    using LevelSceneBuilder = engine::Scene* (*)(StudentLevelModel* level);

    ~ZorvantaLayerBase() override;

    virtual engine::Sprite* getBackground();
    virtual void setBackground(engine::Sprite* background);
    // trunc(visible height / 12).
    virtual int getDefaultFontSize();
    // trunc(visible height x 4 / 768).
    virtual int getSpacingUnit();
    // The file as the background: mode 2 covers, 3 stretches, 4 fits inside,
    // 5 fits the width; others leave it unscaled. Centred, tag 90909081.
    virtual void setBackgroundImage(engine::__String* file, int mode);
    virtual engine::ui::Button* addPauseButton();
    virtual engine::ui::Button* addBackButton();
    virtual bool shouldPauseDirector();
    virtual void fadeOutPauseButton();
    virtual engine::Node* getPauseButton();
    virtual engine::Node* getBackIconButton();
    virtual void onBeforePause();
    virtual void addBackIconButton();
    // Restart: pops down to the scene of the level (tag 43923) and replaces
    // it with a fresh scene of the learner's current level, or, when the
    // learner has none, of the running level (createLevelScene); never pops
    // the last scene.
    virtual void goToCurrentLevel(engine::Ref* sender);
    virtual void resumeFromPause(engine::Ref* sender);
    // Tracks the source; opens the review page directly, or behind the
    // parental gate (only a log line when no gate can be built).
    virtual void showStoreDialog(engine::__String* source, bool direct);
    virtual void disableTouchFor(engine::Ref* sender);
    virtual void enableTouchFor(engine::Ref* sender);
    virtual bool onBackButtonClicked(engine::Ref* sender);
    virtual void onBackButtonTouched(engine::Ref* sender, engine::ui::Widget::TouchEventType type);
    // True takes the back action over.
    virtual bool handleBack(engine::Ref* sender);
    // Opens the pause menu on a began touch while the director runs, the
    // button is visible and no menu is open.
    virtual void onPauseClicked(engine::Ref* sender, engine::ui::Widget::TouchEventType type);
    virtual void addBackgroundToLayer();
    virtual void playSoundEffect(std::string file);
    virtual void playBackgroundMusic(engine::__String* file);
    virtual void playBackgroundMusicImmediate(engine::__String* file, bool flag);
    virtual void stopBackgroundMusic();
    // The edition's music.
    virtual void playDefaultBackgroundMusic();
    virtual void clearBackgroundMusic();
    virtual void addExitButton(engine::Vec2 position);
    virtual void onExitButtonClicked(engine::Ref* sender, engine::ui::Widget::TouchEventType type);
    virtual void onQuitClicked(engine::Ref* sender);
    // Quit: 0.01 s later the running level goes and the scene is popped
    // (never the last one).
    virtual void onQuitClickedCallback();
    // Switches off every touch-enabled screen base, icon widget and button
    // under the root (the root included) and remembers them.
    virtual void disableTouchablesIn(engine::Node* root);
    // Switches on again what disableTouchablesIn switched off.
    virtual void restoreTouchables();
    virtual float getNodeScale(engine::Node* node);
    virtual bool& getStateChanged();
    virtual void setStateChanged(const bool& changed);
    virtual bool& getState();
    virtual void setState(const bool& state);
    virtual engine::__Array* getOverlayNodes();
    virtual void setOverlayNodes(engine::__Array* nodes);
    virtual void onNodeHook(engine::Ref* object);
    virtual void onGoButtonClicked(engine::Ref* sender);
    virtual bool canContinue(bool value, engine::Ref* object);
    virtual bool canContinueByDefault();
    virtual engine::__Array* createNodeArray();
    virtual void changeState(bool value);
    // min(0.9 x icon width / label width, 1).
    virtual float getLabelScale(IconWithText* icon);
    virtual IconWithText* addGoButton(engine::Vec2 position);
    // On a began touch: the overlay and every node shown with it go.
    virtual void removeOverlayNodes(engine::Ref* sender, engine::ui::Widget::TouchEventType type);
    // The layer's own listener at fixed priority 30, on or off.
    virtual void setTouchEnabled(bool enabled);
    virtual bool isTouchEnabled();
    virtual std::string getClassName();
    virtual void setupVisibleSize();
    virtual engine::Size getVisibleSize();
    virtual void loadAudioSettings();
    virtual engine::ui::Button* createPauseButton();
    virtual engine::ui::Button* createBackButton();
    virtual void onLayerHook(engine::Ref* object);
    virtual void onSoundToggled(engine::Ref* sender);
    virtual void onMusicToggled(engine::Ref* sender);
    virtual void playClickSound(engine::Ref* sender);
    virtual void openStoreReview();
    virtual void openAppStorePage(const char* appId);
    // A stretched mask over the layer; a touch on it removes it and the nodes.
    virtual void addOverlayMask(engine::__Array* nodes);
    virtual void performSelectorAfterDelay(engine::SEL_CallFuncO selector, engine::Ref* object, float delay);
    virtual void performSelectorAfterDelay(SEL_CallFunc selector, float delay);
    virtual engine::Size getScreenSize();
    virtual bool onTouchBegan(engine::Touch* touch, engine::Event* event);
    virtual void onTouchEnded(engine::Touch* touch, engine::Event* event);
    virtual void onTouchMoved(engine::Touch* touch, engine::Event* event);
    virtual void showActivityIndicator();
    virtual void hideActivityIndicator();
    // The running scene's level (tag 43923) and pause button (1001) go.
    virtual void removeRunningLevel();
    virtual engine::ui::Button* createRedBackButton();
    // A new scene of this level; null for screens.
    virtual engine::Scene* createLevelScene();

    bool init() override;
    void onEnter() override;
    void onExit() override;
    void update(float dt) override;

    // The disabled-touchables array (null outside onEnter .. onExit).
    engine::__Array* getDisabledTouchables() const { return _disabledTouchables; }

    static void setLevelSceneBuilder(LevelSceneBuilder builder);

    static constexpr int kBackgroundTag = 90909081;
    static constexpr int kRedBackButtonTag = 1004;
    static constexpr int kBackIconTag = 400;
    static constexpr int kActivityIndicatorTag = 393925;
    static constexpr int kPauseButtonTag = 1001;
    static constexpr int kGoButtonTag = 999;
    static constexpr int kPauseMenuTag = 9000;
    static constexpr int kLevelTag = 43923;
    static constexpr int kTouchPriority = 30;
    static constexpr int kParentalGateZ = 10000;

protected:
    ZorvantaLayerBase() = default;

    // The node's own initialiser, which init builds on; a screen whose node
    // part cannot be made is not made at all.
    virtual bool initNode() { return engine::Node::init(); }

    // The pause panel with this layer's actions, on the running scene.
    void showPauseMenu();

private:
    // The icon widgets' click actions.
    void onGoIconClicked();
    void onExitIconClicked();
    void releaseArray(engine::__Array*& array);

    engine::__Array* _disabledTouchables = nullptr;
    float _visibleWidth = 0.0f;
    float _visibleHeight = 0.0f;
    engine::EventListenerTouchOneByOne* _touchListener = nullptr;
    bool _touchEnabled = false;
    engine::Sprite* _background = nullptr;
    bool _stateChanged = false;
    bool _state = false;
    engine::__Array* _overlayNodes = nullptr;
};
