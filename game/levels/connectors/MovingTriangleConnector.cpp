/*
 * Runs a gap split in two by a triangle the player drags, where each side takes one block. The
 * triangle's position is the source of the split: the left value is measured from it in block
 * units and the right value is the total less that, so block checks and planning questions follow
 * the drag. A drag moves the triangle first, then redraws the bars and sends a number bat to the
 * side that grew, whose number changes when the bat lands. The first block taken turns touch off,
 * which holds the split for the second; with both sides filled the gap counts as occupied.
 */
#include "game/levels/connectors/MovingTriangleConnector.h"

#include "engine/actions/ActionComposite.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/foundation/NotificationCenter.h"
#include "engine/foundation/__Array.h"
#include "engine/renderer/EngineServices.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/Touch.h"
#include "game/shell/ZorvantaUtil.h"
#include "game/base/GameLog.h"
#include "game/base/ZorvantaRandom.h"
#include "game/levels/board/LevelConfiguration.h"
#include "game/levels/objects/PhysicsQueries.h"
#include "game/levels/objects/UserInputObject.h"
#include "game/levels/board/VoiceOver.h"

#include <box2d/box2d.h>

#include <cmath>
#include <limits>

namespace {

constexpr const char* kLeftBarPicture = "Game-Assets/image/zorvanta/levelObjects/OrangeBar.png";
constexpr const char* kRightBarPicture = "Game-Assets/image/zorvanta/levelObjects/LightBlueBar.png";
constexpr const char* kMoveSound = "Assets/audio/sounds/connector/wood_tree_branch_move_12.aac";
constexpr const char* kLandSound = "Assets/audio/sounds/connector/collect_item_04.aac";
constexpr int kTriangleKind = 2;

// total / m as the single-precision division gives it, without dividing by 0.
float ratio(int total, int m) {
    // The zero case is kept apart so that requiresJoining can compare the result without a special
    // case: 12 over 0 gives infinity, 0 over 0 gives NaN, and neither passes its "at most twice"
    // test.
    if (m != 0) return static_cast<float>(total) / static_cast<float>(m);
    if (total == 0) return std::numeric_limits<float>::quiet_NaN();
    return total > 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
}

} // namespace

namespace {

// A map's total outside 0 to 9999, or a left part outside the total, is
// taken to the nearest sane value: the searches over splits stay short and
// no difference overflows.
constexpr int kLargestTotal = 9999;

int saneTotal(int distance) {
    if (distance < 0 || distance > kLargestTotal) {
        gameLog("A moving triangle's distance of %d is out of range", distance);
        return distance < 0 ? 0 : kLargestTotal;
    }
    return distance;
}

// The left part is held between 0 and the corrected total, so the right part, total less left,
// cannot be negative at the start: a left of 15 in a total of 12 becomes 12 and leaves 0 on the
// right.
int saneLeft(int leftDistance, int distance) {
    const int total = saneTotal(distance);
    return leftDistance < 0 ? 0 : (leftDistance > total ? total : leftDistance);
}

} // namespace

// Each value is worked out from the arguments and not from another field, so the order in which
// the fields are declared does not matter. The start values are kept for the spoken comparison in
// setOccupied, while the shown values change as bats land.
MovingTriangleConnector::MovingTriangleConnector(GameBoard* board, const engine::Vec2& leftPost,
                                                 const engine::Vec2& rightPost, int leftDistance, int distance)
    : Connector(board, (leftPost + rightPost) / 2.0f, leftPost, rightPost), _totalValue(saneTotal(distance)),
      _shownLeftValue(saneLeft(leftDistance, distance)),
      _shownRightValue(saneTotal(distance) - saneLeft(leftDistance, distance)),
      _startLeftValue(saneLeft(leftDistance, distance)),
      _startRightValue(saneTotal(distance) - saneLeft(leftDistance, distance)) {
    _connectorType = kConnectorMovingTriangle;
}

