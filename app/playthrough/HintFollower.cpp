#include "app/playthrough/HintFollower.h"

#include "app/playthrough/Frames.h"
#include "app/playthrough/Grip.h"
#include "app/playthrough/SceneNodes.h"

#include "engine/foundation/NotificationCenter.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/text/Label.h"
#include "engine/tilemap/TMXLayer.h"
#include "engine/tilemap/TMXTiledMap.h"
#include "engine/ui/Widget.h"
#include "game/shell/ZorvantaLayerBase.h"
#include "game/levels/board/GameBoard.h"
#include "game/levels/board/LevelConfiguration.h"
#include "game/levels/characters/Characters.h"
#include "game/levels/board/PowerUpManager.h"
#include "game/levels/characters/CharacterLayer.h"
#include "game/levels/connectors/BeamBalanceConnector.h"
#include "game/levels/connectors/Chain.h"
#include "game/levels/connectors/FireConnectors.h"
#include "game/levels/connectors/MovingTriangleConnector.h"
#include "game/levels/connectors/SimpleConnector.h"
#include "game/levels/hud/LevelBackground.h"
#include "game/levels/level/BaseLevel.h"
#include "game/levels/objects/Boundaries.h"
#include "game/levels/objects/Connectors.h"
#include "game/levels/objects/Factories.h"
#include "game/levels/objects/PhysicsQueries.h"
#include "game/levels/objects/Player.h"
#include "game/levels/objects/UserInputObject.h"
#include "game/levels/objects/WaterIndicator.h"
#include "game/levels/objects/WaterNozzle.h"
#include "game/levels/objects/Weight.h"
#include "game/tips/DragTriangleTip.h"
#include "game/tips/SliceBlockTip.h"
#include "game/tips/Tip.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace playthrough {

