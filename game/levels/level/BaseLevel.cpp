/*
 * Runs one level from entering the scene to leaving it: loads it after a short delay, steps the
 * physics world, moves the view, turns swipes into rays and reports the play to analytics. The
 * frame update, touches and observers are set up only once loadLevel has succeeded. Reaching the
 * exit and running out of power post the same notification, which stops play; a second one brings
 * up the result. Work that must wait until the physics step is over goes through a queue tied to a
 * token, which onExit replaces to drop what is still waiting.
 */
#include "game/levels/level/BaseLevel.h"

#include "engine/actions/ActionComposite.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/renderer/EngineServices.h"
#include "engine/scene/EventDispatcher.h"
#include "engine/events/EventCustom.h"
#include "engine/events/EventListenerCustom.h"
#include "engine/events/EventListenerTouch.h"
#include "engine/foundation/NotificationCenter.h"
#include "engine/foundation/Scheduler.h"
#include "engine/foundation/Utils.h"
#include "engine/foundation/__Integer.h"
#include "engine/scene/Layer.h"
#include "engine/scene/MotionStreak.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Touch.h"
#include "engine/text/Label.h"
#include "engine/foundation/__Dictionary.h"
#include "engine/platform/NativeAlert.h"
#include "game/analytics/EventTracker.h"
#include "game/analytics/Listener.h"
#include "game/shell/DataNotices.h"
#include "game/shell/LocalizationSystem.h"
#include "game/base/GameLog.h"
#include "game/base/ProductVariant.h"
#include "game/levels/objects/Boundaries.h"
#include "game/levels/hud/ControlsLayer.h"
#include "game/levels/hud/LevelBackground.h"
#include "game/levels/board/LevelConfiguration.h"
#include "game/levels/objects/Connectors.h"
#include "game/levels/objects/LevelObject.h"
#include "game/levels/objects/Player.h"
#include "game/levels/objects/UserInputObject.h"
#include "game/levels/objects/WaterNozzle.h"
#include "game/levels/objects/PhysicsQueries.h"
#include "game/levels/board/PowerUpManager.h"
#include "game/levels/board/VoiceOver.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

// The slicing ray's callback, kept out of the level's header.
struct RayCallback : b2RayCastCallback {
    explicit RayCallback(BaseLevel* level) : level(level) {}
    float ReportFixture(b2Fixture* fixture, const b2Vec2& point, const b2Vec2& normal, float fraction) override {
        return level->ReportFixture(fixture, engine::Vec2(point.x, point.y), engine::Vec2(normal.x, normal.y),
                                    fraction);
    }
    BaseLevel* level;
};

b2World* worldOf(GameBoard* board) {
    LevelConfiguration* configuration = board ? board->getLevelConfiguration() : nullptr;
    return configuration ? configuration->getWorld() : nullptr;
}

// Hits in the first or last twentieth of the swipe are passed over: on a ray 10 metres long, those
// within half a metre of either end.
constexpr float kMinimumFraction = 0.05f;
constexpr float kMaximumFraction = 0.95f;
// In double: 1.05f times a tile of 100 would fall short of 105.
constexpr double kSwipeFactor = 1.05;
constexpr const char* kTrailTexture = "Assets/image/zorvanta/background/line.png";

BaseLevel::TipsStarter tipsStarter = nullptr;

} // namespace

std::string getLevelEndReasonText(int endReason) {
    // Kept word for word: analytics reports group by these texts.
    switch (endReason) {
    case kLevelEndAborted: return "Aborted";
    case kLevelEndWin: return "Win";
    case kLevelEndTimeOver: return "TimeOver";
    case kLevelEndWaterExhausted: return "WaterExhausted";
    case kLevelEndPowerExhausted: return "PowerExhausted";
    case kLevelEndLockScreenFailed: return "FailedLockScreen";
    default: return "Unknown";
    }
}

void BaseLevel::setTipsStarter(TipsStarter starter) { tipsStarter = starter; }

void BaseLevel::startTips() {
    if (tipsStarter) tipsStarter(getGameBoard());
}

BaseLevel::BaseLevel() = default;

// Each listener was retained when made. onExit releases it and sets the pointer to null, so what
// is released here is a listener onExit did not handle, and none is released twice.
BaseLevel::~BaseLevel() {
    if (_swipeListener) _swipeListener->release();
    if (_bridgeListener) _bridgeListener->release();
}

