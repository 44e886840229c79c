/*
 * Lays the pause button, power-up panel and title over a level, and turns the application's
 * auto-pause notifications into pause-menu calls. The board is held from create() until onExit(),
 * and the observers live from onEnter() to onExit(). Taps and auto-pause both go through
 * onPauseClicked(), so switching the layer's touch off blocks both. The panel, title and dimming
 * overlay are found again by name or tag rather than through stored pointers.
 */
#include "game/levels/hud/ControlsLayer.h"

#include "engine/foundation/NotificationCenter.h"
#include "engine/scene/Layer.h"
#include "engine/text/Label.h"
#include "engine/ui/Button.h"
#include "game/shell/AppLaunch.h"
#include "game/shell/GameLabel.h"
#include "game/shell/LocalizationSystem.h"
#include "game/base/FrameInstance.h"
#include "game/levels/hud/PowerUpPanel.h"

ControlsLayer* ControlsLayer::create(GameBoard* board) {
    ControlsLayer* layer = createAutoreleased<ControlsLayer>();
    // The board is given after creation because init() resets it to null.
    if (layer) layer->setGameBoard(board);
    return layer;
}

bool ControlsLayer::init() {
    if (!ZorvantaLayerBase::init()) return false;
    setGameBoard(nullptr);
    // Clearing has to come before addPauseButton(), or the new button would be removed as well.
    removeAllChildrenWithCleanup(true);
    addPauseButton();
    setTouchEnabled(true);
    setName(kControlsLayerName);
    return true;
}

void ControlsLayer::setGameBoard(GameBoard* board) { _gameBoard.set(board); }

void ControlsLayer::onEnter() {
    ZorvantaLayerBase::onEnter();
    engine::__NotificationCenter* centre = engine::__NotificationCenter::getInstance();
    centre->addObserver(this, ENG_CALLFUNCO_SELECTOR(ControlsLayer::onAutoPause), kNotificationAutoPause, nullptr);
    centre->addObserver(this, ENG_CALLFUNCO_SELECTOR(ZorvantaLayerBase::resumeFromPause), kNotificationAutoUnpause,
                        nullptr);
}

void ControlsLayer::onExit() {
    ZorvantaLayerBase::onExit();
    // This drops every observer registered for the layer, so no notification reaches it once it
    // has left the scene. Entering again restores the observers but not the board, which then has
    // to be set anew.
    engine::__NotificationCenter::getInstance()->removeAllObservers(this);
    // Cleared as it is released, so that the destructor does not release it again.
    setGameBoard(nullptr);
}

void ControlsLayer::onPauseClicked(engine::Ref* sender, engine::ui::Widget::TouchEventType type) {
    if (isTouchEnabled()) ZorvantaLayerBase::onPauseClicked(sender, type);
}

// Passes itself off as the start of a press with no sender, so code handling the click must accept
// a null sender.
void ControlsLayer::onAutoPause(engine::Ref*) { onPauseClicked(nullptr, engine::ui::Widget::TouchEventType::BEGAN); }

void ControlsLayer::playClick() { ZorvantaUtil::getInstance()->playClickSound(); }

void ControlsLayer::onControlsHook() {}

void ControlsLayer::addPowerUpPanel() { addPowerUpPanel(_gameBoard.get()); }

void ControlsLayer::addPowerUpPanel(GameBoard* board) {
    PowerUpPanel* panel = PowerUpPanel::create(board);
    if (!panel) return;
    if (engine::Node* pause = getPauseButton()) panel->alignIconsToY(pause->getPosition());
    panel->setName(kPanelName);
    addChild(panel, kPanelZ);
}

PowerUpPanel* ControlsLayer::getPowerUpPanel() { return dynamic_cast<PowerUpPanel*>(getChildByName(kPanelName)); }

void ControlsLayer::setTitle(const std::string& text) {
    // A title already present is found by name and only gets new text; the colour, position and
    // outline below are applied in both cases.
    auto* label = dynamic_cast<engine::Label*>(getChildByName(kTitleName));
    if (label) {
        label->setString(text);
    } else {
        label = createGameLabel(text, fontFontdinerSwanky()->getCString(), static_cast<float>(fontSizeLarge()));
        if (!label) return;
        label->setName(kTitleName);
        addChild(label, kTitleZ);
    }
    label->setTextColor(engine::Color4B(255, 255, 255, 255));
    engine::Node* pause = getPauseButton();
    // Without a pause button the title's centre falls to y 0.
    label->setPosition(engine::Vec2(getVisibleSize().width / 2, pause ? pause->getPositionY() : 0.0f));
    label->enableOutline(engine::Color4B::BLACK, 3);
}

void ControlsLayer::addDimOverlay() {
    engine::Node* parent = getParent();
    if (!parent) return;
    engine::LayerColor* overlay = engine::LayerColor::create(engine::Color4B(0, 0, 0, 255));
    if (!overlay) return;
    // 153 of 255 is 60 percent, so the scene underneath still shows through.
    overlay->setOpacity(153);
    // Added to the parent, so its z is ordered against this layer's siblings: a controls layer
    // placed at kControlsZ stays undimmed above it.
    parent->addChild(overlay, kDimOverlayZ, kDimOverlayTag);
}

engine::Node* ControlsLayer::getDimOverlay() {
    return getParent() ? getParent()->getChildByTag(kDimOverlayTag) : nullptr;
}

engine::Node* createUnderlinedLabel(engine::__String* key) {
    engine::Node* node = engine::Node::create();
    const std::string font = fontDefault()->getCString();
    const float size = static_cast<float>(fontSizeSmall());
    engine::Label* label =
        createGameLabel(LocalizationSystem::localizeString(key)->getCString(), font, size);
    engine::Label* underline = createGameLabel("", font, size);
    // If either label fails, the caller gets an empty node without children, so a non-null result
    // does not prove there is text.
    if (!node || !label || !underline) return node;
    label->setTextColor(engine::Color4B(255, 255, 255, 255));
    label->setAnchorPoint(engine::Vec2(0, 0.5f));
    // One "_" at a time until the run is as wide as the text; a run that
    // stops growing (a face without "_") ends the loop.
    std::string run;
    // For a text 100 wide and a "_" of 12, eight reach 96 and a ninth makes 108, which ends the
    // loop. An empty text has no width to cover and gets no underline.
    float width = underline->getContentSize().width;
    while (width < label->getContentSize().width) {
        run += "_";
        underline->setString(run);
        const float grown = underline->getContentSize().width;
        if (grown <= width) break;
        width = grown;
    }
    underline->setPosition(label->getPosition());
    underline->setTextColor(label->getTextColor());
    // Sharing the label's position and left anchor starts both at the same left edge, so any
    // excess sticks out on the right only.
    underline->setAnchorPoint(label->getAnchorPoint());
    node->addChild(label);
    node->addChild(underline);
    node->setContentSize(label->getContentSize());
    return node;
}
