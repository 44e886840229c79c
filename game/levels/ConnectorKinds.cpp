#include "game/levels/ConnectorKinds.h"

#include "engine/foundation/__String.h"

#include "game/app/ZorvantaUtil.h"

namespace {

constexpr const char* kTransparentPicture = "Game-Assets/image/zorvanta/levelObjects/TransparentButton.png";

void keep(engine::__Array*& field, engine::__Array* value) {
    if (value == field) return;
    if (value) value->retain();
    if (field) field->release();
    field = value;
}

} // namespace

MovingTriangleConnector::MovingTriangleConnector(GameBoard* board, const engine::Vec2& leftPost,
                                                 const engine::Vec2& rightPost, int leftDistance, int distance)
    : Connector(board, (leftPost + rightPost) / 2.0f, leftPost, rightPost), _totalValue(distance),
      _startLeftValue(leftDistance) {
    _connectorType = kConnectorMovingTriangle;
}

MovingTriangleConnector* MovingTriangleConnector::create(GameBoard* board, const engine::Vec2& leftPost,
                                                         const engine::Vec2& rightPost, int leftDistance,
                                                         int distance) {
    return createLevelObject<MovingTriangleConnector>(board, leftPost, rightPost, leftDistance, distance);
}

BeamBalanceConnector::BeamBalanceConnector(GameBoard* board, const engine::Vec2& leftPost,
                                           const engine::Vec2& rightPost)
    : Connector(board, (leftPost + rightPost) / 2.0f, leftPost, rightPost) {
    _connectorType = kConnectorBeamBalance;
}

BeamBalanceConnector* BeamBalanceConnector::create(GameBoard* board, const engine::Vec2& leftPost,
                                                   const engine::Vec2& rightPost, engine::__Array* weights,
                                                   engine::__Array* chains) {
    BeamBalanceConnector* balance = createLevelObject<BeamBalanceConnector>(board, leftPost, rightPost);
    if (!balance) return nullptr;
    balance->setWeights(weights);
    balance->setChains(chains);
    return balance;
}

BeamBalanceConnector::~BeamBalanceConnector() {
    keep(_weights, nullptr);
    keep(_chains, nullptr);
}

void BeamBalanceConnector::setWeights(engine::__Array* weights) { keep(_weights, weights); }
void BeamBalanceConnector::setChains(engine::__Array* chains) { keep(_chains, chains); }

Chain* Chain::create(GameBoard* board, const engine::Vec2& position, LevelObject* connector, int linkCount,
                     int maxObjects, float linkDensity) {
    return createLevelObject<Chain>(board, position, connector, linkCount, maxObjects, linkDensity);
}

bool Chain::init() {
    if (!initWithFile(kTransparentPicture)) return false;
    setScale(1.0f);
    return true;
}
