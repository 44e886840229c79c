/*
 * Gives the game's layers a shared base: a landscape size, a background, pause, back and go
 * controls, a touch listener, overlays, a gated review page and shortcuts to sound. init measures
 * the window; onEnter makes the arrays for overlay nodes and switched-off touchables, and onExit
 * ends touch, timers and actions and drops those arrays. Pause, restart and quit find the menu and
 * the level by tag in the running scene, not among this layer's children. Code that may remove
 * this layer while it runs holds a reference to it first.
 */
#include "game/shell/ZorvantaLayerBase.h"

#include "engine/actions/ActionComposite.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/renderer/EngineServices.h"
#include "engine/scene/EventDispatcher.h"
#include "engine/events/EventListenerTouch.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Button.h"
#include "game/analytics/EventTracker.h"
#include "game/shell/BaseParentalGateScene.h"
#include "game/shell/AppLaunch.h"
#include "game/shell/ButtonsPanelScene.h"
#include "game/shell/EngActivityIndicator.h"
#include "game/shell/IconWithText.h"
#include "game/shell/LocalizationSystem.h"
#include "game/shell/NumericParentalGateScene.h"
#include "game/base/GameLog.h"
#include "game/base/ProductVariant.h"
#include "game/base/ServerSettings.h"
#include "game/base/ZorvantaColor.h"
#include "game/data/Session.h"
#include "game/data/StudentLevelFacade.h"
#include "game/data/StudentLevelModel.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <vector>

namespace {

// Shared by all layers and null until setLevelSceneBuilder is called; without it goToCurrentLevel
// falls back on the running level's createLevelScene.
ZorvantaLayerBase::LevelSceneBuilder s_levelSceneBuilder = nullptr;

const char* const kMusicCompensation =
    "Game-Assets/audio/music/background/06 - Adventure Kid Game Pack II - The Enchanted Mansion.mp3";
const char* const kMusicFireWater = "Game-Assets/audio/music/background/03 - Adventure Kid Game Pack II - The Jungle.mp3";
const char* const kMusicOther = "Game-Assets/audio/music/background/04 - Adventure Kid Game Pack I - Second level.aac";

ZorvantaUtil* util() { return ZorvantaUtil::getInstance(); }

// Switches the touch of a layer, icon widget or button.
void setTouchOf(engine::Ref* node, bool enabled) {
    // The first type that fits decides. Other nodes are left alone, and touchOf answers false for
    // them, so disableTouchablesIn does not list them.
    if (auto* layer = dynamic_cast<ZorvantaLayerBase*>(node)) {
        layer->setTouchEnabled(enabled);
    } else if (auto* icon = dynamic_cast<IconWithText*>(node)) {
        icon->setTouchEnabled(enabled);
    } else if (auto* button = dynamic_cast<engine::ui::Button*>(node)) {
        button->setTouchEnabled(enabled);
    }
}

bool touchOf(engine::Node* node) {
    if (auto* layer = dynamic_cast<ZorvantaLayerBase*>(node)) return layer->isTouchEnabled();
    if (auto* icon = dynamic_cast<IconWithText*>(node)) return icon->isTouchEnabled();
    if (auto* button = dynamic_cast<engine::ui::Button*>(node)) return button->isTouchEnabled();
    return false;
}

// Scale that makes the node's height that many points; 1 for an empty or
// absent node.
float scaleToHeight(engine::Node* node, float height) {
    // Works from the unscaled height: a picture 128 high that should be 96 high gets 0.75,
    // whatever scale it has now.
    const float own = node ? node->getContentSize().height : 0.0f;
    return own > 0 ? height / own : 1.0f;
}

} // namespace

void ZorvantaLayerBase::setLevelSceneBuilder(LevelSceneBuilder builder) { s_levelSceneBuilder = builder; }

// The listener's callbacks hold a bare pointer to this layer, so it must leave the dispatcher
// before the layer is gone. This covers a layer destroyed with its touch still on.
ZorvantaLayerBase::~ZorvantaLayerBase() {
    releaseArray(_disabledTouchables);
    releaseArray(_overlayNodes);
    if (_touchListener) {
        if (engine::EventDispatcher* dispatcher = getEventDispatcher()) dispatcher->removeEventListener(_touchListener);
        _touchListener->release();
        _touchListener = nullptr;
    }
    if (_background) _background->release();
}

// Takes the pointer by reference so that the member itself becomes null and a second call does
// nothing.
void ZorvantaLayerBase::releaseArray(engine::__Array*& array) {
    if (!array) return;
    array->release();
    array = nullptr;
}

// --- life cycle ----------------------------------------------------------------

bool ZorvantaLayerBase::init() {
    if (!initNode()) return false;
    gameLog("init happened");
    setupVisibleSize();
    _touchListener = nullptr;
    return true;
}

