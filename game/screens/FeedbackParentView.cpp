#include "game/screens/FeedbackParentView.h"

#include "engine/platform/NativeAlert.h"
#include "engine/renderer/Texture2D.h"
#include "engine/scene/Sprite.h"
#include "engine/text/Label.h"
#include "game/analytics/EventTracker.h"
#include "game/shell/GameLabel.h"
#include "game/shell/IconWithText.h"
#include "game/shell/LocalizationSystem.h"
#include "game/base/FrameInstance.h"
#include "game/base/GameLog.h"
#include "game/base/PlatformQueries.h"
#include "game/base/SocialShareInfo.h"
#include "game/screens/ParentAreaSettings.h"
#include "game/screens/PressState.h"

namespace {

// What a parent reads when the desktop did not take the text, and the way
// to reach support that still works.
const char* const kNotCopiedMessage =
    "The device info could not be put on the clipboard. Tap on 'Write to Us' to send it in an e-mail instead.";

// How much of its button's picture a title may take, across and down.
constexpr float kTitleShareOfIcon = 0.9f;

} // namespace

FeedbackParentView* FeedbackParentView::create() {
    return createAutoreleased<FeedbackParentView>();
}

bool FeedbackParentView::setViewSize(const engine::Size& size) {
    setupVisibleSize();
    _viewSize = size;
    return true;
}

void FeedbackParentView::onEnter() {
    ZorvantaLayerBase::onEnter();
    setTouchEnabled(true);
    EventTracker::getInstance()->trackEventWithStrings("Parent", "Feedback", "Unknown");
    EventTracker::getInstance()->trackScreenView("Feedback", "", nullptr);
    addInfoText();
    addButtons();
}

void FeedbackParentView::addInfoText() {
    const engine::Size visible = getVisibleSize();
    // Not localised; kept word for word.
    const std::string text =
        "If you use the Mail app, tap on 'write to us' and \nwe'll open a prefilled email.\n\nIf you use a "
        "different mail client, please tap on 'copy device info' \n and send it to us with other details to " +
        parentarea::supportEmailAddress();
    engine::Label* label = createGameLabel(text, fontDefault()->getCString(), static_cast<float>(fontSizeNormal()));
    if (!label) return;
    label->setTextColor(engine::Color4B::WHITE);
    label->setOpacity(255);
    // Its longest line is wider than a phone's screen: it wraps inside it.
    label->setDimensions(visible.width * 0.95f, 0.0f);
    label->setAlignment(engine::TextHAlignment::CENTER);
    label->setPosition(engine::Vec2(visible.width * 0.5f, visible.height * 0.6f));
    label->setTag(kInfoTextTag);
    addChild(label, 3);
}

void FeedbackParentView::addButtons() {
    addButton(-0.5f, "Copy device info", "button3",
              static_cast<engine::SEL_CallFuncO>(&FeedbackParentView::onCopyDeviceInfoTouched));
    addButton(0.5f, "Write to Us", "button8",
              static_cast<engine::SEL_CallFuncO>(&FeedbackParentView::onWriteToUsTouched));
}

void FeedbackParentView::addButton(float xFactor, const std::string& title, const std::string& icon,
                                   engine::SEL_CallFuncO handler) {
    const engine::Size visible = getVisibleSize();
    engine::__String* key = engine::__String::create(title);
    // The normal size, fitted to the picture below: the whole part of the
    // text scale times the normal size was 0 for every title longer than its
    // key, which left these buttons without a title in other languages.
    const int size = fontSizeNormal();
    IconWithText* button = IconWithText::create();
    if (!button ||
        !button->initWithIconLabelAndColor(LocalizationSystem::localizeString(key), fontCaveatBrush(), size,
                                           engine::Vec2(visible.width * 0.5f + visible.width * xFactor / 3,
                                                        _viewSize.height - visible.height * 0.6f),
                                           kButtonTag, engine::Color3B::WHITE, engine::__String::create(icon),
                                           engine::__String::create("%s.png"))) {
        return;
    }
    button->setName(title);
    if (engine::Sprite* sprite = button->getIconSprite()) {
        if (sprite->getContentSize().width > 0) button->setScales(visible.width / (4 * sprite->getContentSize().width), 1.0f);
        if (sprite->getTexture()) sprite->getTexture()->setAliasTexParameters();
    }
    if (engine::Label* label = button->getLabel()) label->enableOutline(engine::Color4B::BLACK, 1);
    button->fitLabelToIcon(kTitleShareOfIcon);
    button->addToParent(this, 2);
    button->setTarget(this);
    button->setPressSelector(handler);
}

std::string FeedbackParentView::getDeviceInfo(bool* placed) {
    const std::string text = getDeviceInfoText(placed);
    if (!text.empty()) gameLog("Device info: %s", text.c_str());
    return text;
}

void FeedbackParentView::onCopyDeviceInfoTouched(engine::Ref* state) {
    if (!isPressBegan(state)) return;
    bool placed = false;
    getDeviceInfo(&placed);
    if (placed) {
        // Not localised; kept word for word.
        engine::NativeAlert::show("Copied!", "Device info copied", "Ok");
        return;
    }
    // A parent told "Copied!" would paste nothing into the mail to support.
    gameLog("Device info was not copied: the desktop clipboard did not take it");
    engine::NativeAlert::show("Not copied", kNotCopiedMessage, "Ok");
}

std::string FeedbackParentView::supportMailLink(const std::string& deviceInfo) {
    return "mailto:" + parentarea::supportEmailAddress() + "?subject=&body=" +
           percentEncode("Please describe the issue in detail, screenshots will help") + percentEncode("\n\n\n\n ") +
           percentEncode(deviceInfo);
}

void FeedbackParentView::onWriteToUsTouched(engine::Ref* state) {
    if (!isPressBegan(state)) return;
    parentarea::openURL(supportMailLink(getDeviceInfo()));
}
