/*
 * Runs two puzzles that stand between the player and the outro: a moving triangle to bring to a
 * friendly number and a beam to balance. During init a screen loads its map, picks one connector
 * from it and keeps it retained until it leaves the stage. Once the connector meets the goal, it
 * glides aside and the answer stage opens with a text field, a number pad, a countdown and a
 * question. The right number or the end of the countdown stores an end reason on the board, and a
 * delayed notification hands it on. The flag _handedOver lets that notification be posted once per
 * screen. Parts find each other by child tag, so the order in which they are added matters.
 */
#include "game/levels/lockscreens/LockScreens.h"

#include "engine/actions/ActionComposite.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/foundation/NotificationCenter.h"
#include "engine/foundation/Scheduler.h"
#include "engine/foundation/__Array.h"
#include "engine/foundation/__Integer.h"
#include "engine/math/AffineTransform.h"
#include "engine/renderer/EngineServices.h"
#include "engine/text/Label.h"
#include "engine/ui/EditBox.h"
#include "engine/ui/Scale9Sprite.h"
#include "game/shell/GameLabel.h"
#include "game/shell/LocalizationSystem.h"
#include "game/shell/ZorvantaUtil.h"
#include "game/base/GameLog.h"
#include "game/base/ZorvantaRandom.h"
#include "game/levels/level/BaseLevel.h"
#include "game/levels/connectors/BeamBalanceConnector.h"
#include "game/levels/connectors/MovingTriangleConnector.h"
#include "game/levels/objects/LevelObject.h"
#include "game/levels/hud/ControlsLayer.h"
#include "game/levels/board/GameBoard.h"
#include "game/levels/level/LevelBuilders.h"
#include "game/levels/board/LevelConfiguration.h"
#include "game/levels/lockscreens/NumberPad.h"
#include "game/levels/objects/UserInputObject.h"
#include "game/levels/objects/Boundaries.h"
#include "game/levels/objects/Weight.h"
#include "game/levels/connectors/Chain.h"
#include "game/levels/objects/PhysicsQueries.h"
#include "game/levels/board/VoiceOver.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr const char* kPopupBackground = "popup_background.png";
constexpr const char* kTextFieldPicture = "Assets/image/zorvanta/buttons/text_field.9.png";
constexpr const char* kTimerKey = "Timer";
constexpr const char* kFriendlyCheckKey = "checkForFriendlyNumber";
constexpr const char* kBalanceCheckKey = "checkForBeamBalanced";
constexpr const char* kLooseFadeKey = "fadeLooseOnceBalanced";
// Simulated seconds per frame, whatever time the frame really took: at 60 frames a second the
// world runs at 60 * 0.02 = 1.2 times real time.
constexpr float kWorldStep = 0.02f;
constexpr float kHandOverDelay = 2.0f;

// Keeps a node alive for as long as a queued function or action holds it.
template <class T> std::shared_ptr<T> hold(T* node) {
    // One retain is paired with one release in the deleter, however many copies of the lambda
    // share the pointer. The node can therefore lose its parent while a delayed call is pending
    // and still be valid when the call runs.
    node->retain();
    return std::shared_ptr<T>(node, [](T* held) { held->release(); });
}

void postOutro(int endReason) {
    engine::__NotificationCenter::getInstance()->postNotification(BaseLevel::kShowOutroScreen,
                                                                   engine::__Integer::create(endReason));
}

} // namespace

// ---------------------------------------------------------------- the base

BaseLockScreen::~BaseLockScreen() { gameLog("Destructor from BaseLockScreen"); }

bool BaseLockScreen::init() {
    if (!engine::Sprite::init()) return false;
    // The controls come before the playable layer because the puzzles are laid out below the
    // title, which titleBottom() looks up among the children. With the order reversed, the layout
    // would take the whole window height as free.
    addPopupBackground();
    addControlsLayer();
    addPlayableLayer();
    return true;
}

// Converts the configured tile size to this screen's units, so a tile 64 wide at a content scale
// of 2 counts as 32. Without a board, a configuration or a positive scale the result is zero, and
// code that divides by it has to check first, as layoutPuzzle() does.
engine::Size BaseLockScreen::tile() {
    GameBoard* board = getGameBoard();
    const float c = contentScale();
    if (!board || !board->getLevelConfiguration() || c <= 0.0f) return engine::Size(0.0f, 0.0f);
    const engine::Size size = board->getLevelConfiguration()->getTileSize();
    return engine::Size(size.width / c, size.height / c);
}

engine::Node* BaseLockScreen::addLabel(const std::string& text, int tag, const engine::Vec2& position, int z,
                                       const engine::Color4B& colour, bool outline) {
    // The equation is written again after every move of the puzzle. Removing the label that holds
    // the tag keeps the texts from piling up and leaves one label for later lookups by that tag.
    if (engine::Node* old = getChildByTag(tag)) old->removeFromParent();
    engine::__String* font = fontCaveatBrush();
    engine::Label* label = createGameLabel(text, font ? font->getCString() : "", 1.5f * tile().width);
    if (!label) return nullptr;
    label->setTextColor(colour);
    if (outline) label->enableOutline(engine::Color4B(0, 0, 0, 255), 1);
    label->setPosition(position);
    addChild(label, z, tag);
    return label;
}

void BaseLockScreen::addPopupBackground() {
    engine::Sprite* background = engine::Sprite::createWithSpriteFrameName(kPopupBackground);
    if (!background) {
        gameLog("No sprite frame %s for the lock screen's background", kPopupBackground);
        return;
    }
    const engine::Size size = background->getContentSize();
    // The picture is stretched to the window separately in each direction; a frame without a size
    // would make the scale a division by zero.
    if (size.width > 0.0f && size.height > 0.0f) {
        background->setScaleX(_windowSize.width / size.width);
        background->setScaleY(_windowSize.height / size.height);
    }
    background->setPosition(_windowSize.width / 2.0f, _windowSize.height / 2.0f);
    addChild(background, -11);
}

void BaseLockScreen::addControlsLayer() {
    ControlsLayer* controls = ControlsLayer::create(getGameBoard());
    if (!controls) return;
    controls->setContentSize(_windowSize);
    controls->setTitle(getTitle());
    addChild(controls, 800, kControlsTag);
}

