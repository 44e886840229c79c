// The number rod and its big form: looks, body, joining and slicing. Split
// from UserInputObject.cpp, which keeps the touch cycle every movable object
// shares.

#include "game/levels/objects/UserInputObject.h"

#include "engine/actions/ActionComposite.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/foundation/NotificationCenter.h"
#include "engine/renderer/EngineServices.h"
#include "game/shell/ZorvantaUtil.h"
#include "game/base/GameLog.h"
#include "game/base/ZorvantaRandom.h"
#include "game/levels/characters/Characters.h"
#include "game/levels/objects/Connectors.h"
#include "game/levels/board/LevelConfiguration.h"
#include "game/levels/objects/Factories.h"
#include "game/levels/objects/LevelObject.h"
#include "game/levels/objects/LooseRoom.h"
#include "game/levels/objects/PhysicsQueries.h"
#include "game/levels/board/PowerUpManager.h"
#include "game/levels/board/VoiceOver.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr const char* kTransparentPicture = "Game-Assets/image/zorvanta/levelObjects/TransparentButton.png";
constexpr const char* kTenPicture = "Game-Assets/image/zorvanta/levelObjects/Log10.png";
constexpr const char* kPlainLogPicture = "Game-Assets/image/zorvanta/levelObjects/Log.png";
constexpr const char* kJoinSound = "Assets/audio/sounds/userInputObject/scissors_cutting_low_chop_06.aac";
constexpr const char* kDropSound = "Assets/audio/sounds/userInputObject/object_dropping.aac";
// A map may name any number: beyond this a block would be thousands of
// pictures, so it is refused.
constexpr int kLargestBlock = 1000;

LevelConfiguration* configurationOf(GameBoard* board) { return board ? board->getLevelConfiguration() : nullptr; }

// Joins and cuts are sometimes spoken: not during the tips, not over another
// voice-over, and on an even draw.
void maybeSpeak(GameBoard* board, const std::vector<std::string>& keys) {
    LevelConfiguration* configuration = configurationOf(board);
    if (configuration && !configuration->getOnboardingName().empty()) return;
    if (VoiceOverFactory::getInstance()->isPlaying()) return;
    if (ZorvantaRandom::getInstance()->randomInt(0, 9999) % 2 != 0) return;
    if (VoiceOver* voice = VoiceOverFactory::getInstance()->createVoiceOver(keys)) voice->play();
}

// A sprite scaled uniformly so that its picture is `width` wide.
engine::Sprite* spriteOfWidth(const std::string& file, float width) {
    engine::Sprite* sprite = engine::Sprite::create(file);
    if (!sprite) {
        gameLog("The picture %s is missing", file.c_str());
        return nullptr;
    }
    const float pictureWidth = sprite->getContentSize().width;
    if (pictureWidth > 0.0f) sprite->setScale(width / pictureWidth);
    return sprite;
}

} // namespace

Block::Block(GameBoard* board, int value, bool frozen) : UserInputObject(board, value, true, frozen) {
    _type = kTypeBlock;
}

Block* Block::create(GameBoard* board, int value, bool frozen) { return createLevelObject<Block>(board, value, frozen); }

std::string Block::logPictureName(int index) {
    return std::string("Game-Assets/image/zorvanta/levelObjects/Log") + ((index / 5) % 2 == 0 ? "_1" : "") + ".png";
}

engine::Sprite* Block::createLogSprite(GameBoard* board, int index) {
    LevelConfiguration* configuration = configurationOf(board);
    if (!configuration) return nullptr;
    return spriteOfWidth(logPictureName(index), configuration->getBlockOriginVsSnappingScale() *
                                                     configuration->getTileSize().width / contentScale());
}

engine::Sprite* Block::createPlainLogSprite(GameBoard* board) {
    LevelConfiguration* configuration = configurationOf(board);
    if (!configuration) return nullptr;
    return spriteOfWidth(kPlainLogPicture, configuration->getTileSize().width / contentScale());
}

