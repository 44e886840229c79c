/*
 * Runs the home screen from entry to exit. Entering shows the background and the character at once
 * and then waits for the settings notification, which queues buildHome to add the title, the
 * greeting, the buttons and the music. Presses in the corners arrive as boxed integers and lead to
 * pushed scenes, some of them behind a parental gate that showGate puts up. Leaving the stage
 * removes the observers, the character and the children, so coming back from a pushed scene builds
 * the screen anew. The fade-in time is a file-level value that the widget builders read, so it has
 * to be set before they run.
 */
#include "game/screens/Home.h"

#include "engine/actions/ActionEase.h"
#include "engine/actions/ActionComposite.h"
#include "engine/actions/ActionInterval.h"
#include "engine/renderer/EngineServices.h"
#include "engine/foundation/Scheduler.h"
#include "engine/foundation/__Integer.h"
#include "engine/platform/NativeAlert.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/text/Label.h"
#include "game/analytics/EventTracker.h"
#include "game/analytics/Listener.h"
#include "game/analytics/RatingController.h"
#include "game/shell/BaseParentalGateScene.h"
#include "game/shell/ButtonsPanelScene.h"
#include "game/shell/GameLabel.h"
#include "game/shell/IconWithText.h"
#include "game/shell/LocalizationSystem.h"
#include "game/shell/NumericParentalGateScene.h"
#include "game/base/FrameInstance.h"
#include "game/base/GameLog.h"
#include "game/base/ProductVariant.h"
#include "game/base/ServerSettings.h"
#include "game/base/SharedConstants.h"
#include "game/base/TimeZone.h"
#include "game/data/Session.h"
#include "game/data/StudentFacade.h"
#include "game/data/StudentModel.h"
#include "game/levels/characters/Quill.h"
#include "game/screens/CrossPromotionLayer.h"
#include "game/screens/LevelPickerScene.h"
#include "game/screens/ParentScene.h"

#include <cassert>
#include <cmath>

namespace {

ZorvantaUtil* homeUtil() { return ZorvantaUtil::getInstance(); }

// Seconds over which widgets built now fade in (see getFadeInDuration).
float fadeInDuration = 0.0f;

const char* const kActiveUserChanged = "active_user_changed";

void track(const char* category, const char* action) {
    EventTracker::getInstance()->trackEvent(engine::__String::create(category), engine::__String::create(action),
                                            nullptr);
}

// A boxed 1 counts as the press. A null pointer, another type or another number gives false, so
// handlers that start with this check act once per press and ignore the other states sent to them.
bool pressedDown(engine::Ref* value) {
    auto* boxed = dynamic_cast<engine::__Integer*>(value);
    return boxed && boxed->getValue() == 1;
}

// The corner button's icon scale: a ninth of the width.
float cornerIconScale(IconWithText* button, float width) {
    // For a window 900 wide and a picture 200 wide the result is 100 / 200 = 0.5. A missing or
    // zero-width picture gives 1 and so avoids a division by zero.
    engine::Sprite* icon = button->getIconSprite();
    const float own = icon ? icon->getContentSize().width : 0.0f;
    return own > 0 ? (width / 9) / own : 1.0f;
}

} // namespace

const char* homeMusicForEdition() {
    if (isCompensationFreeEdition() || isCompensationEdition()) {
        return "Game-Assets/audio/music/background/01 - Adventure Kid Game Pack II - Strange Land 2.mp3";
    }
    if (isFireWaterFreeEdition() || isFireWaterEdition()) {
        return "Game-Assets/audio/music/background/05 - Adventure Kid Game Pack I - The Market.mp3";
    }
    return "Game-Assets/audio/music/background/01 - Adventure Kid Game Pack I - The Mystery.aac";
}

engine::Scene* Home::createScene(bool fadeIn) {
    // Set before the layer exists, because the widgets that read it are built later, once the
    // settings have arrived. Passing false also ends a fade time left by an earlier home scene.
    fadeInDuration = fadeIn ? kFadeInSeconds : 0.0f;
    engine::Scene* scene = engine::Scene::create();
    Home* layer = Home::create();
    if (scene == nullptr || layer == nullptr) return nullptr;
    scene->addChild(layer, 1, "Home");
    // Puts the duration back to 0 after the fade-in period, so widgets built later, such as those
    // made on return from another scene, appear at full strength straight away.
    layer->scheduleOnce(ENG_SCHEDULE_SELECTOR(Home::stopFadeIn), kFadeInSeconds);
    return scene;
}

float Home::getFadeInDuration() { return fadeInDuration; }

Home* Home::create() { return createAutoreleased<Home>(); }

Home::~Home() {
    gameLog("+++ destroy"); // kept word for word: the log readers look for it
    // Covers a layer destroyed while it still holds a character; after onExit the pointer is
    // already null and this does nothing.
    setCharacter(nullptr);
}