void ZorvantaLayerBase::setupVisibleSize() {
    const engine::Size window = engine::services().winSize;
    // The longer side counts as the width, however the window is reported: 768 x 1024 and 1024 x
    // 768 both give 1024 x 768.
    _visibleWidth = std::max(window.width, window.height);
    _visibleHeight = std::min(window.width, window.height);
    releaseArray(_overlayNodes);
    releaseArray(_disabledTouchables);
    setBackground(nullptr);
}

void ZorvantaLayerBase::onEnter() {
    engine::Node::onEnter();
    // The setter retains the array itself; the other array is assigned directly below and so needs
    // its own retain.
    setOverlayNodes(engine::__Array::create());
    gameLog("ENTERING the scene: %s with name: %s", getClassName().c_str(), getName().c_str());
    releaseArray(_disabledTouchables);
    _disabledTouchables = engine::__Array::create();
    _disabledTouchables->retain();
}

void ZorvantaLayerBase::onExit() {
    engine::Node::onExit();
    // Touch stays off after an exit: onEnter here does not turn it on again, so a layer that is
    // entered once more has to ask for it.
    setTouchEnabled(false);
    unscheduleAllCallbacks();
    stopAllActions();
    gameLog("EXITING the scene: %s", getClassName().c_str());
    // Cleared as they are released, so that a later entry, exit or the
    // destructor never releases them again.
    if (_disabledTouchables) _disabledTouchables->removeAllObjects();
    releaseArray(_disabledTouchables);
    releaseArray(_overlayNodes);
}

void ZorvantaLayerBase::update(float dt) { engine::Node::update(dt); }

std::string ZorvantaLayerBase::getClassName() { return "ZorvantaLayerBase"; }

engine::Size ZorvantaLayerBase::getVisibleSize() { return engine::Size(_visibleWidth, _visibleHeight); }

engine::Size ZorvantaLayerBase::getScreenSize() { return getVisibleSize(); }

// One twelfth of the height, 64 at 768.
int ZorvantaLayerBase::getDefaultFontSize() { return static_cast<int>(_visibleHeight / 12); }

// Four points at a height of 768, cut to a whole number: 640 gives 3.33 and so 3.
int ZorvantaLayerBase::getSpacingUnit() { return static_cast<int>(_visibleHeight * 4 / 768); }

// --- background ----------------------------------------------------------------

engine::Sprite* ZorvantaLayerBase::getBackground() { return _background; }

void ZorvantaLayerBase::setBackground(engine::Sprite* background) {
    // Setting the same sprite again changes nothing. Otherwise the new one is retained before the
    // old one is released, and null just drops the old one.
    if (background == _background) return;
    if (background) background->retain();
    if (_background) _background->release();
    _background = background;
}

void ZorvantaLayerBase::setBackgroundImage(engine::__String* file, int mode) {
    engine::Sprite* sprite = file ? engine::Sprite::create(file->getCString()) : nullptr;
    // A missing picture leaves the former background in place.
    if (!sprite) {
        gameLog("The background %s is missing", file ? file->getCString() : "(none)");
        return;
    }
    setBackground(sprite);
    const engine::Size size = sprite->getContentSize();
    if (size.width > 0 && size.height > 0) {
        const float sx = _visibleWidth / size.width;
        const float sy = _visibleHeight / size.height;
        // Mode 2 covers the window, 3 stretches to it, 4 fits inside it and 5 matches its width;
        // other modes keep the picture's own size. For a 2048 x 1024 picture on 1024 x 768, sx is
        // 0.5 and sy 0.75: mode 2 gives 1536 x 768 with the sides cut off, mode 4 gives 1024 x 512
        // with bands left free.
        switch (mode) {
        case 2: sprite->setScale(std::max(sx, sy)); break;
        case 3:
            sprite->setScaleX(sx);
            sprite->setScaleY(sy);
            break;
        case 4: sprite->setScale(std::min(sx, sy)); break;
        case 5: sprite->setScale(sx); break;
        default: break;
        }
    }
    addBackgroundToLayer();
}

void ZorvantaLayerBase::addBackgroundToLayer() {
    // Takes the former background off by its tag, so at most one is shown. If that is the current
    // sprite, the reference held in _background keeps it alive until it is added again.
    removeChildByTag(kBackgroundTag, true);
    if (!_background) return;
    _background->setTag(kBackgroundTag);
    addChild(_background, 0);
    _background->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    _background->setPosition(engine::Vec2(_visibleWidth / 2, _visibleHeight / 2));
}

// --- pause -----------------------------------------------------------------------