engine::Size Block::getUnitSize(GameBoard* board) {
    if (engine::Sprite* log = createLogSprite(board, 0)) {
        return engine::Size(log->getContentSize().width * log->getScaleX(),
                            log->getContentSize().height * log->getScaleY());
    }
    // Without the picture a unit is a square of the log's width.
    LevelConfiguration* configuration = configurationOf(board);
    const float side = configuration ? configuration->getBlockOriginVsSnappingScale() *
                                           configuration->getTileSize().width / contentScale()
                                     : 0.0f;
    return engine::Size(side, side);
}

engine::Size Block::getSnappingUnitSize(GameBoard* board) {
    const engine::Size unit = getUnitSize(board);
    LevelConfiguration* configuration = configurationOf(board);
    const float scale = configuration ? configuration->getBlockOriginVsSnappingScale() : 0.0f;
    if (!(scale > 0.0f)) return unit;
    return engine::Size(unit.width / scale, unit.height / scale);
}

bool Block::init() {
    if (!initWithFile(kTransparentPicture)) return false;
    if (_value < 1 || _value > kLargestBlock) {
        gameLog("No block of value %d", _value);
        return false;
    }
    const engine::Size unit = getUnitSize(getGameBoard());
    setContentSize(engine::Size(unit.width * static_cast<float>(_value), unit.height));
    setScale(1.0f);
    setMinimumPieceValue(1);
    const engine::Vec2 c = convertToNodeSpace(getPosition());
    for (int i = 0; i < _value; ++i) {
        engine::Sprite* log = createLogSprite(getGameBoard(), _value - 1 - i);
        if (!log) continue;
        log->setPosition(c.x - unit.width * 0.5f * static_cast<float>(1 - _value + 2 * i), c.y);
        addChild(log);
    }
    addBat();
    setCascadeOpacityEnabled(true);
    return true;
}

void Block::addBat() {
    Bat* bat = Bat::create(std::to_string(_value), 0.5f);
    if (!bat || !bat->loadCharacter() || !bat->getNode()) {
        gameLog("The bat of a block cannot be loaded");
        return;
    }
    engine::Node* node = bat->getNode();
    const float height = node->getContentSize().height;
    if (height > 0.0f) node->setScale(getUnitSize(getGameBoard()).height / height);
    const engine::Vec2 p = convertToNodeSpace(getPosition() + getParentPosition() +
                                              engine::Vec2(getContentSize().width * getScaleX() * 0.5f, 0.0f));
    node->setPosition(p.x + node->getContentSize().height * node->getScaleY(), p.y);
    const std::string shown = std::to_string(std::min(_value, 11));
    bat->setAnimation("up_down_" + shown, 0, true);
    bat->setAnimation("fast_flapping_" + shown, 1, true);
    node->setRotation(90.0f);
    addChild(node, 100, kBatTag);
    bat->releaseSkeletonListeners();
    if (getParent()) placeBat();
}

void Block::placeBat() {
    engine::Node* bat = getChildByTag(kBatTag);
    engine::Node* parent = getParent();
    if (!bat || !parent) return;
    // Above the block's top, upright, whichever way the block is turned. At
    // the right end of a turned block, as the game's design has it, the bat
    // of a log standing upright hangs beside its middle, where the next log
    // stands over its number; and turned with the log it reads sideways.
    const float batHeight = bat->getContentSize().height * bat->getScaleY();
    const engine::Rect box = getBoundingBox();
    const engine::Vec2 above(box.getMidX(), box.getMaxY() + batHeight);
    bat->setPosition(convertToNodeSpace(parent->convertToWorldSpace(above)));
    keepUpright(bat);
}

void Block::update(float dt) {
    UserInputObject::update(dt);
    if (_age == 0.0f && getTag() == kTagUserInputObject) looseroom::layClearInWindow(this);
    _age += dt;
    placeBat();
    watchRest(dt);
}

// --- where it comes to rest ---------------------------------------------------------

