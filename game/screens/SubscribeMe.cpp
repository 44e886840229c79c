/*
 * Signs a parent's e-mail address up for progress reports and runs the form that asks for it. A
 * press on the submit button reads the field, checks the address, passes a parental gate if one is
 * required, then stores the address and sends one request to a message queue. The HTTP status
 * returns through a callback that chooses the alert and tells the parent node. After each change
 * the form is rebuilt from the stored parent user, so storage decides whether the field or the
 * known address appears. Children are found by tag, and onEnter must first create the container
 * they hang in.
 */
#include "game/screens/SubscribeMe.h"

#include "engine/renderer/EngineServices.h"
#include "engine/foundation/Base64.h"
#include "engine/foundation/NotificationCenter.h"
#include "engine/foundation/__Dictionary.h"
#include "engine/platform/NativeAlert.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/Touch.h"
#include "engine/text/Label.h"
#include "engine/ui/CheckBox.h"
#include "engine/ui/Scale9Sprite.h"
#include "game/analytics/EventTracker.h"
#include "game/analytics/Listener.h"
#include "game/shell/AppConfiguration.h"
#include "game/shell/GameLabel.h"
#include "game/shell/IconWithText.h"
#include "game/shell/LocalizationSystem.h"
#include "game/shell/NumericParentalGateScene.h"
#include "game/base/FrameInstance.h"
#include "game/base/GameLog.h"
#include "game/base/ProductVariant.h"
#include "game/base/ServerSettings.h"
#include "game/base/SocialShareInfo.h"
#include "game/base/ZorvantaColor.h"
#include "game/data/Session.h"
#include "game/data/UserFacade.h"
#include "game/data/UserModel.h"
#include "game/screens/CustomUIButton.h"
#include "game/screens/ParentAreaSettings.h"
#include "game/screens/PressState.h"
#include "game/screens/UnderlinedLabel.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <regex>

// --- the sign-up ---------------------------------------------------------------------

EmailSubscriptionManager* EmailSubscriptionManager::getInstance() {
    // The local static is set up on the first call only; later calls return the same pointer, and
    // nothing here releases it.
    static EmailSubscriptionManager* instance = createRetained<EmailSubscriptionManager>();
    return instance;
}

// Saves first, then reads the parent user back to see whether the save took. If the stored address
// equals the given one, the sign-up goes through the stored user; if not, it is sent directly for
// the given address. A null email skips the comparison and signs up whatever real address the
// parent user holds.
void EmailSubscriptionManager::subscribe(engine::__String* email, bool withNews,
                                         const ZorvantaHttpClient::Answer& onAnswer) {
    Session::getInstance()->setParentEmail(email, withNews);
    // A save the database refused leaves an earlier address stored: the
    // sign-up is for the address the parent typed, never that one.
    UserModel* parent = email ? UserFacade::getInstance()->getOrCreateParentUser() : nullptr;
    if (email && !(parent && parent->getEmail() && parent->getEmail()->_string == email->_string)) {
        gameLog("Starting actual subscription!");
        // A false result means nothing was sent and onAnswer was not called, so the 0 is reported
        // here. The form waits for this answer to take its activity indicator down.
        if (!sendSubscriptionFor(email->_string, withNews, onAnswer) && onAnswer) onAnswer(0);
        return;
    }
    subscribeCurrentUser(onAnswer);
}

void EmailSubscriptionManager::subscribeCurrentUser(const ZorvantaHttpClient::Answer& onAnswer) {
    // Log lines kept word for word: support reads them in crash reports.
    gameLog("Starting actual subscription!");
    UserModel* user = UserFacade::getInstance()->getOrCreateParentUser();
    // The order matters: a placeholder address stops at hasRealEmail, and the sending call comes
    // last. On success the method returns early, so that onAnswer does not also get the 0 below.
    if (user && user->hasRealEmail() && sendSubscription(user, onAnswer)) {
        gameLog("DONE subscription!");
        return;
    }
    if (onAnswer) onAnswer(0);
}

bool EmailSubscriptionManager::unsubscribe() {
    Session::getInstance()->resetParentEmail();
    return true;
}

