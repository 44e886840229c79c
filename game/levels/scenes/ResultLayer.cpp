/*
 * Shows the card at the end of a level, stores the attempt and leads on to the next scene. show()
 * adds the layer, has initWithLevel score the attempt and lay out the card, then writes the
 * result. The rest is a chain of delayed calls, each starting the next: tickPoints counts the
 * points up, showStars schedules showNextStar, askForRating follows, and moveToNextScreen swaps
 * the scenes. Leaving the layer breaks the chain. The score is settled before the counting starts,
 * so the animation only displays it.
 */
#include "game/levels/scenes/ResultLayer.h"

#include "engine/renderer/EngineServices.h"
#include "engine/skeleton/SkeletonRenderer.h"
#include "engine/skeleton/runtime/Skeleton.h"
#include "engine/foundation/Scheduler.h"
#include "engine/foundation/__String.h"
#include "engine/particles/ParticleSystemQuad.h"
#include "engine/renderer/TextureCache.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/text/Label.h"
#include "game/analytics/EventTracker.h"
#include "game/analytics/RatingController.h"
#include "game/shell/LocalizationSystem.h"
#include "game/shell/ZorvantaUtil.h"
#include "game/base/FrameInstance.h"
#include "game/base/GameLog.h"
#include "game/base/ProductVariant.h"
#include "game/base/ZorvantaRandom.h"
#include "game/data/LevelFacade.h"
#include "game/data/LevelModel.h"
#include "game/data/Session.h"
#include "game/data/StudentLevelFacade.h"
#include "game/data/StudentLevelModel.h"
#include "game/levels/board/GameBoard.h"
#include "game/levels/board/LevelConfiguration.h"
#include "game/levels/scenes/LevelSceneFactory.h"
#include "game/levels/characters/Quill.h"
#include "game/levels/board/VoiceOver.h"

#include <map>
#include <memory>

