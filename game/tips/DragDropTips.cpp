#include "game/tips/DragDropTips.h"

#include "game/tips/HandRoom.h"

#include "engine/actions/ActionComposite.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/events/EventListenerCustom.h"
#include "engine/foundation/__Array.h"
#include "engine/renderer/EngineServices.h"
#include "engine/scene/EventDispatcher.h"
#include "engine/skeleton/SkeletonAnimation.h"
#include "game/levels/connectors/BeamBalanceConnector.h"
#include "game/levels/connectors/Chain.h"
#include "game/levels/connectors/MovingTriangleConnector.h"
#include "game/levels/characters/Characters.h"
#include "game/levels/objects/Connectors.h"
#include "game/levels/objects/LevelObject.h"
#include "game/levels/objects/UserInputObject.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {
// The start of the searches for the leftmost candidate.
constexpr float kFarRight = 99999.0f;
// Kept word for word: the voice clips' keys.
constexpr const char* kJoinVoice = "join them";
constexpr const char* kDragVoice = "Drag it over there_1";
constexpr const char* kAddWeightVoice = "AddThisWeight";
constexpr const char* kRemoveWeightVoice = "RemoveThisWeight";

bool isOccupiedConnector(engine::Node* node) {
    auto* connector = dynamic_cast<Connector*>(node);
    return connector && connector->isOccupied();
}

// Points `step` or so apart at height `y` over the middle half of the span
// from `from` (`span` long, either way), at most 24; its middle when short.
std::vector<engine::Vec2> overTheMiddleHalf(float from, float span, float y, float step) {
    const int count = std::max(1, std::min(24, static_cast<int>(std::ceil(std::fabs(span) / 2.0f / step)) + 1));
    std::vector<engine::Vec2> points;
    for (int i = 0; i < count; ++i) {
        const float share = count == 1 ? 0.5f : 0.25f + 0.5f * static_cast<float>(i) / (count - 1);
        points.emplace_back(from + span * share, y);
    }
    return points;
}

// Of two objects with the same tag, the right one is carried onto the left
// one (the dragged one on equal x).
void rightOntoLeft(engine::Node*& dragged, engine::Node*& target) {
    if (target->getPositionX() > dragged->getPositionX()) std::swap(dragged, target);
}
} // namespace

DragDropTip::~DragDropTip() { stopWatchingGaps(); }

void DragDropTip::start() {
    Tip::start();
    observe(getStopNotification(), [this](engine::Ref*) {
        if (moveStands()) finish();
    });
    if (engine::EventDispatcher* dispatcher = engine::services().eventDispatcher) {
        _gapBuilt = dispatcher->addCustomEventListener(Connector::kBridgeBuilt,
                                                       [work = guarded([this] { onGapBuilt(); })](engine::EventCustom*) {
                                                           work();
                                                       });
        if (_gapBuilt) _gapBuilt->retain();
    }
    queueStep([this] { firstStep(); });
}

void DragDropTip::cleanUp() {
    stopWatchingGaps();
    Tip::cleanUp();
}

void DragDropTip::stopWatchingGaps() {
    if (!_gapBuilt) return;
    if (engine::EventDispatcher* dispatcher = engine::services().eventDispatcher) {
        dispatcher->removeEventListener(_gapBuilt);
    }
    _gapBuilt->release();
    _gapBuilt = nullptr;
}

bool DragDropTip::movable(engine::Node* node) {
    auto* object = dynamic_cast<LevelObject*>(node);
    if (!object || !object->isTouchEnabled()) return false;
    auto* input = dynamic_cast<UserInputObject*>(node);
    return !input || (!input->isFrozen() && !onBalancedBeam(input));
}

bool DragDropTip::onBalancedBeam(UserInputObject* object) {
    engine::Node* level = object->getParent();
    if (!level || object->getTag() != kTagHeldUserInputObject) return false;
    for (engine::Node* child : level->getChildren()) {
        auto* beam = dynamic_cast<BeamBalanceConnector*>(child);
        engine::__Array* chains = beam ? beam->getChains() : nullptr;
        if (!chains || !beam->sidesWeighTheSame()) continue;
        for (ssize_t i = 0; i < chains->count(); ++i) {
            auto* chain = dynamic_cast<Chain*>(chains->getObjectAtIndex(i));
            if (!chain) continue;
            const std::vector<UserInputObject*> hanging = chain->getHangingObjects();
            if (std::find(hanging.begin(), hanging.end(), object) != hanging.end()) return true;
        }
    }
    return false;
}