std::string EmailSubscriptionManager::replaceAll(std::string text, const std::string& from, const std::string& to) {
    // An empty search text is found at every position, so the loop below would never end.
    if (from.empty()) return text;
    size_t at = 0;
    while ((at = text.find(from, at)) != std::string::npos) {
        text.replace(at, from.size(), to);
        // Steps over the inserted text so that it is not searched itself: replacing "a" by "aa" in
        // "ba" gives "baa" and ends, while staying at the same place would match again for ever.
        at += to.size();
    }
    return text;
}

std::string EmailSubscriptionManager::subscriptionUrl(const std::string& email, const std::string& list,
                                                      const std::string& product) {
    // The queue's reader parses these five lines; kept word for word.
    std::string message = "##list_name##\n##email##\ngroups: ##groups_csv##\nid: 7673\nname: Source App";
    // Each call works on the result of the one before, so a later marker would also be found
    // inside a value already filled in. The form's address pattern admits no "#", so an address
    // typed there cannot hold one.
    message = replaceAll(message, "##list_name##", list);
    message = replaceAll(message, "##email##", email);
    message = replaceAll(message, "##groups_csv##", product);
    char* encoded = nullptr;
    engine::Base64Utils::encode(reinterpret_cast<const unsigned char*>(message.data()),
                                static_cast<unsigned int>(message.size()), &encoded);
    // The encoder hands over a buffer that this method must free. It is copied first; a null
    // buffer becomes an empty text, and freeing null does nothing.
    const std::string base64 = encoded ? encoded : "";
    std::free(encoded);
    // Percent-encoded, so that "+", "/" and "=" reach the queue as sent: a
    // "+" read as a space would garble the address.
    return replaceAll(parentarea::subscriptionQueueUrl() +
                          "?Action=SendMessage&MessageBody=##encoded_message##&Version=2012-11-05",
                      "##encoded_message##", percentEncode(base64));
}

bool EmailSubscriptionManager::sendSubscription(UserModel* user, const ZorvantaHttpClient::Answer& onAnswer) {
    if (!user || !user->hasRealEmail() || !user->getEmail()) return false;
    // The stored choice may be null: that counts like 0 and leads to the list "Reports only",
    // while any other number leads to "Reports & Updates".
    const engine::__Integer* offers = user->getIsWithOffers();
    return sendSubscriptionFor(user->getEmail()->_string, offers && offers->getValue() != 0, onAnswer);
}

bool EmailSubscriptionManager::sendSubscriptionFor(const std::string& email, bool withOffers,
                                                   const ZorvantaHttpClient::Answer& onAnswer) {
    // Leaves without calling onAnswer, so whoever gets false has to report the failure itself, as
    // subscribe and subscribeCurrentUser do with a 0.
    if (email.empty()) return false;
    const std::string list = withOffers ? "Reports & Updates" : "Reports only";
    const std::string url = subscriptionUrl(email, list, AppIdentity::getInstance().displayName);
    // The query carries the address: only the queue's address is logged.
    gameLog("Request; %s", parentarea::withoutQuery(url).c_str());
    gameLog("Actual Send request to the email group!");
    // The true below says only that the request was handed to the client; whether the queue took
    // it is known from the status onAnswer receives.
    ZorvantaHttpClient::getInstance()->sendRequest(url, "", 0, nullptr, onAnswer);
    return true;
}

// --- the form ----------------------------------------------------------------------

namespace {

// Kept apart from the name because the button widget takes the two separately, while
// keepButtonInWindow joins them itself to measure the same picture.
const char* const kButtonPictureFormat = "Assets/image/zorvanta/report/%s.png";
const char* const kButtonPictureName = "student-Button";
// The button stands this share of the width right of the form's origin.
constexpr float kButtonOffset = 0.675f;

// The height the button's picture is shown at.
float buttonPictureHeight(const engine::Size& visible) {
    // With a window 850 high this gives 85 on a tablet and 100 on other devices. Measuring and
    // drawing both use it, so the width reserved for the button is the width it gets.
    return visible.height / (ZorvantaUtil::getInstance()->isTablet() ? 10.0f : 8.5f);
}

} // namespace

SubscribeMe* SubscribeMe::create() {
    return createAutoreleased<SubscribeMe>();
}

SubscribeMe::~SubscribeMe() {
    // Setting null releases the title still held. Inside a destructor the virtual call resolves to
    // this class's own setter.
    setButtonTitle(nullptr);
}