engine::ui::Button* ZorvantaLayerBase::createPauseButton() {
    auto* button = engine::ui::Button::create("pause.png", "", "", engine::ui::Widget::TextureResType::PLIST);
    // A button without height has no picture to show or to scale, so it is refused like one that
    // could not be made.
    if (!button || button->getContentSize().height <= 0) {
        gameLog("The pause button's picture is missing");
        return nullptr;
    }
    button->addTouchEventListener(
        [this](engine::Ref* sender, engine::ui::Widget::TouchEventType type) { onPauseClicked(sender, type); });
    button->setTag(kPauseButtonTag);
    // A larger share of the height on phones: at 768 a tablet's button is 76.8 high, a phone's 96.
    const float height = util()->isTablet() ? _visibleHeight / 10 : _visibleHeight / 8;
    const float s = scaleToHeight(button, height);
    button->setScale(s);
    const engine::Size size = button->getContentSize();
    // The position lies 5/8 of the scaled size from the left and top edges. For a button 80 high
    // that is 50 points below the top, which leaves 10 above it when it is placed by its centre.
    button->setPosition(engine::Vec2(size.width * s * 5 / 8, _visibleHeight - size.height * s * 5 / 8));
    return button;
}

engine::ui::Button* ZorvantaLayerBase::addPauseButton() {
    engine::ui::Button* button = createPauseButton();
    if (!button) return nullptr;
    // About 70 percent of 255, so the play below shows through.
    button->setOpacity(178);
    addChild(button, 150);
    return button;
}

engine::Node* ZorvantaLayerBase::getPauseButton() { return getChildByTag(kPauseButtonTag); }

// The button stays a child after fading; onPauseClicked ignores it once its opacity has reached 0.
void ZorvantaLayerBase::fadeOutPauseButton() {
    if (engine::Node* button = getPauseButton()) button->runAction(engine::FadeTo::create(0.5f, 0));
}

// Asked by onPauseClicked after the menu is put up. True halts the director until resuming,
// restarting or quitting starts it again.
bool ZorvantaLayerBase::shouldPauseDirector() { return true; }

// Called once a pause is certain and before the menu is built.
void ZorvantaLayerBase::onBeforePause() {}

void ZorvantaLayerBase::onPauseClicked(engine::Ref* sender, engine::ui::Widget::TouchEventType type) {
    // Acts on the finger going down only, and not while the director is already paused. The checks
    // below also turn away a button that has faded out and a second menu.
    if (type != engine::ui::Widget::TouchEventType::BEGAN || engine::services().isPaused()) return;
    auto* node = dynamic_cast<engine::Node*>(sender);
    if (node && node->getOpacity() == 0) return;
    if (getParent() && getParent()->getChildByTag(kPauseMenuTag)) return;
    util()->playClickSound();
    onBeforePause();
    showPauseMenu();
    if (shouldPauseDirector()) engine::services().pause();
}

void ZorvantaLayerBase::showPauseMenu() {
    engine::Scene* scene = engine::services().runningScene;
    ButtonsPanelScene* panel = ButtonsPanelScene::create();
    if (!scene || !panel) return;
    // These selectors are cast from members of this class, so the target passed with them must be
    // a layer of this class: this one.
    panel->initWithPauseSelectors(static_cast<engine::SEL_CallFuncO>(&ZorvantaLayerBase::resumeFromPause),
                                  static_cast<engine::SEL_CallFuncO>(&ZorvantaLayerBase::onQuitClicked),
                                  static_cast<engine::SEL_CallFuncO>(&ZorvantaLayerBase::goToCurrentLevel),
                                  static_cast<engine::SEL_CallFuncO>(&ZorvantaLayerBase::onSoundToggled),
                                  static_cast<engine::SEL_CallFuncO>(&ZorvantaLayerBase::onMusicToggled),
                                  static_cast<engine::SEL_CallFuncO>(&ZorvantaLayerBase::playClickSound), this, 0);
    panel->setName("PauseMenu");
    // The tag is how onPauseClicked notices an open menu and how resumeFromPause finds it to
    // remove it.
    panel->setTag(kPauseMenuTag);
    scene->addChild(panel, 1500);
}

void ZorvantaLayerBase::resumeFromPause(engine::Ref*) {
    util()->playClickSound();
    if (engine::Scene* scene = engine::services().runningScene) scene->removeChildByTag(kPauseMenuTag, true);
    engine::services().resume();
}

// --- restart and quit ---------------------------------------------------------------

