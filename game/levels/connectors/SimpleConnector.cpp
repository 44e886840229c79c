/*
 * Puts a translucent bar between two posts with a bat showing the required value, and answers what
 * may fill that gap. The accept, join and slice answers all compare _requiredValue with an
 * object's value or with firstBlockSize(), and a required value of 0 takes any input object.
 * Occupancy is the shared state: once it is set, canConsume() refuses and nothing more is needed.
 */
#include "game/levels/connectors/SimpleConnector.h"

#include "engine/scene/Sprite.h"
#include "game/base/GameLog.h"
#include "game/levels/board/LevelConfiguration.h"
#include "game/levels/objects/UserInputObject.h"

#include <algorithm>

namespace {

constexpr const char* kBarPicture = "Game-Assets/image/zorvanta/levelObjects/OrangeBar.png";

} // namespace

SimpleConnector::SimpleConnector(GameBoard* board, const engine::Vec2& leftPost, const engine::Vec2& rightPost,
                                 int requiredValue)
    : Connector(board, (leftPost + rightPost) / 2.0f, leftPost, rightPost), _requiredValue(requiredValue) {
    _connectorType = kConnectorSimple;
}

SimpleConnector* SimpleConnector::create(GameBoard* board, const engine::Vec2& leftPost,
                                         const engine::Vec2& rightPost, int requiredValue) {
    SimpleConnector* connector = createLevelObject<SimpleConnector>(board, leftPost, rightPost, requiredValue);
    if (connector) connector->addGapBar();
    return connector;
}

void SimpleConnector::addGapBar() {
    removeChildByTag(kTagGapBar, true);
    engine::Sprite* bar = engine::Sprite::create(kBarPicture);
    if (!bar) {
        gameLog("The gap bar %s is missing", kBarPicture);
        return;
    }
    const engine::Size size = bar->getContentSize();
    const float tile = getTileSize().height;
    if (size.width > 0.0f && size.height > 0.0f) {
        bar->setScaleX(_leftPost.distance(_rightPost) / size.width);
        // With a tile 64 high, a picture 32 high and a content scale of 2, the scale is 64 / 32 /
        // 2 = 1 and _barHeight becomes 32.
        bar->setScaleY(tile / size.height / contentScale());
    }
    _barHeight = bar->getScaleY() * size.height;
    bar->setPosition(0.0f, _barHeight / 2.0f);
    bar->setRotation(-getGapAngle());
    bar->setTag(kTagGapBar);
    bar->setOpacity(50);
    addChild(bar, 1);
    addValueBat(bar);
}

void SimpleConnector::addValueBat(engine::Sprite* bar) {
    // The offset runs from the bar's centre, so the bat sits one full bar height above the top
    // edge: for a height of 32, at 16 + 48 = 64.
    addValueBatAt(bar->getPosition() + engine::Vec2(0.0f, 1.5f * bar->getContentSize().height * bar->getScaleY()),
                  _requiredValue, kTagGapBat);
}

bool SimpleConnector::canConsume(LevelObject* object) {
    auto* input = dynamic_cast<UserInputObject*>(object);
    if (!input) return false;
    return (input->getValue() == _requiredValue || _requiredValue == 0) && !_occupied;
}

bool SimpleConnector::acceptsObject(UserInputObject* object) {
    // Unlike canConsume(), this ignores occupancy, and at 0 it answers before looking at the
    // object, so even null passes.
    if (_requiredValue == 0) return true;
    return object && object->getValue() == _requiredValue;
}

bool SimpleConnector::hasAcceptableObject(const std::vector<UserInputObject*>& objects) {
    if (objects.empty()) return false;
    if (_requiredValue == firstBlockSize()) return true;
    return std::any_of(objects.begin(), objects.end(), [this](UserInputObject* each) { return acceptsObject(each); });
}

bool SimpleConnector::requiresJoining() { return !_occupied && firstBlockSize() < _requiredValue; }

bool SimpleConnector::requiresSlicing() {
    if (_occupied) return false;
    const int size = firstBlockSize();
    // The zero test comes first because a remainder by 0 is undefined. With blocks of 3 a gap of 5
    // leaves 2 and needs slicing; with blocks of 5 a gap of 10 needs joining only.
    return size == 0 ? _requiredValue != 0 : _requiredValue % size != 0;
}

bool SimpleConnector::canBeCompletedWith(const bridgeplan::BridgeStock& stock) {
    if (_occupied) return true;
    // A gap of 0 takes any object at all; one below 0 only a balloon, which
    // the stock of bridges does not tell: it is not ended on a guess.
    if (_requiredValue == 0) return !stock.loose.empty() || !stock.factories.empty();
    if (_requiredValue < 0) return true;
    return bridgeplan::canMakeAll(stock, {_requiredValue});
}

engine::Vec2 SimpleConnector::getSnapPosition(LevelObject*) {
    // Half the bar's height up is the bar's own centre, as addGapBar() placed it.
    return getPosition() + engine::Vec2(0.0f, _barHeight / 2.0f);
}

void SimpleConnector::setOccupied(bool occupied) {
    Connector::setOccupied(occupied);
    if (occupied) removeChildByTag(kTagGapBat, true);
}