void SubscribeMe::setButtonTitle(engine::__String* title) {
    // The new title is retained before the old one is released, so that setting the same title
    // again cannot drop its last reference in between.
    if (title) title->retain();
    if (_buttonTitle) _buttonTitle->release();
    _buttonTitle = title;
}

ZorvantaLayerBase* SubscribeMe::parentLayer() {
    // Gives null when there is no parent or the parent is another kind of node, so callers test
    // the result.
    return dynamic_cast<ZorvantaLayerBase*>(getParent());
}

// Runs the selector on the parent node without checking its type: what is passed to setOnSkip or
// setOnSubscribed must be a method of the node this form is added to directly. A null selector or
// a form without a parent does nothing.
void SubscribeMe::callOnParent(SEL_CallFunc selector) {
    engine::Node* parent = getParent();
    if (selector && parent) (parent->*selector)();
}

void SubscribeMe::onEnter() {
    ZorvantaLayerBase::onEnter();
    setTouchEnabled(true);
    const engine::Size visible = getVisibleSize();
    // Must come before anything is placed, since the container, the button and "Maybe Later" all
    // take their positions from the form's origin.
    keepButtonInWindow();
    // The layer can enter more than once; without this a second container with the same tag would
    // join the first, and lookups by tag could reach the old one.
    removeChildByTag(kContainerTag);
    engine::Node* container = engine::Node::create();
    container->setTag(kContainerTag);
    container->setPosition(engine::Vec2(_formOrigin.x - visible.width / 50, _formOrigin.y - visible.height / 48));
    container->setContentSize(engine::Size(visible.width * 0.6f, visible.height / 3));
    addChild(container);
    refresh();
}

void SubscribeMe::keepButtonInWindow() {
    char path[128];
    std::snprintf(path, sizeof path, kButtonPictureFormat, kButtonPictureName);
    engine::Sprite* picture = engine::Sprite::create(path);
    // Without a usable picture the origin stays as it was set; a height of zero would otherwise be
    // divided by below.
    if (!picture || picture->getContentSize().height <= 0) return;
    const engine::Size visible = getVisibleSize();
    // Half the width at the shown size, because the button's position is taken as its middle. A
    // picture of 400 by 200 shown 80 high is 160 wide, which gives 80.
    const float halfWidth = picture->getContentSize().width * buttonPictureHeight(visible) /
                            picture->getContentSize().height / 2;
    // The origin a short heading gives (another language's) would put the
    // button past the window's right edge: the form moves left as far as
    // that needs, keeping the margin "Maybe Later" keeps.
    const float margin = visible.width / 50;
    // The smaller value wins, so the form moves left or stays. With a window 1000 wide and a half
    // width of 80 the limit is 1000 - 20 - 80 - 675 = 225: an origin at 300 becomes 225, one at
    // 100 is kept. Running it again on re-entry changes nothing more.
    _formOrigin.x = std::min(_formOrigin.x, visible.width - margin - halfWidth - kButtonOffset * visible.width);
}

void SubscribeMe::onExit() {
    ZorvantaLayerBase::onExit();
    engine::__NotificationCenter::getInstance()->removeAllObservers(this);
    setTouchEnabled(false);
}

// Removes whatever the last call built and builds one of two faces: the stored address with
// "Unsubscribe", or the empty field with the submit button and the options. Before the first
// onEnter there is no container and the call does nothing.
void SubscribeMe::refresh() {
    engine::Node* container = getChildByTag(kContainerTag);
    if (!container) return;
    UserModel* parent = UserFacade::getInstance()->getOrCreateParentUser();
    // The field and the options hang in the container, the button and "Maybe Later" in the layer
    // itself, so each pair has to be removed from its own parent.
    container->removeChildByTag(kFieldTag);
    container->removeChildByTag(kOptionsTag);
    removeChildByTag(kButtonTag);
    removeChildByTag(kMaybeLaterTag);
    if (parent && parent->hasRealEmail() && parent->getEmail()) {
        char text[512];
        // A longer text is cut to 511 characters and still ends properly, since snprintf never
        // writes past the size it is given.
        std::snprintf(text, sizeof(text), "%s  <%s>", LocalizationSystem::localize("Email:")->getCString(),
                      parent->getEmail()->getCString());
        if (engine::Label* label = createGameLabel(text, fontDefault()->getCString(), fontSizeNormal())) {
            label->setTextColor(engine::Color4B::WHITE);
            label->setAnchorPoint(engine::Vec2(0.0f, 0.5f));
            // The label carries the same tag as the edit box, so the next refresh removes
            // whichever is there. Code that wants the edit box casts the child and gets null for
            // this label.
            label->setTag(kFieldTag);
            container->addChild(label);
        }
        addButton(LocalizationSystem::localize("Unsubscribe"),
                  static_cast<engine::SEL_CallFuncO>(&SubscribeMe::onUnsubscribeTouched));
        return;
    }
    addEditBox(container);
    // A title set by the owner replaces the default on this face only; the "Unsubscribe" button
    // keeps its own text.
    addButton(_buttonTitle ? _buttonTitle : LocalizationSystem::localize("Get Reports"),
              static_cast<engine::SEL_CallFuncO>(&SubscribeMe::onGetReportsTouched));
    addOptions(container);
}

