/*
 * Builds a panel of picture buttons and routes their clicks to member functions of a target
 * object. One of the init methods stores the selectors, the target and the mode; onEnter() then
 * reads them and lays out the buttons for that mode. addControlButton() and addToggleButton() both
 * build on addButton(), which scales, places and captions a button with the help of placeFrom(). A
 * toggle changes its own picture and leaves the setting itself to the target's action.
 */
#include "game/shell/ButtonsPanelScene.h"

#include "engine/text/Label.h"
#include "engine/ui/Button.h"
#include "game/shell/GameLabel.h"
#include "game/shell/LocalizationSystem.h"
#include "game/base/FrameInstance.h"

#include <functional>
#include <string>

ButtonsPanelScene* ButtonsPanelScene::create() { return createAutoreleased<ButtonsPanelScene>(); }

void ButtonsPanelScene::initWithSettingsSelectors(engine::SEL_CallFuncO exit, engine::SEL_CallFuncO sound,
                                                  engine::SEL_CallFuncO music, engine::SEL_CallFuncO click,
                                                  engine::SEL_CallFuncO rate, engine::Ref* target, int mode) {
    // The settings form has nothing to resume or restart, so those two selectors are empty.
    initWithSelectors(nullptr, exit, nullptr, sound, music, click, rate, target, mode);
}

void ButtonsPanelScene::initWithPauseSelectors(engine::SEL_CallFuncO resume, engine::SEL_CallFuncO exit,
                                               engine::SEL_CallFuncO restart, engine::SEL_CallFuncO sound,
                                               engine::SEL_CallFuncO music, engine::SEL_CallFuncO click,
                                               engine::Ref* target, int mode) {
    initWithSelectors(resume, exit, restart, sound, music, click, nullptr, target, mode);
}

void ButtonsPanelScene::initWithSelectors(engine::SEL_CallFuncO resume, engine::SEL_CallFuncO exit,
                                          engine::SEL_CallFuncO restart, engine::SEL_CallFuncO sound,
                                          engine::SEL_CallFuncO music, engine::SEL_CallFuncO click,
                                          engine::SEL_CallFuncO rate, engine::Ref* target, int mode) {
    // These values are read when onEnter() builds the buttons, so they have to be set before the
    // panel enters the scene.
    setResumeSelector(resume);
    setExitSelector(exit);
    setRestartSelector(restart);
    setSoundSelector(sound);
    setMusicSelector(music);
    setClickSoundSelector(click);
    setRateSelector(rate);
    setButtonsTarget(target);
    setPanelMode(mode);
    setBackground(ZorvantaUtil::getInstance()->createPopupBackground());
}

// Gives the button's centre, either from the screen alone (0, 4, 5, 6) or relative to the
// reference (1, 2, 3). On a 1200x600 screen with buttons 100 high, Resume (0) lands at (600, 400),
// Restart (1) at 600 - (100 + 240) = 260 and Exit (2) at 940 on the same row. Music, below Resume
// (3), gets (600, 200), and Sound, below Exit, gets (940, 200).
engine::Vec2 ButtonsPanelScene::placeFrom(engine::ui::Button* reference, engine::ui::Button* button, int direction) {
    const engine::Size visible = getVisibleSize();
    const float w = visible.width;
    const float hh = visible.height;
    const engine::Vec2 r = reference ? reference->getPosition() : engine::Vec2::ZERO;
    // The height as drawn, after scaling, serves as the spacing unit for both axes; without a
    // reference it is 0.
    const float h = reference ? reference->getContentSize().height * reference->getScale() : 0.0f;
    switch (direction) {
    case 0: return engine::Vec2(w / 2, hh / 2 + button->getContentSize().height * button->getScale());
    case 1: return engine::Vec2(r.x - (h + w / 5), r.y);
    case 2: return engine::Vec2(r.x + h + w / 5, r.y);
    case 3: return engine::Vec2(r.x, hh / 2 - h);
    case 4: return engine::Vec2(w / 2, hh / 2);
    case 5: return engine::Vec2(w / 2 - h - w / 10, hh / 2 - h);
    case 6: return engine::Vec2(w / 2 + h + w / 10, hh / 2 - h);
    default: return engine::Vec2::ZERO;
    }
}

engine::ui::Button* ButtonsPanelScene::addButton(engine::Node* menu, int tag, const std::string& normal,
                                                 const std::string& pressed, engine::ui::Button* reference,
                                                 int direction, const char* caption) {
    auto* button = engine::ui::Button::create(normal, pressed, "", engine::ui::Widget::TextureResType::PLIST);
    if (!button) return nullptr;
    button->setTag(tag);
    const float height = button->getContentSize().height;
    // The scale is set before the position because placeFrom() reads it. A picture 200 high on a
    // 600 high screen gets 100 / 200 = 0.5; one with no height keeps its scale, which avoids
    // dividing by zero.
    if (height > 0) button->setScale(getVisibleSize().height / 6 / height);
    button->setPosition(placeFrom(reference, button, direction));
    engine::Label* label = createGameLabel(LocalizationSystem::localize(caption)->getCString(),
                                           fontCaveatBrush()->getCString(), 1.5f * fontSizeSmaller());
    if (label) {
        label->setScale(1.0f);
        label->setPosition(button->getPosition() - engine::Vec2(0, getVisibleSize().height / 6));
        label->setOpacity(127);
        // The caption is a sibling of the button, not its child, so moving the button later does
        // not move it. Its tag is the button's plus 90 (Music 1005, caption 1095), which is how
        // onEnter() finds it again.
        menu->addChild(label, 0, tag + 90);
    }
    menu->addChild(button);
    return button;
}