MovingTriangleConnector* MovingTriangleConnector::create(GameBoard* board, const engine::Vec2& leftPost,
                                                         const engine::Vec2& rightPost, int leftDistance,
                                                         int distance) {
    MovingTriangleConnector* connector =
        createLevelObject<MovingTriangleConnector>(board, leftPost, rightPost, leftDistance, distance);
    if (!connector) return nullptr;
    connector->_connectorType = kConnectorMovingTriangle;
    // The first drawing needs the triangle and the unit length that init sets up. The point is
    // kept as well, because the first drag takes its direction from it.
    const engine::Vec2 p = connector->pointOnGapLine(connector->getTriangleLevelPosition().x);
    connector->renderPath(p, false);
    connector->_lastTrianglePoint = p;
    return connector;
}

MovingTriangleConnector::~MovingTriangleConnector() { setTriangle(nullptr); }

bool MovingTriangleConnector::init() {
    if (!Connector::init()) return false;
    Triangle* triangle = Triangle::create(getGameBoard(), kTriangleKind, false);
    if (!triangle) {
        gameLog("The moving triangle's marker cannot be made");
        return false;
    }
    // A total of 0 would divide by zero, so the triangle then starts on the left post. With 3 of
    // 12 it starts a quarter of the way along.
    const float fraction =
        _totalValue != 0 ? static_cast<float>(_startLeftValue) / static_cast<float>(_totalValue) : 0.0f;
    triangle->setPosition(pointAlongGap(fraction) - getPosition());
    const engine::Size tile = getTileSize();
    const engine::Size size = triangle->getContentSize();
    // Dividing by this node's own scale cancels it for the child, which comes out one tile wide
    // and ten tiles high. A zero size or scale would make the division meaningless, so the
    // triangle then keeps its natural scale.
    if (size.width > 0.0f && size.height > 0.0f && getScaleX() != 0.0f && getScaleY() != 0.0f) {
        triangle->setScaleX(tile.width / contentScale() / getScaleX() / size.width);
        triangle->setScaleY(10.0f * tile.height / contentScale() / getScaleY() / size.height);
    }
    addChild(triangle, -1);
    setTriangle(triangle);
    LevelConfiguration* configuration = getGameBoard() ? getGameBoard()->getLevelConfiguration() : nullptr;
    // The length of one counted unit along the gap. Without a level configuration it is 0, which
    // getLeftValue answers with 0 and onTouchMoved takes as a reason not to drag.
    _unitLength = configuration ? configuration->getCellVsBlockScale() * tile.width / contentScale() : 0.0f;
    setTouchEnabled(true);
    return true;
}

// Holds a reference of its own besides the one the child list has. Passing null drops it, which is
// how the destructor lets the triangle go.
void MovingTriangleConnector::setTriangle(Triangle* triangle) {
    if (triangle == _triangle) return;
    if (triangle) triangle->retain();
    if (_triangle) _triangle->release();
    _triangle = triangle;
}

// The triangle's position is relative to this node, while the posts and the blocks are in level
// space, so the two positions are added before any comparison.
engine::Vec2 MovingTriangleConnector::getTriangleLevelPosition() const {
    return _triangle ? getPosition() + _triangle->getPosition() : getPosition();
}

// Rounds the distance from the left post to whole units, so small float errors do not change the
// number: 4.98 units count as 5. The result is not held to the total, so callers that subtract it
// must expect a right side of 0 or less when the gap is drawn longer than its total.
int MovingTriangleConnector::getLeftValue() {
    if (!(_unitLength > 0.0f)) return 0;
    const float units = _leftPost.distance(getTriangleLevelPosition()) / _unitLength;
    // Written as a negated "less than" so that NaN is caught too; the rounding below then gets a
    // value that fits an int.
    if (!(units < static_cast<float>(kLargestTotal))) return kLargestTotal;
    return static_cast<int>(std::lround(units));
}