void SubscribeMe::addEditBox(engine::Node* container) {
    const engine::Size visible = getVisibleSize();
    engine::ui::Scale9Sprite* background =
        engine::ui::Scale9Sprite::create("Assets/image/zorvanta/controls/patch9_1.png");
    CustomUIEditBox* box =
        background ? CustomUIEditBox::create(engine::Size(visible.width * 0.55f, visible.height / 12), background)
                   : nullptr;
    // The rest of the form is still built without the field; a press on the submit button then
    // finds no edit box and does nothing.
    if (!box) {
        gameLog("the e-mail field cannot be made: its picture is missing");
        return;
    }
    box->setAnchorPoint(engine::Vec2(0.0f, 0.5f));
    box->setInputMode(engine::ui::EditBox::InputMode::EMAIL_ADDRESS);
    box->setInputFlag(engine::ui::EditBox::InputFlag::SENSITIVE);
    box->setDelegate(this);
    box->setPlaceHolder(LocalizationSystem::localize("Email Address")->getCString());
    // Dark enough to read on the light field (the edit box's own grey is not).
    box->setPlaceholderFontColor(engine::Color3B(60, 60, 60));
    box->setColor(engine::Color3B::WHITE);
    box->setFontColor(engine::Color3B::BLACK);
    box->setFontSize(fontSizeSmall());
    box->setPlaceholderFontSize(fontSizeSmall());
    box->setTag(kFieldTag);
    box->setPosition(engine::Vec2::ZERO);
    container->addChild(box);
    openKeyboardLater();
}

// The field is looked up again when the timer fires, not captured, because a refresh within that
// half second may have removed it or put the address label in its place.
void SubscribeMe::openKeyboardLater() {
    scheduleOnce(
        [this](float) {
            engine::Node* container = getChildByTag(kContainerTag);
            auto* box = container ? dynamic_cast<CustomUIEditBox*>(container->getChildByTag(kFieldTag)) : nullptr;
            // The box is hidden while the parental gate is up, and the keyboard must not open over
            // the gate then.
            if (box && box->isVisible()) box->openKeyboard();
        },
        0.5f, "openKeyboard");
}