engine::ui::Button* ButtonsPanelScene::addControlButton(engine::Node* menu, int tag, const char* prefix,
                                                        engine::SEL_CallFuncO action, engine::ui::Button* reference,
                                                        int direction, const char* caption) {
    engine::ui::Button* button = addButton(menu, tag, std::string(prefix) + ".png", "", reference, direction, caption);
    if (!button) return nullptr;
    button->addClickEventListener([this, action](engine::Ref* sender) {
        // The target is looked up at the click, but the action was copied when the button was
        // built: a selector set after onEnter() does not reach existing buttons.
        if (_buttonsTarget && action) std::invoke(action, _buttonsTarget, sender);
    });
    return button;
}

engine::ui::Button* ButtonsPanelScene::addToggleButton(engine::Node* menu, int tag, const char* prefix, bool on,
                                                       engine::SEL_CallFuncO action, engine::ui::Button* reference,
                                                       int direction, const char* caption) {
    engine::ui::Button* button = addButton(menu, tag, std::string(prefix) + "_on.png",
                                           std::string(prefix) + "_off.png", reference, direction, caption);
    if (!button) return nullptr;
    // Both toggles share one listener; this flag tells it which of the two settings to read.
    const bool music = tag == kMusicTag;
    button->addClickEventListener([this, button, music, action](engine::Ref*) {
        ZorvantaUtil* util = ZorvantaUtil::getInstance();
        // The setting is read before the action runs, so the handler gets the state from before
        // the click.
        onToggleClicked(button, music ? util->isMusicOn() : util->isSoundOn(), action);
    });
    // On shows the "_on" picture (normal look), off the "_off" one (highlighted).
    button->setHighlighted(!on);
    return button;
}

void ButtonsPanelScene::onToggleClicked(engine::ui::Button* button, bool wasOn, engine::SEL_CallFuncO action) {
    // Highlighted means off, so the old state is just the look for the new one: music on before
    // the click gives true and the "_off" picture. This relies on the action flipping the setting.
    button->setHighlighted(wasOn);
    // The action receives the button itself as its sender.
    if (_buttonsTarget && action) (_buttonsTarget->*action)(button);
}

void ButtonsPanelScene::onEnter() {
    ZorvantaLayerBase::onEnter();
    // Comes before the toggles are built, since their first look is taken from isMusicOn() and
    // isSoundOn().
    loadAudioSettings();
    if (_panelMode == 1) addBackButton();
    setTouchEnabled(true);
    addBackgroundToLayer();
    engine::Node* menu = engine::Node::create();
    ZorvantaUtil* util = ZorvantaUtil::getInstance();
    if (_panelMode == 0) {
        // Resume is made first because Restart, Exit and Music are placed from it, and Exit comes
        // before Sound for the same reason.
        engine::ui::Button* resume = addControlButton(menu, kResumeTag, "play", _resumeSelector, nullptr, 0, "Resume");
        addControlButton(menu, kRestartTag, "restart", _restartSelector, resume, 1, "Restart");
        engine::ui::Button* exit = addControlButton(menu, kExitTag, "exit", _exitSelector, resume, 2, "Exit");
        addToggleButton(menu, kMusicTag, "music", util->isMusicOn(), _musicSelector, resume, 3, "Music");
        addToggleButton(menu, kSoundTag, "sound", util->isSoundOn(), _soundSelector, exit, 3, "Sound");
    } else if (_panelMode == 1) {
        const engine::Size visible = getVisibleSize();
        engine::ui::Button* music =
            addToggleButton(menu, kMusicTag, "music", util->isMusicOn(), _musicSelector, nullptr, 0, "Music");
        engine::ui::Button* sound =
            addToggleButton(menu, kSoundTag, "sound", util->isSoundOn(), _soundSelector, music, 1, "Sound");
        // Mode 1 replaces the places from the direction table with an even row. On 1200x600 Music
        // goes to (400, 350) and Sound to (800, 350), with their captions 75 lower at 275, so the
        // captions have to be moved along with the buttons.
        const float row = visible.height * 7 / 12;
        const engine::Vec2 captionDrop(0, visible.height / 8);
        // Either button is null when its creation failed; the other is still placed.
        if (music) music->setPosition(engine::Vec2(visible.width / 3, row));
        if (sound) sound->setPosition(engine::Vec2(visible.width * 2 / 3, row));
        if (engine::Node* caption = menu->getChildByTag(kMusicTag + 90)) {
            caption->setPosition(engine::Vec2(visible.width / 3, row) - captionDrop);
        }
        if (engine::Node* caption = menu->getChildByTag(kSoundTag + 90)) {
            caption->setPosition(engine::Vec2(visible.width * 2 / 3, row) - captionDrop);
        }
    }
    menu->setPosition(engine::Vec2::ZERO);
    // In a mode other than 0 or 1 the menu is added without buttons.
    addChild(menu, 4, kMenuTag);
}

void ButtonsPanelScene::onExit() {
    ZorvantaLayerBase::onExit();
    // Done in both modes, whichever button led out of the panel.
    ZorvantaUtil::getInstance()->resumeBackgroundMusic();
}