engine::Vec2 MovingTriangleConnector::pointAlongGap(float fraction) const {
    return _leftPost + (_rightPost - _leftPost) * fraction;
}

// Finds the height on the line between the posts for a given x. With posts at (0, 0) and (100,
// 20), an x of 50 gives a y of 10. Posts with the same x have no slope to divide by, so the left
// post's height is used.
engine::Vec2 MovingTriangleConnector::pointOnGapLine(float x) const {
    const float run = _rightPost.x - _leftPost.x;
    if (run == 0.0f) return engine::Vec2(x, _leftPost.y);
    return engine::Vec2(x, _leftPost.y + (x - _leftPost.x) * (_rightPost.y - _leftPost.y) / run);
}

// The last point has to follow the node. Otherwise the next drag would compare its new point with
// a place the triangle has left and could take the wrong direction.
void MovingTriangleConnector::setPosition(const engine::Vec2& position) {
    Connector::setPosition(position);
    _lastTrianglePoint = pointOnGapLine(getTriangleLevelPosition().x);
}

// ------------------------------------------------------------- dragging

bool MovingTriangleConnector::onTouchBegan(engine::Touch* touch, engine::Event*) {
    if (!touch || !_triangle) return false;
    // The touch is tested in the triangle's own space, so a drag starts on the triangle and not
    // elsewhere on the gap.
    const engine::Vec2 local = _triangle->convertToNodeSpace(touch->getLocation());
    if (!_triangle->getTouchRect(_triangle).containsPoint(local)) return false;
    _triangle->setOpacity(130);
    return true;
}

void MovingTriangleConnector::onTouchMoved(engine::Touch* touch, engine::Event*) {
    if (!touch || !_triangle || !(_unitLength > 0.0f)) return;
    // The touch is in screen space and the triangle in level space; taking off the parent's x
    // allows for a scrolled level.
    const float levelX = getParent() ? getParent()->getPositionX() : 0.0f;
    const float tX = getTriangleLevelPosition().x;
    const float units = (touch->getLocation().x - levelX - tX) / _unitLength;
    // Stops huge values and NaN before the cast to int, which is undefined for a float that does
    // not fit.
    if (!(std::fabs(units) < static_cast<float>(kLargestTotal))) return;
    // The cast cuts towards zero, so the triangle moves in whole units and the rest is not lost: a
    // finger 2.7 units to the right moves it by 2, and the next touch is measured from there, 0.7
    // away.
    const int n = static_cast<int>(units);
    if (n == 0) return;
    gameLog("Number of blocks moved! %d", n);
    const float newX = tX + static_cast<float>(n) * _unitLength;
    // The triangle stays at least one unit from each post.
    if (newX < getPositionX() - _gapLength / 2.0f + _unitLength ||
        newX > getPositionX() + _gapLength / 2.0f - _unitLength) {
        return;
    }
    const engine::Vec2 p = pointOnGapLine(newX);
    const float span = _leftPost.distance(_rightPost);
    // The triangle must be moved before renderPath is called, which reads the new split back from
    // its position through getLeftValue.
    if (span > 0.0f) _triangle->setPosition(pointAlongGap(p.distance(_leftPost) / span) - getPosition());
    if (p.x == _lastTrianglePoint.x && p.y == _lastTrianglePoint.y) return;
    // The direction is judged against the previous point, so that point is replaced only after
    // this call.
    renderPath(p, true, _lastTrianglePoint.x > p.x, std::abs(n));
    _lastTrianglePoint = p;
    ZorvantaUtil::getInstance()->playEffectWithSettings(kMoveSound, 0.5f, 1.0f, 0.0f);
    engine::__NotificationCenter::getInstance()->postNotification(kTriangleMoved, this);
}

void MovingTriangleConnector::onTouchEnded(engine::Touch*, engine::Event*) {
    if (_triangle) _triangle->setOpacity(255);
}