namespace {

// A press held this many frames or more is one: a hand put back in its
// resting pose as a showing starts stands pressed for a frame.
constexpr int kPressFrames = 3;
// A press lifted this near to where it came down is a tap.
constexpr float kTapReach = 6.0f;
// A scissors' line of this many steps or more is one the child has seen,
// if it ran down at least as far as a tap may slip: a new line stands still
// where it is made before it is drawn down the block.
constexpr int kLineFrames = 10;
// How long the child waits for a running hint to show its move again: a
// hint comes round within 12 s (the triangle's: 1 s, shown 3 s, 8 s apart).
constexpr long kWaitFrames = 60 * 13;
// Frames a followed move is given to settle.
constexpr int kSettleFrames = 40;
// A tip followed this often whose hint still shows the move leads nowhere.
constexpr int kMostFollows = 2;
// Frames a thrown ball is given to meet the fire or the shield over it.
constexpr long kBallFrames = 180;

std::string pieceName(LevelObject* object) {
    if (auto* input = dynamic_cast<UserInputObject*>(object)) return valueOf(input);
    if (auto* factory = dynamic_cast<BaseFactory*>(object)) {
        if (dynamic_cast<WaterFactory*>(factory)) return "the pump of " + std::to_string(factory->getUnitValue());
        return "the factory of " + std::to_string(factory->getUnitValue());
    }
    if (dynamic_cast<MovingTriangleConnector*>(object) || dynamic_cast<Triangle*>(object)) return "the triangle";
    if (auto* gap = dynamic_cast<SimpleConnector*>(object)) return "the gap of " + std::to_string(gap->getRequiredValue());
    if (dynamic_cast<FireConnector*>(object)) return "the fire";
    if (dynamic_cast<BeamBalanceConnector*>(object)) return "the beam";
    if (dynamic_cast<ChainLink*>(object) || dynamic_cast<Chain*>(object)) return "the beam's chain";
    if (dynamic_cast<Player*>(object)) return "the bird";
    if (dynamic_cast<Boundaries*>(object)) return "the ground";
    if (dynamic_cast<WaterIndicator*>(object)) return "the water gauge";
    return "the " + object->getClassName();
}

// The controls' buttons the hints tap: the pump's and the launch button.
std::string buttonAt(engine::Node* scene, const engine::Vec2& point) {
    std::vector<engine::ui::Widget*> widgets;
    collectAll(scene, widgets);
    for (engine::ui::Widget* widget : widgets) {
        const int tag = widget->getTag();
        if (tag != WaterFactory::kPumpButtonTag && tag != FactoryNozzle::kLaunchButtonTag) continue;
        if (!widget->isRunning() || !shows(widget) || !widget->isEnabled() || !widget->isTouchEnabled()) continue;
        if (widget->getTouchArea().containsPoint(widget->convertToNodeSpace(point))) {
            return tag == FactoryNozzle::kLaunchButtonTag ? "the launch button" : "the pump";
        }
    }
    return "";
}

// The hint's outline of the triangle, which passes a drag on it to the
// triangle, where it shows.
bool onTriangleOutline(engine::Node* scene, const engine::Vec2& point) {
    std::vector<MovingTriangleConnector*> gaps;
    collectAll(scene, gaps);
    for (MovingTriangleConnector* gap : gaps) {
        engine::Node* level = gap->getParent();
        engine::Node* outline = level ? level->getChildByTag(DragTriangleTip::kOutlineTag) : nullptr;
        Triangle* triangle = gap->getTriangle();
        if (outline && triangle && shows(outline) && gap->isTouchEnabled() &&
            triangle->getTouchRect(outline).containsPoint(outline->convertToNodeSpace(point))) {
            return true;
        }
    }
    return false;
}

// The hand's own nodes and the tips' shade: what the child looks through.
bool lookedThrough(engine::Node* node) {
    for (engine::Node* each = node; each; each = each->getParent()) {
        if (dynamic_cast<CharacterLayer*>(each) && each->getChildrenCount() > 0) {
            // A character's layer: the hand's (the level's own characters,
            // the bird, are level objects above it).
            for (engine::Node* inner : each->getChildren()) {
                if (dynamic_cast<Gesture*>(inner->getUserObject())) return true;
            }
        }
        if (dynamic_cast<Mask*>(each)) return true;
    }
    return false;
}

// Every shown node in the order it is drawn (the children below zero, the
// node, the others).
void drawnOrder(engine::Node* node, std::vector<engine::Node*>& drawn) {
    std::vector<engine::Node*> children(node->getChildren().begin(), node->getChildren().end());
    std::stable_sort(children.begin(), children.end(), [](engine::Node* a, engine::Node* b) {
        if (a->getLocalZOrder() != b->getLocalZOrder()) return a->getLocalZOrder() < b->getLocalZOrder();
        return a->getOrderOfArrival() < b->getOrderOfArrival();
    });
    size_t i = 0;
    for (; i < children.size() && children[i]->getLocalZOrder() < 0; ++i) {
        if (children[i]->isVisible()) drawnOrder(children[i], drawn);
    }
    drawn.push_back(node);
    for (; i < children.size(); ++i) {
        if (children[i]->isVisible()) drawnOrder(children[i], drawn);
    }
}

// A drawn node in words, by what it belongs to.
std::string drawnName(engine::Node* node) {
    for (engine::Node* each = node; each; each = each->getParent()) {
        if (auto* object = dynamic_cast<LevelObject*>(each)) return pieceName(object);
        if (dynamic_cast<engine::TMXTiledMap*>(each)) return "the ground";
        if (dynamic_cast<LevelBackgroundLayer*>(each)) return "the background";
    }
    if (auto* label = dynamic_cast<engine::Label*>(node)) return "the text \"" + label->getString() + "\"";
    return "";
}

// Whether the tile map's layer draws a tile at the point (its own space):
// the layer's box is the whole map, its sky empty.
bool tileAt(engine::TMXLayer* layer, const engine::Vec2& local) {
    const engine::Size cells = layer->getLayerSize();
    const engine::Size tile = layer->getMapTileSize();
    const uint32_t* tiles = layer->getTiles();
    if (!tiles || !(tile.width > 0.0f && tile.height > 0.0f)) return false;
    const int column = static_cast<int>(std::floor(local.x / tile.width));
    const int row = static_cast<int>(cells.height) - 1 - static_cast<int>(std::floor(local.y / tile.height));
    if (column < 0 || row < 0 || column >= static_cast<int>(cells.width) || row >= static_cast<int>(cells.height)) {
        return false;
    }
    // The low bits name the tile; the high ones flip it.
    return (tiles[row * static_cast<int>(cells.width) + column] & 0x1FFFFFFFu) != 0;
}

std::string pointsText(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.0f", static_cast<double>(value));
    return text;
}

} // namespace