void BaseLockScreen::addTextField() {
    const engine::Size t = tile();
    // The field is 4 tiles high and its digits 2, the same two-to-one proportion that
    // layoutAnswerStage() keeps when it resizes both.
    engine::ui::EditBox* field = engine::ui::EditBox::create(
        engine::Size(10.0f * t.height, 4.0f * t.height), engine::ui::Scale9Sprite::create(kTextFieldPicture));
    if (!field) return;
    field->setPosition(engine::Vec2(_windowSize.width / 3.0f, _windowSize.height / 2.0f - 3.0f * t.height));
    field->setTag(kAnswerFieldTag);
    field->setFontName("Arial");
    field->setFontSize(static_cast<int>(2.0f * t.height));
    field->setTextHorizontalAlignment(engine::TextHAlignment::CENTER);
    field->setFontColor(engine::Color3B(0, 0, 0));
    field->setMaxLength(8);
    field->setInputMode(engine::ui::EditBox::InputMode::PHONE_NUMBER);
    // Only the pad writes into the field: its own keyboard never opens.
    field->setTouchEnabled(false);
    addChild(field, 200);
}

void BaseLockScreen::addNumPad() {
    NumPad* pad = NumPad::create();
    if (!pad) return;
    pad->setTouchEnabled(true);
    // The field is looked up by tag, so addTextField() has to run first; otherwise the pad is
    // given a null edit box.
    pad->setEditBox(dynamic_cast<engine::ui::EditBox*>(getChildByTag(kAnswerFieldTag)));
    // The pad is this screen's child: it never outlives it.
    pad->setOnNumberChanged([this](engine::__Integer* number) { onNumberEntered(number ? number->getValue() : 0); });
    pad->setPosition(2.0f * _windowSize.width / 3.0f, _windowSize.height / 5.0f);
    addChild(pad, 200);
}

void BaseLockScreen::onNumberEntered(int number) {
    gameLog("new number on numpad is!! %d", number);
    // A wrong number and an incomplete one are both ignored here, so the player can go on typing
    // until the countdown ends.
    if (checkAnswer(getExpectedAnswer(), number) != 0) return;
    // The reason has to be on the board before the outro is due, because showOutro() reads it from
    // there only when its delay is over.
    if (GameBoard* board = getGameBoard()) board->setEndReason(kLevelEndWin);
    if (auto* pad = dynamic_cast<NumPad*>(getChildByTag(NumPad::kTag))) pad->setTouchEnabled(false);
    gameLog("Level Cleared on entering correct number on numpad");
    showOutro();
}

// Answers 0 for the right number, 2 when fewer digits were entered than the answer has, and 1 for
// any other number. With 15 expected, 1 gives 2 and 17 gives 1. A match also has side effects: it
// stops the countdown, which could otherwise still end the level as failed, and turns the
// countdown label into the message.
int BaseLockScreen::checkAnswer(int expected, int entered) {
    if (expected == entered) {
        unscheduleAllCallbacks();
        if (auto* label = dynamic_cast<engine::Label*>(getChildByTag(kCountDownTag))) {
            label->setString("Correct!");
            label->setTextColor(engine::Color4B(50, 235, 50, 255));
            // Longer than the count it replaces: held to the column.
            if (_columnWidth > 0.0f) fitLabelToWidth(label, label->getRenderingFontSize(), _columnWidth);
        }
        return 0;
    }
    if (ZorvantaUtil::countDigits(entered) < ZorvantaUtil::countDigits(expected)) return 2;
    return 1;
}

void BaseLockScreen::addEquationLabel(int a, int b, int c, int d) {
    // Four ints of at most 11 characters and 9 characters of signs and spaces make 53, so the text
    // fits with its terminator.
    char text[96];
    std::snprintf(text, sizeof(text), "%d + %d = %d + %d", a, b, c, d);
    addLabel(text, kEquationTag, engine::Vec2(_windowSize.width / 3.0f, 2.0f * _windowSize.height / 3.0f), 2,
             engine::Color4B(255, 255, 255, 255), false);
}

// Places the count 4 tiles below the answer field, or at a quarter of the window height when there
// is no field yet. The count itself lives in _secondsLeft and the label only shows it, so the
// countdown goes on even if the label could not be made.
void BaseLockScreen::addTimer() {
    engine::Node* field = getChildByTag(kAnswerFieldTag);
    const engine::Vec2 below = field ? field->getPosition() - engine::Vec2(0.0f, 4.0f * tile().height)
                                     : engine::Vec2(_windowSize.width / 3.0f, _windowSize.height / 4.0f);
    _secondsLeft = kCountDownStart;
    addLabel(std::to_string(kCountDownStart), kCountDownTag, below, 200, engine::Color4B(235, 255, 255, 255), false);
    ZorvantaUtil::getInstance()->playClickSound();
    schedule([this](float dt) { onTimerTick(dt); }, 1.0f, kTimerKey);
}

// ------------------------------------------------------------------ layout

float BaseLockScreen::gap() { return std::max(0.2f * tile().height, 2.0f); }

// Measures what a node and its visible descendants cover, in this screen's coordinates. A hidden
// node, or the one given as skip, is left out together with everything below it. If nothing with a
// size is found, the result is a default rectangle, which callers can't tell from a real one.
engine::Rect BaseLockScreen::drawnBox(engine::Node* node, engine::Node* skip) {
    engine::Rect box;
    bool any = false;
    std::function<void(engine::Node*)> visit = [&](engine::Node* at) {
        if (!at || at == skip || !at->isVisible()) return;
        const engine::Size size = at->getContentSize();
        if (size.width > 0.0f && size.height > 0.0f) {
            // The box goes through the node's full transform, so scale and rotation count; a
            // turned part is measured by the upright rectangle around it.
            const engine::Rect world =
                engine::RectApplyAffineTransform(engine::Rect(0.0f, 0.0f, size.width, size.height),
                                                 at->getNodeToWorldAffineTransform());
            const engine::Vec2 low = convertToNodeSpace(engine::Vec2(world.getMinX(), world.getMinY()));
            const engine::Vec2 high = convertToNodeSpace(engine::Vec2(world.getMaxX(), world.getMaxY()));
            // The first box found seeds the union. Starting from the default rectangle instead
            // would stretch every result to the origin.
            if (!any) box = engine::Rect(low.x, low.y, 0.0f, 0.0f);
            const float minX = std::min({box.getMinX(), low.x, high.x});
            const float minY = std::min({box.getMinY(), low.y, high.y});
            const float maxX = std::max({box.getMaxX(), low.x, high.x});
            const float maxY = std::max({box.getMaxY(), low.y, high.y});
            box = engine::Rect(minX, minY, maxX - minX, maxY - minY);
            any = true;
        }
        // A label's letters lie within its own box.
        if (dynamic_cast<engine::Label*>(at)) return;
        for (engine::Node* child : at->getChildren()) visit(child);
    };
    visit(node);
    return box;
}