// Owns one reference to the character. The new one is retained before the old one is released, so
// passing the character already held cannot drop its last reference. Null just lets go of the
// current one.
void Home::setCharacter(Quill* character) {
    if (character) character->retain();
    if (_character) {
        // The character and its skeleton node hold each other until cut apart.
        _character->releaseSkeletonListeners();
        _character->release();
    }
    _character = character;
}

bool Home::init() {
    if (!ZorvantaLayerBase::init()) return false;
    setName("Home");
    return true;
}

// --- entering and leaving ----------------------------------------------------------

void Home::onEnter() {
    ZorvantaLayerBase::onEnter();
    gameLog("############HOMEENTERE###############"); // kept word for word
    addBackground();
    // Needs the land strip from addBackground, whose position decides how high the character
    // stands.
    addCharacter();
    auto* centre = engine::__NotificationCenter::getInstance();
    centre->addObserver(this, ENG_CALLFUNCO_SELECTOR(Home::onActiveUserUpdated), kActiveUserChanged, nullptr);
    centre->addObserver(this, ENG_CALLFUNCO_SELECTOR(Home::onAfterSettingsRefreshed),
                        ServerSettings::kNotificationSettingsAvailable, nullptr);
    // Called after both observers are in place, so that a settings notification raised during this
    // call is not missed. The rest of the screen depends on that notification.
    ServerSettings::getInstance()->onSettingsRefreshed();
}

// Undoes what onEnter and buildHome set up. Pushing another scene brings the layer through here
// too, not just its end, so nothing built on the stage may be expected to survive until the next
// onEnter.
void Home::onExit() {
    ZorvantaLayerBase::onExit();
    auto* centre = engine::__NotificationCenter::getInstance();
    centre->removeObserver(this, ServerSettings::kNotificationSettingsAvailable);
    centre->removeObserver(this, kActiveUserChanged);
    if (_character) {
        // The animation is stopped while the reference is still held; setCharacter may free the
        // character.
        _character->stopAndHide();
        setCharacter(nullptr);
    }
    // The strip belongs to the children removed on the next line, so the pointer is cleared to
    // keep it from outliving the sprite.
    _land = nullptr;
    removeAllChildrenWithCleanup(true);
}

engine::Sprite* Home::addBackground() {
    setBackgroundImage(engine::__String::create(kBackgroundFile), 2);
    engine::Sprite* land = engine::Sprite::create(kLandFile);
    // Stored before the null check, so a missing picture also replaces an earlier pointer, and
    // addCharacter then takes 0 as the height of the land.
    _land = land;
    if (!land) {
        gameLog("The home screen's land strip %s is missing", kLandFile);
        return nullptr;
    }
    const engine::Size size = getVisibleSize();
    const float own = land->getContentSize().width;
    // Stretches the strip to the window's width and rests its lower edge on y = 0. A picture 500
    // by 100 in a window 1000 wide is scaled by 2 and centred at y = 100 * 2 / 2 = 100.
    if (own > 0) land->setScale(size.width / own);
    land->setPosition(engine::Vec2(size.width / 2, land->getContentSize().height * land->getScaleY() / 2));
    land->setName(kLandName);
    addChild(land, 0);
    return land;
}

// The main character thinking, twice its standard size, on the land strip;
// in the fire-water editions the water nozzle above it.
void Home::addCharacter() {
    Quill* quill = Quill::create();
    if (quill == nullptr) return;
    // The layer takes its reference before the skeleton is loaded; if loading fails, the same
    // setter with null lets the character go again.
    setCharacter(quill);
    if (!quill->initWithType(1)) {
        gameLog("Quill's skeleton is missing: the home screen shows no character");
        setCharacter(nullptr);
        return;
    }
    quill->addToParent(this, kCharacterZ);
    quill->applySizeType(0);
    engine::Node* skeleton = quill->getSkeletonNode();
    // Doubles the scale the skeleton has at this moment, so it must come after applySizeType, and
    // before the height below is measured.
    skeleton->setScale(skeleton->getScaleX() * 2);
    const engine::Size size = getVisibleSize();
    // This is the middle line of the strip, not its top, since the sprite is positioned by its
    // centre. With the strip centred at 100 and a character 300 high, the character is placed at y
    // = 100 + 150 = 250; without a strip it is placed at 150.
    const float landY = _land ? _land->getPositionY() : 0.0f;
    const float height = skeleton->getContentSize().height * skeleton->getScaleY();
    quill->setPosition(engine::Vec2(size.width * 0.25f, landY + height * 0.5f));
    quill->playSingleAnimation("idle_waiting_thinking", true);

    if (!isFireWaterFreeEdition() && !isFireWaterEdition()) return;
    engine::Sprite* nozzle = engine::Sprite::create(kNozzleFile);
    if (!nozzle) {
        gameLog("The water nozzle %s is missing", kNozzleFile);
        return;
    }
    // Sizes and places the nozzle by the character's target height. With 120 and a picture 80
    // wide, the scale is 120 / 3 / 80 = 0.5 and the nozzle sits 240 above the character's
    // position. The quarter turn then makes the picture's width run vertically.
    const float s = quill->getTargetHeight(0);
    const engine::Vec2 at = quill->getPosition();
    nozzle->setPosition(engine::Vec2(at.x, at.y + 2 * s));
    if (nozzle->getContentSize().width > 0) nozzle->setScale(s / 3 / nozzle->getContentSize().width);
    nozzle->setRotation(-90);
    nozzle->setName(kNozzleName);
    addChild(nozzle, kNozzleZ);
}