namespace {

// The texts for one result. computeStars indexes them with a random number from 0 to 2, so a row
// needs all three filled.
struct Lines {
    const char* text[3];
};

// Kept word for word: the lines shown, and the voice clips named after them.
constexpr Lines kEncouragement = {{"Uh oh, try again!", "Let's try again!", "You can do this!"}};
// The row is the number of stars less one: row 0 for one star, row 2 for three.
constexpr Lines kStarLines[3] = {
    {{"That was close!", "Whew!", "Good Work!"}},
    {{"Not bad", "You did it!", "Very Good Work!"}},
    {{"Awesome!", "Excellent work!", "Fantastic!"}},
};

// The keys must match kStarLines letter for letter, or a praise line loses its clip. Both the map
// and the fallback are static, so the returned reference stays valid after the call.
const std::string& voiceKeyOf(const std::string& line) {
    static const std::map<std::string, std::string> keys = {
        {"That was close!", "ThatWasClose"}, {"Whew!", "Whew"},          {"Good Work!", "GoodWork"},
        {"Not bad", "NotBad"},               {"You did it!", "YouDidIt"}, {"Very Good Work!", "VeryGoodWork"},
        {"Awesome!", "Awesome"},             {"Excellent work!", "ExcellentWork"},
        {"Fantastic!", "Fantastic"},
    };
    static const std::string none;
    auto found = keys.find(line);
    return found == keys.end() ? none : found->second;
}

constexpr engine::Color4B kTextColour(255, 254, 114, 255);
constexpr engine::Color4B kOutlineColour(0, 0, 0, 255);
constexpr const char* kNoScoreSound = "Assets/audio/sounds/outro/points_ticker_bonus_no_score_01.aac";
constexpr const char* kStarSound = "Assets/audio/sounds/outro/star.aac";
constexpr const char* kStarTexture = "Assets/image/zorvanta/stars/center.png";

// Wraps plain text in engine strings for the tracker; without a label it passes null on.
void track(const char* category, const char* action, const std::string* label = nullptr) {
    EventTracker::getInstance()->trackEvent(engine::__String::create(category), engine::__String::create(action),
                                            label ? engine::__String::create(*label) : nullptr);
}

// Null when the label cannot be made, so callers test the result before placing it. The outline
// grows with the device scale: 2 at scale 1, 4 at scale 2.
engine::Label* resultLabel(const std::string& text, engine::__String* font) {
    engine::Label* label = engine::Label::createWithTTF(text, font ? font->getCString() : "",
                                                        static_cast<float>(fontSizeMedium()));
    if (!label) return nullptr;
    label->setTextColor(kTextColour);
    label->enableOutline(kOutlineColour, static_cast<int>(2 * ZorvantaUtil::getInstance()->getDeviceScale()));
    return label;
}

// The widest a text of the card may be: the card is a third of the visible
// width and the trophy hangs over its right edge, half its width (w / 15)
// inside. Our brush face writes "Points Earned = 15" and the longer praise
// lines wider than that at the medium size (on the small phone wider than
// the whole card), so such a text is scaled down to fit; a text that fits
// keeps its size.
void fitToCard(engine::Label* label, const engine::Size& visible) {
    if (!label) return;
    // Half the card less half the trophy, doubled because the text is centred, less a small
    // margin. At a visible width of 1200 that is 2 * (200 - 40) - 12 = 308.
    const float most = 2 * (visible.width / 6 - visible.width / 30) - visible.width / 100;
    // The content size leaves the label's own scale out, so fitting the same label again after
    // each count does not shrink it step by step.
    const float width = label->getContentSize().width;
    label->setScale(width > most ? most / width : 1.0f);
}

// A queued function that keeps the board alive until it runs or is dropped.
std::shared_ptr<GameBoard> holdBoard(GameBoard* board) {
    // This retain is paired with the release in the deleter, which runs when the last copy of the
    // pointer goes. A null board is let through and released as nothing.
    if (board) board->retain();
    return std::shared_ptr<GameBoard>(board, [](GameBoard* held) {
        if (held) held->release();
    });
}

// With a single scene on the stack nothing is popped, so the stack never runs empty here; a
// following push then goes on top of that scene.
void popUnlessLast() {
    if (engine::services().sceneCount() > 1) engine::services().popScene();
}

} // namespace

DefaultResultLayer* DefaultResultLayer::create() { return createAutoreleased<DefaultResultLayer>(); }

DefaultResultLayer::~DefaultResultLayer() = default;

bool DefaultResultLayer::init() {
    if (!ZorvantaLayerBase::init()) return false;
    setTouchEnabled(true);
    return true;
}

void DefaultResultLayer::onEnter() {
    ZorvantaLayerBase::onEnter();
    setTouchEnabled(true);
}

void DefaultResultLayer::onExit() {
    ZorvantaLayerBase::onExit();
    for (int tag : {392020, 392021, 392022}) removeChildByTag(tag, true);
    // showNextStar runs as a schedule and not as an action, so it needs this stop of its own.
    unscheduleAllCallbacks();
    // The delayed calls run as actions of the layer: leaving stops them too.
    stopAllActions();
    restoreTouchables();
}

bool DefaultResultLayer::onBackButtonClicked(engine::Ref* sender) {
    track("Result", "GoToMenu");
    return ZorvantaLayerBase::onBackButtonClicked(sender);
}

std::string DefaultResultLayer::getEndReasonCode(int endReason) {
    // Kept word for word: analytics reports group by these codes.
    switch (endReason) {
    case kLevelEndAborted: return "LEVEL_ABORTED";
    case kLevelEndWin: return "WIN";
    case kLevelEndTimeOver: return "RAN_OUT_OF_TIME";
    case kLevelEndWaterExhausted: return "WATER_EXHAUSTED";
    case kLevelEndPowerExhausted: return "POWER_EXHAUSTED";
    case kLevelEndLockScreenFailed: return "FAILED_LOCK_SCREEN";
    default: return "REASON_NOT_LISTED";
    }
}