bool BaseLevel::initWithGameBoard(GameBoard* board) {
    setGameBoard(board);
    setTag(kLevelTag);
    return true;
}

engine::Scene* BaseLevel::createLevelScene() {
    GameBoard* board = getGameBoard();
    return board && _screens.buildScene ? _screens.buildScene(board->getStudentLevel()) : nullptr;
}

// --- entry, deferred load, exit ---------------------------------------------------

void BaseLevel::onEnter() {
    ZorvantaLayerBase::onEnter();
    _startTimeMs = engine::utils::getTimeInMilliseconds();
    runAction(engine::Sequence::createWithTwoActions(engine::DelayTime::create(kLoadDelay),
                                                     engine::CallFunc::create([this] { deferredLoad(); })));
    const std::string name = getGameBoard() ? getGameBoard()->getLevelName() : std::string();
    EventTracker* tracker = EventTracker::getInstance();
    tracker->trackEvent(engine::__String::create("Game"), engine::__String::create("Start"), nullptr);
    tracker->trackEvent(engine::__String::create(name), engine::__String::create("Start"), nullptr);
    tracker->trackScreen(engine::__String::create(name), nullptr, 0);
    playDefaultBackgroundMusic();
}

// The order matters. A refused load stops here, before the update, touches or physics are set up.
// The bridge listener from addObservers has to be in place before showLevelNumber starts the fade
// that ends in a bridge event. The count notification goes out last, when the controls layer has
// been added.
void BaseLevel::deferredLoad() {
    if (!loadLevel(getGameBoard())) {
        failLoad();
        return;
    }
    _loaded = true;
    addControlsLayer();
    addTouchListener();
    addObservers();
    scheduleUpdate();
    activatePhysics();
    showLevelNumber();
    engine::__NotificationCenter::getInstance()->postNotification(PowerUpManager::kCountUpdated);
}

void BaseLevel::failLoad() {
    _refused = true;
    GameBoard* board = getGameBoard();
    gameLog("The level %s cannot be loaded: leaving it", board ? board->getLevelFileName().c_str() : "");
    // Never opened, the level leaves nothing in the learner's record.
    if (_screens.restoreCurrentLevel) _screens.restoreCurrentLevel(board);
    // Built now and copied into the queued functions: they capture no pointer to the level, which
    // may be gone once its scene is popped.
    const DataNotice notice = levelRefusedNotice(board ? board->getLevelName() : std::string());
    const engine::EngineServices& engineServices = engine::services();
    engine::Scheduler* scheduler = getScheduler();
    // Never the last scene: with nothing below, the level stays empty, the
    // notice over it.
    if (engineServices.sceneCount() < 2 || engineServices.runningScene != getParent() || !scheduler) {
        engine::NativeAlert::show(notice.title, notice.message, "OK");
        return;
    }
    engineServices.popScene();
    // The pop takes effect when this frame switches scenes, after its update.
    // A function queued now runs at the end of this update, and one it queues
    // at the end of the next: by then the scene the child returns to runs,
    // and the notice goes over it.
    scheduler->performFunctionInEngineThread([scheduler, notice] {
        scheduler->performFunctionInEngineThread(
            [notice] { engine::NativeAlert::show(notice.title, notice.message, "OK"); });
    });
}

// The report comes before the teardown, while the observers that take it, the start time and the
// board's end reason are still in place.
void BaseLevel::onExit() {
    ZorvantaLayerBase::onExit();
    VoiceOverFactory* voices = VoiceOverFactory::getInstance();
    voices->setCurrentVoiceOver(nullptr);
    EventTracker* tracker = EventTracker::getInstance();
    tracker->trackEvent(engine::__String::create("Game"), engine::__String::create("End"), nullptr);
    const std::string text = getLevelEndReasonText(getGameBoard() ? getGameBoard()->getEndReason() : 0);
    tracker->trackEvent(engine::__String::create(getName()), engine::__String::create("End"),
                        engine::__String::create(text));
    auto* centre = engine::__NotificationCenter::getInstance();
    // A level refused at its load was never played (one left before its
    // load is reported, as any level quit before its end).
    if (!_refused) centre->postNotification("RaiseEvent", createLevelPlayedEvent(text));
    // The world keeps a bare pointer to the listener, so it is detached before reset destroys it;
    // with no world left, the reset is all there is to do.
    if (_contactListener) {
        if (b2World* world = worldOf(getGameBoard())) world->SetContactListener(nullptr);
        _contactListener.reset();
    }
    stopUpdates();
    unscheduleAllCallbacks();
    // Comes before exit_level is posted, so that this level no longer answers to it or to anything
    // its observers post in turn.
    centre->removeAllObservers(this);
    centre->postNotification("exit_level");
    voices->stopCurrentVoiceOver(false);
    // Only the level's own queued work: the engine queue also carries the
    // HTTP client's answers and the back key's pop.
    _queueToken = std::make_shared<int>(0);
    if (_bridgeListener) {
        _eventDispatcher->removeEventListener(_bridgeListener);
        _bridgeListener->release();
        _bridgeListener = nullptr;
    }
    if (_swipeListener) {
        _eventDispatcher->removeEventListener(_swipeListener);
        _swipeListener->release();
        _swipeListener = nullptr;
    }
    gameLog("Level finished");
}