void DragDropTip::putAway(engine::Node* level) {
    hideGesture();
    hideMask(level);
}

void DragDropTip::onGapBuilt() {
    engine::Node* level = levelLayer();
    if (!level) return;
    const int dragTag = getDragNodeTag();
    for (engine::Node* child : level->getChildren()) {
        if (child->getTag() == dragTag && movable(child)) return;
    }
    putAway(level);
}

void DragDropTip::firstStep() {
    engine::Node* level = levelLayer();
    if (!level) return;
    addGestureCharacter();
    addMask(level, kMaskZ);
    if (Gesture* gesture = getGestureCharacter()) {
        if (engine::Node* node = gesture->getNode()) level->addChild(node, kGestureZ);
    }
    runRepeatingHint([this] { show(); }, [this] { hideGesture(); });
}

engine::Vec2 DragDropTip::getDropPosition(engine::Node* target) const {
    engine::Vec2 position = target->getPosition();
    if (hasKey("nestedChildTag")) {
        // A tag naming no child counts as absent.
        if (engine::Node* child = target->getChildByTag(readInteger("nestedChildTag"))) {
            position += child->getPosition();
        }
    }
    return position;
}

void DragDropTip::showGesture(engine::Node* level, engine::Node* dragged, engine::Node* target) {
    Gesture* gesture = getGestureCharacter();
    engine::Node* node = gesture->getNode();
    const float h = gesture->getScaledHeight();
    dragged->setLocalZOrder(kDraggedZ);
    target->setLocalZOrder(kTargetZ);
    showMask(level);
    gesture->resetToSetupPose();
    // The fingertip presses on the piece, where a touch takes it, and lets
    // go where the piece, following the finger with its middle, lands on
    // the target; the hand, hanging below its fingertip, is kept off the
    // numbers there when the piece leaves room, and goes round the numbers
    // between. Pointing beside the pieces instead, it pressed on the sand
    // below a log or just off a weight's plate, where a child's finger takes
    // nothing.
    bool carried = true;
    const std::vector<engine::Vec2> way = onThePieces(level, dragged, target, &carried);
    node->setPosition(way.front().x, way.front().y - h / 1.2f);
    node->setVisible(true);
    gesture->playSingleAnimation("drag_start_3", false);
    engine::Vector<engine::FiniteTimeAction*> steps;
    steps.pushBack(engine::DelayTime::create(0.5f));
    const engine::Vec2 end(way.back().x, way.back().y - h / 1.2f);
    if (carried) {
        // The carry takes a second on a straight way, and as long again as
        // the way is longer, up to two.
        float length = 0.0f;
        for (size_t i = 1; i < way.size(); ++i) length += (way[i] - way[i - 1]).length();
        const float straight = (way.back() - way.front()).length();
        const float seconds = straight > 0.0f ? std::min(2.0f, std::max(1.0f, length / straight)) : 1.0f;
        for (size_t i = 1; i < way.size(); ++i) {
            const float share = length > 0.0f ? (way[i] - way[i - 1]).length() / length : 1.0f;
            steps.pushBack(engine::MoveTo::create(seconds * share, engine::Vec2(way[i].x, way[i].y - h / 1.2f)));
        }
    } else {
        // No way round the numbers: the hand lifts off where it picked up
        // and comes down where it lets go, rather than pass over one.
        steps.pushBack(engine::CallFunc::create(guarded([this] {
            if (Gesture* hand = getGestureCharacter(); hand && hand->getNode()) hand->getNode()->setVisible(false);
        })));
        steps.pushBack(engine::MoveTo::create(0.5f, end));
        steps.pushBack(engine::CallFunc::create(guarded([this] {
            if (Gesture* hand = getGestureCharacter(); hand && hand->getNode()) hand->getNode()->setVisible(true);
        })));
    }
    steps.pushBack(engine::CallFunc::create(guarded([this] {
        if (Gesture* hand = getGestureCharacter()) hand->playSingleAnimation("drag_end_3", false);
    })));
    gesture->runAction(engine::Sequence::create(steps));
}