// Gives the lower edge of the title, or the window height when no title takes up room at the top.
// In a window 768 high, a title reaching from 680 to 720 gives 680, while one centred at 300 gives
// 768.
float BaseLockScreen::titleBottom() {
    engine::Node* controls = getChildByTag(kControlsTag);
    engine::Node* title = controls ? controls->getChildByName(ControlsLayer::kTitleName) : nullptr;
    if (!title || !title->isVisible()) return _windowSize.height;
    // A title out of its band at the top (with no pause button to stand
    // beside) keeps no band.
    const engine::Rect box = drawnBox(title);
    return box.getMidY() > _windowSize.height / 2.0f ? box.getMinY() : _windowSize.height;
}

// Stacks the equation, the question, the field and the countdown in one column beside the pad,
// from top downwards; a part that doesn't exist takes no room. It sets sizes as well as positions,
// so it has to run after the parts have been added, and again when one of them is replaced.
void BaseLockScreen::layoutAnswerStage(float top) {
    _answerTop = top;
    const engine::Size t = tile();
    const float g = gap();
    const float bottom = g;
    const float left = g;
    float right = _windowSize.width - g;
    if (auto* pad = dynamic_cast<NumPad*>(getChildByTag(NumPad::kTag))) {
        right = pad->getPositionX() - pad->getKeySize().width / 2.0f - g;
    }
    // Around a third of the width, as designed, as wide as the room
    // between the window's edge and the pad allows.
    const float centre = std::max(left, std::min(_windowSize.width / 3.0f, right));
    const float width = std::max(0.0f, 2.0f * std::min(centre - left, right - centre));
    _columnWidth = width;

    std::vector<engine::Node*> parts;
    for (const int tag : {kEquationTag, kQuestionTag, kAnswerFieldTag, kCountDownTag}) {
        if (engine::Node* part = getChildByTag(tag)) parts.push_back(part);
    }
    if (parts.empty()) return;
    // Every text at its designed size, narrowed to the column; where they do
    // not all fit under `top`, the largest size they can all share instead
    // (a text narrowed further keeps its smaller size). The field is twice
    // as high as its digits, as designed.
    const float labelSize = 1.5f * t.width;
    const float fieldSize = 2.0f * t.height;
    const float fieldWidth = std::min(10.0f * t.height, width);
    const float room = std::max(0.0f, top - bottom - g * static_cast<float>(parts.size() - 1));
    // Returns the summed height of the parts when no font is larger than cap. It is not a pure
    // measurement: each call also refits the labels, which keep the size of the last call.
    const auto heightsAt = [&](float cap) {
        float total = 0.0f;
        for (engine::Node* part : parts) {
            if (auto* label = dynamic_cast<engine::Label*>(part)) {
                // Font sizes are rounded down to whole numbers and held at 1 or more, so the total
                // height changes in steps as cap changes.
                fitLabelToWidth(label, std::max(1.0f, std::floor(std::min(labelSize, cap))), width);
                total += label->getContentSize().height * label->getScaleY();
            } else {
                total += 2.0f * std::min(fieldSize, cap);
            }
        }
        return total;
    };
    float cap = std::max(labelSize, fieldSize);
    // Bisects between 1 and the designed size: low moves up to sizes that fit, cap down to sizes
    // that don't. Twelve halvings narrow a span of 100 to about 0.02. The search ends on low, the
    // side that fitted, or on 1 if no tried size did.
    if (heightsAt(cap) > room) {
        float low = 1.0f;
        for (int step = 0; step < 12; ++step) {
            const float middle = (low + cap) / 2.0f;
            if (heightsAt(middle) > room) {
                cap = middle;
            } else {
                low = middle;
            }
        }
        cap = low;
    }
    // This call is needed for its effect too: the last trial of the search may have left the
    // labels at a size that was rejected.
    const float total = heightsAt(cap);
    const float fieldFont = std::min(fieldSize, cap);
    if (auto* field = dynamic_cast<engine::ui::EditBox*>(getChildByTag(kAnswerFieldTag))) {
        field->setContentSize(engine::Size(fieldWidth, 2.0f * fieldFont));
        field->setFontSize(std::max(1, static_cast<int>(fieldFont)));
    }
    const auto heightOf = [&](engine::Node* part) {
        if (auto* label = dynamic_cast<engine::Label*>(part)) return label->getContentSize().height * label->getScaleY();
        return 2.0f * fieldFont;
    };
    // What room is left, shared: above the first, between, below the last.
    const float spare = std::max(0.0f, room - total) / static_cast<float>(parts.size() + 1);
    float y = top - spare;
    for (engine::Node* part : parts) {
        const float height = heightOf(part);
        // Parts are placed by their middle, so half the height is taken off here and the whole
        // height, with gap and spare, on the way to the next part.
        part->setPosition(centre, y - height / 2.0f);
        y -= height + g + spare;
    }
}