void SubscribeMe::addOptions(engine::Node* container) {
    const engine::Size visible = getVisibleSize();
    engine::Node* options = engine::Node::create();
    options->setContentSize(engine::Size(visible.width, visible.height / 5));
    options->setPosition(engine::Vec2(0.0f, -visible.height / 8));
    options->setTag(kOptionsTag);
    container->addChild(options);
    engine::Label* news =
        createGameLabel(LocalizationSystem::localize("Get info on new products, learning activities, free stuff and more")
                            ->getCString(),
                        fontDefault()->getCString(), 0.83f * static_cast<float>(fontSizeSmall()));
    if (news) {
        // The text takes the left half of the window, which leaves the check box at 0.55 of the
        // width clear of it.
        news->setDimensions(visible.width / 2, 0.0f);
        news->setTextColor(engine::Color4B::WHITE);
        news->setAnchorPoint(engine::Vec2(0.0f, 0.5f));
        options->addChild(news);
    }
    if (engine::ui::CheckBox* check = ZorvantaUtil::getInstance()->createCheckBox()) {
        // News starts as chosen, in line with confirmSubscription, which also assumes true when it
        // finds no check box.
        check->setSelected(true);
        const float width = check->getContentSize().width;
        const float wanted = visible.width / (ZorvantaUtil::getInstance()->isTablet() ? 20.0f : 12.0f);
        // Scales the box to a share of the window whatever its picture's size: on a phone 1200
        // wide the target is 100, so a picture 50 wide is doubled. A width of zero leaves the
        // scale alone.
        if (width > 0) check->setScale(wanted / width);
        check->setPosition(engine::Vec2(visible.width * 0.55f, 0.0f));
        check->setTag(kNewsCheckBoxTag);
        options->addChild(check);
    }
    // The label is made only if a skip selector is already set, so the owner has to set it before
    // the form enters or refreshes.
    if (_onSkip) {
        if (engine::Node* later = createUnderlinedLabel(LocalizationSystem::localize("Maybe Later")->getCString())) {
            later->setTag(kMaybeLaterTag);
            // The text runs right from its position: on a narrow screen it
            // moves left until it ends a margin inside the right edge.
            const float margin = visible.width / 50;
            // In a window 1000 wide the usual place is 750. A text 200 wide could start as far
            // right as 780 and stays at 750; one 300 wide has to start at 680.
            const float x =
                std::min(visible.width * 0.75f, visible.width - margin - later->getContentSize().width);
            // This label is a child of the layer, so the form's origin is added here. In a window
            // 480 high it lies 80 below the origin, 10 lower than the options row at 10 + 60.
            later->setPosition(engine::Vec2(x, _formOrigin.y - visible.height / 24 - visible.height / 8));
            addChild(later);
        }
    }
}

void SubscribeMe::addButton(engine::__String* title, engine::SEL_CallFuncO handler) {
    const engine::Size visible = getVisibleSize();
    IconWithText* button = IconWithText::create();
    // The button stands in the layer's coordinates and repeats the container's drop of a 48th of
    // the height, which keeps it level with the field. If it cannot be built, the form goes on
    // without one.
    if (!button ||
        !button->initWithIconAndLabel(title, fontLatoBlack(), static_cast<int>(scaleToDesignWidth(38)),
                                      engine::Vec2(_formOrigin.x + kButtonOffset * visible.width,
                                                   _formOrigin.y - visible.height / 48),
                                      kButtonTag, engine::Color3B::WHITE, ZorvantaColor::createBlack(), 1,
                                      engine::__String::create(kButtonPictureName),
                                      engine::__String::create(kButtonPictureFormat))) {
        return;
    }
    button->addToParent(this, 1);
    float iconScale = 1.0f;
    if (engine::Sprite* icon = button->getIconSprite()) {
        const float height = icon->getContentSize().height;
        if (height > 0) iconScale = buttonPictureHeight(visible) / height;
    }
    // A first pass with a provisional title scale of 0.75, which stays in force when the icon is
    // missing or the title has no width to measure.
    button->setScales(iconScale, 0.75f);
    engine::Sprite* icon = button->getIconSprite();
    engine::Label* label = button->getLabel();
    if (icon && label && label->getContentSize().width > 0) {
        // Fits the title to nine tenths of the drawn icon. An icon 400 wide at scale 0.4 is drawn
        // 160 wide, so the title may take 144; a title measuring 288 gets the scale 0.5.
        button->setScales(iconScale,
                          0.9f * icon->getContentSize().width * iconScale / label->getContentSize().width);
    }
    button->setOpacities(180.0f / 255.0f, 1.0f);
    button->setTarget(this);
    button->setPressSelector(handler);
}

bool SubscribeMe::onTouchBegan(engine::Touch* touch, engine::Event* event) {
    engine::Node* later = getChildByTag(kMaybeLaterTag);
    // The selector is tested as well as the label, because the owner may have cleared it since the
    // label was built.
    if (later && _onSkip) {
        const engine::Vec2 at = convertToNodeSpace(touch->getLocation());
        const engine::Size size = later->getContentSize();
        // The touch area is three times the text's size and centred on its position, to make a
        // small line easy to hit. A text of 100 by 20 at (500, 60) answers from 350 to 650 across
        // and from 30 to 90 up.
        const engine::Rect box(later->getPositionX() - 1.5f * size.width, later->getPositionY() - 1.5f * size.height,
                               3.0f * size.width, 3.0f * size.height);
        if (box.containsPoint(at)) {
            callOnParent(_onSkip);
            // Claims the touch and returns at once, so the base class does not handle it too after
            // the owner has been told to skip.
            return true;
        }
    }
    return ZorvantaLayerBase::onTouchBegan(touch, event);
}