void Home::stopFadeIn(float) { fadeInDuration = 0.0f; }

// Hands the work to the scheduler, so it runs on the engine thread after the caller has returned
// rather than inside the notification that asked for it. The captured reference keeps the layer
// alive until then, and the work is captured by value because the caller's function object may be
// gone.
void Home::queueWhileOnStage(const std::function<void(Home*)>& work) {
    engine::Scheduler* scheduler = engine::services().scheduler;
    assert(scheduler && "the director owns the scheduler");
    auto self = holdReference(this);
    scheduler->performFunctionInEngineThread([self, work]() {
        // A scene pushed or replaced in the same frame took the layer off
        // the stage: nothing to build then.
        if (self->isRunning()) work(self.get());
    });
}

void Home::onAfterSettingsRefreshed(engine::Ref*) {
    queueWhileOnStage([](Home* home) { home->buildHome(); });
}

void Home::onActiveUserUpdated(engine::Ref*) {
    queueWhileOnStage([](Home* home) { home->showWelcome(); });
}

void Home::buildHome() {
    gameLog("onAfterSettingsRefreshed: Called in the callback"); // kept word for word
    // One build per entry: with the observer gone, a later settings refresh does not queue a
    // second set of widgets on top of this one. The next onEnter registers it again.
    engine::__NotificationCenter::getInstance()->removeObserver(this, ServerSettings::kNotificationSettingsAvailable);
    track("Home", "NotAutoNavigatedToLastScreen");
    gameLog("############Settings loaded now showing the home screen###############");
    track("Home", "NotAutoNavigatedToLastScreen");
    EventTracker::getInstance()->trackScreen(engine::__String::create("Home"), nullptr, nullptr);
    gameLog("Setting up the background");
    gameLog("Done with quill animations!");
    setTouchEnabled(true);
    // The change-player button comes first because its position is the measure for the others: the
    // title hangs from its height, and the parents' and settings buttons mirror it.
    const engine::Vec2 corner = addChangePlayerButton();
    addTitle(corner);
    StudentFacade* students = StudentFacade::getInstance();
    // With an empty learner list a default learner is made and set active before showWelcome looks
    // for one; otherwise the greeting would give way to the learner list.
    if (students && students->countAllStudents() == 0) {
        Session::getInstance()->setActiveStudent(
            students->fetchOrCreateStudent(engine::__String::create("learner"), 1));
    }
    showWelcome();
    gameLog("Adding buttons!");
    addMenuButtons();
    addParentSectionButton(corner);
    addOtherAppsButton();
    addSettingsButton(corner);
    playBackgroundMusic(engine::__String::create(homeMusicForEdition()));
    onHomeBuilt();
    engine::__NotificationCenter::getInstance()->postNotification("UserIdentifiedByEmail");
    gameLog("Home screen built");
}

void Home::addTitle(const engine::Vec2& corner) {
    engine::Sprite* title = engine::Sprite::create(kTitleFile);
    if (!title) {
        gameLog("The home screen's title %s is missing", kTitleFile);
        return;
    }
    const engine::Size size = getVisibleSize();
    // Makes the title half as wide as the window and sets its centre a quarter of its own height
    // below the corner button's. In a window 1000 wide, a picture 400 by 160 is scaled by 1.25 to
    // a height of 200, so its centre lies 50 below the corner.
    if (title->getContentSize().width > 0) title->setScale(size.width / 2 / title->getContentSize().width);
    const float scaledHeight = title->getContentSize().height * title->getScaleY();
    title->setPosition(engine::Vec2(size.width / 2, corner.y - scaledHeight / 4));
    title->setName(kTitleName);
    addChild(title, kTitleZ);
}