namespace {

// Frames without moving (by more than a tenth of a point) that make a block
// at rest, and how long it is watched at most.
constexpr int kStillFrames = 10;
constexpr float kStillDistance = 0.1f;
constexpr float kWatchSeconds = 5.0f;

// The gaps of the block's level it could still fill (a beam hangs weights).
std::vector<Connector*> openGapsOf(Block* block) {
    std::vector<Connector*> gaps;
    for (Connector* gap : getAllConnectors(block->getWorld())) {
        if (gap->getParent() == block->getParent() && !gap->isOccupied() && !gap->holdsHangingObjects() &&
            gap->getBody() && gap->getBody()->GetFixtureList()) {
            gaps.push_back(gap);
        }
    }
    return gaps;
}

bool middleOver(Block* block, Connector* gap) {
    const float x = block->getPositionX();
    return x >= std::min(gap->getLeftPost().x, gap->getRightPost().x) &&
           x <= std::max(gap->getLeftPost().x, gap->getRightPost().x);
}

// The box of the body's first shape where the body is now, in metres.
b2AABB boxOf(b2Body* body) {
    b2AABB box;
    body->GetFixtureList()->GetShape()->ComputeAABB(&box, body->GetTransform(), 0);
    return box;
}

// Its shape over the gap's place (the shape that takes what is dropped
// there), whatever the two bodies meet, its middle between the posts.
bool reaches(Block* block, Connector* gap) {
    b2Body* mine = block->getBody();
    b2Body* place = gap->getBody();
    if (!mine || !mine->GetFixtureList() || !middleOver(block, gap)) return false;
    return b2TestOverlap(mine->GetFixtureList()->GetShape(), 0, place->GetFixtureList()->GetShape(), 0,
                         mine->GetTransform(), place->GetTransform());
}

// Lying in the gap as a block it took lies: its middle in the gap's place.
// (One whose edge only reaches into it from below or above does not look
// placed there.)
bool liesIn(Block* block, Connector* gap) {
    if (!reaches(block, gap)) return false;
    const b2AABB place = boxOf(gap->getBody());
    const float y = block->getPositionY() / kPixelsPerMetre;
    return y >= place.lowerBound.y && y <= place.upperBound.y;
}

} // namespace

void Block::watchWhereItComesToRest() {
    _watched = 0.0f;
    _stillFrames = 0;
    _lastPosition = getPosition();
}

void Block::onLetGo(bool moved) {
    watchWhereItComesToRest();
    // Pressed and let go where it lay, it stays there; a turned block falls
    // anyway.
    if (!moved || !_body || !_body->GetFixtureList() || getRotation() != 0.0f) return;
    const float reach = kFallOntoGapReach * getTileSize().height / contentScale() / kPixelsPerMetre;
    const b2AABB mine = boxOf(_body);
    Connector* below = nullptr;
    float nearest = reach;
    for (Connector* gap : openGapsOf(this)) {
        if (!middleOver(this, gap)) continue;
        const float above = mine.lowerBound.y - boxOf(gap->getBody()).upperBound.y;
        if (above >= 0.0f && above <= nearest) {
            nearest = above;
            below = gap;
        }
    }
    if (!below) return;
    gameLog("A block let go a little above a gap falls onto it");
    _fallingOnto = holdReference(below);
    _body->SetGravityScale(getGravityScale());
    _body->SetAwake(true);
}

void Block::stopFalling() {
    _fallingOnto.reset();
    stopBody();
}

void Block::watchRest(float dt) {
    if (_watched < 0.0f) return;
    b2Fixture* first = _body ? _body->GetFixtureList() : nullptr;
    // Taken up again, or gone into a gap, a join or the floor.
    if (!first || first->IsSensor() || getTag() != kTagUserInputObject || !getParent()) {
        if (_fallingOnto) stopFalling();
        _watched = -1.0f;
        return;
    }
    _watched += dt;
    _stillFrames = getPosition().distance(_lastPosition) <= kStillDistance ? _stillFrames + 1 : 0;
    _lastPosition = getPosition();
    Connector* gap = _fallingOnto.get();
    if (gap && !gap->isOccupied() && gap->getParent() == getParent() && reaches(this, gap)) {
        // Landed on it: it comes to rest there.
        const auto held = _fallingOnto;
        stopFalling();
        _watched = -1.0f;
        cameToRestIn(gap);
        return;
    }
    // Filled meanwhile, or held up by something on the way: it stops
    // where it is.
    if (gap && (gap->isOccupied() || _stillFrames >= kStillFrames)) stopFalling();
    if (_fallingOnto) return;
    if (_stillFrames >= kStillFrames) {
        _watched = -1.0f;
        for (Connector* each : openGapsOf(this)) {
            if (liesIn(this, each)) {
                cameToRestIn(each);
                return;
            }
        }
        return;
    }
    if (_watched > kWatchSeconds) _watched = -1.0f;
}