// Returns null before anything is added or stored when the parent or board is missing. The attempt
// is stored at once, not after the animation, so leaving the card early does not lose it.
DefaultResultLayer* DefaultResultLayer::show(engine::Node* parent, GameBoard* board) {
    DefaultResultLayer* layer = create();
    if (!layer || !parent || !board) return nullptr;
    layer->setPosition(engine::Vec2(0.0f, 0.0f));
    layer->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    layer->setRotation(0.0f);
    parent->addChild(layer, kResultZ);
    StudentLevelModel* record = board->getStudentLevel();
    LevelModel* level = record ? record->getLevel() : nullptr;
    // 0 stands for a record without a level or id; such an attempt is shown but not stored.
    const int levelId = level && level->getEntityId() ? level->getEntityId()->getValue() : 0;
    const int stars = layer->initWithLevel(levelId, board);
    engine::__Integer* studentId = Session::getInstance()->getActiveStudentId();
    if (studentId && levelId > 0) {
        // Every end reason other than a win is stored as FAILED, an aborted level included. A win
        // that took too many steps is still COMPLETED, with 0 stars.
        StudentLevelFacade::getInstance()->createStudentLevelEntry(
            studentId, engine::__Integer::create(levelId),
            board->getEndReason() == kLevelEndWin ? "COMPLETED" : "FAILED", board->getStepCount(), stars);
    } else {
        gameLog("No learner or level to store the attempt for");
    }
    return layer;
}

// Without a board the result counts as not won, so code behind this test may use the board freely.
bool DefaultResultLayer::isWin() const { return _board.get() && _board.get()->getEndReason() == kLevelEndWin; }

engine::Node* DefaultResultLayer::panel() const { return getChildByTag(kPanelTag); }

// The order matters. The board comes first because isWin and the scoring read it, the background
// before the title, stars and texts because they are placed by it, and computeStars before
// addResultTexts, which shows the message it picks.
int DefaultResultLayer::initWithLevel(int levelId, GameBoard* board) {
    _board.set(board);
    setBackgroundImage(engine::__String::create("Assets/image/zorvanta/layermask.png"), 3);
    _level = LevelFacade::getInstance()->findLevelById(levelId);
    if (_level && _level->getName()) setName(_level->getName()->getCString());
    addOutroBackground();
    addLevelTitle();
    const float w = getVisibleSize().width;
    // Two rows lie on the same spots: tags 799 to 801 for the base stars, 899 to 901 for the
    // earned ones. showStar relies on this distance of 100 to find the base star under an earned
    // one.
    addStarRow("_base", 800, 1.0f, w / 15);
    addStarRow("", 900, 1.0f, w / 15);
    for (int tag : {799, 800, 801}) showStar(tag, false);
    // The left star of the earned row; showNextStar moves on from here to the right.
    _nextStarTag = 899;
    computeStars();
    addCharacter();
    addResultTexts();
    EventTracker* tracker = EventTracker::getInstance();
    track("Result", "ShowResultScreen");
    tracker->trackScreen(engine::__String::create("ResultScreen"), nullptr, 0);
    // Sent after a win too, with the code WIN.
    const std::string code = getEndReasonCode(board ? board->getEndReason() : kLevelEndAborted);
    track("Rating", "Level Failed Reason", &code);
    gameLog("Computed the number of stars: %d", _stars);
    return _stars;
}