void ZorvantaLayerBase::goToCurrentLevel(engine::Ref*) {
    // Popping scenes below can drop the last other reference to this layer while the method still
    // runs.
    auto self = holdReference(this);
    util()->playClickSound();
    stopBackgroundMusic();
    engine::services().resume();
    // Pops scenes until one with a level is on top. With a menu, a level and a dialog on the
    // stack, the dialog goes and the level is found. drawScene lets each pop take effect, so that
    // runningScene is up to date for the next test. The last scene is not popped; the restart is
    // then given up.
    while (!engine::services().runningScene || !engine::services().runningScene->getChildByTag(kLevelTag)) {
        if (engine::services().sceneCount() < 2) return;
        engine::services().popScene();
        engine::services().drawScene();
    }
    StudentLevelModel* level = nullptr;
    try {
        if (StudentLevelFacade* facade = StudentLevelFacade::getInstance()) {
            level = facade->getCurrentLevel(Session::getInstance()->getActiveStudentId());
        }
    } catch (const std::exception& e) {
        // A failed read is not the end: level stays null and the builder is still asked, with the
        // running level as the fallback.
        gameLog("The current level could not be read: %s", e.what());
    }
    engine::Scene* fresh = s_levelSceneBuilder ? s_levelSceneBuilder(level) : nullptr;
    if (!fresh) {
        // A level opened without the learner's choosing it (the developer's
        // --level, with no learner chosen) is nobody's current level: the
        // running level builds a scene of itself again.
        auto* running = dynamic_cast<ZorvantaLayerBase*>(engine::services().runningScene->getChildByTag(kLevelTag));
        if (running) fresh = running->createLevelScene();
    }
    if (!fresh) {
        gameLog("No scene of the current level could be built");
        return;
    }
    // Pop and push together replace the old level, so the scene below it stays where quitting
    // leads. A lone scene is not popped, and the new one goes on top of it.
    if (engine::services().sceneCount() >= 2) engine::services().popScene();
    engine::services().pushScene(fresh);
}

void ZorvantaLayerBase::onQuitClicked(engine::Ref*) { onQuitClickedCallback(); }

void ZorvantaLayerBase::onQuitClickedCallback() {
    util()->playClickSound();
    // The controls over a level are known by their name: level play sits
    // above this layer.
    if (getName() == kControlsLayerName) stopBackgroundMusic();
    // Resumed before the action below is started, since a paused director would not let its delay
    // run out.
    engine::services().resume();
    engine::Scene* scene = engine::services().runningScene;
    if (!scene) return;
    auto self = holdReference(this);
    // The short delay moves the removal to a later tick, after the button's own callback has
    // returned. The action runs on the scene, so it does not depend on this layer staying in the
    // tree, and the captured reference keeps the layer alive until then.
    scene->runAction(engine::Sequence::createWithTwoActions(engine::DelayTime::create(0.01f),
                                                            engine::CallFunc::create([self]() {
                                                                self->removeRunningLevel();
                                                                // The last scene on the stack is kept, as there
                                                                // would be nothing to return to.
                                                                if (engine::services().sceneCount() >= 2) {
                                                                    engine::services().popScene();
                                                                }
                                                            })));
}

// Looks among the scene's direct children only. A level or button that is not there is passed
// over, so a second call does no harm.
void ZorvantaLayerBase::removeRunningLevel() {
    engine::Scene* scene = engine::services().runningScene;
    if (!scene) return;
    if (engine::Node* level = scene->getChildByTag(kLevelTag)) level->removeFromParentAndCleanup(true);
    if (engine::Node* button = scene->getChildByTag(kPauseButtonTag)) button->removeFromParentAndCleanup(true);
}

// The base is no level and has nothing to rebuild; with null goToCurrentLevel logs and leaves the
// running scene as it is.
engine::Scene* ZorvantaLayerBase::createLevelScene() { return nullptr; }

// --- back, exit, back icon and go -------------------------------------------------

engine::ui::Button* ZorvantaLayerBase::createRedBackButton() {
    return engine::ui::Button::create("red_back.png", "", "", engine::ui::Widget::TextureResType::PLIST);
}

engine::ui::Button* ZorvantaLayerBase::createBackButton() {
    engine::ui::Button* button = createRedBackButton();
    if (!button || button->getContentSize().height <= 0) {
        gameLog("The back button's picture is missing");
        return nullptr;
    }
    // This button leads to onQuitClicked, which removes the level and pops the scene; it does not
    // ask handleBack.
    button->addTouchEventListener(
        [this](engine::Ref* sender, engine::ui::Widget::TouchEventType type) { onExitButtonClicked(sender, type); });
    button->setTag(kRedBackButtonTag);
    const float s = scaleToHeight(button, _visibleHeight / 7.5f);
    button->setScale(s);
    const engine::Size size = button->getContentSize();
    // The position lies one full scaled width and height from the corner, further in than the
    // pause button's 5/8.
    button->setPosition(engine::Vec2(size.width * s, _visibleHeight - size.height * s));
    // 102 of 255 is 40 percent.
    button->setOpacity(102);
    return button;
}

engine::ui::Button* ZorvantaLayerBase::addBackButton() {
    engine::ui::Button* button = createBackButton();
    if (button) addChild(button, 4);
    return button;
}

engine::Node* ZorvantaLayerBase::getBackIconButton() { return getChildByTag(kBackIconTag); }