std::vector<engine::Vec2> DragDropTip::dropPoints(engine::Node* level, engine::Node* dragged, engine::Node* target,
                                                  float step) const {
    // A drop the map's design places (an offset into the target) stays.
    if (hasKey("nestedChildTag") && target->getChildByTag(readInteger("nestedChildTag"))) {
        return {getDropPosition(target)};
    }
    if (dynamic_cast<UserInputObject*>(target)) return handroom::pointsOn(target, level, step);
    auto* gap = dynamic_cast<Connector*>(target);
    auto* piece = dynamic_cast<LevelObject*>(dragged);
    if (auto* triangle = dynamic_cast<MovingTriangleConnector*>(target)) {
        // Beside the triangle, on the side the piece fills (the one of its
        // value, else the one still open): along its bar.
        auto* input = dynamic_cast<UserInputObject*>(dragged);
        const int value = input ? input->getValue() : 0;
        const bool leftOpen = !triangle->isLeftFilled();
        const bool rightOpen = !triangle->isRightFilled();
        const bool left = leftOpen && (value == triangle->getLeftValue() || !rightOpen ||
                                       value != triangle->getRightValue());
        const engine::Vec2 t = triangle->getTriangleLevelPosition();
        const engine::Vec2 post = left ? triangle->getLeftPost() : triangle->getRightPost();
        const float y = (t.y + post.y) / 2.0f + triangle->getBarHeight() / 2.0f;
        return overTheMiddleHalf(t.x, post.x - t.x, y, step);
    }
    if (gap && piece && !(gap->getLeftPost() == gap->getRightPost())) {
        // Over the middle half of the gap, at the height it snaps the piece
        // to: the piece lands on the gap wherever it is let go there.
        const engine::Vec2 snap = gap->getSnapPosition(piece);
        const float left = std::min(gap->getLeftPost().x, gap->getRightPost().x);
        return overTheMiddleHalf(left, std::fabs(gap->getRightPost().x - gap->getLeftPost().x), snap.y, step);
    }
    if (target->getTag() == DragDropWeightTip::kFloorMarkerTag) {
        // The resting floor takes a weight wherever it is let go: about the
        // marker, a hand's width each way.
        std::vector<engine::Vec2> points;
        for (int i = -4; i <= 4; ++i) {
            for (int j = -4; j <= 4; ++j) {
                points.push_back(target->getPosition() + engine::Vec2(static_cast<float>(i), static_cast<float>(j)) * step);
            }
        }
        return points;
    }
    // A chain's last link: the weight hangs where it is let go over the
    // chain or a weight that hangs on it.
    std::vector<engine::Vec2> points = handroom::pointsOn(target, level, step);
    points.push_back(getDropPosition(target));
    for (engine::Node* child : level->getChildren()) {
        auto* beam = dynamic_cast<BeamBalanceConnector*>(child);
        engine::__Array* chains = beam ? beam->getChains() : nullptr;
        for (ssize_t i = 0; chains && i < chains->count(); ++i) {
            auto* chain = dynamic_cast<Chain*>(chains->getObjectAtIndex(i));
            engine::__Array* links = chain ? chain->getLinks() : nullptr;
            if (!links || !links->containsObject(target)) continue;
            for (ssize_t k = 0; k < links->count(); ++k) {
                const std::vector<engine::Vec2> more =
                    handroom::pointsOn(dynamic_cast<engine::Node*>(links->getObjectAtIndex(k)), level, step);
                points.insert(points.end(), more.begin(), more.end());
            }
            for (UserInputObject* hanging : chain->getHangingObjects()) {
                const std::vector<engine::Vec2> more = handroom::pointsOn(hanging, level, step);
                points.insert(points.end(), more.begin(), more.end());
            }
        }
    }
    return points;
}