// Compares the steps taken with limits derived from the level's minimum steps, and sets the stars,
// the points to count up to, the message and its voice clip together.
void DefaultResultLayer::computeStars() {
    _stars = 0;
    _pointsTarget = 0;
    _pointsShown = 0;
    const int index = ZorvantaRandom::getInstance()->randomInt(0, 2);
    // This line stays for a lost level and also for a win without a star.
    _message = kEncouragement.text[index];
    _voiceClipKey.clear();
    GameBoard* board = _board.get();
    if (!isWin()) return;
    // Without a configuration par is 0, and a single step is already past the one-star limit.
    const int par = board->getLevelConfiguration() ? board->getLevelConfiguration()->getMinimumSteps() : 0;
    const int steps = board->getStepCount();
    // Products in single precision, truncated, as the stored scores were made.
    const int oneStarLimit = static_cast<int>(static_cast<float>(par) * 1.75f);
    const int twoStarLimit = static_cast<int>(static_cast<float>(par) * 1.5f);
    const int threeStarLimit = (isFireWaterFreeEdition() || isFireWaterEdition())
                                   ? par + 1
                                   : static_cast<int>(static_cast<float>(par) * 1.3f);
    // With par 8 outside the fire-water editions the limits are 14, 12 and 10. 15 steps earn
    // nothing, 14 and 12 one star, 11 two and 9 three: the one-star limit is inclusive, the other
    // two are not.
    if (steps > oneStarLimit) return;
    _stars = 1;
    // The limits serve as points in reverse order, so more stars give more points: with par 8, 10
    // for one star, 12 for two and 14 for three.
    _pointsTarget = threeStarLimit;
    const Lines* lines = &kStarLines[0];
    // Each test stands on its own: with small pars they need not nest.
    if (steps < twoStarLimit) {
        ++_stars;
        _pointsTarget = twoStarLimit;
        lines = &kStarLines[1];
    }
    // With par 1 in a fire-water edition the limits are 1, 1 and 2. A single step then fails the
    // test above but passes this one, giving two stars with the lines of the top row.
    if (steps < threeStarLimit) {
        ++_stars;
        _pointsTarget = oneStarLimit;
        lines = &kStarLines[2];
    }
    _message = lines->text[index];
    _voiceClipKey = voiceKeyOf(_message);
}

// Stretches the picture to a third of the visible width and two thirds of its height, each axis
// scaled by itself. When the picture is missing no panel is added, and placeOf supplies the place
// instead.
void DefaultResultLayer::addOutroBackground() {
    engine::Sprite* sprite = engine::Sprite::createWithSpriteFrameName("OutroBackground.png");
    if (!sprite) {
        gameLog("The result panel picture is missing");
        return;
    }
    const engine::Size size = getVisibleSize();
    const engine::Size content = sprite->getContentSize();
    sprite->setPosition(size.width / 2, size.height / 2);
    // Guards the divisions against a picture without a size.
    if (content.width > 0 && content.height > 0) {
        sprite->setScaleX((size.width / 3) / content.width);
        sprite->setScaleY((2 * size.height / 3) / content.height);
    }
    addChild(sprite, 0, kPanelTag);
}

namespace {

// The panel's centre height and scaled height (the visible middle without it).
struct PanelPlace {
    float y;
    float height;
};

PanelPlace placeOf(engine::Node* panel, const engine::Size& visible) {
    // The same middle and height the picture would be given, so the layout does not shift without
    // it: at a visible height of 900, centre 450 and height 600.
    if (!panel) return {visible.height / 2, 2 * visible.height / 3};
    return {panel->getPositionY(), panel->getContentSize().height * panel->getScaleY()};
}

} // namespace

void DefaultResultLayer::addLevelTitle() {
    const engine::Size size = getVisibleSize();
    const PanelPlace place = placeOf(panel(), size);
    const std::string text = std::string("Level ") + (isWin() ? "Cleared" : "Failed");
    if (engine::Label* title = resultLabel(text, fontFontdinerSwanky())) {
        title->setPosition(size.width / 2, place.y + place.height / 3);
        fitToCard(title, size);
        addChild(title);
    }
}