// Runs once a second and shows the count it leaves behind, not the one it finds. Finding 5 it
// shows 4 in the old colour; finding 4 it plays the end sound and shows 3 in red; finding 1 it
// shows 0 and ends the level as failed.
void BaseLockScreen::onTimerTick(float) {
    auto* label = dynamic_cast<engine::Label*>(getChildByTag(kCountDownTag));
    const int n = _secondsLeft;
    const engine::Color4B red(235, 50, 50, 255);
    if (n <= 1) {
        // The countdown stops before the ending begins, so that no further tick can start it
        // again.
        unscheduleAllCallbacks();
        if (GameBoard* board = getGameBoard()) board->setEndReason(kLevelEndLockScreenFailed);
        VoiceOverFactory::getInstance()->playVoiceOver({"Pause", "Pause", "OopsRanOutOfTime", "Pause"});
        showOutro();
        _secondsLeft = 0;
        if (label) {
            label->setTextColor(red);
            label->setString("0");
        }
        return;
    }
    if (n == 4) ZorvantaUtil::getInstance()->playEffect(kTimerEndSound);
    _secondsLeft = n - 1;
    if (!label) return;
    if (n < 5) label->setTextColor(red);
    label->setString(std::to_string(n - 1));
}

// Silences the pad at once, but posts the end reason and removes the screen only after the delay,
// which leaves time to see the result. Without a parent, or after an earlier hand-over, nothing is
// posted.
void BaseLockScreen::showOutro() {
    if (auto* pad = dynamic_cast<NumPad*>(getChildByTag(NumPad::kTag))) {
        pad->setTouchEnabled(false);
        pad->setOnNumberChanged(nullptr);
    }
    engine::Node* parent = getParent();
    if (!parent || _handedOver) return;
    _handedOver = true;
    std::shared_ptr<BaseLockScreen> self = hold(this);
    // The delay runs on the parent, so it does not depend on actions of the screen it is about to
    // remove. The board's end reason is read when the delay is over, not when the action is
    // created.
    parent->runAction(engine::Sequence::createWithTwoActions(
        engine::DelayTime::create(kHandOverDelay), engine::CallFunc::create([self] {
            GameBoard* board = self->getGameBoard();
            postOutro(board ? board->getEndReason() : kLevelEndAborted);
            self->removeFromParent();
        })));
}

// The immediate way out for a screen without a puzzle. Unlike showOutro() it doesn't wait and
// leaves the screen where it is; both use the same flag, so whichever comes first is the one that
// posts.
void BaseLockScreen::handOver() {
    if (_handedOver) return;
    _handedOver = true;
    GameBoard* board = getGameBoard();
    postOutro(board ? board->getEndReason() : kLevelEndAborted);
}

void BaseLockScreen::playPraiseVoiceOver() {
    static const char* const praises[] = {"Awesome", "ExcellentWork", "Fantastic"};
    const int pick = ZorvantaRandom::getInstance()->randomInt(0, 2);
    VoiceOverFactory* voices = VoiceOverFactory::getInstance();
    // Praise gives way to a voice that is already speaking instead of talking over it.
    if (voices->isPlaying()) return;
    if (VoiceOver* praise = voices->createVoiceOver({praises[pick < 0 || pick > 2 ? 0 : pick]})) praise->play();
}

void BaseLockScreen::onEnter() {
    LevelObject::onEnter();
    b2World* world = getWorld();
    // A listener that is already installed on the world stays in charge. The member is set only
    // when this screen installed its own, and onExit() relies on that to remove no other.
    if (world && !ContactListener::isInstalledOn(world)) {
        _contactListener = std::make_unique<ContactListener>();
        _contactListener->install(world);
    }
    scheduleUpdate();
}

void BaseLockScreen::onExit() {
    LevelObject::onExit();
    unscheduleAllCallbacks();
    if (_contactListener) {
        _contactListener->uninstall(getWorld());
        _contactListener.reset();
    }
}

void BaseLockScreen::update(float dt) {
    engine::Node::update(dt);
    // The world advances once per frame by the fixed step, with 8 velocity and 3 position
    // iterations; dt plays no part in the physics.
    if (b2World* world = getWorld()) world->Step(kWorldStep, 8, 3);
}

// ---------------------------------------------------- the friendly numbers

BridgingLockScene* BridgingLockScene::create(GameBoard* board) {
    return createLevelObject<BridgingLockScene>(board);
}

BridgingLockScene::~BridgingLockScene() { setConnector(nullptr); }

// Takes shared ownership: the new connector is retained before the old one is released, and null
// just lets go. Setting the same connector again returns early, so the counts stay balanced. The
// destructor passes null to give back a connector that is still held.
void BridgingLockScene::setConnector(MovingTriangleConnector* connector) {
    if (connector == _connector) return;
    if (connector) connector->retain();
    if (_connector) _connector->release();
    _connector = connector;
}

// Adds the current values, while the question shows the starting ones. The two agree as long as a
// move keeps the total: 8 + 7 and 10 + 5 both ask for 15.
int BridgingLockScene::getExpectedAnswer() {
    return _connector ? _connector->getLeftValue() + _connector->getRightValue() : 0;
}