std::vector<engine::Vec2> DragDropTip::takenAt(engine::Node* level, engine::Node* piece,
                                                const std::vector<engine::Vec2>& points) {
    // Another object of the level that takes touches and is drawn over the
    // piece (the bird standing before a log) takes a touch on its picture
    // first; one that meets only its border leaves a touch on the piece's
    // picture to the piece.
    std::vector<LevelObject*> over;
    for (engine::Node* child : level->getChildren()) {
        auto* object = dynamic_cast<LevelObject*>(child);
        if (!object || object == piece || !object->isVisible() || !object->isTouchEnabled()) continue;
        const bool above = object->getLocalZOrder() > piece->getLocalZOrder() ||
                           (object->getLocalZOrder() == piece->getLocalZOrder() &&
                            object->getOrderOfArrival() > piece->getOrderOfArrival());
        if (above) over.push_back(object);
    }
    std::vector<engine::Vec2> taken;
    for (const engine::Vec2& point : points) {
        const engine::Vec2 world = level->convertToWorldSpace(point);
        const bool covered = std::any_of(over.begin(), over.end(), [&world](LevelObject* object) {
            const engine::Size& size = object->getContentSize();
            return engine::Rect(0.0f, 0.0f, size.width, size.height).containsPoint(object->convertToNodeSpace(world));
        });
        if (!covered) taken.push_back(point);
    }
    // Covered everywhere: the piece is pressed all the same.
    return taken.empty() ? points : taken;
}

std::vector<engine::Vec2> DragDropTip::onThePieces(engine::Node* level, engine::Node* dragged, engine::Node* target,
                                                   bool* carried) {
    if (carried) *carried = true;
    const engine::Vec2 from = dragged->getPosition();
    const engine::Vec2 to = getDropPosition(target);
    Gesture* gesture = getGestureCharacter();
    engine::Node* node = gesture ? gesture->getNode() : nullptr;
    engine::Node* skeleton = gesture ? gesture->getSkeletonAnimation() : nullptr;
    if (!node || !skeleton) return {from, to};
    handroom::Room room;
    room.hand = handroom::handAround(skeleton, level);
    if (room.hand.parts.empty()) return {from, to};
    room.numbers = handroom::numbersIn(level, level, node);
    room.window = handroom::windowIn(level);
    room.step = room.hand.box().size.width / 4.0f;
    room.margin = room.step;
    const engine::Vec2 start = room.placeOn(takenAt(level, dragged, handroom::pointsOn(dragged, level, room.step / 2.0f)), from);
    const engine::Vec2 end = room.placeOn(dropPoints(level, dragged, target, room.step / 2.0f), to);
    // Room kept around each number: a weight swings on its chain while the
    // hand moves; where that leaves no way, the hand may pass close by.
    for (const float margin : {room.step, room.step / 4.0f}) {
        room.margin = margin;
        std::vector<engine::Vec2> way = room.way(start, end);
        if (way.size() < 2) continue;
        // From the press on the piece to the way's clear start beside it,
        // and from its clear end to the letting go.
        if (!(way.front() == start)) way.insert(way.begin(), start);
        if (!(way.back() == end)) way.push_back(end);
        return way;
    }
    if (carried) *carried = false;
    return {start, end};
}

void DragDropTip::show() {
    ++_showCount;
    engine::Node* level = levelLayer();
    if (!level) return;
    const int dragTag = getDragNodeTag();
    const int dropTag = getDropNodeTag();
    engine::Node* dragged = nullptr;
    engine::Node* target = nullptr;
    choose(level, dragTag, dropTag, dragged, target);
    if (!dragged || !target || !movable(dragged) || !getGestureCharacter() || !getGestureCharacter()->getNode()) {
        putAway(level);
        return;
    }
    // Spoken on every other showing, and as the move shown changes (a
    // weight off the beam instead of one onto it): its first showing.
    const std::string voice = dragTag == dropTag ? kJoinVoice : moveVoice(target);
    if (!_lastVoice.empty() && voice != _lastVoice) _showCount = 1;
    _lastVoice = voice;
    if (_showCount % 2 == 1) playVoice({voice});
    if (dragTag == dropTag) rightOntoLeft(dragged, target);
    showGesture(level, dragged, target);
}

void DragDropBlockTip::choose(engine::Node* level, int dragTag, int dropTag, engine::Node*& dragged,
                              engine::Node*& target) {
    float bestX = kFarRight;
    for (engine::Node* child : level->getChildren()) {
        if (!dragged && child->getTag() == dragTag) {
            dragged = child;
            continue;
        }
        if (child->getTag() != dropTag || isOccupiedConnector(child)) continue;
        if (child->getPositionX() < bestX) {
            bestX = child->getPositionX();
            target = child;
        }
    }
}