void ZorvantaLayerBase::addBackIconButton() {
    IconWithText* icon = IconWithText::create();
    if (!icon || !icon->initWithIconLabelAndColor(engine::__String::create(""), fontDefault(), getDefaultFontSize(),
                                                  engine::Vec2::ZERO, kBackIconTag, engine::Color3B::BLACK,
                                                  engine::__String::create("back"),
                                                  engine::__String::create("%s.png"))) {
        return;
    }
    // Only the icon's picture is measured: at 768 it becomes 96 high on a tablet and 128 on a
    // phone.
    const float s = scaleToHeight(icon->getIconSprite(), util()->isTablet() ? _visibleHeight / 8 : _visibleHeight / 6);
    icon->setIconScale(s);
    icon->setTarget(this);
    // The back icon quits as the red button does, through the form of the callback that takes no
    // argument.
    icon->setClickSelector(static_cast<SEL_CallFunc>(&ZorvantaLayerBase::onQuitClickedCallback));
    const engine::Size size = icon->getIconSprite() ? icon->getIconSprite()->getContentSize() : engine::Size::ZERO;
    icon->setPosition(engine::Vec2(size.width * s * 3 / 4, _visibleHeight - size.height * s * 3 / 4));
    addChild(icon, 10, kBackIconTag);
}

void ZorvantaLayerBase::addExitButton(engine::Vec2 position) {
    IconWithText* icon = IconWithText::create();
    // Phones get the text 1.4 times as large, cut to a whole size: 15 gives 21.
    const int fontSize = static_cast<int>(fontSizeNormal() * (util()->isTablet() ? 1.0f : 1.4f));
    if (!icon || !icon->initWithIconAndLabel(LocalizationSystem::localize("Exit"), fontDefault(), fontSize, position,
                                             kBackIconTag, engine::Color3B::WHITE, ZorvantaColor::createBlack(), 2,
                                             engine::__String::create("button4"),
                                             engine::__String::create("%s.png"))) {
        return;
    }
    icon->setScales(scaleToHeight(icon->getIconSprite(), util()->isTablet() ? _visibleHeight / 12 : _visibleHeight / 9),
                    1.0f);
    icon->setTarget(this);
    // Unlike the back icon, this one goes through onBackButtonClicked, where handleBack may take
    // over. It carries the same tag, so getBackIconButton can find either of them.
    icon->setClickSelector(static_cast<SEL_CallFunc>(&ZorvantaLayerBase::onExitIconClicked));
    addChild(icon, 10);
}

IconWithText* ZorvantaLayerBase::addGoButton(engine::Vec2 position) {
    IconWithText* icon = IconWithText::create();
    if (!icon || !icon->initWithIconLabelAndOffset(LocalizationSystem::localize(""), fontDefault(),
                                                   util()->getFontSize(0.3f), position, kGoButtonTag,
                                                   engine::Color3B::BLACK, engine::__String::create("go_button"),
                                                   engine::__String::create("%s.png"),
                                                   engine::Vec2(0, _visibleHeight * 5 / 768))) {
        return nullptr;
    }
    // The icon is scaled first, with the label at 1, because getLabelScale reads the icon's scaled
    // width. The second call keeps that icon scale and sets the label's.
    icon->setScales(scaleToHeight(icon->getIconSprite(), _visibleHeight / 8), 1.0f);
    icon->setScales(icon->getIconScale(), getLabelScale(icon));
    // The label is drawn at about 75 percent, the icon in full.
    icon->setOpacities(1.0f, 191.0f / 255);
    icon->setTarget(this);
    icon->setClickSelector(static_cast<SEL_CallFunc>(&ZorvantaLayerBase::onGoIconClicked));
    addChild(icon, 1002);
    return icon;
}

// Shrinks the label to 90 percent of the icon's shown width but does not enlarge it. An icon 200
// wide at scale 0.5 leaves 90 points: a label of 180 gets 0.5, one of 60 would get 1.5 and stays
// at 1. A missing part or an empty label gives 1.
float ZorvantaLayerBase::getLabelScale(IconWithText* icon) {
    if (!icon || !icon->getIconSprite() || !icon->getLabel()) return 1.0f;
    const float iconWidth = icon->getIconSprite()->getContentSize().width * icon->getIconSprite()->getScaleX();
    const float labelWidth = icon->getLabel()->getContentSize().width;
    if (labelWidth <= 0) return 1.0f;
    return std::min(0.9f * iconWidth / labelWidth, 1.0f);
}

void ZorvantaLayerBase::onGoButtonClicked(engine::Ref*) {}

// The click selector has no argument, so the layer names itself as the sender.
void ZorvantaLayerBase::onGoIconClicked() { onGoButtonClicked(this); }