void Block::cameToRestIn(Connector* gap) {
    const auto self = holdReference(this);
    stopBody();
    if (gap->acceptsObject(this)) {
        gameLog("A block come to rest over its gap is taken");
        snapToConnector(gap);
    } else {
        gameLog("A block come to rest in a gap that refuses it is thrown back");
        refusedBy(gap);
    }
}

void Block::activatePhysics() {
    gameLog("Block Activating physics: %s", getClassName().c_str());
    BoxBody kind{"a block of", collision::kBlock, &computeDensity};
    b2Body* body = makeBoxBody(kind);
    if (!body) return;
    gameLog("Block Mass %f ", body->GetMass());
}

// --- joining ----------------------------------------------------------------------

bool Block::canConsume(LevelObject* object) {
    auto* other = dynamic_cast<UserInputObject*>(object);
    if (!other || other == this || other->getUserInputObjectType() != kTypeBlock) return false;
    LevelConfiguration* configuration = configurationOf(getGameBoard());
    PowerUpManager* manager = getGameBoard() ? getGameBoard()->getPowerUpManager() : nullptr;
    if (!configuration || !manager) return false;
    return other->getValue() + _value <= configuration->getMaxBlockSize() && manager->getJoinCount() > 0;
}

void Block::onConsume(LevelObject* object) {
    auto* other = dynamic_cast<UserInputObject*>(object);
    engine::Node* parent = getParent();
    if (!other || !parent) return;
    const auto self = holdReference(this);
    const auto held = holdReference(other);
    const int sum = other->getValue() + _value;
    Block* joined = BlockFactory::createBlock(getGameBoard(), sum, false);
    if (!joined) return;
    maybeSpeak(getGameBoard(), {std::to_string(other->getValue()), "plus", std::to_string(_value), "equal to",
                                "Pause", std::to_string(sum), "Pause"});
    engine::Vec2 start = other->getPosition();
    if (other->getRotation() != 0.0f) {
        const int length = static_cast<int>(_length);
        const int divisor = static_cast<int>(10.0f * Block::getUnitSize(getGameBoard()).height);
        start.y += 0.5f * static_cast<float>(divisor == 0 ? length : length % divisor);
    }
    joined->setStartPosition(start);
    joined->resetPosition();
    joined->activatePhysics();
    if (joined->getBody()) {
        joined->getBody()->SetGravityScale(0.0f);
        // The sum floats where the two were joined until the child takes it.
        // It meets only what the child drags onto it: were it to push against
        // the logs still standing there, it would be lifted over their tops,
        // out of a phone's window, whose height a standing log of 10 exceeds.
        if (b2Fixture* fixture = joined->getBody()->GetFixtureList()) setCollisionFilter(fixture, collision::kJustJoined);
    }
    joined->setPositionAndRotation(joined->getPosition(), getRotation());
    joined->setTouchEnabled(true);
    parent->addChild(joined, 40);
    for (UserInputObject* old : {other, static_cast<UserInputObject*>(this)}) {
        old->deletePhysics();
        old->removeFromParent();
    }
    // Nor is it made where its number is out of sight (the level scrolls
    // only sideways): above the window, under the controls along its top,
    // past its sides (a sum may be longer than the window is wide), or where
    // its bat, longer than the two it joins, stood over a neighbour's.
    looseroom::layMadeClear(joined);
    joined->watchWhereItComesToRest();
    engine::__NotificationCenter::getInstance()->postNotification(kBlockJoined);
    ZorvantaUtil::getInstance()->playEffect(kJoinSound);
}

// --- slicing ----------------------------------------------------------------------

int Block::getSmallerPieceValue(int a, int b) {
    const int smaller = ((b != 0 && a >= b) || a == 0) ? b : a;
    return std::abs(smaller);
}