// Each step runs only if the one before gave a result, so any failure ends in the same place:
// _connector stays null, and onEnter() then hands over at once.
void BridgingLockScene::addPlayableLayer() {
    GameBoard* board = getGameBoard();
    LevelBuilder* builder = board ? LevelBuilder::create(board) : nullptr;
    engine::TMXTiledMap* map = builder ? builder->loadMap() : nullptr;
    ConnectorBuilder* connectors = map ? ConnectorBuilder::create(board) : nullptr;
    engine::__Array* built = connectors ? connectors->build(map) : nullptr;
    MovingTriangleConnector* found = nullptr;
    // Searches from the end of the map's list, so the last suitable triangle wins; without a list
    // the index starts at -1 and the loop is skipped.
    for (ssize_t i = built ? built->count() - 1 : -1; i >= 0 && !found; --i) {
        auto* triangle = dynamic_cast<MovingTriangleConnector*>(built->getObjectAtIndex(i));
        // Only a level gap makes the puzzle.
        if (triangle && std::fabs(triangle->getGapAngle()) <= 0.01f) found = triangle;
    }
    if (!found) {
        gameLog("The lock screen's map has no level moving triangle: nothing to solve");
        return;
    }
    found->setPosition(engine::Vec2(_windowSize.width / 2.0f, _windowSize.height / 2.0f));
    // The callback keeps a bare pointer to the screen, which is why onExit() clears it. The work
    // itself is passed to the scheduler with the screen held, and by the time it runs the
    // connector may be gone, hence the check inside.
    found->stateChangedCallback() = [this] {
        engine::Scheduler* scheduler = getScheduler();
        std::shared_ptr<BridgingLockScene> self = hold(this);
        scheduler->performFunctionInEngineThread([self] {
            MovingTriangleConnector* connector = self->getConnector();
            if (!connector) return;
            self->addEquationLabel(self->getInitialLeftValue(), self->getInitialRightValue(),
                                   connector->getLeftValue(), connector->getRightValue());
            BridgingLockScene* scene = self.get();
            // Every change restarts the delay, so the values are judged only after they have
            // stayed the same for kCheckDelay.
            scene->unschedule(kFriendlyCheckKey);
            scene->scheduleOnce([scene](float dt) { scene->checkForFriendlyNumber(dt); }, kCheckDelay,
                                kFriendlyCheckKey);
        });
    };
    // The starting values have to be taken here, before the player can move anything: the equation
    // and the question both quote them later.
    _initialRight = found->getRightValue();
    _initialLeft = found->getLeftValue();
    setConnector(found);
    addChild(found, 2);
    // The layout needs the connector both set and added as a child: it returns early without one,
    // and drawnBox() measures through the node's place in the scene.
    layoutPuzzle();
}

// Finds the font size and height of the equation line between the bars and the title, lowering the
// puzzle if the line would become too small. The results stay in _batsReach, _equationFont and
// _equationY, for use each time the equation is written.
void BridgingLockScene::layoutPuzzle() {
    if (!_connector) return;
    const engine::Size t = tile();
    const float g = gap();
    const float designedY = _connector->getPositionY();
    // How far the bars rise above the connector's own position. The triangle is left out of the
    // measurement.
    _batsReach = std::max(0.0f, drawnBox(_connector, _connector->getTriangle()).getMaxY() - designedY);
    // How high the sum line's letters make its line, from a line of them.
    engine::__String* face = fontCaveatBrush();
    // This label is never added to the screen; it only shows how high a line is for its font size.
    // If it can't be made, 1.5 is assumed.
    engine::Label* probe = createGameLabel("8 + 7 = 10 + 5", face ? face->getCString() : "", 1.5f * t.width);
    const float lineShare = probe && t.width > 0.0f ? probe->getContentSize().height / (1.5f * t.width) : 1.5f;
    // At its designed size where the room allows, else smaller, down to
    // half of it; the puzzle lowered for that half if need be, but never
    // below a quarter of the height (then the line is smaller still).
    const float room = titleBottom() - g - (designedY + _batsReach) - g;
    const float designed = 1.5f * t.width;
    // Suppose the designed size is 60 and a line takes 1.5 times its font. A room of 60 gives font
    // 40 and the puzzle stays. A room of 30 would give 20, so the font is held at 30, the line
    // needs 45, and the puzzle goes down by 15.
    float font = std::max(designed / 2.0f, std::min(designed, room / lineShare));
    const float y = std::max(windowSize().height / 4.0f, designedY - std::max(0.0f, font * lineShare - room));
    const float left = titleBottom() - g - (y + _batsReach) - g;
    // Takes effect when the limit at a quarter of the window height kept the puzzle from going
    // down far enough.
    if (font * lineShare > left) font = std::max(1.0f, left / lineShare);
    if (y != designedY) _connector->setPosition(engine::Vec2(_connector->getPositionX(), y));
    _equationFont = font;
    _equationY = (y + _batsReach + titleBottom()) / 2.0f;
}

// The base method makes a new label at its default place each time, so size and position have to
// be set again after every call: by the column once the answer stage is laid out, before that by
// the values from layoutPuzzle().
void BridgingLockScene::addEquationLabel(int a, int b, int c, int d) {
    BaseLockScreen::addEquationLabel(a, b, c, d);
    if (isAnswerStageLaidOut()) {
        layoutAnswerStageAgain();
        return;
    }
    auto* label = dynamic_cast<engine::Label*>(getChildByTag(kEquationTag));
    if (!label || _equationFont <= 0.0f) return;
    // Around a third of the width, as designed, inside the window.
    const float x = windowSize().width / 3.0f;
    // The label is centred on x, so this width keeps its left edge one gap inside the window. With
    // x at 400 and a gap of 10, it may be 780 wide and reach from 10 to 790.
    fitLabelToWidth(label, _equationFont, 2.0f * (x - gap()));
    label->setPosition(x, _equationY);
}

// Aims for three quarters of the window height, or lower if the bars would otherwise touch the
// title, but not below where the puzzle already stands.
float BridgingLockScene::answerStageY() {
    const float from = _connector ? _connector->getPositionY() : windowSize().height / 2.0f;
    return std::max(from, std::min(3.0f * windowSize().height / 4.0f, titleBottom() - gap() - _batsReach));
}

void BridgingLockScene::onEnter() {
    BaseLockScreen::onEnter();
    if (!_connector) {
        handOver();
        return;
    }
    VoiceOverFactory* voices = VoiceOverFactory::getInstance();
    if (VoiceOver* voice = voices->createVoiceOver(
            {"Remember_to_move_the_log_to_make_numbers_friendly_1", "10 is a friendly number So is 20_1"})) {
        voice->play();
    }
}

void BridgingLockScene::onExit() {
    BaseLockScreen::onExit();
    // Cleared before the reference is given up: the connector may live on elsewhere, and its
    // callback would still point to this screen.
    if (_connector) _connector->stateChangedCallback() = nullptr;
    setConnector(nullptr);
}