std::string DragDropBlockTip::moveVoice(engine::Node*) const {
    return kDragVoice;
}

bool DragDropWeightTip::matchesWeight(engine::Node* node) const {
    const int weight = getWeight();
    if (weight == 0) return true;
    // Only a user input object carries a value.
    auto* object = dynamic_cast<UserInputObject*>(node);
    return object && object->getValue() == weight;
}

void DragDropWeightTip::choose(engine::Node* level, int dragTag, int dropTag, engine::Node*& dragged,
                               engine::Node*& target) {
    float bestX = kFarRight;
    for (engine::Node* child : level->getChildren()) {
        if (child->getTag() == dragTag && matchesWeight(child) && child->getPositionX() < bestX) {
            bestX = child->getPositionX();
            dragged = child;
        }
    }
    bestX = kFarRight;
    BeamBalanceConnector* beam = nullptr;
    Chain* preferred = nullptr;
    // A copy: a marker for the resting floor joins the level during the walk.
    const engine::Vector<engine::Node*> children = level->getChildren();
    for (engine::Node* child : children) {
        if (child == dragged || child->getTag() != dropTag || child->getPositionX() >= bestX ||
            isOccupiedConnector(child)) {
            continue;
        }
        if (auto* balance = dynamic_cast<BeamBalanceConnector*>(child)) {
            engine::__Array* chains = balance->getChains();
            auto* first =
                chains && chains->count() > 0 ? dynamic_cast<Chain*>(chains->getObjectAtIndex(0)) : nullptr;
            auto* second =
                chains && chains->count() > 1 ? dynamic_cast<Chain*>(chains->getObjectAtIndex(1)) : nullptr;
            if (!first || !second) continue;
            const int a = first->getTotalHangingValue();
            const int b = second->getTotalHangingValue();
            Chain* chosen = getIsInverse() ? (b > a ? second : first) : (b < a ? second : first);
            engine::__Array* links = chosen->getLinks();
            auto* last = links && links->count() > 0
                             ? dynamic_cast<engine::Node*>(links->getObjectAtIndex(links->count() - 1))
                             : nullptr;
            if (!last) continue;
            target = last;
            bestX = last->getPositionX();
            beam = balance;
            preferred = chosen;
        } else if (dynamic_cast<UserInputObjectRestingFloor*>(child)) {
            target = floorMarker(level);
            beam = nullptr;
            break;
        } else {
            target = child;
            bestX = child->getPositionX();
            beam = nullptr;
        }
    }
    if (!beam) return;
    // The beam turning level with its sides weighing the same needs no
    // move: none is shown.
    if (beam->sidesWeighTheSame()) {
        dragged = nullptr;
        target = nullptr;
        return;
    }
    towardBalance(level, beam, dragTag, preferred, dragged, target);
}

namespace {

// Whether the beam's sides would weigh the same with `lifted` taken off it
// and `added` hung on its chain `onto` (either may be null): the torques
// summed as the beam sums them.
bool balancesWith(BeamBalanceConnector* beam, UserInputObject* lifted, UserInputObject* added, Chain* onto) {
    engine::__Array* chains = beam->getChains();
    const std::vector<float>& levers = beam->getChainOffsets();
    float left = 0.0f;
    float right = 0.0f;
    for (ssize_t i = 0; chains && i < chains->count() && i < static_cast<ssize_t>(levers.size()); ++i) {
        auto* chain = dynamic_cast<Chain*>(chains->getObjectAtIndex(i));
        if (!chain) continue;
        long long total = chain->getTotalHangingValue();
        const std::vector<UserInputObject*> hanging = chain->getHangingObjects();
        if (lifted && std::find(hanging.begin(), hanging.end(), lifted) != hanging.end()) total -= lifted->getValue();
        if (added && chain == onto) total += added->getValue();
        const float torque = levers[static_cast<size_t>(i)] * static_cast<float>(total);
        if (chain->getPositionX() < beam->getPositionX()) {
            left += torque;
        } else if (chain->getPositionX() > beam->getPositionX()) {
            right += torque;
        }
    }
    return left + right == 0.0f && right != 0.0f;
}

// Whether the chain takes one more object, `lifted` taken off it first.
bool hasRoom(Chain* chain, UserInputObject* lifted) {
    const std::vector<UserInputObject*> hanging = chain->getHangingObjects();
    const bool freed = lifted && std::find(hanging.begin(), hanging.end(), lifted) != hanging.end();
    return static_cast<int>(hanging.size()) - (freed ? 1 : 0) < chain->getMaxObjects();
}

engine::Node* lastLinkOf(Chain* chain) {
    engine::__Array* links = chain->getLinks();
    return links && links->count() > 0 ? dynamic_cast<engine::Node*>(links->getObjectAtIndex(links->count() - 1))
                                       : nullptr;
}

} // namespace