bool Block::getCutPoint(const std::vector<engine::Vec2>& swipePoints, engine::Vec2* cut) {
    const float h = getUnitSize(getGameBoard()).height;
    const float bx = getPositionX();
    const float by = getPositionY();
    const float rotation = getRotation();
    const bool rotated = rotation != 0.0f && !std::isnan(rotation);
    engine::Vec2 upper(9999.0f, 9999.0f);
    engine::Vec2 lower(0.0f, 0.0f);
    bool upperFound = false;
    bool lowerFound = false;
    const float r = rotated ? bx : by;
    for (size_t i = 0; i + 1 < swipePoints.size(); ++i) {
        const engine::Vec2& point = swipePoints[i];
        const float o = rotated ? point.x : point.y;
        const float upperO = rotated ? upper.x : upper.y;
        const float lowerO = rotated ? lower.x : lower.y;
        if (o >= r + h / 2.0f && o < upperO) {
            upper = point;
            upperFound = true;
        }
        if (o <= r - h / 2.0f && lowerO < o) {
            lower = point;
            lowerFound = true;
        }
    }
    // A swipe that never passed one of the edges cuts nowhere.
    if (!upperFound || !lowerFound) return false;
    float cutX;
    float cutY;
    if (std::fabs(lower.x - upper.x) >= 0.001f) {
        const float m = (lower.y - upper.y) / (lower.x - upper.x);
        cutY = (bx - upper.x) * m + upper.y;
        cutX = m == -1.0f ? upper.x : (by - upper.y) / m + upper.x;
    } else {
        cutY = upper.y - (bx - upper.x);
        cutX = upper.x;
    }
    *cut = rotated ? engine::Vec2(bx, cutY) / kPixelsPerMetre : engine::Vec2(cutX, by) / kPixelsPerMetre;
    return true;
}

float Block::onRayCast(const engine::Vec2& point, const engine::Vec2&, const engine::Vec2&, const engine::Vec2&,
                       const std::vector<engine::Vec2>& swipePoints, float fraction) {
    if (!((isTouchEnabled() && _age > 1.0f) || getChildByTag(kSliceTipMarkerTag))) {
        gameLog("Not able to slice, giving the call to someone else");
        return 1.0f;
    }
    GameBoard* board = getGameBoard();
    PowerUpManager* manager = board ? board->getPowerUpManager() : nullptr;
    if (!manager || !manager->hasSlicePower()) {
        LevelConfiguration* configuration = configurationOf(board);
        if (configuration && !configuration->isPowerUpPanelNotShown() && board->getVoiceCounter()) {
            board->getVoiceCounter()->playOutOfScissors();
        }
        return 1.0f;
    }
    if (!_body || _body->GetType() == b2_staticBody) return 1.0f;
    gameLog("INPUT DETAILS %f, %f, %f", point.x, point.y, fraction);
    engine::Vec2 cut;
    if (!getCutPoint(swipePoints, &cut)) {
        gameLog("The swipe did not cross the block from edge to edge");
        return 1.0f;
    }
    const b2Transform& transform = _body->GetTransform();
    const float e = (cut.x - transform.p.x) * transform.q.c + (cut.y - transform.p.y) * transform.q.s;
    const float k = getSliceLength() / contentScale() / kPixelsPerMetre;
    const int m = getSliceValue();
    if (!(k > 0.0f)) return 1.0f;
    const float n = (std::fabs(e) + k / 2.0f) / k * static_cast<float>(m);
    const int a = static_cast<int>(std::round(n));
    const int p = getSmallerPieceValue(a, m - a);
    const int q = _value;
    if (p == 0 || p == q || p < _minimumPieceValue || q - p < _minimumPieceValue) return 1.0f;

    const auto self = holdReference(this);
    engine::Node* parent = getParent();
    board->incrementStepCount();
    manager->decrementSliceCount();
    const float x = getPositionX();
    const float y = getPositionY();
    const float r = getRotation();
    maybeSpeak(board, {std::to_string(q), "minus", std::to_string(p), "equal to", "Pause", std::to_string(q - p),
                       "Pause"});
    // The pieces lie where their parts lay in the block, along it, and
    // float there, laid clear of each other's bats and of the rest: made
    // one over the other at the cut (a cut through the middle put them in
    // one place) and kicked to fall, as the game's design has it, they came
    // to rest on each other, one bat over the other.
    const bool nearEndFirst = e < 0.0f;
    const int first = nearEndFirst ? p : q - p;
    const int pieceValues[2] = {first, q - first};
    const engine::Vec2 axis = convertToWorldSpace(engine::Vec2(1.0f, 0.0f)) - convertToWorldSpace(engine::Vec2::ZERO);
    const float axisLength = axis.length();
    const engine::Vec2 along = axisLength > 0.0f ? axis / axisLength : engine::Vec2(1.0f, 0.0f);
    const float fullLength = getContentSize().width * getScaleX();
    const float firstLength = fullLength * static_cast<float>(pieceValues[0]) / static_cast<float>(q);
    const engine::Vec2 from = engine::Vec2(x, y) - along * (fullLength * 0.5f);
    const engine::Vec2 starts[2] = {from + along * (firstLength * 0.5f),
                                    from + along * (firstLength + (fullLength - firstLength) * 0.5f)};
    Block* pieces[2] = {BlockFactory::createBlock(board, pieceValues[0], false),
                        BlockFactory::createBlock(board, pieceValues[1], false)};
    // The body goes once the ray has returned; the node goes now.
    deletePhysics();
    removeFromParentAndCleanup(true);
    for (int i = 0; i < 2; ++i) {
        Block* piece = pieces[i];
        if (!piece) continue;
        piece->setStartPosition(starts[i]);
        piece->setPosition(starts[i]);
        piece->setRotation(r);
        piece->setTouchEnabled(true);
        if (parent) parent->addChild(piece, 40);
        const engine::Vec2 start = starts[i];
        // Held until the call has run, or until the action goes unrun with
        // the level.
        const auto held = holdReference(piece);
        piece->runAction(engine::Sequence::createWithTwoActions(
            engine::DelayTime::create(0.01f), engine::CallFunc::create([held, start, r] {
                held->activatePhysics();
                held->setPositionAndRotation(start, std::fabs(r));
                if (held->getBody()) held->getBody()->SetGravityScale(0.0f);
                looseroom::layClear(held.get());
                held->watchWhereItComesToRest();
            })));
    }
    engine::__NotificationCenter::getInstance()->postNotification(kBlockSliced);
    return 1.0f;
}