void Home::showWelcome() {
    // Both buildHome and a change of the active learner come here, so the earlier greeting goes
    // first; without this the labels would pile up. It also goes when no learner is found.
    removeChildByTag(kWelcomeTag);
    StudentFacade* students = StudentFacade::getInstance();
    StudentModel* student =
        students ? students->findByEntityId(Session::getInstance()->getActiveStudentId()) : nullptr;
    if (!student) {
        gameLog("Showing the prompt for new user");
        // The boxed 1 tells onChangeLearner that no tap is behind the call, so no click is played.
        // The list is asked for through the delayed call because buildHome still has its buttons
        // to add when this method returns.
        performSelectorAfterDelay(ENG_CALLFUNCO_SELECTOR(Home::onChangeLearner), engine::__Integer::create(1), 0);
        return;
    }
    gameLog("Adding the existing student to the home page");
    engine::__String* name = student->getFirstname();
    const std::string format = LocalizationSystem::localize("Welcome %s")->getCString();
    // The translated text serves as the format, so a translation has to keep exactly one %s for
    // the name. A learner without a first name is greeted with an empty one.
    engine::__String* text = engine::__String::createWithFormat(format.c_str(), name ? name->getCString() : "");
    engine::Label* label = createGameLabel(text->getCString(), fontShadowsIntoLight()->getCString(),
                                           static_cast<float>(fontSizeLarge()));
    if (!label) return;
    const bool compensation = isCompensationFreeEdition() || isCompensationEdition();
    label->setTextColor(compensation ? engine::Color4B(255, 255, 255, 255) : engine::Color4B(0, 0, 0, 255));
    label->enableOutline(engine::Color4B(0, 0, 0, 255), homeUtil()->isTablet() ? 2 : 1);
    const engine::Size size = getVisibleSize();
    label->setPosition(engine::Vec2(size.width / 2, size.height * 75 / 100));
    const float width = label->getContentSize().width;
    // Shrinks and never enlarges. In a window 1000 wide the limit is 700: a greeting 1400 wide is
    // scaled by 0.5, one 500 wide stays as it is.
    if (width > size.width * 0.7f) label->setScale(size.width * 0.7f / width);
    addChild(label, kCornerZ, kWelcomeTag);
}

// --- corner buttons ----------------------------------------------------------------

engine::Vec2 Home::addChangePlayerButton() {
    const engine::Size size = getVisibleSize();
    const float F = static_cast<float>(homeUtil()->getFontSize(homeUtil()->isTablet() ? 0.3f : 0.4f));
    IconWithText* button = IconWithText::create();
    const engine::Vec2 at(static_cast<int>(size.width * 0.9f), static_cast<int>(size.height * 0.9f));
    button->initWithIconLabelAndColor(engine::__String::create(""), fontCaveatBrush(), static_cast<int>(F), at,
                                      kChangePlayerTag, engine::Color3B(0, 0, 0),
                                      engine::__String::create("change_player"), engine::__String::create("%s.png"));
    // The scale is worked out from the picture's own width, so it has to follow the init call that
    // gives the button its picture.
    button->setScales(cornerIconScale(button, size.width), getLabelScale(button));
    fadeInIconWithText(button, 180.0f / 255.0f, 1.0f);
    button->setTarget(this);
    button->setPressSelector(ENG_CALLFUNCO_SELECTOR(Home::onChangePlayerPressed));
    button->addToParent(this, kCornerZ);
    // Callers place other widgets from this value, so moving this button also moves the title, the
    // parents' button and the settings button.
    return button->getIconPosition();
}

engine::Vec2 Home::addSettingsButton(const engine::Vec2& corner) {
    const engine::Size size = getVisibleSize();
    IconWithText* button = IconWithText::create();
    button->initWithIconLabelAndColor(engine::__String::create(""), nullptr, 0, engine::Vec2(corner.x, 0),
                                      kSettingsTag, engine::Color3B(0, 0, 0), engine::__String::create("settings"),
                                      engine::__String::create("%s.png"));
    // Same column as the change-player button, mirrored to the bottom: with a height of 800 and
    // the corner at y = 720 this one sits at y = 80. It replaces the provisional y of 0 given at
    // init.
    button->setPositions(engine::Vec2(corner.x, size.height - corner.y), engine::Vec2(0, 0));
    button->setScales(cornerIconScale(button, size.width), getLabelScale(button));
    fadeInIconWithText(button, 0.0f, 0.8f);
    button->setTarget(this);
    button->setPressSelector(ENG_CALLFUNCO_SELECTOR(Home::onSettingsPressed));
    button->addToParent(this, kCornerZ);
    return button->getIconPosition();
}