engine::__Dictionary* BaseLevel::createLevelPlayedEvent(const std::string& endReasonText) {
    engine::__Dictionary* event = zorvanta::analytics::Listener::getInstance()->createEvent("Level Played");
    // Whole seconds, rounded down: 61900 ms give 61. They count from onEnter, so the delay before
    // the load is part of them.
    const long long seconds = (engine::utils::getTimeInMilliseconds() - _startTimeMs) / 1000;
    event->setObject(engine::__String::create(getName()), "Name");
    event->setObject(engine::__String::create(std::to_string(static_cast<int>(seconds))), "Duration");
    event->setObject(engine::__String::create(endReasonText), "End Reason");
    return event;
}

// The queued function holds a weak reference to the token. Once onExit has put a new token in its
// place, or the level is destroyed, the old one expires, lock gives null and the function is
// skipped, so it cannot touch a level that has left. Without a scheduler, or with an empty
// function, nothing is queued.
void BaseLevel::performInEngineThread(std::function<void()> function) {
    engine::Scheduler* scheduler = getScheduler();
    if (!scheduler || !function) return;
    std::weak_ptr<int> alive = _queueToken;
    scheduler->performFunctionInEngineThread([alive, function = std::move(function)] {
        if (alive.lock()) function();
    });
}

// The controls become a child of the scene, beside the level, so they stay put while the level
// scrolls. A level without a parent gets none.
void BaseLevel::addControlsLayer() {
    ControlsLayer* controls = ControlsLayer::create(getGameBoard());
    if (!controls || !getParent()) return;
    controls->setContentSize(getVisibleSize());
    controls->addPowerUpPanel();
    getParent()->addChild(controls, ControlsLayer::kControlsZ, ControlsLayer::kControlsTag);
}

void BaseLevel::addObservers() {
    auto* centre = engine::__NotificationCenter::getInstance();
    centre->addObserver(this, ENG_CALLFUNCO_SELECTOR(BaseLevel::playerReachedFinishLine), kPlayerReachedExit, nullptr);
    centre->addObserver(this, ENG_CALLFUNCO_SELECTOR(BaseLevel::showOutroScreen), kShowOutroScreen, nullptr);
    // Without this test a listener still held would be lost without its release, and each bridge
    // counted twice.
    if (_bridgeListener) return;
    _bridgeListener = engine::EventListenerCustom::create(kBridgeBuilt, [this](engine::EventCustom* event) {
        onBridgeBuilt(event);
    });
    // The level's own reference keeps the pointer valid until onExit removes the listener; with a
    // fixed priority it is tied to no node that would take it along.
    _bridgeListener->retain();
    _eventDispatcher->addEventListenerWithFixedPriority(_bridgeListener, 1);
}

void BaseLevel::activatePhysics() {
    gameLog("Level Activating physics: %s", getClassName().c_str());
    b2World* world = worldOf(getGameBoard());
    if (!world) return;
    world->SetAllowSleeping(false);
    // Box2D does not take ownership of a contact listener: the level has to keep it for as long as
    // the world may call it.
    _contactListener = std::make_unique<ContactListener>();
    _contactListener->install(world);
}