// ------------------------------------------------------------- drawing

engine::Node* MovingTriangleConnector::addBar(const char* picture, const engine::Vec2& from, const engine::Vec2& to,
                                              int tag) {
    engine::Sprite* bar = engine::Sprite::create(picture);
    if (!bar) {
        gameLog("The gap bar %s is missing", picture);
        return nullptr;
    }
    const engine::Size size = bar->getContentSize();
    if (size.width > 0.0f && size.height > 0.0f) {
        bar->setScaleX(from.distance(to) / size.width);
        bar->setScaleY(getTileSize().height / contentScale() / size.height);
    }
    // Kept for getSnapPosition, which lifts a block by half of it. Both bars have the same target
    // height, so it does not matter which was drawn last.
    _barHeight = bar->getScaleY() * size.height;
    bar->setPosition((from + to) / 2.0f - getPosition() + engine::Vec2(0.0f, _barHeight / 2.0f));
    bar->setRotation(-getGapAngle());
    bar->setOpacity(50);
    addChild(bar, 1, tag);
    return bar;
}

// Places the number one bar height above the bar's top edge: 1.5 heights from its centre, half of
// which is the bar itself. The node is then scaled to the height of one snapping unit. A missing
// bar gives null.
engine::Node* MovingTriangleConnector::addValueBat(engine::Node* bar, int value, int tag) {
    if (!bar) return nullptr;
    engine::Node* node = addValueBatAt(
        bar->getPosition() + engine::Vec2(0.0f, 1.5f * bar->getContentSize().height * bar->getScaleY()), value, tag);
    const float height = node ? node->getContentSize().height : 0.0f;
    if (height > 0.0f) node->setScale(Block::getSnappingUnitSize(getGameBoard()).height / height);
    return node;
}

void MovingTriangleConnector::renderPath(const engine::Vec2& p, bool animated, bool movedLeft, int moved) {
    if (animated) {
        const int left = getLeftValue();
        // A side that is a multiple of 10 counts as friendly: 23 split as 13 and 10 clears the
        // counter and stops the current voice. When neither side is, the counter grows, and the
        // fourth such move in a row plays the hint. If another voice is playing then, the count
        // stays up and a later move tries again.
        if (left % 10 != 0 && (_totalValue - left) % 10 != 0) {
            const int before = _hintCounter++;
            if (before >= 3 && !VoiceOverFactory::getInstance()->isPlaying()) {
                playFriendlyHint();
                _hintCounter = 0;
            }
        } else {
            _hintCounter = 0;
            VoiceOverFactory::getInstance()->stopCurrentVoiceOver(false);
        }
    }
    removeChildByTag(kLeftBarTag, true);
    removeChildByTag(kRightBarTag, true);
    engine::Node* leftBar = addBar(kLeftBarPicture, _leftPost, p, kLeftBarTag);
    engine::Node* rightBar = addBar(kRightBarPicture, p, _rightPost, kRightBarTag);
    if (_stateChangedCallback) _stateChangedCallback();
    // The undragged drawing has no bat in flight, so both shown values are taken straight from the
    // triangle's place and both numbers appear at once.
    if (!animated) {
        _shownLeftValue = getLeftValue();
        _shownRightValue = _totalValue - _shownLeftValue;
        addValueBat(leftBar, _shownLeftValue, kLeftBatTag);
        addValueBat(rightBar, _shownRightValue, kRightBatTag);
        return;
    }
    // onJumpLanded takes the same lock, and a std::mutex cannot be locked twice by one thread. It
    // is passed on as a callback for the end of the jump and must not be called directly from
    // here.
    std::lock_guard<std::mutex> lock(_guard);
    engine::Node* from = movedLeft ? leftBar : rightBar;
    engine::Node* to = movedLeft ? rightBar : leftBar;
    // The side that shrinks shows its new number at once, while the side that grows waits for the
    // bat. From 5 and 7, a move of 2 to the right shows 5 on the right immediately, a bat with 2
    // flies over, and the left turns to 7 on landing.
    if (movedLeft) {
        addValueBat(leftBar, getLeftValue(), kLeftBatTag);
    } else {
        addValueBat(rightBar, _totalValue - getLeftValue(), kRightBatTag);
    }
    engine::Node* flying = addValueBat(from, moved, ZorvantaRandom::getInstance()->randomInt(1000, 10000));
    if (!flying || !to) return;
    const engine::Vec2 target =
        to->getPosition() + engine::Vec2(0.0f, 1.5f * to->getContentSize().height * to->getScaleY());
    const float tileHeight = getTileSize().height / contentScale();
    flying->runAction(engine::Sequence::createWithTwoActions(
        engine::JumpTo::create(kJumpSeconds, target, 2.5f * tileHeight, 1),
        engine::CallFunc::create([this, flying, movedLeft, moved] { onJumpLanded(flying, movedLeft, moved); })));
}