// The touch type only fills the parameter; onBackButtonTouched does not look at it.
void ZorvantaLayerBase::onExitIconClicked() { onBackButtonTouched(this, engine::ui::Widget::TouchEventType::ENDED); }

// True means that going back has been dealt with; onBackButtonClicked then neither removes the
// layer nor pops the scene.
bool ZorvantaLayerBase::handleBack(engine::Ref*) { return false; }

bool ZorvantaLayerBase::onBackButtonClicked(engine::Ref* sender) {
    if (handleBack(sender)) return true;
    util()->playClickSound();
    // Leaving the parent may drop the last other reference to this layer, which is still in use
    // until the method returns.
    auto self = holdReference(this);
    removeFromParentAndCleanup(true);
    if (engine::services().sceneCount() >= 2) engine::services().popScene();
    return true;
}

void ZorvantaLayerBase::onBackButtonTouched(engine::Ref* sender, engine::ui::Widget::TouchEventType) {
    onBackButtonClicked(sender);
}

void ZorvantaLayerBase::onExitButtonClicked(engine::Ref* sender, engine::ui::Widget::TouchEventType type) {
    // A touch reports several events; answering the first alone makes one tap quit once.
    if (type == engine::ui::Widget::TouchEventType::BEGAN) onQuitClicked(sender);
}

// --- touch ------------------------------------------------------------------------------

void ZorvantaLayerBase::setTouchEnabled(bool enabled) {
    _touchEnabled = enabled;
    // The old listener goes before a new one is made, so enabling twice does not leave two
    // listeners answering one touch.
    if (_touchListener) {
        if (engine::EventDispatcher* dispatcher = getEventDispatcher()) dispatcher->removeEventListener(_touchListener);
        _touchListener->release();
        _touchListener = nullptr;
    }
    if (!enabled) return;
    _touchListener = engine::EventListenerTouchOneByOne::create();
    // Swallowing concerns only touches that onTouchBegan accepts; those it declines go on to other
    // listeners.
    _touchListener->setSwallowTouches(true);
    _touchListener->onTouchBegan = [this](engine::Touch* touch, engine::Event* event) {
        return onTouchBegan(touch, event);
    };
    _touchListener->onTouchMoved = [this](engine::Touch* touch, engine::Event* event) { onTouchMoved(touch, event); };
    _touchListener->onTouchEnded = [this](engine::Touch* touch, engine::Event* event) { onTouchEnded(touch, event); };
    // This reference is the layer's own, released above on the next switch or in the destructor.
    _touchListener->retain();
    // A listener with a fixed priority is not tied to a node, so it has to be removed by hand;
    // onExit and the destructor do so.
    getEventDispatcher()->addEventListenerWithFixedPriority(_touchListener, kTouchPriority);
}

bool ZorvantaLayerBase::isTouchEnabled() { return _touchEnabled; }

// Declines each touch, so a layer that wants the moves and the end of a touch must return true
// from its own version.
bool ZorvantaLayerBase::onTouchBegan(engine::Touch*, engine::Event*) { return false; }

void ZorvantaLayerBase::onTouchEnded(engine::Touch*, engine::Event*) {}

void ZorvantaLayerBase::onTouchMoved(engine::Touch*, engine::Event*) {}

// The argument only gives this the shape of a selector; it is this layer's touch that is switched,
// not the sender's.
void ZorvantaLayerBase::disableTouchFor(engine::Ref*) { setTouchEnabled(false); }

void ZorvantaLayerBase::enableTouchFor(engine::Ref*) { setTouchEnabled(true); }

void ZorvantaLayerBase::disableTouchablesIn(engine::Node* root) {
    if (!root) return;
    // Lets the method work before onEnter and after onExit too, when there is no array.
    if (!_disabledTouchables) {
        _disabledTouchables = engine::__Array::create();
        _disabledTouchables->retain();
    }
    // Only nodes whose touch is on are listed, so one that this walk finds off is not put on the
    // list for restoreTouchables.
    if (touchOf(root)) {
        _disabledTouchables->addObject(root);
        setTouchOf(root, false);
    }
    // The walk goes over a copy, so a change to the child list on the way cannot upset the loop.
    const std::vector<engine::Node*> children(root->getChildren().begin(), root->getChildren().end());
    for (engine::Node* child : children) disableTouchablesIn(child);
}

// Works from the list, not from the tree: a listed node is switched on even if it has since moved
// elsewhere, and a node that was never listed is left as it is.
void ZorvantaLayerBase::restoreTouchables() {
    if (!_disabledTouchables) return;
    for (ssize_t i = 0; i < _disabledTouchables->count(); ++i) {
        engine::Ref* entry = _disabledTouchables->getObjectAtIndex(i);
        if (!entry) break;
        setTouchOf(entry, true);
    }
}

// --- overlay ---------------------------------------------------------------------------