// Darkens the level with its name on top (802 over 801) and sets the node's name, which the
// reports in onExit use. The dark has faded after 0.6 + 0.4 = 1 second; the label is hidden after
// 0.5 + 0.6 + 0.5 = 1.6 seconds.
void BaseLevel::showLevelNumber() {
    const engine::Size size = getVisibleSize();
    engine::LayerColor* dark = engine::LayerColor::create(engine::Color4B(0, 0, 0, 200), size.width, size.height);
    addChild(dark, 801);
    const std::string name = getGameBoard() ? getGameBoard()->getLevelName() : std::string();
    setName(name);
    engine::__String* font = fontFontdinerSwanky();
    engine::Label* label = engine::Label::createWithTTF(name, font ? font->getCString() : "",
                                                        static_cast<float>(fontSizeLarge()));
    if (label) {
        label->setName("fadeOutLevelName");
        label->setTextColor(engine::Color4B(255, 255, 255, 255));
        label->enableOutline(engine::Color4B(0, 0, 0, 255), 3);
        label->setPosition(size.width * 0.5f, size.height * 0.5f);
        addChild(label, 802);
        label->runAction(engine::Sequence::create(
            engine::DelayTime::create(0.5f),
            engine::Spawn::createWithTwoActions(engine::ScaleBy::create(0.6f, 1.5f), engine::FadeOut::create(0.5f)),
            engine::DelayTime::create(0.5f), engine::CallFunc::create([this] {
                if (engine::Node* banner = getChildByName("fadeOutLevelName")) banner->setVisible(false);
            }),
            nullptr));
    }
    dark->runAction(engine::Sequence::create(engine::DelayTime::create(0.6f), engine::FadeOut::create(0.4f),
                                             engine::CallFunc::create([this] {
                                                 // The end of the fade goes out as a bridge event
                                                 // too, so _bridgesBuilt includes one for the opening
                                                 // of the level.
                                                 _eventDispatcher->dispatchCustomEvent(kBridgeBuilt);
                                             }),
                                             nullptr));
}

void BaseLevel::onBridgeBuilt(engine::EventCustom*) {
    gameLog("BridgeBuilt: %d", _bridgesBuilt);
    ++_bridgesBuilt;
}

void BaseLevel::playerReachedFinishLine(engine::Ref*) {
    if (_finished) return;
    _finished = true;
    // Out of the physics step and the contact callback that posted it.
    performInEngineThread([this] {
        gameLog("Player reached exit!!!!!!!!");
        stopUpdates();
        stopPlayer();
        setTouchEnabled(false);
    });
}

void BaseLevel::stopPlayer() {
    if (auto* player = dynamic_cast<Player*>(getChildByTag(kTagPlayer))) {
        player->stopPlayer();
        player->deactivatePhysicsAfterUpdate();
    }
}

void BaseLevel::stopFactories() {
    engine::Node* scene = getParent();
    if (!scene) return;
    if (auto* factory = dynamic_cast<LevelObject*>(scene->getChildByTag(kTagFactory))) {
        factory->setTouchEnabled(false);
    }
}

// The lock screen opens after a win, when the level has a connector kind, the caller supplies a
// screen and the configuration does not hide it. Otherwise the outro is asked for at once, through
// the notification that showOutroScreen answers.
void BaseLevel::openLockScreenOrOutro(bool hasConnectorKind, engine::Node* lockScreen) {
    GameBoard* board = getGameBoard();
    const bool open = board && board->getEndReason() == kLevelEndWin && hasConnectorKind && lockScreen &&
                      !board->getLevelConfiguration()->shouldHideLockScreen();
    engine::Scene* scene = dynamic_cast<engine::Scene*>(getParent());
    if (!open || !scene) {
        engine::__NotificationCenter::getInstance()->postNotification(kShowOutroScreen);
        return;
    }
    lockScreen->retain();
    // The lock screen rides with the action: cleaning the scene up releases it.
    std::shared_ptr<engine::Node> held(lockScreen, [](engine::Node* screen) { screen->release(); });
    scene->runAction(engine::Sequence::createWithTwoActions(
        engine::DelayTime::create(0.5f), engine::CallFunc::create([scene, held] {
            // In that half second another scene may have taken over; the lock screen is then
            // dropped, not added.
            if (engine::services().runningScene != scene) return;
            scene->addChild(held.get(), 801);
        })));
}

void BaseLevel::freezeUserInputObjects() {
    for (engine::Node* child : getChildren()) {
        if (child->getTag() != kTagUserInputObject) continue;
        if (auto* object = dynamic_cast<UserInputObject*>(child)) object->setTouchEnabledCascading(false);
    }
}