engine::Vec2 Home::addParentSectionButton(const engine::Vec2& corner) {
    const engine::Size size = getVisibleSize();
    IconWithText* button = IconWithText::create();
    button->initWithIconLabelAndColor(engine::__String::create(""), fontCaveatBrush(), homeUtil()->getFontSize(0.3f),
                                      engine::Vec2(0, 0), 0, engine::Color3B(0, 0, 0),
                                      engine::__String::create("parent_section"), engine::__String::create("%s.png"));
    // Mirrors the corner to the left side at the same height: in a window 1000 wide with the
    // corner at x = 900, the button sits at x = 100.
    const engine::Vec2 at(size.width - corner.x, corner.y);
    button->setPositions(at, at);
    button->setScales(cornerIconScale(button, size.width), 1.0f);
    fadeInIconWithText(button, 0.7f, 0.7f);
    button->setTarget(this);
    // The printables tab uses this handler as well, so a change to it affects both ways into the
    // parents' area.
    button->setPressSelector(ENG_CALLFUNCO_SELECTOR(Home::showReportsIsTouchStarted));
    button->setName(kParentsButtonName);
    button->addToParent(this, kCornerZ);
    return button->getIconPosition();
}

// The tilted tab in the bottom-left corner: the other apps in India, the
// printables (behind the parents' gate) elsewhere. It bounces in from below
// the edge a second after the build, into the corner: the whole of its
// tilted picture inside the window, a hundredth of the height from both
// edges, so that none of it lies out of sight and touch.
void Home::addOtherAppsButton() {
    const engine::Size size = getVisibleSize();
    const bool india = isIndiaTimeZone();
    IconWithText* button = IconWithText::create();
    button->initWithIconLabelAndOffset(LocalizationSystem::localize(""), fontCaveatBrush(),
                                       homeUtil()->getFontSize(0.3f), engine::Vec2(0, 0), 0, engine::Color3B(0, 0, 0),
                                       engine::__String::create(india ? "other_apps" : "apps-printables"),
                                       engine::__String::create("Assets/image/zorvanta/allWorlds/button/%s.png"),
                                       engine::Vec2(0, size.height / 100));
    engine::Sprite* icon = button->getIconSprite();
    const float ownHeight = icon ? icon->getContentSize().height : 0.0f;
    // In a window 900 high the picture becomes 200 high on a tablet and about 257 on a phone,
    // where the smaller divisor gives it a larger share.
    const float wanted = homeUtil()->isTablet() ? size.height / 4.5f : size.height / 3.5f;
    button->setScales(ownHeight > 0 ? wanted / ownHeight : 1.0f, 1.0f);
    const float w = icon ? icon->getContentSize().width * icon->getScaleX() : 0.0f;
    const float h = icon ? icon->getContentSize().height * icon->getScaleY() : 0.0f;
    // Starts a full scaled height below the window's edge, so nothing shows until the bounce
    // begins.
    button->setPositions(engine::Vec2(0, -h), engine::Vec2(0, -h));
    button->setOpacities(0.8f, 1.0f);
    button->setName(kOtherAppsButtonName);
    button->addToParent(this, kCornerZ);
    // The turn has to be set, and the button added to its parent, before the corner is converted
    // into the button's own space further down; a later turn would swing the target away from the
    // corner.
    button->setRotation(27);
    button->setTarget(this);
    button->setPressSelector(india ? ENG_CALLFUNCO_SELECTOR(Home::onOurAppsButtonClicked)
                                   : ENG_CALLFUNCO_SELECTOR(Home::showReportsIsTouchStarted));
    // The tilted picture's box: its half extents along the window's axes.
    const float turn = button->getRotation() * 3.14159265f / 180.0f;
    // A turned rectangle needs a larger upright box. A picture 200 by 100 turned by 27 degrees
    // gives halfX = (178.2 + 45.4) / 2 = 111.8 and halfY = (90.8 + 89.1) / 2, about 90. In a
    // window 900 high, with a margin of 9, its centre therefore comes to rest near (121, 99).
    const float halfX = (w * std::fabs(std::cos(turn)) + h * std::fabs(std::sin(turn))) / 2;
    const float halfY = (w * std::fabs(std::sin(turn)) + h * std::fabs(std::cos(turn))) / 2;
    const float margin = size.height / 100;
    // That corner place in the button's own (turned) space.
    const engine::Vec2 iconAt = button->convertToNodeSpace(convertToWorldSpace(engine::Vec2(halfX + margin, halfY + margin)));
    if (icon) {
        // Waits one second and then moves for one second, whatever the fade-in time is. The label
        // below runs the same timing so that the two arrive together.
        icon->runAction(engine::Sequence::create(
            engine::DelayTime::create(1.0f), engine::EaseBounceOut::create(engine::MoveTo::create(1.0f, iconAt)),
            nullptr));
    }
    if (engine::Label* label = button->getLabel()) {
        // The label keeps its place above the picture.
        label->runAction(engine::Sequence::create(
            engine::DelayTime::create(1.0f),
            engine::EaseBounceOut::create(engine::MoveTo::create(1.0f, iconAt + engine::Vec2(0, 2 * h / 7))), nullptr));
    }
}