// Makes all three stars before adding one, so a missing picture leaves no half row behind. The
// stars start hidden, and their tags run from left to right around middleTag.
void DefaultResultLayer::addStarRow(const std::string& suffix, int middleTag, float scale, float spacing) {
    const engine::Size size = getVisibleSize();
    const PanelPlace place = placeOf(panel(), size);
    const std::string frame = "result_star" + suffix + ".png";
    engine::Sprite* stars[3] = {};
    for (auto& star : stars) {
        star = engine::Sprite::createWithSpriteFrameName(frame);
        if (!star) {
            gameLog("The star picture %s is missing", frame.c_str());
            return;
        }
    }
    const float y = place.y + place.height / 12;
    const float middleX = size.width / 2;
    const float width = stars[1]->getContentSize().width;
    // Whatever the size of the picture, a star at scale 1 is a fifteenth of the visible width. At
    // 1200 that is 80, and with a spacing of 80 the centres fall on 480, 600 and 720.
    const float starScale = width > 0 ? (size.width / 15) / width * scale : scale;
    const float half = width * starScale / 2;
    const float xs[3] = {middleX - half - spacing, middleX, middleX + half + spacing};
    for (int i = 0; i < 3; ++i) {
        stars[i]->setScale(starScale);
        stars[i]->setPosition(xs[i], y);
        stars[i]->setVisible(false);
        addChild(stars[i], 10, middleTag - 1 + i);
    }
}

// Shows one star and hides the one 100 tags below it. For the base row that lower tag belongs to
// no star, so nothing is hidden. A missing star is tolerated, its burst then starting at the
// bottom middle.
void DefaultResultLayer::showStar(int tag, bool withBurst) {
    engine::Node* star = getChildByTag(tag);
    if (star) star->setVisible(true);
    if (engine::Node* below = getChildByTag(tag - 100)) below->setVisible(false);
    if (!withBurst) return;
    struct Burst {
        float angle, variance, gravityX;
    };
    // The left star sprays to the left, the middle one all around and the right one to the right,
    // with gravity pulling the outer two the same way.
    const Burst burst = tag == 899 ? Burst{180, 90, -60} : tag == 900 ? Burst{0, 360, 0} : Burst{360, 90, 60};
    const engine::Vec2 at = star ? star->getPosition() : engine::Vec2(getVisibleSize().width / 2, 0);
    // The burst's tag comes from _nextStarTag, so showNextStar may raise that only after this
    // call.
    addStarBurst(this, at, 50, _nextStarTag + kBurstTagBase, burst.angle, burst.variance, burst.gravityX, -10);
}

// Sets up a burst that fires once and hands it to the parent. Null when there is no parent to take
// it or the particle system cannot be made.
engine::ParticleSystemQuad* DefaultResultLayer::addStarBurst(engine::Node* parent, const engine::Vec2& position,
                                                            int totalParticles, int tag, float angle,
                                                            float angleVariance, float gravityX, float gravityY) {
    engine::ParticleSystemQuad* burst = engine::ParticleSystemQuad::createWithTotalParticles(totalParticles);
    if (!burst || !parent) return nullptr;
    burst->setDuration(0.1f);
    burst->setEmitterMode(engine::ParticleSystem::Mode::GRAVITY);
    burst->setGravity(engine::Vec2(0, 0));
    burst->setGravity(engine::Vec2(gravityX, gravityY));
    burst->setSpeed(500);
    burst->setSpeedVar(100);
    burst->setTangentialAccel(0);
    burst->setTangentialAccelVar(0);
    burst->setRadialAccel(0);
    burst->setRadialAccelVar(0);
    burst->setPosition(position);
    burst->setPosVar(engine::Vec2(0, 0));
    burst->setScale(0.5f);
    burst->setLife(0);
    burst->setLifeVar(5);
    burst->setAngle(angle);
    burst->setAngleVar(angleVariance);
    burst->setStartSize(40);
    burst->setStartSizeVar(10);
    burst->setEndSize(15);
    burst->setEndSizeVar(5);
    burst->setStartColor(engine::Color4F(1.0f, 239 / 255.0f, 123 / 255.0f, 1.0f));
    burst->setStartColorVar(engine::Color4F(0, 0, 0, 0.5f));
    burst->setEndColor(engine::Color4F(229 / 255.0f, 161 / 255.0f, 16 / 255.0f, 0));
    burst->setEndColorVar(engine::Color4F(0, 0, 0, 0));
    burst->setStartSpin(20);
    burst->setStartSpinVar(10);
    burst->setEndSpin(10);
    burst->setEndSpinVar(5);
    // Far more than the particle limit within the 0.1 seconds of duration, so the whole burst
    // leaves practically at once.
    burst->setEmissionRate(200000);
    if (engine::TextureCache* cache = engine::services().textureCache) {
        if (engine::Texture2D* texture = cache->addImage(kStarTexture)) burst->setTexture(texture);
    }
    // Nothing else here removes the burst, so it has to take itself off the parent.
    burst->setAutoRemoveOnFinish(true);
    burst->setTag(tag);
    parent->addChild(burst, 11);
    return burst;
}

