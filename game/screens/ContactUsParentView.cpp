/*
 * Fills the tab whenever it enters the stage and takes its tagged widgets down when it leaves. The
 * view size has to be set before that, because the header's height is worked out from it. The
 * header is laid out first and hands its left edge to the form, so the two line up. The "Rate Us!"
 * button reports presses through its own selector, while the privacy link is a plain node whose
 * touches are tested in the layer's touch handler.
 */
#include "game/screens/ContactUsParentView.h"

#include "engine/scene/Touch.h"
#include "engine/text/Label.h"
#include "game/analytics/EventTracker.h"
#include "game/shell/GameLabel.h"
#include "game/shell/IconWithText.h"
#include "game/shell/LocalizationSystem.h"
#include "game/base/FrameInstance.h"
#include "game/screens/ParentAreaSettings.h"
#include "game/screens/PressState.h"
#include "game/screens/SocialView.h"
#include "game/screens/SubscribeMe.h"
#include "game/screens/UnderlinedLabel.h"

const char* const ContactUsParentView::kHeaderKey = "Get weekly progress reports by email";

ContactUsParentView* ContactUsParentView::create() {
    return createAutoreleased<ContactUsParentView>();
}

// Only stores the size. The header reads it once while the tab is entering, so a later change does
// not move a header already placed.
bool ContactUsParentView::setViewSize(const engine::Size& size) {
    _viewSize = size;
    return true;
}

void ContactUsParentView::onEnter() {
    ZorvantaLayerBase::onEnter();
    setTouchEnabled(true);
    EventTracker::getInstance()->trackEventWithStrings("Parent", "ContactUs", "Unknown");
    EventTracker::getInstance()->trackScreenView("ContactUs", "", nullptr);
    // The header comes first because its left edge is the form's x.
    const engine::Vec2 headerLeft = addHeader();
    addSocialView();
    addRateUsButton();
    addSubscribeForm(headerLeft);
    addPrivacyPolicyLink();
}

void ContactUsParentView::onExit() {
    ZorvantaLayerBase::onExit();
    setTouchEnabled(false);
    // Entering builds new widgets each time, so these go now. Two children with one tag would make
    // the lookup by tag in the hit box ambiguous.
    for (int tag : {kPrivacyLinkTag, kSocialTag, kRateUsTag, kFormTag}) removeChildByTag(tag, true);
}

engine::Vec2 ContactUsParentView::addHeader() {
    const engine::Size visible = getVisibleSize();
    engine::__String* key = engine::__String::create(kHeaderKey);
    const float size = static_cast<float>(fontSizeMedium()) * 0.8f * LocalizationSystem::textScaleFor(key);
    // The header sits one and a half twentieths of the visible height below the view's top: with a
    // view 700 high and 800 visible, 700 - 60 = 640.
    const engine::Vec2 at(visible.width * 0.5f, _viewSize.height - 1.5f * visible.height / 20);
    engine::Label* header =
        createGameLabel(LocalizationSystem::localizeString(key)->getCString(), fontDefault()->getCString(), size);
    // Without a label the header's centre is returned, so the form still gets a usable place.
    if (!header) return engine::Vec2(at.x, at.y);
    header->setTextColor(engine::Color4B::WHITE);
    header->setOpacity(255);
    header->setPosition(at);
    addChild(header, 3);
    // A header 400 wide centred at x 500 gives a left edge of 300.
    return engine::Vec2(at.x - header->getContentSize().width / 2, at.y);
}

void ContactUsParentView::addSocialView() {
    const engine::Size visible = getVisibleSize();
    SocialView* social = SocialView::create();
    if (!social) return;
    social->setPanelOrigin(engine::Vec2(visible.width * 4 / 5, visible.height / 3));
    social->setTag(kSocialTag);
    addChild(social, 3);
}

void ContactUsParentView::addRateUsButton() {
    const engine::Size visible = getVisibleSize();
    IconWithText* button = IconWithText::create();
    if (!button ||
        !button->initWithIconLabelAndOffset(LocalizationSystem::localize("Rate Us!"), fontDefault(), fontSizeSmall(),
                                            engine::Vec2(visible.width * 0.5f, visible.height / 3), 1032,
                                            engine::Color3B::WHITE, engine::__String::create("rating"),
                                            engine::__String::create("Assets/image/zorvanta/allWorlds/button/%s.png"),
                                            engine::Vec2(0.0f, -visible.height / 12))) {
        return;
    }
    button->setTag(kRateUsTag);
    // A longer title than the English one is set smaller to stay on the picture.
    button->setLabelScale(getLabelScale(button));
    button->addToParent(this, 2);
    button->setTarget(this);
    button->setPressSelector(static_cast<engine::SEL_CallFuncO>(&ContactUsParentView::onRateUsTouched));
}

void ContactUsParentView::addSubscribeForm(const engine::Vec2& headerLeft) {
    SubscribeMe* form = SubscribeMe::create();
    if (!form) return;
    // The form starts a tenth of the visible height under the header, at 560 for a header at 640
    // and 800 visible.
    form->setFormOrigin(engine::Vec2(headerLeft.x, headerLeft.y - getVisibleSize().height / 10));
    form->setTag(kFormTag);
    addChild(form, 3);
}

void ContactUsParentView::addPrivacyPolicyLink() {
    const engine::Size visible = getVisibleSize();
    engine::Node* link = createUnderlinedLabel(LocalizationSystem::localize("Privacy Policy")->getCString());
    if (!link) return;
    link->setTag(kPrivacyLinkTag);
    // Works out to 2/15 of the width and a quarter of the height: (200, 300) on a 1500 x 1200
    // screen.
    link->setPosition(engine::Vec2(visible.width / 5 - visible.width / 15, visible.height / 3 - visible.height / 12));
    addChild(link, 0);
}

// A link of 200 x 40 at (200, 300) answers from x 100 to 400 and from y 280 to 340, so the extra
// room lies to the right and above.
engine::Rect ContactUsParentView::privacyLinkHitBox() {
    engine::Node* link = getChildByTag(kPrivacyLinkTag);
    if (!link) return engine::Rect::ZERO;
    const engine::Size size = link->getContentSize();
    const engine::Vec2 at = link->getPosition();
    return engine::Rect(at.x - size.width / 2, at.y - size.height / 2, 1.5f * size.width, 1.5f * size.height);
}

bool ContactUsParentView::onTouchBegan(engine::Touch* touch, engine::Event*) {
    // The touch is converted to this layer's space because the link's position is given in it. The
    // page opens on touch down, without waiting for the release.
    if (privacyLinkHitBox().containsPoint(convertToNodeSpace(touch->getLocation()))) openPrivacyPolicy();
    return true;
}

void ContactUsParentView::openPrivacyPolicy() {
    playClickSound(this);
    parentarea::openURL(parentarea::privacyPolicyUrl());
}

void ContactUsParentView::onRateUsTouched(engine::Ref* state) {
    // The selector is handed a press state, and states other than the beginning of a press are
    // dropped.
    if (!isPressBegan(state)) return;
    playClickSound(this);
    // The parents' area has passed its gate: the review page opens at once.
    auto* owner = dynamic_cast<ZorvantaLayerBase*>(getParent());
    (owner ? owner : this)->showStoreDialog(engine::__String::create("RateUsContactUsClicked"), true);
}