// --- menu buttons ------------------------------------------------------------------

void Home::addMenuButtons() { addPlayButton(); }

void Home::addPlayButton() {
    engine::__Array* buttons = engine::__Array::create();
    IconWithText* play = createMenuButton("", kPlayTag, "play", static_cast<SEL_CallFunc>(&Home::onPlayClicked),
                                          -getVisibleSize().height / 10);
    if (play) buttons->addObject(play);
    // With one entry in the list the button gets the single-button place, the centre of the
    // window. A further menu button only has to be added to the list to be laid out with it.
    layoutButtons(buttons);
}

IconWithText* Home::createMenuButton(const std::string& textKey, int tag, const std::string& icon,
                                     SEL_CallFunc handler, float offsetY) {
    const float F = static_cast<float>(homeUtil()->getFontSize(homeUtil()->isTablet() ? 0.3f : 0.4f));
    IconWithText* button = IconWithText::create();
    button->initWithIconLabelAndOffset(LocalizationSystem::localize(textKey), fontShadowsIntoLight(),
                                       static_cast<int>(F), engine::Vec2(0, 0), tag, engine::Color3B(255, 255, 255),
                                       engine::__String::create(icon), engine::__String::create("%s.png"),
                                       engine::Vec2(0, offsetY));
    styleMenuButton(button, "", handler, tag);
    return button;
}

// Finishes a menu button after its init: tag or extra picture, scale, parent, opacity and handler.
// A null button is ignored.
void Home::styleMenuButton(IconWithText* button, const std::string& extraIcon, SEL_CallFunc handler, int tag) {
    if (!button) return;
    const engine::Size size = getVisibleSize();
    engine::Sprite* icon = button->getIconSprite();
    engine::Label* label = button->getLabel();
    if (!extraIcon.empty()) {
        button->setLabelDimensions(engine::Size(size.width / 3, size.height / 5));
        if (engine::Sprite* extra = engine::Sprite::createWithSpriteFrameName(extraIcon)) {
            extra->setPosition(button->getIconPosition());
            // The extra picture takes the tag next to the button's own, so with extra pictures in
            // use the menu tags must leave room for tag + 1.
            button->addChild(extra, 0, tag + 1);
            fadeInSprite(extra, 1.0f);
        }
    } else {
        button->setTag(tag);
    }
    // A seventh of the window's width: 1400 wide gives 200, so a picture 400 wide is scaled by
    // 0.5. Without a usable picture the scale stays 1.
    const float iconScale = icon && icon->getContentSize().width > 0 ? (size.width / 7) / icon->getContentSize().width
                                                                      : 1.0f;
    const bool emptyLabel = !button->getLabelText() || std::string(button->getLabelText()->getCString()).empty();
    // A blank caption is scaled to 0, while a real one keeps the scale its label already has.
    const float labelScale = emptyLabel ? 0.0f : (label ? label->getScale() : 1.0f);
    button->setScales(iconScale, labelScale);
    button->addToParent(this, kMenuZ);
    // These opacities stand when no fade is on. During the fade-in period the next call sets both
    // to 0 and runs them up to its own targets, so the two lines have to agree on the final look.
    button->setOpacities(1.0f, 0.6f);
    fadeInIconWithText(button, 0.6f, 1.0f);
    button->setTarget(this);
    // Menu buttons use the click selector, whose handler takes no argument, unlike the corner
    // buttons, whose press selector passes a value to test.
    button->setClickSelector(handler);
}

void Home::layoutButtons(engine::__Array* buttons) {
    if (!buttons) return;
    // Goes by the number of places, not of buttons. An empty list, or more than four buttons, has
    // no places, and the buttons then stay where they are.
    const std::vector<engine::Vec2> places = getButtonPositions(static_cast<int>(buttons->count()));
    for (size_t i = 0; i < places.size(); ++i) {
        if (auto* button = dynamic_cast<IconWithText*>(buttons->getObjectAtIndex(i))) button->setPosition(places[i]);
    }
}

std::vector<engine::Vec2> Home::getButtonPositions(int count) {
    const engine::Size size = getVisibleSize();
    const float W = size.width, H = size.height;
    // Height of the lower row for three or four buttons. In a phone window 900 by 800, three
    // buttons go to (300, 600), (600, 600) and (450, 320); on a tablet the last one is at y = 400.
    const float y3 = homeUtil()->isTablet() ? H / 2 : 2 * H / 5;
    switch (count) {
    case 1:
        return {{W / 2, H / 2}};
    case 2:
        return {{W / 3, H / 2}, {2 * W / 3, H / 2}};
    case 3:
        return {{W / 3, 3 * H / 4}, {2 * W / 3, 3 * H / 4}, {W / 2, y3}};
    case 4:
        return {{W / 3, 3 * H / 4}, {2 * W / 3, 3 * H / 4}, {W / 3, y3}, {2 * W / 3, y3}};
    default:
        return {};
    }
}