std::string HintFollower::takerAt(engine::Node* scene, const engine::Vec2& point) {
    if (!scene) return "";
    // The buttons are drawn over the level and take their touches first.
    std::string button = buttonAt(scene, point);
    if (!button.empty()) return button;
    if (LevelObject* taker = Grip(scene).takerAt(point)) return pieceName(taker);
    if (onTriangleOutline(scene, point)) return "the triangle";
    return "";
}

std::string HintFollower::drawnAt(engine::Node* scene, const engine::Vec2& point, bool withNearest) {
    if (!scene) return "";
    std::vector<engine::Node*> drawn;
    drawnOrder(scene, drawn);
    std::string what;
    for (auto it = drawn.rbegin(); it != drawn.rend() && what.empty(); ++it) {
        engine::Node* node = *it;
        if (node == scene || lookedThrough(node)) continue;
        const engine::Size size = node->getContentSize();
        if (!(size.width > 0.0f && size.height > 0.0f)) continue;
        if (!(dynamic_cast<engine::Sprite*>(node) || dynamic_cast<engine::Label*>(node) ||
              dynamic_cast<engine::TMXLayer*>(node) || dynamic_cast<LevelObject*>(node))) {
            continue;
        }
        const engine::Vec2 local = node->convertToNodeSpace(point);
        if (!engine::Rect(0.0f, 0.0f, size.width, size.height).containsPoint(local)) continue;
        if (auto* layer = dynamic_cast<engine::TMXLayer*>(node); layer && !tileAt(layer, local)) continue;
        what = drawnName(node);
    }
    if (what.empty()) what = "nothing drawn";
    if (!withNearest) return what;
    // The nearest piece a child takes, and how far the point lies from it.
    std::vector<LevelObject*> pieces;
    collectAll(scene, pieces);
    LevelObject* nearest = nullptr;
    engine::Vec2 off;
    for (LevelObject* piece : pieces) {
        const bool taken = dynamic_cast<UserInputObject*>(piece) || dynamic_cast<BaseFactory*>(piece) ||
                           dynamic_cast<MovingTriangleConnector*>(piece);
        if (!taken || !shows(piece) || !piece->isRunning()) continue;
        engine::Rect box = Grip::boxOf(piece);
        if (auto* gap = dynamic_cast<MovingTriangleConnector*>(piece)) {
            if (!gap->getTriangle()) continue;
            box = Grip::boxOf(gap->getTriangle());
        }
        const engine::Vec2 inside(std::clamp(point.x, box.getMinX(), box.getMaxX()),
                                  std::clamp(point.y, box.getMinY(), box.getMaxY()));
        if (!nearest || (point - inside).length() < off.length()) {
            nearest = piece;
            off = point - inside;
        }
    }
    if (!nearest) return what;
    const std::string name = pieceName(nearest);
    if (off.length() < 0.5f) return what == name ? what : what + ", over " + name;
    const bool across = std::fabs(off.x) > std::fabs(off.y);
    const char* side = across ? (off.x > 0.0f ? "right of" : "left of") : (off.y > 0.0f ? "above" : "below");
    return what + ", " + pointsText(off.length()) + " points " + side + " " + name;
}

std::string HintFollower::dropAt(engine::Node* scene, const engine::Vec2& point) {
    if (!scene) return "";
    // The topmost piece, gap or chain drawn there: what a drop lands on.
    std::vector<engine::Node*> drawn;
    drawnOrder(scene, drawn);
    for (auto it = drawn.rbegin(); it != drawn.rend(); ++it) {
        auto* object = dynamic_cast<LevelObject*>(*it);
        const bool takesDrops = dynamic_cast<UserInputObject*>(object) || dynamic_cast<Connector*>(object) ||
                                dynamic_cast<ChainLink*>(object);
        if (!takesDrops || lookedThrough(object)) continue;
        const engine::Size size = object->getContentSize();
        if (engine::Rect(0.0f, 0.0f, size.width, size.height).containsPoint(object->convertToNodeSpace(point))) {
            return pieceName(object);
        }
    }
    return drawnAt(scene, point, false);
}

void HintFollower::begin(BaseLevel* level, const std::string& profile) {
    *this = HintFollower();
    _profile = profile;
    _scene = level ? level->getParent() : nullptr;
    tipsFileOf(level, &_path, &_name);
}