void BridgingLockScene::checkForFriendlyNumber(float) {
    if (!_connector) return;
    const int left = _connector->getLeftValue();
    const int right = _connector->getRightValue();
    // One side divisible by ten is enough: 10 and 5 pass, 8 and 7 don't. Zero passes too.
    if (left % 10 != 0 && right % 10 != 0) return;
    _connector->lock();
    playPraiseVoiceOver();
    std::shared_ptr<BridgingLockScene> self = hold(this);
    // The screen runs the sequence while TargetedAction moves the connector. The answer stage
    // waits for the end of the glide because it measures where the bars have come to rest.
    runAction(engine::Sequence::createWithTwoActions(
        engine::TargetedAction::create(_connector,
                                       engine::MoveTo::create(1.0f, engine::Vec2(_windowSize.width / 2.0f, answerStageY()))),
        engine::CallFunc::create([self] { self->startAnswerStage(); })));
}

// The field comes first, since the pad and the countdown look it up, and the layout last, since it
// arranges only parts that already exist.
void BridgingLockScene::startAnswerStage() {
    addTextField();
    addNumPad();
    addTimer();
    addQuestionLabel(_initialLeft, _initialRight);
    // Below the puzzle's bars.
    const float below = _connector ? drawnBox(_connector, _connector->getTriangle()).getMinY()
                                   : windowSize().height / 2.0f;
    layoutAnswerStage(below - gap());
}

void BridgingLockScene::addQuestionLabel(int a, int b) {
    char text[64];
    std::snprintf(text, sizeof(text), "What is %d + %d = ?", a, b);
    addLabel(text, kQuestionTag, engine::Vec2(_windowSize.width / 3.0f, _windowSize.height / 2.0f + tile().height), 2,
             engine::Color4B(235, 255, 255, 255), false);
}

// ------------------------------------------------------------ the balance

BeamBalanceLockScreen* BeamBalanceLockScreen::create(GameBoard* board) {
    return createLevelObject<BeamBalanceLockScreen>(board);
}

BeamBalanceLockScreen::~BeamBalanceLockScreen() { setConnector(nullptr); }

void BeamBalanceLockScreen::setConnector(BeamBalanceConnector* connector) {
    if (connector == _connector) return;
    if (connector) connector->retain();
    if (_connector) _connector->release();
    _connector = connector;
}

int BeamBalanceLockScreen::getExpectedAnswer() { return _connector ? _connector->getAnswer() : 0; }

void BeamBalanceLockScreen::addPlayableLayer() {
    GameBoard* board = getGameBoard();
    LevelBuilder* builder = board ? LevelBuilder::create(board) : nullptr;
    engine::TMXTiledMap* map = builder ? builder->loadMap() : nullptr;
    if (!map) return;
    // Floor and boundaries go in before the search for a balance, so they are there even if none
    // is found. lowerCeilingToTitle() later looks the boundaries up among the children.
    builder->addRestingFloor(this);
    builder->addBoundaries(this);
    ConnectorBuilder* connectors = ConnectorBuilder::create(board);
    engine::__Array* built = connectors ? connectors->build(map) : nullptr;
    // The map's last beam balance, whatever other gaps come after it.
    BeamBalanceConnector* found = nullptr;
    for (ssize_t i = built ? built->count() - 1 : -1; i >= 0 && !found; --i) {
        found = dynamic_cast<BeamBalanceConnector*>(built->getObjectAtIndex(i));
    }
    if (!found) {
        gameLog("The lock screen's map has no beam balance: nothing to solve");
        return;
    }
    addChild(found, 2);
    found->activatePhysics();
    setConnector(found);
    // The order matters from here on: puzzlePosition() reads the connector just set, and
    // placeTestWeights() arranges the weights just added around the beam's final place.
    found->setPositionAndRotation(puzzlePosition(), 0.0f);
    found->addTestWeights();
    placeTestWeights();
    lowerCeilingToTitle();
}

namespace {

// The beam turns at most this far either way (its joint's limit).
constexpr float kBeamTilt = 30.0f * 3.14159265f / 180.0f;

// What one end of the beam starts with: its boxes (balloons rise above it),
// whether a balloon hangs there, and the sum of its values.
struct BeamEnd {
    int boxes = 0;
    bool balloon = false;
    int total = 0;
};

// Parses one end's list of values; a missing list gives an empty end. The texts "5", "#3" and "-2"
// give 2 boxes, a balloon and a total of 6. Zero counts neither as a box nor as a balloon.
BeamEnd beamEndOf(engine::__Array* texts) {
    BeamEnd end;
    for (ssize_t i = 0; texts && i < texts->count(); ++i) {
        auto* text = dynamic_cast<engine::__String*>(texts->getObjectAtIndex(i));
        if (!text) continue;
        // A "#" marks a frozen weight.
        std::string digits = text->getCString();
        digits.erase(std::remove(digits.begin(), digits.end(), '#'), digits.end());
        const int value = ZorvantaUtil::parseInteger(digits);
        end.total += value;
        if (value > 0) ++end.boxes;
        if (value < 0) end.balloon = true;
    }
    return end;
}

} // namespace