void SubscribeMe::disableTouchFor(engine::Ref* sender) {
    setTouchEnabled(false);
    // Passed on upwards so that the screen around the form stops taking touches as well. Each call
    // needs its enableTouchFor, which undoes both levels.
    if (ZorvantaLayerBase* parent = parentLayer()) parent->disableTouchFor(sender);
}

void SubscribeMe::enableTouchFor(engine::Ref* sender) {
    setTouchEnabled(true);
    if (ZorvantaLayerBase* parent = parentLayer()) parent->enableTouchFor(sender);
}


void SubscribeMe::onGetReportsTouched(engine::Ref* state) {
    // The handler is called with the state of the press; acting on its beginning alone makes one
    // press submit once.
    if (!isPressBegan(state)) return;
    playClickSound(this);
    engine::Node* container = getChildByTag(kContainerTag);
    if (auto* box = container ? dynamic_cast<CustomUIEditBox*>(container->getChildByTag(kFieldTag)) : nullptr) {
        subscribeUser(box);
    }
}

void SubscribeMe::onUnsubscribeTouched(engine::Ref* state) {
    if (!isPressBegan(state)) return;
    playClickSound(this);
    unsubscribeUser();
}

std::string SubscribeMe::toLower(const std::string& text) {
    std::string out = text;
    for (char& c : out) {
        // Changes the 26 ASCII letters only, whatever the locale: "R" lies 17 after "A" and
        // becomes "r", 17 after "a". Bytes of other UTF-8 characters pass through unchanged.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// The whole text must match: a name part, "@", a domain, and a last part of two to four letters.
// An address ending in ".co.uk" or ".info" passes, one ending in ".museum" does not. The pattern
// is compiled once, on the first call.
bool SubscribeMe::isValidEmail(const std::string& lowerCased) {
    // Kept as the pattern the sign-up has always accepted.
    static const std::regex kPattern(
        "^[_A-Za-z0-9-+]+(\\.[_A-Za-z0-9-+]+)*@[A-Za-z0-9-+]+(\\.[A-Za-z0-9-+]+)*(\\.[A-Za-z]{2,4})$",
        std::regex::ECMAScript);
    // An address is short; a long text is refused before the pattern runs,
    // so that backtracking stays bounded.
    if (lowerCased.size() > 254) return false;
    return std::regex_match(lowerCased, kPattern);
}

bool SubscribeMe::subscribeUser(CustomUIEditBox* box) {
    if (!box) return false;
    // A null text from the box counts as empty, which the pattern refuses, so the parent sees the
    // alert for a wrong address.
    const std::string typed = box->getText() ? box->getText() : "";
    if (!isValidEmail(toLower(typed))) {
        engine::NativeAlert::show(LocalizationSystem::localize("Invalid Email")->getCString(),
                                  LocalizationSystem::localize("Please enter a valid email address")->getCString(),
                                  "Ok");
        return false;
    }
    if (!_gateRequired) {
        confirmSubscription(engine::__String::create(typed));
        return true;
    }
    NumericParentalGateScene* gate = ServerSettings::getInstance()->buildDefaultParentalGate();
    engine::Scene* scene = engine::services().runningScene;
    if (!gate || !scene) {
        gameLog("No parental gate could be built; the address is not stored");
        return false;
    }
    // From here until one of the gate's callbacks runs, the form is out of use: field hidden,
    // keyboard closed, touches off here and in the parent layer. Both callbacks must undo this, or
    // the form would stay dead.
    box->setVisible(false);
    box->closeKeyboard();
    disableTouchFor(this);
    // The callbacks may run after the form has left the scene, so they hold references to it and
    // to the box. The held box is typed as a plain Ref, which is why the raw pointer is captured
    // beside it for the calls.
    auto self = holdReference(this);
    auto heldBox = holdReference(static_cast<engine::Ref*>(box));
    gate->show(
        engine::__String::create("parentalGateForContactUs"),
        [self, box, heldBox](engine::__String*) {
            // The sign-up reads the text first and clears the field itself. It only schedules the
            // refresh, so this box is still the form's field when it is shown again two lines
            // down.
            self->confirmSubscription(engine::__String::create(box->getText() ? box->getText() : ""));
            self->enableTouchFor(self.get());
            box->setVisible(true);
        },
        [self, box, heldBox]() {
            // The gate was not passed: nothing is stored or sent, and the typed text is still in
            // the field.
            self->enableTouchFor(self.get());
            box->setVisible(true);
        },
        []() {});
    scene->addChild(gate, kParentalGateZ);
    return true;
}

bool SubscribeMe::confirmSubscription(engine::__String* email) {
    const std::string typed = email ? email->_string : std::string();
    bool withNews = true;
    if (engine::Node* container = getChildByTag(kContainerTag)) {
        engine::Node* options = container->getChildByTag(kOptionsTag);
        if (auto* check = options ? dynamic_cast<engine::ui::CheckBox*>(options->getChildByTag(kNewsCheckBoxTag))
                                  : nullptr) {
            // Read now because the refresh scheduled below removes the options, and the check box
            // with them.
            withNews = check->isSelected();
        }
    }
    // Kept word for word apart from the address, which never reaches a log.
    gameLog("IS EMAIL: %s and is Subscribed: %d", typed.empty() ? "not set" : "set", withNews ? 1 : 0);
    // Stays up until onAnswer runs. That relies on subscribe answering in every case, with a 0
    // when nothing could be sent.
    showActivityIndicator();
    // The callback holds the form, so an answer that arrives after the parent has left the screen
    // still finds a live object.
    auto self = holdReference(this);
    EmailSubscriptionManager::getInstance()->subscribe(engine::__String::create(toLower(typed)), withNews,
                                                       [self](int status) { self->onAnswer(status); });
    engine::__Dictionary* event = zorvanta::analytics::Listener::getInstance()->createEvent("EmailAdded");
    if (event) {
        // The event and the app configuration get the address as typed, while the store and the
        // queue got the lower-cased one above; the two spellings can differ.
        event->setObject(engine::__String::create(typed), "Email");
        engine::__NotificationCenter::getInstance()->postNotification("RaiseEvent", event);
    }
    // Refreshing at once would remove the button whose press handler may still be running, and the
    // box that the gate's callback is about to show.
    scheduleOnce([this](float) { refresh(); }, 0.5f, "refresh");
    if (engine::Node* container = getChildByTag(kContainerTag)) {
        if (auto* box = dynamic_cast<CustomUIEditBox*>(container->getChildByTag(kFieldTag))) box->setText("");
    }
    zorvanta::configuration::AppConfiguration::getInstance()->setUserEmail(typed);
    return true;
}

void SubscribeMe::onAnswer(int status) {
    // Any status from 200 to 299 counts as accepted. All others, including the 0 for no answer or
    // nothing sent, lead to the alert to try again.
    if (status >= 200 && status < 300) {
        EventTracker::getInstance()->trackEventWithStrings("Parent", "EmailReportSubscribed", "Unknown");
        engine::NativeAlert::show(LocalizationSystem::localize("Confirmation Required")->getCString(),
                                  LocalizationSystem::localize("Click on the link sent to verify your email id")
                                      ->getCString(),
                                  "Ok");
    } else {
        engine::NativeAlert::show(
            LocalizationSystem::localize("Try Again")->getCString(),
            LocalizationSystem::localize("The sign-up for the reports did not go through. Please try again later.")
                ->getCString(),
            "Ok");
    }
    // Reached after either alert, so a refused sign-up also clears the indicator and runs the
    // owner's selector.
    onSubscriptionFinished();
}

void SubscribeMe::onSubscriptionFinished() {
    // Comes before the owner's selector, which may take this form off the screen.
    hideActivityIndicator();
    callOnParent(_onSubscribed);
}

bool SubscribeMe::unsubscribeUser() {
    EmailSubscriptionManager::getInstance()->unsubscribe();
    EventTracker::getInstance()->trackEventWithStrings("Parent", "EmailReportUnsubscribed", "Unknown");
    engine::NativeAlert::show(
        LocalizationSystem::localize("Sorry to see you go")->getCString(),
        LocalizationSystem::localize(
            "You will no longer receive any progress reports for students registered on this device!")
            ->getCString(),
        "Ok");
    // Delayed for the same reason as after a sign-up: the "Unsubscribe" button is still handling
    // its press and would be removed by the refresh.
    scheduleOnce([this](float) { refresh(); }, 1.0f, "refresh");
    zorvanta::configuration::AppConfiguration::getInstance()->setUserEmail("");
    return true;
}