void DefaultResultLayer::addCharacter() {
    if (!isWin()) return;
    Quill* quill = Quill::create();
    if (!quill || !quill->initWithType(1) || !quill->getNode()) {
        gameLog("Quill cannot dance on the result screen");
        return;
    }
    const engine::Size size = getVisibleSize();
    addChild(quill->getNode(), 10, kCharacterTag);
    quill->applySizeType(0);
    quill->setPosition(engine::Vec2(size.width / 2, size.height * 3.1f / 4));
    quill->playSingleAnimation("dab6", true);
    if (auto* skeleton = dynamic_cast<skeleton::SkeletonRenderer*>(quill->getSkeletonNode())) {
        if (skeleton->getSkeleton() &&
            skSkeleton_getAttachmentForSlotName(skeleton->getSkeleton(), "water_tank", "water_tank")) {
            skeleton->setAttachment("water_tank", nullptr);
        }
    }
    quill->releaseSkeletonListeners();
}

// Adds both lines and starts the delayed chain that drives the rest of the card, so it has to come
// after the scoring.
void DefaultResultLayer::addResultTexts() {
    const engine::Size size = getVisibleSize();
    const PanelPlace place = placeOf(panel(), size);
    engine::Label* points = resultLabel("Points Earned = 0", fontCaveatBrush());
    if (points) {
        // A sixth of the panel below the message: with a panel centred at 450 and 600 high, the
        // message sits near 364 and the points near 264.
        points->setPosition(size.width / 2, place.y - place.height / 7 - place.height / 6);
        fitToCard(points, size);
        addChild(points, 0, kPointsTag);
    }
    if (engine::Label* message = resultLabel(_message, fontCaveatBrush())) {
        message->setPosition(size.width / 2, place.y - place.height / 7);
        fitToCard(message, size);
        addChild(message, 0, kMessageTag);
    }
    VoiceOverFactory::getInstance()->playVoiceOver({_voiceClipKey, "Pause"});
    if (!isWin()) ZorvantaUtil::getInstance()->playEffect(kNoScoreSound);
    gameLog("Steps performed: %d", _board.get() ? _board.get()->getStepCount() : 0);
    // Counted even when the label could not be made (a missing font): the
    // stars and the next screen hang on the count.
    if (!points) gameLog("The points label cannot be shown: counting without it");
    performSelectorAfterDelay(ENG_CALLFUNCO_SELECTOR(DefaultResultLayer::tickPoints), points, 0.1f);
}

// Shows the current count, then calls itself again every 0.05 seconds until the target is reached.
// The label may be null; the cast then gives null and only the counting goes on.
void DefaultResultLayer::tickPoints(engine::Ref* object) {
    auto* label = dynamic_cast<engine::Label*>(object);
    if (label) {
        label->setString("Points Earned = " + std::to_string(_pointsShown));
        // The text gets wider with each new digit, so it is fitted again.
        fitToCard(label, getVisibleSize());
    }
    if (isWin()) ZorvantaUtil::getInstance()->playClickSound();
    // Only the first tick sees 0, so showStars is queued once. With a target of 12 the count takes
    // 0.6 seconds and the stars follow at 1.1, half a second after the last point. A lost level
    // has target 0 and waits just that half second.
    if (_pointsShown == 0) {
        performSelectorAfterDelay(static_cast<SEL_CallFunc>(&DefaultResultLayer::showStars),
                                  _pointsTarget * 0.05f + 0.5f);
    }
    if (_pointsShown < _pointsTarget) {
        ++_pointsShown;
        performSelectorAfterDelay(ENG_CALLFUNCO_SELECTOR(DefaultResultLayer::tickPoints), label, 0.05f);
    }
}