// Starts from the designed place at two thirds of the window height, raises the beam if what hangs
// from it needs more room below, and then lowers it or moves it aside if a balloon would reach the
// title.
engine::Vec2 BeamBalanceLockScreen::puzzlePosition() {
    const engine::Vec2 designed(windowSize().width / 2.0f, 2.0f * windowSize().height / 3.0f);
    if (!_connector) return designed;
    const float g = gap();
    const float unit = Weight::getUnitSize(getGameBoard()).width;
    const engine::Size beam = _connector->getContentSize();
    // The longest chain and the most boxes an end starts with; the child
    // hangs one more on the lighter side, which levels the beam.
    float chain = 0.0f;
    for (ssize_t i = 0; _connector->getChains() && i < _connector->getChains()->count(); ++i) {
        if (auto* link = dynamic_cast<Chain*>(_connector->getChains()->getObjectAtIndex(i))) {
            chain = std::max(chain, link->getLength());
        }
    }
    engine::__Array* lists = _connector->getWeights();
    const auto listAt = [lists](ssize_t i) {
        return lists && i < lists->count() ? dynamic_cast<engine::__Array*>(lists->getObjectAtIndex(i)) : nullptr;
    };
    const BeamEnd ends[2] = {beamEndOf(listAt(0)), beamEndOf(listAt(1))};
    const int boxes = std::max(ends[0].boxes, ends[1].boxes);
    // (A quarter of a weight more for the play of the joints.)
    const float drop = beam.width / 2.0f * std::sin(kBeamTilt);
    // Takes the deeper of two cases: the beam fully tilted with its starting boxes, or level with
    // one box more. With a drop of 100, a chain of 80, a unit of 50 and 2 boxes these are 280 and
    // 230, so the depth is 280 + 12.5.
    const float depth = std::max(drop + chain + unit * static_cast<float>(boxes),
                                 chain + unit * static_cast<float>(boxes + 1)) +
                        unit / 4.0f;
    const float needed = g + depth;
    // The raised end's sum, a fifth of the beam in from the end; its
    // letters fill about seven tenths of its line, which is the beam's
    // height.
    const float rise = 0.3f * beam.width * std::sin(kBeamTilt) + 0.35f * beam.height;
    const float highest = titleBottom() - rise;
    // The beam may rise to what the depth needs, but only as far as the title allows. With 500
    // designed, 540 needed and 520 as the limit it stands at 520. A limit below the designed
    // height does not push it down here.
    engine::Vec2 at(designed.x, std::min(std::max(designed.y, needed), std::max(designed.y, highest)));
    // A balloon hanging from an end floats its rope (1.2 chains) and its
    // own height above that end, which the tilt lowers on the heavier side
    // and raises on the lighter. Where it would reach the title the beam
    // stands lower, if what hangs below still fits, else aside, so that
    // the balloon floats beside the title.
    const float balloonReach = 1.2f * chain + 1.2f * unit;
    engine::Node* controls = getChildByTag(kControlsTag);
    engine::Node* title = controls ? controls->getChildByName(ControlsLayer::kTitleName) : nullptr;
    // The sides are handled one after the other, and the second starts from the position the first
    // may have changed.
    for (int side = 0; side < 2; ++side) {
        if (!ends[side].balloon) continue;
        const int other = ends[1 - side].total;
        const float tilt = ends[side].total > other ? -drop : (ends[side].total < other ? drop : 0.0f);
        const float over = at.y + tilt + balloonReach - (titleBottom() - g);
        if (over <= 0.0f) continue;
        // Lowering is chosen only if the beam keeps the height its hanging boxes need; otherwise
        // it stays at its height and moves sideways.
        if (at.y - over >= needed) {
            at.y -= over;
            continue;
        }
        if (!title) continue;
        const engine::Rect heading = drawnBox(title);
        // The balloon stands over the end, a tilted end a little in.
        const float inward = beam.width / 2.0f * std::cos(kBeamTilt) - 0.6f * unit - g;
        const float edge = beam.width / 2.0f + unit / 2.0f + g;
        // A balloon on the right end is moved past the title's right edge, one on the left end
        // past its left edge. The limit at the window's edge comes last and wins if both can't be
        // met.
        if (side == 1) {
            at.x = std::min(std::max(at.x, heading.getMaxX() - inward), windowSize().width - edge);
        } else {
            at.x = std::max(std::min(at.x, heading.getMinX() + inward), edge);
        }
    }
    return at;
}

// Splits the loose weights by the sign of their value and spreads them over columns on both sides
// of the beam, clear of whatever swings from its ends.
void BeamBalanceLockScreen::placeTestWeights() {
    if (!_connector) return;
    std::vector<UserInputObject*> boxes, balloons;
    for (engine::Node* child : getChildren()) {
        auto* object = dynamic_cast<UserInputObject*>(child);
        if (!object || child->getTag() != kTagUserInputObject) continue;
        (object->getValue() < 0 ? balloons : boxes).push_back(object);
    }
    const float unit = Weight::getUnitSize(getGameBoard()).width;
    const float g = gap();
    const float x = _connector->getPositionX();
    // What hangs from the beam's ends swings no further out than them.
    const float reach = _connector->getContentSize().width / 2.0f + unit / 2.0f + g;
    // Columns a weight wide beside that reach, nearest first, the right
    // side before the left.
    std::vector<float> columns;
    // Columns go outward until neither side has room. In a window 1200 wide with the beam at 600,
    // a reach of 250, a unit of 50 and a gap of 10, the offsets 275 to 515 fit, which makes five
    // columns on each side.
    for (int k = 0;; ++k) {
        const float offset = reach + unit / 2.0f + static_cast<float>(k) * (unit + g);
        const bool right = x + offset + unit / 2.0f <= windowSize().width - g / 2.0f;
        const bool left = x - offset - unit / 2.0f >= g / 2.0f;
        if (!right && !left) break;
        if (right) columns.push_back(x + offset);
        if (left) columns.push_back(x - offset);
    }
    // With no room beside the beam, the weights stay where addTestWeights() put them.
    if (columns.empty()) return;
    // Boxes from the nearest column on, balloons from the farthest; each
    // row starts under the one before (a box falls onto the box below it,
    // a balloon rises under the one above), the boxes lower than the
    // balloons so that none meets another on its way.
    const float y = _connector->getPositionY();
    const float boxStep = unit + g;
    const float balloonStep = 1.2f * unit + g;
    for (size_t i = 0; i < boxes.size(); ++i) {
        // With ten columns, boxes 0 to 9 fill the first row and box 10 starts the second in the
        // nearest column again.
        const size_t row = i / columns.size();
        const engine::Vec2 at(columns[i % columns.size()], y - balloonStep - boxStep * static_cast<float>(row));
        boxes[i]->setStartPosition(at);
        boxes[i]->setPositionAndRotation(at, 0.0f);
    }
    for (size_t i = 0; i < balloons.size(); ++i) {
        const size_t row = i / columns.size();
        // Counts the columns from the far end: of ten, the first balloon takes column 9 and the
        // next column 8, so boxes and balloons share a column only when there are many of them.
        const engine::Vec2 at(columns[columns.size() - 1 - i % columns.size()],
                              y - balloonStep * static_cast<float>(row));
        balloons[i]->setStartPosition(at);
        balloons[i]->setPositionAndRotation(at, 0.0f);
    }
}