bool DragDropWeightTip::towardBalance(engine::Node* level, BeamBalanceConnector* beam, int dragTag, Chain* preferred,
                                      engine::Node*& dragged, engine::Node*& target) {
    // The chains, the one the hint prefers first.
    std::vector<Chain*> chains;
    if (preferred) chains.push_back(preferred);
    engine::__Array* all = beam->getChains();
    for (ssize_t i = 0; all && i < all->count(); ++i) {
        auto* chain = dynamic_cast<Chain*>(all->getObjectAtIndex(i));
        if (chain && chain != preferred) chains.push_back(chain);
    }
    // The loose weights the child can carry, left to right.
    std::vector<UserInputObject*> loose;
    for (engine::Node* child : level->getChildren()) {
        auto* object = dynamic_cast<UserInputObject*>(child);
        if (object && child->getTag() == dragTag && matchesWeight(child) && movable(child)) loose.push_back(object);
    }
    std::stable_sort(loose.begin(), loose.end(), [](UserInputObject* a, UserInputObject* b) {
        return a->getPositionX() < b->getPositionX();
    });
    for (Chain* chain : chains) {
        engine::Node* link = lastLinkOf(chain);
        if (!link || !hasRoom(chain, nullptr)) continue;
        for (UserInputObject* object : loose) {
            if (!balancesWith(beam, nullptr, object, chain)) continue;
            dragged = object;
            target = link;
            return true;
        }
    }
    // A weight hanging that tips the beam the wrong way: off, when once it
    // is a weight the child holds (it among them) balances the beam.
    for (Chain* from : chains) {
        for (UserInputObject* hung : from->getHangingObjects()) {
            if (!movable(hung)) continue;
            std::vector<UserInputObject*> candidates = loose;
            candidates.push_back(hung);
            for (Chain* chain : chains) {
                if (!hasRoom(chain, hung)) continue;
                for (UserInputObject* object : candidates) {
                    if (!balancesWith(beam, hung, object, chain)) continue;
                    engine::Node* marker = floorMarker(level);
                    if (!marker) return false;
                    dragged = hung;
                    target = marker;
                    return true;
                }
            }
        }
    }
    return false;
}

engine::Node* DragDropWeightTip::floorMarker(engine::Node* level) const {
    bool floor = false;
    for (engine::Node* child : level->getChildren()) floor = floor || dynamic_cast<UserInputObjectRestingFloor*>(child);
    if (!floor) return nullptr;
    engine::Node* marker = engine::Node::create();
    marker->setPosition(_winSize.width * 0.25f, _winSize.height * 0.25f);
    marker->setTag(kFloorMarkerTag);
    level->addChild(marker);
    return marker;
}

BeamBalanceConnector* DragDropWeightTip::beamAimedAt(engine::Node* level, int dropTag) {
    BeamBalanceConnector* beam = nullptr;
    for (engine::Node* child : level->getChildren()) {
        auto* balance = dynamic_cast<BeamBalanceConnector*>(child);
        if (balance && child->getTag() == dropTag && (!beam || child->getPositionX() < beam->getPositionX())) {
            beam = balance;
        }
    }
    return beam;
}

bool DragDropWeightTip::moveStands() {
    engine::Node* level = levelLayer();
    BeamBalanceConnector* beam = level ? beamAimedAt(level, getDropNodeTag()) : nullptr;
    return !beam || beam->isOccupied() || beam->sidesWeighTheSame();
}

std::string DragDropWeightTip::moveVoice(engine::Node* target) const {
    return target->getTag() == kFloorMarkerTag ? kRemoveWeightVoice : kAddWeightVoice;
}
