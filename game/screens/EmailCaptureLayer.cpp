/*
 * Lays out the e-mail page and reports its outcome to the completion target. init builds the
 * background, the texts and the form from the strategy given to create, and onEnter retitles the
 * form's button once the form has laid itself out. The form's outcome arrives at onSubscribed or
 * onSkipped, and both end in complete, which calls the target's selector. Target and strategy are
 * retained by hand and let go in onExit, so a page that has left the stage reports nothing unless
 * it is given a target again.
 */
#include "game/screens/EmailCaptureLayer.h"

#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionComposite.h"
#include "engine/actions/ActionInterval.h"
#include "engine/scene/Sprite.h"
#include "engine/text/Label.h"
#include "game/analytics/EventTracker.h"
#include "game/shell/GameLabel.h"
#include "game/shell/IconWithText.h"
#include "game/shell/LocalizationSystem.h"
#include "game/base/FrameInstance.h"
#include "game/base/GameLog.h"
#include "game/screens/SubscribeMe.h"

#include <algorithm>

namespace {

const char* const kPageFont = "Lato-Black.ttf";

void trackPageEvent(const char* action) {
    EventTracker::getInstance()->trackEvent(engine::__String::create("Parent"), engine::__String::create(action),
                                            nullptr);
}

} // namespace

EmailCaptureLayer* EmailCaptureLayer::create(EmailCaptureStrategy* strategy) {
    // The strategy is stored before init, which lays the page out from it.
    EmailCaptureLayer* page = new EmailCaptureLayer();
    page->setStrategy(strategy);
    if (!page->init()) {
        // The destructor releases the strategy retained above, so a failed init leaves no
        // reference behind.
        delete page;
        return nullptr;
    }
    page->autorelease();
    return page;
}

// A page that never entered still holds what it was given.
EmailCaptureLayer::~EmailCaptureLayer() { releaseHeld(); }

// Runs on exit and again on destruction. Clearing the pointers makes the second run harmless;
// without that the objects would be released twice.
void EmailCaptureLayer::releaseHeld() {
    if (_completionTarget) _completionTarget->release();
    _completionTarget = nullptr;
    if (_strategy) _strategy->release();
    _strategy = nullptr;
}

void EmailCaptureLayer::setCompletionTarget(engine::Ref* target) {
    // Retaining the new target before releasing the old one matters when they are the same object:
    // with a count of 1 it goes to 2 and back, where the other order would destroy it.
    if (target) target->retain();
    if (_completionTarget) _completionTarget->release();
    _completionTarget = target;
}

void EmailCaptureLayer::setStrategy(EmailCaptureStrategy* strategy) {
    if (strategy) strategy->retain();
    if (_strategy) _strategy->release();
    _strategy = strategy;
}

bool EmailCaptureLayer::init() {
    if (!ZorvantaLayerBase::init()) return false;
    const engine::Size size = getVisibleSize();
    addBackground();
    // Created empty, because addFormAndMessage finds it by its tag and fills it in; it must
    // therefore be added before that call. The font size follows the window's width: 20 at 1024,
    // 40 at 2048.
    if (engine::Label* message = createGameLabel("", kPageFont, size.width * 20 / 1024)) {
        message->setPosition(engine::Vec2(size.width * 0.5f, size.height * 0.9f));
        addChild(message, 3, kMessageTag);
    }
    const char* note = "*zorvanta is a signatory of the Student Privacy Pledge. We will not publish, share, sell or "
                       "spam your email address.";
    if (engine::Label* privacy =
            createGameLabel(LocalizationSystem::localize(note)->getCString(), kPageFont, size.width * 15 / 1024)) {
        privacy->setPosition(engine::Vec2(size.width * 0.5f, size.height * 0.25f));
        // One line in English; a longer translation wraps inside the window
        // rather than running past both its edges.
        privacy->setMaxLineWidth(size.width * 0.95f);
        privacy->setAlignment(engine::TextHAlignment::CENTER);
        addChild(privacy, 3, kPrivacyNoteTag);
    }
    setTouchEnabled(true);
    addFormAndMessage();
    return true;
}