// --- snapping and the rest ----------------------------------------------------------

void Block::snapToConnector(Connector* connector) {
    b2World* world = getWorld();
    if (world && !isWorldFree(world)) {
        // Reached from a contact inside the step: the body is rebuilt after it.
        auto self = holdReference(this);
        auto gap = holdReference(connector);
        whenWorldIsFree(world, nullptr, [self, gap] { self->snapToConnector(gap.get()); });
        return;
    }
    snapRebuilt(connector);
}

void Block::snapRebuilt(Connector* connector) {
    removeChildByTag(kBatTag, true);
    LevelConfiguration* configuration = configurationOf(getGameBoard());
    if (configuration && configuration->getBlockOriginVsSnappingScale() > 0.0f) {
        setScale(getScale() / configuration->getBlockOriginVsSnappingScale() * configuration->getCellVsBlockScale());
    }
    b2Body* old = _body;
    // The old body lets go of the block at once, whatever happens next.
    if (old) old->GetUserData().pointer = 0;
    _body = nullptr;
    activatePhysics();
    UserInputObject::snapToConnector(connector);
    if (old) destroyBodyWhenFree(getWorld(), old);
}

void Block::applyGravityScale() {
    if (getRotation() != 0.0f && _body) _body->SetGravityScale(getGravityScale());
}

void Block::onReleasedFromConnector(Connector* connector) {
    UserInputObject::onReleasedFromConnector(connector);
    addBat();
}

bool Block::beginContact(LevelObject* other) {
    if (!dynamic_cast<UserInputObjectRestingFloor*>(other)) return false;
    ZorvantaUtil::getInstance()->playEffect(kDropSound);
    return true;
}

// --- the big block ------------------------------------------------------------------

BigBlock* BigBlock::create(GameBoard* board, int value) { return createLevelObject<BigBlock>(board, value); }

void BigBlock::countPlaces() {
    _tens = _value / 10;
    _units = _value % 10;
    if (_units == 0) {
        _units = 10;
        _tens -= 1;
    }
}