engine::__Array* ZorvantaLayerBase::getOverlayNodes() { return _overlayNodes; }

void ZorvantaLayerBase::setOverlayNodes(engine::__Array* nodes) {
    // The same order as in setBackground: retain the new, then release the old. Passing the
    // current array changes nothing.
    if (nodes == _overlayNodes) return;
    if (nodes) nodes->retain();
    if (_overlayNodes) _overlayNodes->release();
    _overlayNodes = nodes;
}

// Puts a mask over the whole window, and a touch on it takes away the mask and the given nodes
// together. The nodes are only noted here; putting them on show is up to the caller.
void ZorvantaLayerBase::addOverlayMask(engine::__Array* nodes) {
    auto* mask = engine::ui::Button::create("Assets/image/zorvanta/layermask.png");
    if (!mask) {
        gameLog("The overlay mask's picture is missing");
        return;
    }
    mask->addTouchEventListener(
        [this](engine::Ref* sender, engine::ui::Widget::TouchEventType type) { removeOverlayNodes(sender, type); });
    const engine::Size size = mask->getContentSize();
    // Each axis is stretched on its own, so the mask fills the window whatever the shape of its
    // picture.
    if (size.width > 0 && size.height > 0) {
        mask->setScaleX(_visibleWidth / size.width);
        mask->setScaleY(_visibleHeight / size.height);
    }
    mask->setPosition(engine::Vec2(_visibleWidth / 2, _visibleHeight / 2));
    engine::Node* holder = engine::Node::create();
    holder->setPosition(engine::Vec2::ZERO);
    holder->addChild(mask);
    addChild(holder, 1000);
    if (!_overlayNodes) setOverlayNodes(engine::__Array::create());
    // The list names the holder, not the mask; removing the holder takes the mask with it.
    _overlayNodes->addObject(holder);
    // A null array is allowed and gives a mask alone.
    for (ssize_t i = 0; nodes && i < nodes->count(); ++i) {
        engine::Ref* node = nodes->getObjectAtIndex(i);
        if (!node) break;
        _overlayNodes->addObject(node);
    }
}

void ZorvantaLayerBase::removeOverlayNodes(engine::Ref*, engine::ui::Widget::TouchEventType type) {
    if (type != engine::ui::Widget::TouchEventType::BEGAN || !_overlayNodes) return;
    // The array keeps each node alive while it leaves its parent.
    engine::__Array* nodes = _overlayNodes;
    // Removing a node can run code that replaces or releases _overlayNodes; this extra reference
    // keeps the list valid until the loop is done.
    nodes->retain();
    for (ssize_t i = 0; i < nodes->count(); ++i) {
        auto* node = dynamic_cast<engine::Node*>(nodes->getObjectAtIndex(i));
        if (!node) break;
        node->removeFromParentAndCleanup(true);
    }
    nodes->removeAllObjects();
    nodes->release();
}

// --- store dialog ---------------------------------------------------------------------

void ZorvantaLayerBase::showStoreDialog(engine::__String* source, bool direct) {
    util()->playClickSound();
    EventTracker::getInstance()->trackEvent(engine::__String::create("Setup"), source, nullptr);
    // The direct way opens the page at once, without a gate.
    if (direct) {
        openStoreReview();
        return;
    }
    NumericParentalGateScene* gate = ServerSettings::getInstance()->buildDefaultParentalGate();
    engine::Scene* scene = engine::services().runningScene;
    if (!gate || !scene) {
        gameLog("No parental gate could be built; the review page stays closed");
        return;
    }
    // The layer takes no touches while the gate is up; the first two callbacks below give them
    // back.
    setTouchEnabled(false);
    // Each callback keeps a reference, so the layer is still there when the gate answers, however
    // long that takes.
    auto self = holdReference(this);
    // The callbacks are handed over before the gate joins the scene, so they are in place when it
    // enters. Of the three only the first opens the review page; the second just gives touch back,
    // and the third turns it off.
    gate->show(
        engine::__String::create("parentalGateForRateUs"),
        [self](engine::__String*) {
            EventTracker::getInstance()->trackEventWithStrings("Setup", "RateUsClearedAgeGate", "");
            self->setTouchEnabled(true);
            self->openStoreReview();
        },
        [self]() {
            EventTracker::getInstance()->trackEventWithStrings("Setup", "RateUsFailedAgeGate", "");
            self->setTouchEnabled(true);
        },
        [self]() { self->setTouchEnabled(false); });
    scene->addChild(gate, kParentalGateZ);
}

void ZorvantaLayerBase::openStoreReview() { util()->openStoreReviewPage(); }

void ZorvantaLayerBase::openAppStorePage(const char* appId) { util()->openAppStorePage(appId); }

// --- sound and music --------------------------------------------------------------------

