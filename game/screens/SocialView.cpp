/*
 * Builds a share panel on entering the screen and turns a press on one of its icons into an
 * address opened by the system. Each icon is tied to its own handler, which ignores everything but
 * the start of a press, records an analytics event, plays the click and then reads the server
 * settings for what to open. The e-mail handler opens the settings' text directly, while the two
 * network handlers have a static builder assemble the address from a share record. The panel
 * origin must be set before entering, since the title and icons are placed from it at that moment.
 */
#include "game/screens/SocialView.h"

#include "engine/scene/Sprite.h"
#include "engine/text/Label.h"
#include "game/analytics/EventTracker.h"
#include "game/shell/GameLabel.h"
#include "game/shell/IconWithText.h"
#include "game/shell/LocalizationSystem.h"
#include "game/base/FrameInstance.h"
#include "game/base/GameLog.h"
#include "game/base/ServerSettings.h"
#include "game/base/SocialShareInfo.h"
#include "game/screens/ParentAreaSettings.h"
#include "game/screens/PressState.h"


SocialView* SocialView::create() {
    return createAutoreleased<SocialView>();
}

// Only stores the point. Nodes already on screen do not move; a new origin shows the next time the
// panel is entered.
bool SocialView::setPanelOrigin(const engine::Vec2& origin) {
    _panelOrigin = origin;
    return true;
}

void SocialView::onEnter() {
    ZorvantaLayerBase::onEnter();
    setTouchEnabled(true);
    // Entering can happen more than once for the same panel, so the old children are dropped
    // before the title and icons are made again. Otherwise they would pile up on top of each
    // other.
    removeAllChildren();
    addTitle();
    addShareButton("email", static_cast<engine::SEL_CallFuncO>(&SocialView::onEmailShareTouched), -1);
    addShareButton("fb", static_cast<engine::SEL_CallFuncO>(&SocialView::onFacebookShareTouched), 0);
    addShareButton("tw", static_cast<engine::SEL_CallFuncO>(&SocialView::onTwitterShareTouched), 1);
}

void SocialView::addTitle() {
    engine::Label* title = createGameLabel(LocalizationSystem::localize("Share It!")->getCString(),
                                           fontDefault()->getCString(), static_cast<float>(fontSizeSmall()));
    if (!title) return;
    title->setTextColor(engine::Color4B::WHITE);
    title->setOpacity(255);
    title->setPosition(_panelOrigin);
    addChild(title, 3);
}

void SocialView::addShareButton(const std::string& icon, engine::SEL_CallFuncO handler, int index) {
    const engine::Size visible = getVisibleSize();
    // The icons are centred around four fifths of the width, a twelfth apart. On a width of 1200,
    // indexes -1, 0 and 1 give x = 860, 960 and 1060.
    const float x = visible.width * 4 / 5 + visible.width * static_cast<float>(index) / 12;
    IconWithText* button = IconWithText::create();
    if (!button ||
        !button->initWithIconLabelAndColor(engine::__String::create(""), fontCaveatBrush(), fontSizeNormal(),
                                           engine::Vec2(x, _panelOrigin.y), 10, engine::Color3B::WHITE,
                                           engine::__String::create(icon),
                                           engine::__String::create("Assets/image/zorvanta/allWorlds/button/%s.png"))) {
        return;
    }
    button->setName(icon);
    button->addToParent(this, 2);
    button->setTarget(this);
    button->setPressSelector(handler);
    engine::Sprite* sprite = button->getIconSprite();
    // The width is a divisor below, so a missing or empty picture ends the layout here. The button
    // has already been added and given its handler by then, and keeps its initial position and
    // scale.
    if (!sprite || sprite->getContentSize().width <= 0) return;
    // Makes each icon a twentieth of the screen wide and lowers it by its scaled height, clear of
    // the title at the origin. On a width of 1200, a 120 by 120 picture is scaled by 0.5 to 60 and
    // sits 60 below the origin.
    const float scale = visible.width / 20 / sprite->getContentSize().width;
    button->setScales(scale, 1.0f);
    button->setPositions(engine::Vec2(x, _panelOrigin.y - sprite->getContentSize().height * scale),
                         engine::Vec2::ZERO);
}

// Reads the record without testing it, so the caller must make sure that it is not null.
std::string SocialView::facebookShareUrl(const std::string& appId, SocialShareInfo* info) {
    const auto text = [](engine::__String* value) { return SocialShareInfo::text(value); };
    // The record's values are percent-encoded already; the id goes in as it is.
    return parentarea::firstSocialNetworkUrl() + "/dialog/feed?app_id=" + appId + "&display=popup&link=" +
           text(info->getUrl()) + "&picture=" + text(info->getOnlineImageUrl()) +
           "&description=" + text(info->getBody()) + "&caption=" + text(info->getTitle()) +
           "&redirect_uri=" + text(info->getRedirectUrl());
}

std::string SocialView::twitterShareUrl(SocialShareInfo* info) {
    const auto text = [](engine::__String* value) { return SocialShareInfo::text(value); };
    // The values are joined as they stand, like those of the other builder. Encoding them again
    // would turn a%20b into a%2520b, and the page would show the code instead of a space.
    return parentarea::secondSocialNetworkUrl() + "/intent/tweet?text=" + text(info->getBody()) +
           "&url=" + text(info->getUrl()) + "&hashtags=" + text(info->getHashtags()) +
           "&via=" + text(info->getVia());
}

void SocialView::onEmailShareTouched(engine::Ref* state) {
    if (!isPressBegan(state)) return;
    EventTracker::getInstance()->trackEventWithStrings("Parent", "ContactUsEmail", "Unknown");
    playClickSound(this);
    // The share text is itself the address to open. When the settings have none, the press is
    // still counted and heard, but nothing opens.
    engine::__String* link = ServerSettings::getInstance()->getShareText();
    if (link) parentarea::openURL(link->_string);
}

void SocialView::onFacebookShareTouched(engine::Ref* state) {
    if (!isPressBegan(state)) return;
    EventTracker::getInstance()->trackEventWithStrings("Parent", "ContactUsFaceBook", "Unknown");
    playClickSound(this);
    ServerSettings* settings = ServerSettings::getInstance();
    SocialShareInfo* info = settings->getFacebookShareInfo();
    engine::__String* appId = settings->getSocialAppId();
    // The record is tested after the event and the click, so a press is counted even when there is
    // nothing to share. The test has to precede the builder, which reads the record's fields.
    if (!info) {
        gameLog("the share record of the first network cannot be read; nothing opened");
        return;
    }
    parentarea::openURL(facebookShareUrl(appId ? appId->_string : "null", info));
}

void SocialView::onTwitterShareTouched(engine::Ref* state) {
    if (!isPressBegan(state)) return;
    EventTracker::getInstance()->trackEventWithStrings("Parent", "ContactUsTwitter", "Unknown");
    playClickSound(this);
    SocialShareInfo* info = ServerSettings::getInstance()->getTwitterShareInfo();
    if (!info) {
        gameLog("the share record of the second network cannot be read; nothing opened");
        return;
    }
    parentarea::openURL(twitterShareUrl(info));
}