void Home::fadeInIconWithText(IconWithText* widget, float labelOpacity, float iconOpacity) {
    // Outside the fade-in period the widget is left untouched, so whatever opacity it has by then
    // stays. Within it, both parts start at 0 and run to their own targets, given as fractions of
    // 1.
    if (!widget || fadeInDuration <= 0) return;
    widget->setOpacities(0.0f, 0.0f);
    if (engine::Label* label = widget->getLabel()) label->runAction(fadeToOpacity(fadeInDuration, labelOpacity));
    if (engine::Sprite* icon = widget->getIconSprite()) icon->runAction(fadeToOpacity(fadeInDuration, iconOpacity));
}

void Home::fadeInSprite(engine::Sprite* sprite, float opacity) {
    if (!sprite || fadeInDuration <= 0) return;
    sprite->setOpacity(0);
    sprite->runAction(fadeToOpacity(fadeInDuration, opacity));
}

// --- handlers ----------------------------------------------------------------------

void Home::onPlayClicked() { onStoryModeClicked(engine::__Integer::create(1)); }

void Home::onStoryModeClicked(engine::Ref* value) {
    track("Game", "StoryMode");
    // onPlayClicked passes a boxed 1, so the play button gets its click sound here.
    if (pressedDown(value)) homeUtil()->playClickSound();
    if (engine::Scene* picker = LevelPickerScene::createScene()) engine::services().pushScene(picker);
}

void Home::onChangePlayerPressed(engine::Ref* value) {
    if (pressedDown(value)) onChangeLearner(engine::__Integer::create(0));
}

void Home::onChangeLearner(engine::Ref* value) {
    auto* boxed = dynamic_cast<engine::__Integer*>(value);
    // The numbers mean the reverse of pressedDown here: 0 comes from a real tap and plays the
    // click, 1 comes from showWelcome opening the list by itself and stays silent.
    if (boxed && boxed->getValue() == 0) homeUtil()->playClickSound();
    engine::Scene* list =
        SelectUserLayer::createScene(this, nullptr, LocalizationSystem::localize("Change Learner"), true);
    if (list) engine::services().pushScene(list);
}

void Home::onStudentSelected(StudentModel* student) {
    Session::getInstance()->setActiveStudent(student);
    track("Setup", "LoginStudent");
    // A null learner counts as not new. The greeting is not touched here; showWelcome redraws it
    // on the active-user notification or with the next build.
    _isNewStudent = student && student->isNew();
}

void Home::onSettingsPressed(engine::Ref* value) {
    if (!pressedDown(value)) return;
    // Turned off before the panel is pushed, so further taps do not open a second one.
    // closeSettings turns it on again, and so does buildHome when the screen is rebuilt.
    setTouchEnabled(false);
    homeUtil()->playClickSound();
    openSettings();
}

void Home::openSettings() {
    ButtonsPanelScene* panel = ButtonsPanelScene::create();
    engine::Scene* scene = engine::Scene::create();
    if (!panel || !scene) return;
    // The panel sits in a scene of its own but calls back into this layer, so the home scene has
    // to stay on the stack beneath it while the panel is open.
    panel->initWithSettingsSelectors(
        ENG_CALLFUNCO_SELECTOR(Home::closeSettings), ENG_CALLFUNCO_SELECTOR(ZorvantaLayerBase::onSoundToggled),
        ENG_CALLFUNCO_SELECTOR(ZorvantaLayerBase::onMusicToggled),
        ENG_CALLFUNCO_SELECTOR(ZorvantaLayerBase::playClickSound), ENG_CALLFUNCO_SELECTOR(Home::onRateUsClicked),
        this, 1);
    panel->setTag(kPauseMenuTag);
    scene->addChild(panel, 1000);
    engine::services().pushScene(scene);
}

void Home::closeSettings(engine::Ref*) {
    homeUtil()->playClickSound();
    engine::services().resume();
    // The last scene on the stack is never popped, since the director would then have nothing left
    // to run.
    if (engine::services().sceneCount() > 1) engine::services().popScene();
    setTouchEnabled(true);
}

void Home::resumeAndPop(engine::Ref*) {
    engine::services().resume();
    if (engine::services().sceneCount() > 1) engine::services().popScene();
}

void Home::onRateUsClicked(engine::Ref* sender) {
    // The settings scene is popped before the store dialog is asked for, so the dialog does not
    // belong to a scene that is about to go.
    resumeAndPop(sender);
    showStoreDialog(engine::__String::create("RateUsSettingsClicked"), false);
}