void EmailCaptureLayer::addBackground() {
    // Lets the method be called again: the old background goes before the new one takes its tag.
    removeChildByTag(kBackgroundTag);
    engine::Sprite* background = ZorvantaUtil::getInstance()->createPopupBackground();
    if (!background) {
        gameLog("The e-mail page's background is missing");
        return;
    }
    const engine::Size size = getVisibleSize();
    const engine::Size own = background->getContentSize();
    // The larger ratio covers the whole window, and the excess runs past the edges. A 500 by 500
    // picture in a 1000 by 500 window has ratios 2 and 1 and is scaled by 2. An empty picture is
    // left unscaled, which avoids a division by zero.
    if (own.width > 0 && own.height > 0) background->setScale(std::max(size.width / own.width, size.height / own.height));
    background->setPosition(engine::Vec2(size.width / 2, size.height / 2));
    addChild(background, 1, kBackgroundTag);
    setBackground(background);
}

void EmailCaptureLayer::addSubscribeForm() {
    SubscribeMe* form = SubscribeMe::create();
    if (!form) return;
    const engine::Size size = getVisibleSize();
    form->setFormOrigin(engine::Vec2(size.width / 10, size.height * 0.83f));
    // The casts turn methods of this class into the general selector type, so these selectors may
    // be called only on an EmailCaptureLayer.
    form->setOnSubscribed(static_cast<SEL_CallFunc>(&EmailCaptureLayer::onSubscribed));
    form->setOnSkip(static_cast<SEL_CallFunc>(&EmailCaptureLayer::onSkipped));
    // Without a strategy the gate is not required.
    form->setGateRequired(_strategy && _strategy->shouldUseParentalGate());
    addChild(form, 2, kFormTag);
}

void EmailCaptureLayer::addFormAndMessage() {
    addSubscribeForm();
    auto* message = dynamic_cast<engine::Label*>(getChildByTag(kMessageTag));
    // The strategy returns a key, which is translated here. Without a strategy, or if the label
    // could not be made, the text is left alone.
    if (message && _strategy) message->setString(LocalizationSystem::localize(_strategy->getMessage())->getCString());
}

void EmailCaptureLayer::onEnter() {
    // The base class goes first so that the children have entered and the form's button exists by
    // the time it is looked up.
    ZorvantaLayerBase::onEnter();
    engine::Node* form = getChildByTag(kFormTag);
    const std::string title = _strategy ? _strategy->getButtonTitle() : "";
    if (!form || title.empty()) return;
    // The form lays its button out inside its container as it enters.
    engine::Node* button = form->getChildByTag(SubscribeMe::kButtonTag);
    if (!button) {
        if (engine::Node* container = form->getChildByTag(SubscribeMe::kContainerTag)) {
            button = container->getChildByTag(SubscribeMe::kButtonTag);
        }
    }
    auto* icon = dynamic_cast<IconWithText*>(button);
    // The title is shown as it stands, with no translation lookup, so a strategy must return
    // finished text.
    if (icon && icon->getLabel()) icon->getLabel()->setString(title);
}

void EmailCaptureLayer::onExit() {
    ZorvantaLayerBase::onExit();
    // Also breaks the retain cycle that arises when the completion target owns this page.
    releaseHeld();
}

void EmailCaptureLayer::onSubscribed() {
    trackPageEvent("EmailReportSubscribedFlow2");
    // The action runs on this page, which is what the captured pointer relies on. If the page has
    // left the stage before the delay is over, onExit has cleared the target and complete does
    // nothing.
    runAction(engine::Sequence::create(engine::DelayTime::create(kCompletionDelay),
                                       engine::CallFunc::create([this]() { complete(); }), nullptr));
}

void EmailCaptureLayer::onSkipped() {
    trackPageEvent("EmailReportSkipped");
    complete();
}

void EmailCaptureLayer::complete() {
    // Both halves must be set, and the selector has to be a method of the target's real class.
    // Nothing follows the call, so the target may remove the page from within it.
    if (_completionTarget && _completionSelector) (_completionTarget->*_completionSelector)();
}
