#include "game/tips/DragTriangleTip.h"

#include "engine/actions/ActionComposite.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/events/EventListenerTouch.h"
#include "engine/renderer/EngineServices.h"
#include "engine/scene/EventDispatcher.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/Touch.h"
#include "game/levels/connectors/Chain.h"
#include "game/levels/characters/Characters.h"
#include "game/levels/connectors/MovingTriangleConnector.h"

#include <memory>

namespace {
constexpr float kTriangleSearchStart = 99999.0f;
// Kept word for word: the outline's picture and the two voice clips.
constexpr const char* kOutlinePicture = "Game-Assets/image/zorvanta/levelObjects/MovingConnector_outline.png";
constexpr const char* kMoveVoice = "Move_this_log_to_make_numbers_friendly_1";
constexpr const char* kFriendlyVoice = "10 is a friendly number So is 20_1";
} // namespace

DragTriangleTip::~DragTriangleTip() {
    stopPendingCheck();
    if (_connector) _connector->release();
}

void DragTriangleTip::start() {
    Tip::start();
    observe(kTriangleMoved, [this](engine::Ref* sender) { snappedToSimpleConnector(sender); });
    queueStep([this] { firstStep(); });
}

void DragTriangleTip::firstStep() {
    engine::Node* level = levelLayer();
    if (!level) return;
    addGestureCharacter();
    if (Gesture* gesture = getGestureCharacter()) {
        if (engine::Node* node = gesture->getNode()) level->addChild(node, kGestureZ);
    }
    if (engine::Sprite* outline = engine::Sprite::create(kOutlinePicture)) {
        outline->setVisible(false);
        level->addChild(outline, kGestureZ, kOutlineTag);
    }
    addMask(level, kMaskZ);
    MovingTriangleConnector* found = nullptr;
    float bestX = kTriangleSearchStart;
    for (engine::Node* child : level->getChildren()) {
        auto* connector = dynamic_cast<MovingTriangleConnector*>(child);
        if (connector && connector->getPositionX() < bestX) {
            bestX = connector->getPositionX();
            found = connector;
        }
    }
    if (!found) return;
    // Kept for the showings.
    found->retain();
    _connector = found;
    found->setLocalZOrder(kConnectorZ);
    if (found->getTriangle()) found->getTriangle()->setLocalZOrder(kConnectorZ);
    if (engine::Node* outline = level->getChildByTag(kOutlineTag)) passDragsToTriangle(outline, found);
    runRepeatingHint([this] { show(); }, [this] { hideGesture(); }, kPauseAfterHint);
}

void DragTriangleTip::passDragsToTriangle(engine::Node* outline, MovingTriangleConnector* connector) {
    engine::EventDispatcher* dispatcher = engine::services().eventDispatcher;
    if (!dispatcher) return;
    // The listener lives with the outline, which may outlast the tip: it
    // holds the connector itself and never reaches the tip.
    connector->retain();
    std::shared_ptr<MovingTriangleConnector> held(connector, [](MovingTriangleConnector* c) { c->release(); });
    auto* listener = engine::EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [held, outline](engine::Touch* touch, engine::Event*) {
        Triangle* triangle = held->getTriangle();
        if (!touch || !triangle || !outline->isVisible() || !held->isTouchEnabled()) return false;
        // The triangle's own margins around the outline's picture.
        if (!triangle->getTouchRect(outline).containsPoint(outline->convertToNodeSpace(touch->getLocation())))
            return false;
        triangle->setOpacity(130);
        return true;
    };
    listener->onTouchMoved = [held](engine::Touch* touch, engine::Event* event) {
        if (held->isTouchEnabled()) held->onTouchMoved(touch, event);
    };
    listener->onTouchEnded = [held](engine::Touch* touch, engine::Event* event) { held->onTouchEnded(touch, event); };
    listener->onTouchCancelled = listener->onTouchEnded;
    dispatcher->addEventListenerWithSceneGraphPriority(listener, outline);
}