void BeamBalanceLockScreen::lowerCeilingToTitle() {
    auto* bounds = dynamic_cast<Boundaries*>(getChildByTag(kTagBoundaries));
    b2Body* ceiling = bounds ? bounds->getCeiling() : nullptr;
    if (!ceiling) return;
    // It starts at 19/20 of the height at the window's left edge (and
    // climbs too slowly to matter across it). Balloons hanging on the beam
    // pass it, as they pass it in a level: their lift is the beam's.
    const float down = 19.0f * windowSize().height / 20.0f - (titleBottom() - gap());
    // The offset is converted to metres for Box2D. In a window 800 high the ceiling starts at 760;
    // with the title's edge at 700 and a gap of 10 it has to come down to 690, so it moves by 70.
    // A ceiling that is already low enough is left alone.
    if (down > 0.0f) ceiling->SetTransform(b2Vec2(0.0f, -down / kPixelsPerMetre), 0.0f);
}

// The beam's position is its middle, so half its height is taken off to keep its upper edge one
// gap below the title.
engine::Vec2 BeamBalanceLockScreen::answerStagePosition() {
    const float beamHalf = _connector ? _connector->getContentSize().height / 2.0f : 0.0f;
    return engine::Vec2(windowSize().width / 3.0f,
                        std::min(3.0f * windowSize().height / 4.0f, titleBottom() - gap() - beamHalf));
}

void BeamBalanceLockScreen::onEnter() {
    BaseLockScreen::onEnter();
    if (!_connector) {
        handOver();
        return;
    }
    // Two watchers wait for the same condition. This one starts the glide and is checked at
    // intervals; the other is scheduled without an interval, so that the loose weights need not
    // wait for the next check. Each unschedules itself once it has acted.
    schedule([this](float dt) { checkForBeamBalanced(dt); }, kCheckInterval, kBalanceCheckKey);
    schedule([this](float) { fadeLooseOnceBalanced(); }, kLooseFadeKey);
}

void BeamBalanceLockScreen::fadeLooseOnceBalanced() {
    if (!_connector || !_connector->isOccupied()) return;
    unschedule(kLooseFadeKey);
    // The loose weights fade as soon as the sides weigh the same: the beam
    // comes level and glides aside for the question, and what hangs from it
    // would pass over them (on a phone the pans swing out over the nearest
    // loose column).
    for (engine::Node* child : getChildren()) {
        if (child->getTag() != kTagUserInputObject) continue;
        if (auto* object = dynamic_cast<LevelObject*>(child)) object->setTouchEnabled(false);
        // Without cascading, the fade would change only the object's own opacity and not that of
        // its child nodes.
        child->setCascadeOpacityEnabled(true);
        child->runAction(engine::FadeOut::create(kLooseFade));
    }
}

void BeamBalanceLockScreen::onExit() {
    BaseLockScreen::onExit();
    setConnector(nullptr);
}

void BeamBalanceLockScreen::checkForBeamBalanced(float) {
    if (!_connector || !_connector->isOccupied()) return;
    unschedule(kBalanceCheckKey);
    playPraiseVoiceOver();
    _connector->lock();
    const engine::Vec2 target = answerStagePosition();
    // The way is cut into 100 equal steps, one per repeat below: 300 units to the left become 3
    // per step. The beam is moved through setPositionAndRotation(), which also holds it level at
    // each step.
    const engine::Vec2 step = (target - _connector->getPosition()) / 100.0f;
    std::shared_ptr<BeamBalanceLockScreen> self = hold(this);
    engine::FiniteTimeAction* glide = engine::Repeat::create(
        engine::Sequence::createWithTwoActions(engine::DelayTime::create(0.01f), engine::CallFunc::create([self, step] {
                                                   // The screen may leave the stage during the glide;
                                                   // onExit() then drops the connector, and the
                                                   // remaining steps do nothing.
                                                   if (BeamBalanceConnector* beam = self->getConnector()) {
                                                       beam->setPositionAndRotation(beam->getPosition() + step, 0.0f);
                                                   }
                                               })),
        100);
    runAction(engine::Sequence::createWithTwoActions(glide,
                                                     engine::CallFunc::create([self] { self->startAnswerStage(); })));
}

void BeamBalanceLockScreen::startAnswerStage() {
    addTextField();
    addNumPad();
    addTimer();
    addQuestionLabel();
    fadeSnappedObjects();
    // The pale weights, balloons too, behind the beam and its sums (a
    // balloon's string is drawn just under its balloon).
    for (engine::Node* child : getChildren()) {
        // The beam was added at order 2, so 1 puts a held weight behind it. Children already at 1
        // or below keep their order, and with it what is drawn beneath them.
        if (child->getTag() == kTagHeldUserInputObject && child->getLocalZOrder() > 1) child->setLocalZOrder(1);
    }
    // Below the beam: the pale weights hanging from it lie behind the question.
    const float below = _connector ? drawnBox(_connector).getMinY() : windowSize().height / 2.0f;
    layoutAnswerStage(below - gap());
}

void BeamBalanceLockScreen::addQuestionLabel() {
    // Drawn at order 200 and with an outline, so that the text stays readable over the pale
    // weights behind it.
    addLabel(_connector ? _connector->getQuestion() : "", kQuestionTag,
             engine::Vec2(_windowSize.width / 3.0f, _windowSize.height / 2.0f + tile().height), 200,
             engine::Color4B(255, 255, 255, 255), true);
}

void BeamBalanceLockScreen::fadeSnappedObjects() {
    // Loose weights are only collected in the first loop, because removing a child changes the
    // list being walked.
    std::vector<engine::Node*> loose;
    for (engine::Node* child : getChildren()) {
        if (child->getTag() == kTagUserInputObject) {
            loose.push_back(child);
        } else if (child->getTag() == kTagHeldUserInputObject) {
            child->setCascadeOpacityEnabled(true);
            // 50 of 255 is about a fifth of full opacity: the held weights stay visible as a hint
            // of the sum but no longer stand out.
            child->setOpacity(50);
        }
    }
    for (engine::Node* child : loose) {
        // No "after_physics_update" comes here: the body goes now, outside
        // the step.
        if (auto* object = dynamic_cast<LevelObject*>(child)) object->deletePhysics();
        child->removeFromParent();
    }
}