const Tip* HintFollower::leading() const {
    if (_path.empty()) return nullptr;
    for (Tip* tip : Tip::running()) {
        if (tip->getSourceName() != _path) continue;
        if (std::find(_givenUp.begin(), _givenUp.end(), tip->getSerial()) != _givenUp.end()) continue;
        Move move;
        if (HintWatch::taughtMove(tip->getJson(), &move)) return tip;
    }
    return nullptr;
}

void HintFollower::watch() {
    const Tip* tip = leading();
    if (!tip) {
        _down = false;
        _lineTip = 0;
        return;
    }
    if (dynamic_cast<const SliceBlockTip*>(tip)) {
        watchLine(tip);
    } else {
        watchHand(tip);
    }
}

void HintFollower::watchHand(const Tip* tip) {
    if (_down && _stroke.tip != tip->getSerial()) _down = false;
    engine::Vec2 at;
    bool pressing = false;
    const bool shown = tip->fingertip(&at, &pressing);
    if (_waitForLift) {
        if (shown && pressing) return;
        _waitForLift = false;
    }
    if (shown && pressing) {
        if (!_down) {
            _down = true;
            _pressedFrames = 0;
            _stroke = Gesture();
            _stroke.tip = tip->getSerial();
            _stroke.index = tip->getSourceIndex();
            _stroke.type = tip->getTypeName();
            HintWatch::taughtMove(tip->getJson(), &_stroke.move);
            _stroke.from = at;
        }
        ++_pressedFrames;
        _stroke.to = at;
        // What lies under the fingertip once the press holds: at its first
        // frame the hand may still be put in its place.
        if (_pressedFrames == kPressFrames) {
            _stroke.from = at;
            _stroke.taker = takerAt(_scene, at);
            _stroke.under = drawnAt(_scene, at);
        }
        return;
    }
    // Hidden while down: a carry that found no way round the numbers lifts
    // the hand off and puts it down again where it lets go.
    if (!shown || !_down) return;
    _down = false;
    if (_pressedFrames < kPressFrames) return;
    _stroke.kind = _stroke.from.distance(_stroke.to) <= kTapReach ? Kind::Tap : Kind::Drag;
    _stroke.onto = dropAt(_scene, _stroke.to);
    _shown = _stroke;
    _seen = true;
}

void HintFollower::watchLine(const Tip* tip) {
    // The line is drawn on the block the tip cuts: the level's first block.
    engine::Node* level = _scene ? _scene->getChildByTag(ZorvantaLayerBase::kLevelTag) : nullptr;
    engine::Node* block = level ? level->getChildByTag(kTagUserInputObject) : nullptr;
    engine::Node* line = block ? block->getChildByTag(SliceBlockTip::kStreakTag) : nullptr;
    if (!line || !shows(line) || !line->getParent()) return;
    const engine::Vec2 at = line->getParent()->convertToWorldSpace(line->getPosition());
    if (_lineTip != tip->getSerial() || at.y > _lineEnd.y + 0.5f) {
        // A new line from the top: the one before was whole.
        if (_lineTip == tip->getSerial() && _lineSteps >= kLineFrames && _lineTop.y - _lineEnd.y > kTapReach) {
            Gesture swipe;
            swipe.tip = tip->getSerial();
            swipe.index = tip->getSourceIndex();
            swipe.type = tip->getTypeName();
            swipe.move = Move::Cut;
            swipe.kind = Kind::Swipe;
            swipe.from = _lineTop;
            swipe.to = _lineEnd;
            swipe.under = drawnAt(_scene, _lineTop);
            _shown = swipe;
            _seen = true;
        }
        _lineTip = tip->getSerial();
        _lineTop = at;
        _lineSteps = 0;
    }
    _lineEnd = at;
    ++_lineSteps;
}

std::string HintFollower::stepOf(const Gesture& gesture) const {
    return "the hint of " + _name + ", its tip " + std::to_string(gesture.index + 1) + " (" + gesture.type + "),";
}

std::string HintFollower::describe(const Gesture& gesture) const {
    switch (gesture.kind) {
    case Kind::Tap: return "a tap on " + gesture.taker;
    case Kind::Drag: return "a drag of " + gesture.taker + " onto " + gesture.onto;
    case Kind::Swipe: return "a swipe down across the block";
    }
    return "a move";
}