// The growing side counts up by what each bat carried, not by the triangle's present place, since
// further bats may still be in the air. After two quick moves of 1 to the right from 5 and 7, the
// left number goes to 6 and then 7, while the right reads 5 throughout.
void MovingTriangleConnector::onJumpLanded(engine::Node* flyingBat, bool movedLeft, int moved) {
    ZorvantaUtil::getInstance()->playEffectWithSettings(kLandSound, 0.15f, 1.0f, 0.0f);
    {
        std::lock_guard<std::mutex> lock(_guard);
        engine::Node* leftBar = getChildByTag(kLeftBarTag);
        engine::Node* rightBar = getChildByTag(kRightBarTag);
        if (movedLeft) {
            gameLog("Going LEFT: %d, nextValue: %d", _shownRightValue, _shownRightValue + moved);
            _shownRightValue += moved;
            _shownLeftValue -= moved;
            addValueBat(rightBar, _shownRightValue, kRightBatTag);
            addValueBat(leftBar, getLeftValue(), kLeftBatTag);
        } else {
            gameLog("Going RIGHT: %d, nextValue: %d", _shownLeftValue, _shownLeftValue + moved);
            _shownLeftValue += moved;
            _shownRightValue -= moved;
            addValueBat(leftBar, _shownLeftValue, kLeftBatTag);
            addValueBat(rightBar, _totalValue - getLeftValue(), kRightBatTag);
        }
    }
    // The flying bat goes last, once the number it brought is on show, and outside the lock.
    flyingBat->removeFromParent();
}

void MovingTriangleConnector::speak(const std::vector<std::string>& keys) {
    if (VoiceOver* voice = VoiceOverFactory::getInstance()->createVoiceOver(keys)) voice->play();
}

void MovingTriangleConnector::playFriendlyHint() {
    speak({"Move_this_log_to_make_numbers_friendly_1", "10 is a friendly number So is 20_1"});
}

// ------------------------------------------------------------- taking blocks

bool MovingTriangleConnector::canConsume(LevelObject* object) {
    auto* input = dynamic_cast<UserInputObject*>(object);
    if (!input) return false;
    const float tX = getTriangleLevelPosition().x;
    const float bx = input->getPositionX();
    const int v = input->getValue();
    const int left = getLeftValue();
    const int right = _totalValue - left;
    gameLog("triangle pos: %f blockPos: %f", tX, bx);
    if (tX > bx) {
        gameLog("trying to attach it with left block: %d, %d", v, left);
        // A side of 0 has no size to match, so it takes a block of any value.
        if ((v == left || left == 0) && !_leftFilled) {
            _leftFilled = true;
            // The split must not change from here on, or the block just taken would no longer
            // match its side.
            disableTouch();
            return true;
        }
    }
    if (tX < bx) {
        gameLog("trying to attach it with right block: %d, %d", v, right);
        if ((v == right || right == 0) && !_rightFilled) {
            _rightFilled = true;
            disableTouch();
            return true;
        }
    }
    return false;
}