// Despite the log texts both stay children of the level: they are hidden and their scheduled
// callbacks ended, and getChildByTag still finds them. With an end reason other than a win they
// are left as they are.
void BaseLevel::removePlayerAndNozzle() {
    GameBoard* board = getGameBoard();
    if (!board || board->getEndReason() != kLevelEndWin) return;
    if (engine::Node* child = getChildByTag(kTagPlayer)) {
        auto* player = dynamic_cast<Player*>(child);
        if (!player) return;
        gameLog("removing player from the level");
        player->unscheduleAllCallbacks();
        player->setVisible(false);
    }
    if (auto* nozzle = dynamic_cast<FactoryNozzle*>(getChildByTag(kTagWaterNozzle))) {
        gameLog("removing nozzle from the level");
        nozzle->unscheduleAllCallbacks();
        nozzle->setVisible(false);
    }
}

// A sender that is an __Integer carries a new end reason; with another object, or null, the board
// keeps the one it has. The reason is stored before removePlayerAndNozzle runs, because that acts
// on a win alone.
void BaseLevel::showOutroScreen(engine::Ref* sender) {
    if (_outroShown) return;
    _outroShown = true;
    freezeUserInputObjects();
    // The notification's object could be released before the queued function runs, so it is held
    // until then. The shared pointer also releases it if the function is dropped, and it calls its
    // deleter even for null, hence the test inside.
    if (sender) sender->retain();
    std::shared_ptr<engine::Ref> object(sender, [](engine::Ref* held) {
        if (held) held->release();
    });
    performInEngineThread([this, object] {
        GameBoard* board = getGameBoard();
        if (auto* reason = dynamic_cast<engine::__Integer*>(object.get())) {
            if (board) board->setEndReason(reason->getValue());
            gameLog("Showing the outrow screen now: %d, %d", reason->getValue(), board ? board->getEndReason() : 0);
        }
        removePlayerAndNozzle();
        if (_screens.showResult) _screens.showResult(getParent(), board);
    });
}

// --- frame update --------------------------------------------------------------------

void BaseLevel::scheduleUpdate() {
    engine::Node::scheduleUpdate();
    _ranOutCount = 0;
    schedule([this](float dt) { checkRanOutOfPower(dt); }, kCheckInterval, kRanOutKey);
}

void BaseLevel::stopUpdates() {
    unscheduleUpdate();
    unschedule(kRanOutKey);
}

// The world moves by the fixed kWorldStep each frame, whatever dt is. Pending changes are applied
// right after the step, as a Box2D world is locked while it steps and bodies cannot be added or
// removed then. The notifications follow, and the view comes last, so that it goes by the
// positions of this frame.
void BaseLevel::update(float dt) {
    ZorvantaLayerBase::update(dt);
    if (b2World* world = worldOf(getGameBoard())) {
        world->Step(kWorldStep, 8, 3);
        applyPendingWorldChanges(world);
    }
    // Made once: a name longer than the string's inline buffer would be a
    // heap allocation every frame.
    static const std::string afterPhysicsUpdate(LevelObject::kAfterPhysicsUpdate);
    static const std::string onUpdate(kOnUpdate);
    auto* centre = engine::__NotificationCenter::getInstance();
    centre->postNotification(afterPhysicsUpdate);
    centre->postNotification(onUpdate);
    if (!followPlayer()) {
        lookAtTheGapAhead();
        updateLeftBoundary();
    }
}

bool BaseLevel::isPlayerMoving() {
    auto* player = dynamic_cast<Player*>(getChildByTag(kTagPlayer));
    return player && player->getState() == Player::kMoving;
}

// Returns false unless the player is walking, which hands the frame to lookAtTheGapAhead and the
// left wall. Moving forward makes the level's x smaller, so min keeps the view that is further on:
// at -500, with -450 wanted, it stays at -500.
bool BaseLevel::followPlayer() {
    auto* player = dynamic_cast<Player*>(getChildByTag(kTagPlayer));
    if (!player || player->getState() != Player::kMoving) return false;
    _walkViewX = viewXFor(player->getPosition());
    _restingViewKnown = false;
    // Never back: a view moved on to show a wide gap waits for the player
    // to walk into it, then follows him as before.
    placeView(std::min(getPositionX(), _walkViewX));
    return true;
}

void BaseLevel::moveViewTo(const engine::Vec2& point) { placeView(viewXFor(point)); }