namespace {

// The beams' hangs and lifts while a move is made: the board counts each.
class BeamEvents : public engine::Ref {
public:
    explicit BeamEvents(BaseLevel* level) {
        std::vector<BeamBalanceConnector*> beams;
        collectAll(level, beams);
        if (beams.empty()) return;
        auto* centre = engine::__NotificationCenter::getInstance();
        for (const std::string& name :
             {beams.front()->getSnapNotificationName(), beams.front()->getDisconnectNotificationName()}) {
            centre->addObserver(this, ENG_CALLFUNCO_SELECTOR(BeamEvents::seen), name, nullptr);
        }
    }
    ~BeamEvents() override { engine::__NotificationCenter::getInstance()->removeAllObservers(this); }
    void seen(engine::Ref*) { ++count; }
    int count = 0;
};

// What the level holds that a move spends and the learner's record counts.
struct Counts {
    std::vector<std::pair<BaseFactory*, int>> produced;
    int joins = 0;
    int slices = 0;
};

Counts countsOf(BaseLevel* level, engine::Node* scene) {
    Counts counts;
    std::vector<BaseFactory*> factories;
    collectAll(scene, factories);
    for (BaseFactory* factory : factories) counts.produced.emplace_back(factory, factory->getProducedTotal());
    if (PowerUpManager* powers = level->getGameBoard()->getPowerUpManager()) {
        counts.joins = powers->getJoinCount();
        counts.slices = powers->getSliceCount();
    }
    return counts;
}

// The steps the board counts for what was spent: each factory that made a
// block, a weight or water; each glue and scissors.
int stepsBetween(const Counts& before, const Counts& after) {
    int steps = std::max(0, before.joins - after.joins) + std::max(0, before.slices - after.slices);
    for (const auto& [factory, total] : after.produced) {
        for (const auto& [earlier, was] : before.produced) {
            if (earlier == factory && was != total) ++steps;
        }
    }
    return steps;
}

} // namespace

bool HintFollower::follow(FollowHands& hands) {
    if (_path.empty()) return false;
    // The gesture seen while the child looked, or the next one its hint shows.
    for (long waited = 0; !(_seen && leading() && leading()->getSerial() == _shown.tip); ++waited) {
        if (!leading() || waited >= kWaitFrames || hands.over()) return false;
        hands.frames.step();
        if (hands.look) hands.look();
        watch();
    }
    const Gesture gesture = _shown;
    _seen = false;
    const std::string where = " on the " + _profile + " profile";
    if (gesture.kind != Kind::Swipe) {
        const bool carried = gesture.taker.rfind("the block", 0) == 0 || gesture.taker.rfind("the weight", 0) == 0 ||
                             gesture.taker.rfind("the balloon", 0) == 0 || gesture.taker == "the triangle";
        const bool fits = gesture.kind == Kind::Tap ? !gesture.taker.empty() : carried;
        if (!fits) {
            const std::string takes = gesture.taker.empty() ? " where nothing takes the touch"
                                                            : " where the touch goes to " + gesture.taker +
                                                                  ", which cannot be carried";
            _failures.push_back(stepOf(gesture) + (gesture.kind == Kind::Tap ? " taps" : " picks up") + takes +
                                ": under the fingertip lies " + gesture.under + where);
            _givenUp.push_back(gesture.tip);
            return false;
        }
    }
    if (++_followed[gesture.tip] > kMostFollows) {
        _failures.push_back(stepOf(gesture) + " still shows " + describe(gesture) + " after the child made it " +
                            std::to_string(kMostFollows) + " times" + where);
        _givenUp.push_back(gesture.tip);
        return false;
    }
    if (std::getenv("PLAYTHROUGH_TRACE")) {
        std::fprintf(stderr, "[%ld] follows %s tip %d (%s): %s, %.1f,%.1f to %.1f,%.1f\n", hands.frames.count(),
                     _name.c_str(), gesture.index + 1, gesture.type.c_str(), describe(gesture).c_str(),
                     static_cast<double>(gesture.from.x), static_cast<double>(gesture.from.y),
                     static_cast<double>(gesture.to.x), static_cast<double>(gesture.to.y));
    }
    const Counts before = countsOf(hands.level, hands.scene);
    BeamEvents beams(hands.level);
    _following = true;
    hands.made(gesture.move);
    _following = false;
    if (gesture.kind == Kind::Tap) {
        hands.tap(gesture.from);
    } else {
        hands.drag(gesture.from, gesture.to);
    }
    if (gesture.move == Move::Throw) {
        watchTheBall(hands, gesture);
    } else {
        hands.frames.steps(kSettleFrames);
    }
    _down = false;
    _waitForLift = true;
    hands.countedSteps += stepsBetween(before, countsOf(hands.level, hands.scene)) + beams.count;
    ++_followedCount;
    _last = gesture;
    return true;
}