bool MovingTriangleConnector::acceptsObject(UserInputObject* object) {
    if (!object) return false;
    const float tX = getTriangleLevelPosition().x;
    const float bx = object->getPositionX();
    const int v = object->getValue();
    const int left = getLeftValue();
    const int right = _totalValue - left;
    if (tX > bx && (v == left || left == 0) && !_leftFilled) return true;
    return tX < bx && (v == right || right == 0) && !_rightFilled;
}

// The middle of the side the object is on, raised by half the bar's height as the bar itself is.
// No object, or one exactly at the triangle's x, gives the zero vector.
engine::Vec2 MovingTriangleConnector::getSnapPosition(LevelObject* object) {
    const engine::Vec2 t = getTriangleLevelPosition();
    const float bx = object ? object->getPositionX() : t.x;
    if (bx < t.x) return (t + _leftPost) / 2.0f + engine::Vec2(0.0f, _barHeight / 2.0f);
    if (bx > t.x) return (t + _rightPost) / 2.0f + engine::Vec2(0.0f, _barHeight / 2.0f);
    return engine::Vec2::ZERO;
}

void MovingTriangleConnector::setOccupied(bool occupied) {
    // The first block brings a call with true as well, but the base is told true only when both
    // sides are filled.
    Connector::setOccupied(occupied && _leftFilled && _rightFilled);
    const int r = ZorvantaRandom::getInstance()->randomInt(0, 9999);
    const bool playing = VoiceOverFactory::getInstance()->isPlaying();
    const int left = getLeftValue();
    const int right = _totalValue - left;
    if (!_occupied) {
        if (playing || _explained) return;
        // With one side filled, about half of the calls lead to speech, for example "5 plus 7 is
        // the same as 4 plus 8", from the starting split to the present one. _explained is shared
        // with the sentence for the finished gap, so at most one of the two is spoken.
        if ((_leftFilled && r % 10 >= 5) || (!_leftFilled && _rightFilled && r % 10 >= 5)) {
            _explained = true;
            speak({std::to_string(_startLeftValue), "plus", std::to_string(_startRightValue), "isTheSameAs",
                   std::to_string(left), "plus", std::to_string(right), "Pause"});
        }
        return;
    }
    if (!_body) return;
    removeChildByTag(kLeftBatTag, true);
    removeChildByTag(kRightBatTag, true);
    // As a sensor the body reports contacts without stopping anything; with that switched off it
    // becomes solid, so the finished gap can carry weight.
    setBodySensor(_body, false);
    if (!playing && !_explained) {
        _explained = true;
        speak({std::to_string(left), "plus", std::to_string(right), "Pause", "equal to", "Pause",
               std::to_string(_totalValue), "Pause"});
    }
}

bool MovingTriangleConnector::hasAcceptableObject(const std::vector<UserInputObject*>& objects) {
    if (_occupied) return true;
    // A block of this size counts as available in the search below, whether or not one is among
    // the objects.
    const int m = firstBlockSize();
    const int left = getLeftValue();
    int a = 0;
    int b = 0;
    // In this search 0 means "covered". A side that is already filled starts at 0, so with one
    // side filled a single pass over the objects decides the answer.
    if (!_leftFilled && !_rightFilled) {
        a = 1;
        b = _totalValue - 1;
    } else if (_leftFilled && !_rightFilled) {
        b = _totalValue - left;
    } else if (!_leftFilled && _rightFilled) {
        a = left;
    }
    for (;;) {
        const int candidate = a;
        for (UserInputObject* object : objects) {
            const int v = object ? object->getValue() : 0;
            if (a >= 1 && (a == v || a == m)) a = 0;
            if (b >= 1 && (b == v || b == m)) b = 0;
            if (a == 0 && b == 0) break;
        }
        if (a == 0 || b == 0) return a == 0 && b == 0;
        // Splits past the half mirror earlier ones, so the search can end there. For a total of 12
        // the last one tried is 7 and 5.
        if (candidate > _totalValue / 2) return false;
        a = candidate + 1;
        b = _totalValue - a;
    }
}