// Puts the point a fifth of the window from its left edge, as far as the map's ends allow. With a
// window of 1000 (m = 200) and a map of 3000, a point at 700 gives -500. One at 2900 is cut to
// 2800 and then, as 3000 is not above 800 + 2800, to 2200, which gives -2000: the last 1000 of the
// map.
float BaseLevel::viewXFor(const engine::Vec2& point) {
    const float m = getVisibleSize().width / 5.0f;
    const float w = getGameBoard() ? getGameBoard()->getLevelConfiguration()->getMapSize().width : 0.0f;
    float x = std::max(point.x, m);
    if (x > w - m) x = w - m;
    if (!(w > 4.0f * m + x)) x = w - 4.0f * m;
    return m - x;
}

// Moves of the view go through here, so that the landscape and the right wall keep up; both are
// given the position just set, so setPosition has to come first.
void BaseLevel::placeView(float levelX) {
    setPosition(levelX, 0.0f);
    if (auto* background = dynamic_cast<LevelBackgroundLayer*>(getChildByTag(kTagBackground))) {
        background->setLevelPosition(getPosition());
    }
    updateRightBoundary();
}

// Finds where the view should rest so that the next free connector ahead shows with some room at
// both sides. min and max make the result independent of which post lies further left. With no gap
// ahead the view stays where it is.
float BaseLevel::restingViewX() {
    const float here = getPositionX();
    Connector* gap = getNextFreeConnectorAhead(worldOf(getGameBoard()));
    LevelConfiguration* configuration = getGameBoard() ? getGameBoard()->getLevelConfiguration() : nullptr;
    if (!gap || !configuration) return here;
    const float room = kGapViewRoom * configuration->getTileSize().width / contentScale();
    const float left = std::min(gap->getLeftPost().x, gap->getRightPost().x) - room;
    const float right = std::max(gap->getLeftPost().x, gap->getRightPost().x) + room;
    return shownViewX(here, left, right, getVisibleSize().width, configuration->getMapSize().width);
}

// Moves the view no further than needed to show left to right. With a window of 1000, a map of
// 3000 and levelX = -500, a gap from 1300 to 1700 gives edge 700, so -700 is returned; one from
// 300 to 400 gives edge 300, and one from 600 to 900 changes nothing. A gap from 1200 to 2400 is
// wider than the window and is centred, at edge 1300.
float BaseLevel::shownViewX(float levelX, float left, float right, float windowWidth, float mapWidth) {
    // The view's left edge in the level is -levelX.
    float edge = -levelX;
    if (right - left > windowWidth) {
        edge = (left + right - windowWidth) / 2.0f;
    } else if (right > edge + windowWidth) {
        edge = right - windowWidth;
    } else if (left < edge) {
        edge = left;
    }
    // Never past the map's ends.
    edge = std::max(0.0f, std::min(edge, mapWidth - windowWidth));
    return -edge;
}

void BaseLevel::lookAtTheGapAhead() {
    auto* player = dynamic_cast<Player*>(getChildByTag(kTagPlayer));
    // A missing player counts as moving, so the test below returns and player cannot be null after
    // it.
    const int state = player ? player->getState() : static_cast<int>(Player::kMoving);
    // Standing: stopped before a gap, or not yet set off where the level
    // rests its view before that too.
    if (state != Player::kStopped && !(state == Player::kIdle && restsBeforeSettingOff())) {
        _restingViewKnown = false;
        return;
    }
    // Worked out again while he still settles where he stands (as the
    // level opens his picture catches up with his body) and once he stops.
    if (!_restingViewKnown || state != _restingState || player->getPosition().distance(_restingFor) > kStandingReach) {
        _restingViewX = restingViewX();
        _restingFor = player->getPosition();
        _restingState = state;
        _restingViewKnown = true;
    }
    const float remaining = _restingViewX - getPositionX();
    if (remaining == 0.0f) return;
    // Not yet set off, the level has only just opened (under its fading
    // dark): the view is put there at once.
    if (player->getState() == Player::kIdle) {
        placeView(_restingViewX);
        return;
    }
    // An easing glide: a share of the way each frame, never less than a
    // couple of points; the last step lands on the mark.
    if (std::fabs(remaining) <= kViewGlideLeast) {
        placeView(_restingViewX);
        return;
    }
    // The way left is longer than kViewGlideLeast here, so the least step cannot overshoot;
    // copysign gives it the right direction.
    const float step = remaining * kViewGlideShare;
    placeView(getPositionX() + (std::fabs(step) < kViewGlideLeast ? std::copysign(kViewGlideLeast, remaining) : step));
}

bool BaseLevel::isViewSettled() const { return !_restingViewKnown || getPositionX() == _restingViewX; }