void DefaultResultLayer::showStars() {
    // The wait grows with the stars to let them appear first: three stars at half-second steps fit
    // into 3 * 0.4 + 1 = 2.2 seconds. Without a star the chain still goes on from here.
    performSelectorAfterDelay(static_cast<SEL_CallFunc>(&DefaultResultLayer::askForRating), _stars * 0.4f + 1.0f);
    gameLog("Total number of stars: %d, %d", _stars, _starsShownCounter);
    // The repeat count is the number of calls after the first, hence one less than the stars.
    // Without this test 0 stars would wrap to a huge unsigned count.
    if (_stars >= 1) {
        _starsShownCounter = 1;
        schedule(ENG_SCHEDULE_SELECTOR(DefaultResultLayer::showNextStar), 0.5f,
                 static_cast<unsigned int>(_stars - 1), 0.0f);
    }
}

void DefaultResultLayer::showNextStar(float) {
    showStar(_nextStarTag, true);
    ZorvantaUtil::getInstance()->playEffect(kStarSound);
    // The counter starts at 1, so the trophy arrives together with the second star.
    if (_starsShownCounter == 2) addTrophy();
    ++_nextStarTag;
    ++_starsShownCounter;
}

// Hangs the trophy over the card's right edge, above the card but below the stars. fitToCard
// reckons with this place and width, so a change here needs one there too.
void DefaultResultLayer::addTrophy() {
    if (_stars < 2) return;
    engine::Sprite* trophy = engine::Sprite::createWithSpriteFrameName("trophy.png");
    if (!trophy) return;
    const engine::Size size = getVisibleSize();
    const float width = trophy->getContentSize().width;
    if (width > 0) trophy->setScale((size.width / 15) / width);
    trophy->setPosition(size.width / 2 + size.width / 6, size.height / 2 - size.height / 12);
    addChild(trophy, 1);
}

void DefaultResultLayer::askForRating() {
    track("Rating", "LevelEndTryRating");
    const bool prompted = zorvanta::rating::RatingController::getInstance()->askForInAppRatingIfPossible(
        _stars, EventLoggerCallback::getInstance());
    // A rating prompt keeps the card up four seconds longer.
    performSelectorAfterDelay(static_cast<SEL_CallFunc>(&DefaultResultLayer::moveToNextScreen),
                              prompted ? 7.0f : 3.0f);
}

// Replaces the finished level's scene with the next level after a win, or with the same level
// again after any other end.
void DefaultResultLayer::moveToNextScreen() {
    track("Result", "PlayNextLevel");
    ZorvantaUtil::getInstance()->playClickSound();
    gameLog("Vital Stats: SceneName: %s", getName().c_str());
    // The queued function captures the board and the outcome, not the layer, which may be gone by
    // the time it runs.
    std::shared_ptr<GameBoard> board = holdBoard(_board.get());
    const bool won = isWin();
    // After the action that called this has finished.
    engine::services().scheduler->performFunctionInEngineThread([board, won] {
        if (won) {
            // Built before the pop, so the finished scene is taken off the stack first and the new
            // one then takes its place. With no next level only the pop happens, which brings back
            // the scene below if there is one.
            engine::Scene* next = buildCurrentLevelScene();
            popUnlessLast();
            if (!next) return;
            if (engine::TextureCache* cache = engine::services().textureCache) cache->removeUnusedTextures();
            engine::services().pushScene(next);
            return;
        }
        // The same record gets a new board, so the retry starts afresh. Without a board the record
        // is null, buildLevelScene returns null and nothing is pushed.
        engine::Scene* again = buildLevelScene(board ? board->getStudentLevel() : nullptr);
        popUnlessLast();
        if (again) engine::services().pushScene(again);
    });
}