void DragTriangleTip::show() {
    engine::Node* level = levelLayer();
    Gesture* gesture = getGestureCharacter();
    Triangle* triangle = _connector && _connector->getParent() == level ? _connector->getTriangle() : nullptr;
    if (!level || !gesture || !gesture->getNode() || !triangle) return;
    // Both lines at every showing.
    playVoice({kMoveVoice, kFriendlyVoice});
    showMask(level);
    const engine::Vec2 p = _connector->getPosition() + triangle->getPosition();
    const float h = gesture->getScaledHeight();
    // How far the triangle must travel for the left number to be 10.
    const float d = _connector->getTileSize().width * static_cast<float>(10 - _connector->getLeftValue()) /
                    engine::services().contentScale;
    // The triangle follows a finger by the whole units between them, so a
    // finger carried the hint's way from a point behind the triangle's
    // middle stopped a unit short (the hand pressed a tenth of its width to
    // the right, and a slide to the left ended at 11, not 10): the
    // fingertip presses a quarter of a unit ahead of the middle, the way it
    // goes.
    const float lead = (d > 0.0f ? 0.25f : d < 0.0f ? -0.25f : 0.0f) * _connector->getUnitLength();
    engine::Node* node = gesture->getNode();
    gesture->resetToSetupPose();
    node->setPosition(p.x + lead, p.y - h);
    node->setVisible(true);
    engine::Node* outline = level->getChildByTag(kOutlineTag);
    if (outline) {
        outline->setPosition(p);
        outline->setScaleX(triangle->getScaleX() * 1.4f);
        outline->setVisible(true);
        outline->setAnchorPoint(engine::Vec2(0.5f, 1.0f));
    }
    gesture->playSingleAnimation("drag_start_3", false);
    gesture->runAction(
        engine::Sequence::create(engine::DelayTime::create(0.5f),
                                 engine::MoveTo::create(1.0f, engine::Vec2(p.x + lead + d, p.y - h)),
                                 engine::CallFunc::create(guarded([this] {
                                     if (Gesture* hand = getGestureCharacter())
                                         hand->playSingleAnimation("drag_end_3", false);
                                 })),
                                 nullptr));
    if (outline) {
        outline->runAction(engine::Sequence::create(engine::DelayTime::create(0.5f),
                                                    engine::MoveTo::create(1.0f, engine::Vec2(p.x + d, p.y)),
                                                    nullptr));
    }
}

void DragTriangleTip::snappedToSimpleConnector(engine::Ref* sender) {
    auto* connector = dynamic_cast<MovingTriangleConnector*>(sender);
    if (!connector) {
        finish();
        return;
    }
    // Every move starts the quiet time again.
    stopPendingCheck();
    engine::Action* check = engine::Sequence::create(
        engine::DelayTime::create(kCheckDelay),
        engine::CallFunc::create(guarded([this, connector] { friendlyCheck(connector); })), nullptr);
    check->retain();
    connector->retain();
    _pendingCheck = check;
    _checkedConnector = connector;
    connector->runAction(check);
}

void DragTriangleTip::stopPendingCheck() {
    if (!_pendingCheck) return;
    engine::Action* check = _pendingCheck;
    MovingTriangleConnector* connector = _checkedConnector;
    _pendingCheck = nullptr;
    _checkedConnector = nullptr;
    connector->stopAction(check);
    check->release();
    connector->release();
}

void DragTriangleTip::friendlyCheck(MovingTriangleConnector* connector) {
    const int left = connector->getLeftValue();
    const int right = connector->getRightValue();
    if (left % 10 != 0 && right % 10 != 0) return;
    connector->setLocalZOrder(0);
    if (Triangle* triangle = connector->getTriangle()) triangle->setLocalZOrder(0);
    connector->disableTouch();
    if (engine::Node* level = levelLayer()) {
        if (engine::Node* outline = level->getChildByTag(kOutlineTag))
            outline->removeFromParentAndCleanup(true);
    }
    finish();
}

void DragTriangleTip::cleanUp() {
    // A level left within the quiet time must not run the check for a gone tip.
    stopPendingCheck();
    Tip::cleanUp();
}