// With the walk's view at -500 and the view moved on to -700, the wall stays at -500. update calls
// this in the frames where followPlayer did nothing.
void BaseLevel::updateLeftBoundary() {
    if (auto* boundaries = dynamic_cast<Boundaries*>(getChildByTag(kTagBoundaries))) {
        // Where the walk left the view, or the view's edge if that is further
        // left: a view moved on to a wide gap would otherwise bring the wall
        // into the player standing before it.
        boundaries->moveLeftWall(engine::Vec2(std::max(getPositionX(), _walkViewX), getPositionY()));
    }
}

void BaseLevel::updateRightBoundary() {
    if (auto* boundaries = dynamic_cast<Boundaries*>(getChildByTag(kTagBoundaries))) {
        boundaries->moveRightWall(getPosition());
    }
}

// Maps an end reason to voice keys; a reason without a case, such as a win, gives an empty list,
// and the caller then plays nothing. Where balloons are what the level spends, their count alone
// decides between the two clips. Otherwise 0 slices with 2 joins left is still a plain loss.
std::vector<std::string> BaseLevel::endVoiceKeys(int endReason, const CountersShown& shown) {
    // Kept word for word: the voice clips' keys.
    static const std::vector<std::string> plainLoss = {"Oh_no_lets_try_again_1", "Pause"};
    switch (endReason) {
    case kLevelEndTimeOver: return {"sorry_you_ran_out_of_time", "Pause"};
    case kLevelEndWaterExhausted: return {"you_ran_out_of_water", "Pause"};
    case kLevelEndPowerExhausted:
        // A gap that what is left cannot make ends the level with scissors
        // or glue still counted: "used up" would be untrue then.
        if (shown.spendsBalloons || isFireWaterFreeEdition() || isFireWaterEdition()) {
            return shown.balloons <= 0 ? std::vector<std::string>{"there_are_no_balloons_left", "Pause"} : plainLoss;
        }
        if (shown.slices <= 0 && shown.joins <= 0) return {"You_used_up_all_the_scissors_and_the_glue_1", "Pause"};
        return plainLoss;
    default: return {};
    }
}

// The level ends at the third check in a row that finds no power left and no walking player; a
// single check that finds otherwise sets the count back to 0.
void BaseLevel::checkRanOutOfPower(float) {
    if (isPlayerMoving() || !hasRunOutOfPower()) {
        _ranOutCount = 0;
        return;
    }
    const int before = _ranOutCount++;
    if (before == 0 || before == 1) {
        // Kept word for word: the log line players' reports quote.
        gameLog("Ran out of power will wait for the next loop to check again!");
        return;
    }
    Player* player = findPlayer(worldOf(getGameBoard()));
    // In another state nothing ends yet, but the count stays above 1, so the next check tries
    // again instead of waiting two more.
    if (!player || (player->getState() != Player::kIdle && player->getState() != Player::kStopped)) return;
    gameLog("should end the level");
    CountersShown shown;
    if (PowerUpManager* manager = getGameBoard()->getPowerUpManager()) {
        shown.slices = manager->getSliceCount();
        shown.joins = manager->getJoinCount();
        shown.balloons = manager->getBalloonCount();
    }
    shown.spendsBalloons = spendsBalloons();
    const std::vector<std::string> keys = endVoiceKeys(getGameBoard()->getEndReason(), shown);
    if (!keys.empty()) {
        if (VoiceOver* voice = VoiceOverFactory::getInstance()->createVoiceOver(keys)) voice->play();
    }
    // Running out ends play along the same path as reaching the exit; _finished makes sure that a
    // repeat of this post is ignored.
    engine::__NotificationCenter::getInstance()->postNotification(kPlayerReachedExit);
}

// --- the slicing swipe -------------------------------------------------------------------

void BaseLevel::addTouchListener() {
    if (_swipeListener) return;
    _swipeListener = engine::EventListenerTouchOneByOne::create();
    _swipeListener->retain();
    _swipeListener->setSwallowTouches(false);
    _swipeListener->onTouchBegan = [this](engine::Touch* touch, engine::Event* event) {
        return onSwipeBegan(touch, event);
    };
    _swipeListener->onTouchMoved = [this](engine::Touch* touch, engine::Event* event) { onSwipeMoved(touch, event); };
    _swipeListener->onTouchEnded = [this](engine::Touch* touch, engine::Event* event) { onSwipeEnded(touch, event); };
    _eventDispatcher->addEventListenerWithSceneGraphPriority(_swipeListener, this);
}