int HintFollower::runningIndex() const {
    for (Tip* tip : Tip::running()) {
        if (tip->getSourceName() == _path) return tip->getSourceIndex();
    }
    return std::numeric_limits<int>::max();
}

void HintFollower::watchTheBall(FollowHands& hands, const Gesture& gesture) {
    WaterIndicator* indicator = WaterIndicator::besideLevel(hands.level);
    GameBoard* board = hands.level->getGameBoard();
    auto* fire = board ? dynamic_cast<FireConnector*>(
                             getNextFreeConnectorAhead(board->getLevelConfiguration()->getWorld()))
                       : nullptr;
    if (!indicator || !fire) {
        hands.frames.steps(kSettleFrames);
        return;
    }
    // The throw is made: its water left the dispenser with the pumps.
    const int thrown = indicator->getProducedWater();
    const int burning = fire->getIntensity();
    // Until the ball meets the fire or the shield over it (which gives its
    // water back a tenth of a second later), or lands elsewhere.
    hands.frames.until(
        [&] {
            return hands.over() || fire->isOccupied() || fire->getIntensity() != burning ||
                   indicator->getProducedWater() < thrown;
        },
        kBallFrames);
    hands.frames.steps(kSettleFrames);
    const int given = thrown - indicator->getProducedWater();
    if (given <= 0) return;
    _failures.push_back(stepOf(gesture) + " showed a throw of a ball the shield over the fires gave back (" +
                        std::to_string(given) + " of water, where they burn " + std::to_string(burning) +
                        ") on the " + _profile + " profile");
}

void HintFollower::mistakeBegins() { _beforeMistake = runningIndex(); }

void HintFollower::childMoved(const std::vector<Move>& undone) {
    _seen = false;
    _down = false;
    _waitForLift = true;
    _lineTip = 0;
    if (_path.empty() || _beforeMistake < 0) return;
    // The chain runs in the file's order: the tips from the one that ran
    // before the mistake to the one that runs now ended with it.
    const int after = runningIndex();
    std::vector<TaughtTip> taught;
    taughtBy(_path, &taught);
    for (const TaughtTip& tip : taught) {
        if (tip.index >= _beforeMistake && tip.index < after &&
            std::find(undone.begin(), undone.end(), tip.move) != undone.end()) {
            _owed.push_back(tip);
        }
    }
}

void HintFollower::moveMade(Move move) {
    for (auto it = _owed.begin(); it != _owed.end(); ++it) {
        if (it->move != move) continue;
        // Each move a hint shows again answers one tip the mistake ended.
        if (_following) {
            _owed.erase(it);
            return;
        }
        // One line a kind of move: the child makes the rest on its own too.
        const TaughtTip tip = *it;
        _owed.erase(std::remove_if(_owed.begin(), _owed.end(), [move](const TaughtTip& t) { return t.move == move; }),
                    _owed.end());
        _failures.push_back("the hint of " + _name + ", its tip " + std::to_string(tip.index + 1) + " (" + tip.type +
                            "), did not show again after the mistake, though its move was still to be made: the "
                            "child made " + HintWatch::describe(move) + " on its own on the " + _profile + " profile");
        return;
    }
}

void HintFollower::ended(bool lost, const std::string& endReason) {
    if (!lost || _followedCount == 0) return;
    _failures.push_back("following the hints of " + _name + " lost the level (" + endReason +
                        "): the last hint followed, its tip " + std::to_string(_last.index + 1) + " (" + _last.type +
                        "), showed " + describe(_last) + " on the " + _profile + " profile");
}

} // namespace playthrough