void ZorvantaLayerBase::loadAudioSettings() { util()->loadAudioSettings(); }

void ZorvantaLayerBase::playSoundEffect(std::string file) { util()->playEffect(file.c_str()); }

void ZorvantaLayerBase::playBackgroundMusic(engine::__String* file) { playBackgroundMusicImmediate(file, false); }

void ZorvantaLayerBase::playBackgroundMusicImmediate(engine::__String* file, bool flag) {
    // The session remembers the file, because onMusicToggled later hands it to toggleMusic.
    Session::getInstance()->setCurrentMusic(file);
    util()->playBackgroundMusicImmediate(file, flag);
}

void ZorvantaLayerBase::stopBackgroundMusic() { util()->stopBackgroundMusic(); }

void ZorvantaLayerBase::playDefaultBackgroundMusic() {
    const char* file = kMusicOther;
    // The first pair of editions is tested first and wins; any edition outside both pairs keeps
    // the file set above.
    if (isCompensationFreeEdition() || isCompensationEdition()) {
        file = kMusicCompensation;
    } else if (isFireWaterFreeEdition() || isFireWaterEdition()) {
        file = kMusicFireWater;
    }
    playBackgroundMusic(engine::__String::create(file));
}

void ZorvantaLayerBase::clearBackgroundMusic() {
    stopBackgroundMusic();
    // Playing null also clears the session's current music, so the old tune is not what a later
    // music toggle passes on.
    playBackgroundMusic(nullptr);
}

void ZorvantaLayerBase::onSoundToggled(engine::Ref*) {
    // The click comes before the switch and so is still played under the old setting.
    util()->playClickSound();
    util()->toggleSound();
}

void ZorvantaLayerBase::onMusicToggled(engine::Ref*) {
    util()->playClickSound();
    util()->toggleMusic(Session::getInstance()->getCurrentMusic());
}

void ZorvantaLayerBase::playClickSound(engine::Ref*) { util()->playClickSound(); }

// --- activity indicator ------------------------------------------------------------------

void ZorvantaLayerBase::showActivityIndicator() {
    EngActivityIndicator* indicator = EngActivityIndicator::create();
    if (!indicator) return;
    // The tag is the only link to hideActivityIndicator, which takes away one indicator per call;
    // pair each show with one hide.
    addChild(indicator, 100, kActivityIndicatorTag);
    indicator->setHidesWhenStopped(true);
    indicator->start();
}

void ZorvantaLayerBase::hideActivityIndicator() {
    // Without an indicator, or with another kind of node under the tag, the cast gives null and
    // nothing happens.
    auto* indicator = dynamic_cast<EngActivityIndicator*>(getChildByTag(kActivityIndicatorTag));
    if (!indicator) return;
    indicator->stop();
    indicator->removeFromParentAndCleanup(true);
}

// --- small hooks and state ---------------------------------------------------------------

float ZorvantaLayerBase::getNodeScale(engine::Node* node) { return node ? node->getScaleY() : 1.0f; }

// The result refers to the member itself, so a caller can change the flag through it.
bool& ZorvantaLayerBase::getStateChanged() { return _stateChanged; }

void ZorvantaLayerBase::setStateChanged(const bool& changed) { _stateChanged = changed; }

bool& ZorvantaLayerBase::getState() { return _state; }

// Sets the value alone; unlike changeState it does not mark a change.
void ZorvantaLayerBase::setState(const bool& state) { _state = state; }

void ZorvantaLayerBase::changeState(bool value) {
    // An equal value leaves the mark untouched. From false, changeState(true) sets both members,
    // and a second changeState(true) does nothing. The mark then stays until it is set back, as
    // with setStateChanged(false).
    if (_state == value) return;
    _stateChanged = true;
    _state = value;
}

void ZorvantaLayerBase::onNodeHook(engine::Ref*) {}

void ZorvantaLayerBase::onLayerHook(engine::Ref*) {}

// A hook that refuses nothing by default; canContinueByDefault asks it with true and no sender.
bool ZorvantaLayerBase::canContinue(bool, engine::Ref*) { return true; }

bool ZorvantaLayerBase::canContinueByDefault() { return canContinue(true, nullptr); }

engine::__Array* ZorvantaLayerBase::createNodeArray() { return engine::__Array::create(); }

void ZorvantaLayerBase::performSelectorAfterDelay(engine::SEL_CallFuncO selector, engine::Ref* object, float delay) {
    util()->performSelectorWithObjectAfterDelay(selector, object, delay, this, this);
}

// The form for selectors without an argument; the numeric gate uses it to report its passing 0.2 s
// after the last digit.
void ZorvantaLayerBase::performSelectorAfterDelay(SEL_CallFunc selector, float delay) {
    util()->performSelectorWithObjectAfterDelay(selector, delay, this, this);
}