// Puts a parental gate on the given node and runs one of the two callbacks with its result. If no
// gate can be built or the node is null, neither callback runs and touch stays as it was.
void Home::showGate(engine::Node* parent, const std::function<void()>& onCleared,
                    const std::function<void()>& onFailed) {
    NumericParentalGateScene* gate = ServerSettings::getInstance()->buildDefaultParentalGate();
    if (!gate || !parent) {
        gameLog("No parental gate could be built; the grown-ups' page stays closed");
        return;
    }
    setTouchEnabled(false);
    // The gate's callbacks come later, so they share a reference that keeps the layer alive until
    // the gate lets go of them.
    auto self = holdReference(this);
    gate->show(
        engine::__String::create("parentalGateForRateUs"),
        [self, onCleared](engine::__String*) {
            // Touch comes back before the caller's callback runs, so a callback that pushes a
            // scene or changes the touch state has the last word.
            self->setTouchEnabled(true);
            onCleared();
        },
        [self, onFailed]() {
            self->setTouchEnabled(true);
            onFailed();
        },
        [self]() { self->setTouchEnabled(false); });
    parent->addChild(gate, kParentalGateZ);
}

void Home::showReportsIsTouchStarted(engine::Ref* value) {
    if (!pressedDown(value)) return;
    track("Parent", "HomeShowReportClicked");
    EventTracker::getInstance()->trackScreen(engine::__String::create("HomeShowReportClicked"), nullptr, nullptr);
    auto self = holdReference(this);
    // The gate goes on the running scene, not on this layer, whose touch is off while the gate is
    // up.
    showGate(
        engine::services().runningScene,
        [self]() {
            track("Setup", "ContactUsClearedAgeGate");
            self->openParentsArea();
        },
        []() { track("Setup", "ContactUsFailedAgeGate"); });
}

// The parents' area opens only from the gate just passed, so it starts
// cleared; nothing keeps that for later visits.
void Home::openParentsArea() {
    engine::__Dictionary* event = zorvanta::analytics::Listener::getInstance()->createEvent("Parent Section Opened");
    engine::__NotificationCenter::getInstance()->postNotification(kNotificationRaiseEvent, event);
    if (engine::Scene* area = ParentScene::createScene(true)) engine::services().pushScene(area);
}

void Home::onOurAppsButtonClicked(engine::Ref* value) {
    if (!pressedDown(value)) return;
    gameLog("onOurAppsButtonClicked entered");
    // Tested before the page is created and the gate shown, so an offline parent gets the alert
    // without having to pass the gate first.
    if (!EventTracker::hasInternetConnectivity()) {
        // Two blanks after "apps." kept word for word.
        engine::NativeAlert::show("No Internet Connectivity",
                                  "Internet connectivity is needed to see our other apps.  Please try again once "
                                  "internet connectivity is restored",
                                  "Ok");
        track("CrossPromotion", "PageNotLoaded");
        return;
    }
    homeUtil()->playClickSound();
    // A failed gate leaves the hidden page in place, so the next press finds it by its tag and
    // does not load it again. Leaving the home screen removes it with the other children.
    if (!getChildByTag(kOtherAppsPageTag)) {
        // The page starts loading behind the gate.
        queueWhileOnStage([](Home* home) {
            // Checked again because the creation is queued: two presses before the queue runs
            // would both pass the outer check, and this keeps the second from adding another page.
            if (home->getChildByTag(kOtherAppsPageTag)) return;
            engine::Scene* page = zorvanta::crosspromotion::CrossPromotionLayer::createScene(
                AppIdentity::getInstance().shortName, EventLoggerCallback::getInstance());
            if (!page) return;
            page->setVisible(false);
            home->addChild(page, 1, kOtherAppsPageTag);
        });
    }
    track("CrossPromoteFlow", "OurAppsClicked");
    auto self = holdReference(this);
    showGate(
        getParent(),
        [self]() {
            track("CrossPromoteFlow", "OurAppsGateCleared");
            self->openOtherAppsPage();
        },
        []() { track("CrossPromoteFlow", "OurAppsGateFailed"); });
}

// The hidden page leaves the home layer without clean-up (it keeps loading)
// before it is pushed, so the home's own exit cannot clean up the scene now
// running.
void Home::openOtherAppsPage() {
    auto* page = dynamic_cast<engine::Scene*>(getChildByTag(kOtherAppsPageTag));
    // Nothing is pushed when the page could not be made or has gone with the home layer's
    // children.
    if (page) {
        // Taking the page off the layer gives up the layer's reference, which may be the last one;
        // this one bridges the gap until pushScene holds the page.
        auto held = holdReference(page);
        page->removeFromParentAndCleanup(false);
        page->setVisible(true);
        engine::services().pushScene(page);
    }
    EventTracker::getInstance()->trackEventWithStrings("CrossPromotion", "PageLoaded", "");
    EventTracker::getInstance()->trackScreenView("CrossPromotion", "", nullptr);
}