engine::Sprite* BigBlock::createTenSprite() {
    LevelConfiguration* configuration = configurationOf(getGameBoard());
    if (!configuration) return nullptr;
    return spriteOfWidth(kTenPicture, configuration->getTileSize().width * 10.0f / contentScale());
}

float BigBlock::getSliceLength() {
    LevelConfiguration* configuration = configurationOf(getGameBoard());
    return configuration ? configuration->getTileSize().width * static_cast<float>(_units) : 0.0f;
}

bool BigBlock::init() {
    if (!initWithFile(kTransparentPicture)) return false;
    if (_value < 1 || _value > kLargestBlock) {
        gameLog("No block of value %d", _value);
        return false;
    }
    layoutStacked();
    addBat();
    setMinimumPieceValue(1);
    return true;
}

void BigBlock::layoutStacked() {
    removeAllChildren();
    const engine::Size u = getUnitSize(getGameBoard());
    countPlaces();
    engine::Sprite* probe = createTenSprite();
    const float rowHeight = probe ? probe->getContentSize().height * probe->getScaleY() : u.height;
    const float widthUnits = _tens < 1 ? static_cast<float>(_units) : 10.0f;
    setContentSize(engine::Size(widthUnits * u.width, rowHeight * static_cast<float>(_tens + 1)));
    setScale(1.0f);
    const engine::Vec2 c = convertToNodeSpace(getPosition());
    engine::Vec2 last(c.x, -rowHeight * 0.5f);
    for (int i = 0; i < _tens; ++i) {
        last = engine::Vec2(c.x, rowHeight * static_cast<float>(2 * i + 1) * 0.5f);
        if (engine::Sprite* rod = createTenSprite()) {
            rod->setPosition(last);
            addChild(rod);
        }
    }
    for (int j = 0; j < _units; ++j) {
        engine::Sprite* one = createLogSprite(getGameBoard(), j);
        if (!one) continue;
        const float w = one->getContentSize().width * one->getScaleX();
        const float h = one->getContentSize().height * one->getScaleY();
        one->setPosition(last.x - w * 0.5f * static_cast<float>(2 * j + 1 - _units), last.y + h);
        addChild(one);
    }
}

void BigBlock::layoutRow() {
    removeAllChildren();
    const engine::Size s = getSnappingUnitSize(getGameBoard());
    countPlaces();
    LevelConfiguration* configuration = configurationOf(getGameBoard());
    const float cellScale = configuration ? configuration->getCellVsBlockScale() : 1.0f;
    const float tileHeight = configuration ? configuration->getTileSize().height / contentScale() : 0.0f;
    auto fit = [cellScale, tileHeight](engine::Sprite* sprite) {
        if (!sprite) return;
        sprite->setScaleX(sprite->getScaleX() * cellScale);
        const float height = sprite->getContentSize().height;
        if (height > 0.0f) sprite->setScaleY(tileHeight / height);
    };
    engine::Sprite* probe = createTenSprite();
    fit(probe);
    const float m = probe ? probe->getContentSize().width * probe->getScaleX() : s.width * 10.0f * cellScale;
    setContentSize(engine::Size(s.width * static_cast<float>(_value) * cellScale, tileHeight));
    setScale(1.0f);
    const engine::Vec2 c = convertToNodeSpace(getPosition());
    float lastX = -m * 0.5f;
    for (int i = 0; i < _tens; ++i) {
        lastX = m * static_cast<float>(2 * i + 1) * 0.5f;
        if (engine::Sprite* rod = createTenSprite()) {
            fit(rod);
            rod->setPosition(lastX, c.y);
            addChild(rod);
        }
    }
    for (int i = 0; i < _units; ++i) {
        engine::Sprite* one = createPlainLogSprite(getGameBoard());
        if (!one) continue;
        fit(one);
        const float w = one->getContentSize().width * one->getScaleX();
        one->setPosition(lastX + m * 0.5f + w * static_cast<float>(2 * i + 1) * 0.5f, c.y);
        addChild(one);
    }
    deletePhysics();
    activatePhysics();
}

void BigBlock::snapRebuilt(Connector* connector) {
    layoutRow();
    Block::snapRebuilt(connector);
}