// The point is not looked at: having slicing power is what counts. In this class the answer
// governs the trail and the collected points; onSwipeEnded casts its ray without asking.
bool BaseLevel::isSlicingAllowed(const engine::Vec2&) {
    PowerUpManager* manager = getGameBoard() ? getGameBoard()->getPowerUpManager() : nullptr;
    return manager && manager->hasSlicePower();
}

// Starts each swipe with a new streak and an empty list, so that no points of the last swipe reach
// the object being cut.
void BaseLevel::addMotionStreak() {
    removeChildByTag(kStreakTag, true);
    _swipePoints.clear();
    engine::MotionStreak* streak =
        engine::MotionStreak::create(0.5f, 1.0f, 10.0f, engine::Color3B(255, 255, 255), kTrailTexture);
    if (streak) addChild(streak, 800, kStreakTag);
}

void BaseLevel::updateMotionStreak(const engine::Vec2& point) {
    if (!isSlicingAllowed(point)) return;
    if (engine::Node* streak = getChildByTag(kStreakTag)) streak->setPosition(point);
    _swipePoints.push_back(point);
}

bool BaseLevel::onSwipeBegan(engine::Touch* touch, engine::Event*) {
    gameLog("onTouchbegan");
    addMotionStreak();
    updateMotionStreak(convertTouchToNodeSpace(touch));
    // A touch has to be claimed here to get its moved and ended calls.
    return true;
}

void BaseLevel::onSwipeMoved(engine::Touch* touch, engine::Event*) { updateMotionStreak(convertTouchToNodeSpace(touch)); }

void BaseLevel::onSwipeEnded(engine::Touch* touch, engine::Event*) {
    gameLog("onTouchEnded");
    // From window to level coordinates: with the level at x = -500, a touch at 300 lies at 800.
    // Both ends use the level's present position, even if the view moved during the swipe.
    const engine::Vec2 start = touch->getStartLocation() - getPosition();
    const engine::Vec2 end = touch->getLocation() - getPosition();
    const float distance = start.distance(end);
    const float minimum = getGameBoard() ? getGameBoard()->getLevelConfiguration()->getTileSize().width : 0.0f;
    updateMotionStreak(convertTouchToNodeSpace(touch));
    if (isPlayerMoving()) return;
    const bool moved = std::fabs(start.x - end.x) >= FLT_EPSILON || std::fabs(start.y - end.y) >= FLT_EPSILON;
    // For a tile 100 wide the swipe must be longer than 105; one of exactly 105 casts no ray.
    const double least = kSwipeFactor * minimum;
    if (distance > least && moved) {
        gameLog("cast a ray x:%f y:%f x2:%f y2:%f", start.x, start.y, end.x, end.y);
        // Box2D works in metres. The ray is kept in members because ReportFixture passes it on for
        // the hits while RayCast runs.
        _rayStart = start / kPixelsPerMetre;
        _rayEnd = end / kPixelsPerMetre;
        if (b2World* world = worldOf(getGameBoard())) {
            RayCallback callback(this);
            // Objects cut by the ray change their bodies when it has returned.
            WorldQueryScope scope(world);
            world->RayCast(&callback, b2Vec2(_rayStart.x, _rayStart.y), b2Vec2(_rayEnd.x, _rayEnd.y));
        }
    } else {
        gameLog("Looks like minimum distance not reached dist:%f minDist:%f", distance, least);
    }
}

// Answers Box2D for one fixture on the ray. -1 passes over it and goes on, for bodies without a
// level object and for hits too near the ends; otherwise the object's own answer steers the cast.
// point, _rayStart and _rayEnd are in metres, while _swipePoints are in the level's coordinates.
float BaseLevel::ReportFixture(b2Fixture* fixture, const engine::Vec2& point, const engine::Vec2& normal,
                               float fraction) {
    LevelObject* object = fixture ? levelObjectOf(fixture->GetBody()) : nullptr;
    if (!object) return -1.0f;
    if (fraction < kMinimumFraction || fraction > kMaximumFraction) {
        gameLog("Fraction: %f", fraction);
        return -1.0f;
    }
    gameLog("cast a ray1232 x:%f y:%f x2.1:%f y2.1:%f x3.1:%f y3.1:%f", point.x, point.y, _rayStart.x, _rayStart.y,
            _rayEnd.x, _rayEnd.y);
    return object->onRayCast(point, normal, _rayStart, _rayEnd, _swipePoints, fraction);
}