bool MovingTriangleConnector::requiresJoining() {
    if (_occupied) return false;
    const int m = firstBlockSize();
    const int left = getLeftValue();
    const int right = _totalValue - left;
    // One block is large enough for either side as the triangle stands, so nothing has to be
    // joined.
    if (m >= left && m >= right) return false;
    // A total of at most twice the block size can be split so that neither side is larger than a
    // block: 12 with blocks of 6 can become 6 and 6, even if it now stands at 5 and 7. The small
    // margin absorbs float error.
    if (ratio(_totalValue, m) - 2.0f <= 0.001f) return false;
    if (_leftFilled && !_rightFilled) return right > m;
    if (!_leftFilled && _rightFilled) return left > m;
    return true;
}

bool MovingTriangleConnector::requiresSlicing() {
    if (_occupied) return false;
    const int m = firstBlockSize();
    const int left = getLeftValue();
    const int right = _totalValue - left;
    if (m <= left && m <= right) return false;
    // A total that is a multiple of the block size can be split into whole blocks, as 12 into 6
    // and 6. A size of 0 is handled apart because a remainder by zero is undefined.
    if (m == 0 ? _totalValue == 0 : _totalValue % m == 0) return false;
    if (_leftFilled && !_rightFilled) return right < m;
    if (!_leftFilled && _rightFilled) return left < m;
    return true;
}

// Answers yes whenever a side of 0 or less is within reach, since such a side takes any block. In
// a gap 14 units long with a total of 12, the triangle can be dragged to 13, which leaves -1 on
// the right. The remaining cases go to the planner with the split and the filled sides.
bool MovingTriangleConnector::canBeCompletedWith(const bridgeplan::BridgeStock& stock) {
    if (_occupied) return true;
    // A gap drawn longer than its total lets the triangle reach a split
    // with a side of 0 or less, which takes any block: not ended on a guess.
    if (_unitLength > 0.0f && std::lround(_gapLength / _unitLength) - 1 >= _totalValue) return true;
    const int left = getLeftValue();
    // A filled side locks the split; the side left open of 0 takes any block.
    if ((_leftFilled && _totalValue - left <= 0) || (_rightFilled && left <= 0)) return true;
    return bridgeplan::canFillTriangle(stock, _totalValue, left, _leftFilled, _rightFilled);
}

// Hiding the triangle also makes numbersTravelAlongTheGap answer no.
void MovingTriangleConnector::lock() {
    if (_triangle) _triangle->setVisible(false);
    disableTouch();
}

// Touch is turned off on both nodes, as the triangle has a touch setting of its own besides the
// connector's.
void MovingTriangleConnector::disableTouch() {
    if (_triangle) _triangle->setTouchEnabled(false);
    setTouchEnabled(false);
}

// True while the split can still change: neither side is filled and the triangle has not been
// hidden by lock.
bool MovingTriangleConnector::numbersTravelAlongTheGap() const {
    return !_leftFilled && !_rightFilled && _triangle && _triangle->isVisible();
}

// Strikes over the side the refused object came to, centred between triangle and post and half a
// tile up. Without an object, or with one exactly at the triangle's x, the left side is used.
void MovingTriangleConnector::showLightning(LevelObject* rejected) {
    const engine::Vec2 t = getTriangleLevelPosition();
    const bool right = rejected && rejected->getPositionX() > t.x;
    const engine::Vec2 post = right ? _rightPost : _leftPost;
    strikeOver(t.distance(post),
               (t + post) / 2.0f - getPosition() + engine::Vec2(0.0f, getTileSize().height / contentScale() / 2.0f));
}
