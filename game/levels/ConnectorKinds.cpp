/*
 * Builds the fire gaps and the group of moving fires, and does the reference counting for what
 * they hold. A group owns an array of holders and each holder owns one connector, so the fires
 * live as long as the group keeps its array. Joining a level and starting physics are both passed
 * down that chain to the fires.
 */
#include "game/levels/ConnectorKinds.h"

#include "engine/foundation/__String.h"

#include "game/app/ZorvantaUtil.h"

namespace {


// Swaps an owned array. The new value is retained before the old one is released, so an object
// reachable only through the old array survives the swap. A null value just releases and clears
// the field, which is how the destructors use it.
void keep(engine::__Array*& field, engine::__Array* value) {
    if (value == field) return;
    if (value) value->retain();
    if (field) field->release();
    field = value;
}

} // namespace

// The connector sits midway between its posts: with posts at x 100 and 300 its centre is at x 200.
// Current and initial intensity start out equal.
FireConnector::FireConnector(GameBoard* board, const engine::Vec2& leftPost, const engine::Vec2& rightPost,
                             int intensity)
    : Connector(board, (leftPost + rightPost) / 2.0f, leftPost, rightPost), _intensity(intensity),
      _initialIntensity(intensity) {
    _connectorType = kConnectorFire;
}

FireConnector* FireConnector::create(GameBoard* board, const engine::Vec2& leftPost, const engine::Vec2& rightPost,
                                     int intensity) {
    return createLevelObject<FireConnector>(board, leftPost, rightPost, intensity);
}

MultipleFireConnector* MultipleFireConnector::create(GameBoard* board, const engine::Vec2& leftPost,
                                                     const engine::Vec2& rightPost, engine::__Array* intensities) {
    MultipleFireConnector* connector = createLevelObject<MultipleFireConnector>(board, leftPost, rightPost);
    if (connector) connector->setIntensities(intensities);
    return connector;
}

MultipleFireConnector::~MultipleFireConnector() { keep(_intensities, nullptr); }

// The initial intensity is the sum of the entries, counted afresh on each call: "5" and "10" give
// 15. Entries that are not strings are skipped, and a null array gives 0.
void MultipleFireConnector::setIntensities(engine::__Array* intensities) {
    keep(_intensities, intensities);
    _initialIntensity = 0;
    for (ssize_t i = 0; _intensities && i < _intensities->count(); ++i) {
        if (auto* entry = dynamic_cast<engine::__String*>(_intensities->getObjectAtIndex(i))) {
            _initialIntensity += ZorvantaUtil::parseInteger(entry->getCString());
        }
    }
}

MovingConnectorHolder* MovingConnectorHolder::create() {
    auto* holder = new MovingConnectorHolder();
    holder->autorelease();
    return holder;
}

MovingConnectorHolder::~MovingConnectorHolder() { setConnector(nullptr); }

// The early return and retaining before releasing keep the connector alive when it is set again or
// when the old one held the last reference to the new one.
void MovingConnectorHolder::setConnector(Connector* connector) {
    if (connector == _connector) return;
    if (connector) connector->retain();
    if (_connector) _connector->release();
    _connector = connector;
}

HorizontalMovingFireConnector* HorizontalMovingFireConnector::create(GameBoard* board, const engine::Vec2& leftPost,
                                                                     const engine::Vec2& rightPost,
                                                                     engine::__Array* fires) {
    HorizontalMovingFireConnector* group = createLevelObject<HorizontalMovingFireConnector>(board, leftPost, rightPost);
    if (!group) return nullptr;
    engine::__Array* holders = engine::__Array::create();
    // Null fires leave the group with an empty array, and entries that are not connectors get no
    // holder, so positions in the two arrays may differ.
    for (ssize_t i = 0; fires && i < fires->count(); ++i) {
        auto* fire = dynamic_cast<Connector*>(fires->getObjectAtIndex(i));
        if (!fire) continue;
        MovingConnectorHolder* holder = MovingConnectorHolder::create();
        holder->setConnector(fire);
        holders->addObject(holder);
    }
    group->setHolders(holders);
    return group;
}

HorizontalMovingFireConnector::~HorizontalMovingFireConnector() { keep(_holders, nullptr); }

void HorizontalMovingFireConnector::setHolders(engine::__Array* holders) { keep(_holders, holders); }

// The fires join the same level node that was passed for the group, after the group itself.
void HorizontalMovingFireConnector::addToLevel(engine::Node* level) {
    Connector::addToLevel(level);
    for (ssize_t i = 0; _holders && i < _holders->count(); ++i) {
        auto* holder = dynamic_cast<MovingConnectorHolder*>(_holders->getObjectAtIndex(i));
        if (holder && holder->getConnector()) holder->getConnector()->addToLevel(level);
    }
}

void HorizontalMovingFireConnector::activatePhysics() {
    // The group itself has no body; its fires have theirs.
    for (ssize_t i = 0; _holders && i < _holders->count(); ++i) {
        auto* holder = dynamic_cast<MovingConnectorHolder*>(_holders->getObjectAtIndex(i));
        if (holder && holder->getConnector()) holder->getConnector()->activatePhysics();
    }
}

