#include "game/levels/scenes/FireWaterView.h"

#include "engine/math/AffineTransform.h"
#include "engine/scene/Scene.h"
#include "engine/text/Label.h"
#include "engine/ui/Button.h"
#include "game/levels/board/GameBoard.h"
#include "game/levels/board/LevelConfiguration.h"
#include "game/levels/connectors/FireConnectors.h"
#include "game/levels/hud/ControlsLayer.h"
#include "game/levels/hud/PowerUpPanel.h"
#include "game/levels/level/BaseLevel.h"
#include "game/levels/objects/Factories.h"
#include "game/levels/objects/PhysicsQueries.h"
#include "game/levels/objects/Player.h"
#include "game/levels/objects/Water.h"
#include "game/levels/objects/WaterIndicator.h"
#include "game/levels/objects/WaterNozzle.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

namespace firewaterview {

namespace {

// Where a number can lie while the player stands: across the level (its x
// in the level, which the view moves) and up the window (its y, which the
// view leaves).
struct Number {
    float left;
    float right;
    float bottom;
    float top;
    // One the child plays with now: whole in the window.
    bool needed;
    // The ball's, at the nozzle.
    bool ball = false;
};

// Share of a ball's side its number takes, from its middle each way (with
// room for the ball sagging from the mouth and its digits set off its
// middle).
constexpr float kBallNumberReach = 0.45f;
// Places across a fire's sway from which the nozzle's aim is looked at.
constexpr int kBallLooks = 6;

// Shown as far as the scene: the node and the nodes above it below the
// scene itself.
bool shows(engine::Node* node) {
    for (engine::Node* each = node; each && each->getParent(); each = each->getParent()) {
        if (!each->isVisible()) return false;
    }
    return true;
}

engine::Rect worldBox(engine::Node* node) {
    return engine::RectApplyTransform(engine::Rect(engine::Vec2::ZERO, node->getContentSize()),
                                      node->getNodeToWorldTransform());
}

// A box of the window as a number of the level: its x taken into the level.
Number numberOf(BaseLevel* level, const engine::Rect& world, bool needed) {
    const float left = level->convertToNodeSpace(engine::Vec2(world.getMinX(), world.getMinY())).x;
    const float right = level->convertToNodeSpace(engine::Vec2(world.getMaxX(), world.getMinY())).x;
    return Number{std::min(left, right), std::max(left, right), world.getMinY(), world.getMaxY(), needed, false};
}

HorizontalMovingFireConnector* groupOf(BaseLevel* level, Connector* fire) {
    for (engine::Node* child : level->getChildren()) {
        auto* group = dynamic_cast<HorizontalMovingFireConnector*>(child);
        engine::__Array* holders = group ? group->getHolders() : nullptr;
        for (ssize_t i = 0; holders && i < holders->count(); ++i) {
            auto* holder = dynamic_cast<MovingConnectorHolder*>(holders->getObjectAtIndex(i));
            if (holder && holder->getConnector() == fire) return group;
        }
    }
    return nullptr;
}

// How far a fire swings each way from where it stands now (the sway about
// its group's middle; none outside a group).
void swingOf(BaseLevel* level, FireConnector* fire, float* lowest, float* highest) {
    *lowest = 0.0f;
    *highest = 0.0f;
    HorizontalMovingFireConnector* group = groupOf(level, fire);
    if (!group) return;
    const float offset = fire->getPositionX() - group->getPositionX();
    const float reach = group->getGapLength() / 4.0f;
    *lowest = -reach - offset;
    *highest = reach - offset;
}

// Each lit fire's bats: their numbers over the fire's whole swing.
void addBats(BaseLevel* level, Connector* ahead, std::vector<Number>& numbers) {
    HorizontalMovingFireConnector* aheadGroup = ahead ? groupOf(level, ahead) : nullptr;
    for (engine::Node* child : level->getChildren()) {
        auto* fire = dynamic_cast<FireConnector*>(child);
        if (!fire || fire->isOccupied()) continue;
        float lowest = 0.0f;
        float highest = 0.0f;
        swingOf(level, fire, &lowest, &highest);
        const bool needed = fire == ahead || (aheadGroup && groupOf(level, fire) == aheadGroup);
        for (engine::Node* bat : fire->getChildren()) {
            if (bat->getTag() != kTagGapBat || !shows(bat)) continue;
            for (engine::Node* part : bat->getChildren()) {
                if (!dynamic_cast<engine::Label*>(part)) continue;
                Number number = numberOf(level, worldBox(part), needed);
                number.left += lowest;
                number.right += highest;
                numbers.push_back(number);
            }
        }
    }
}

// The ball the child pumps for the fire ahead, wherever the nozzle turns to
// aim at it as it sways (looked at across the sway): its number about the
// ball's middle, the ball hanging straight out of the mouth.
void addBall(BaseLevel* level, Connector* ahead, std::vector<Number>& numbers) {
    auto* nozzle = dynamic_cast<FactoryNozzle*>(level->getChildByTag(kTagWaterNozzle));
    auto* fire = dynamic_cast<FireConnector*>(ahead);
    engine::Node* scene = level->getParent();
    auto* pump = scene ? dynamic_cast<WaterFactory*>(scene->getChildByTag(kTagWaterFactory)) : nullptr;
    if (!nozzle || !fire || !pump || pump->getUnitValue() <= 0) return;
    // The first pump makes the ball; later ones only write a larger number
    // on it.
    const float side = Water::displaySizeFor(level->getGameBoard(), pump->getUnitValue());
    float lowest = 0.0f;
    float highest = 0.0f;
    swingOf(level, fire, &lowest, &highest);
    // From the player: the nozzle itself follows him a frame late.
    auto* player = dynamic_cast<Player*>(level->getChildByTag(kTagPlayer));
    if (!player) return;
    const engine::Vec2 grip = FactoryNozzle::gripOf(player);
    for (int step = 0; step <= kBallLooks; ++step) {
        const float swing = lowest + (highest - lowest) * static_cast<float>(step) / static_cast<float>(kBallLooks);
        const float angle = nozzle->computeLaunchAngle(grip, fire->getPosition() + engine::Vec2(swing, 0.0f));
        const engine::Vec2 mouth = nozzle->mouthFor(grip, angle);
        engine::Vec2 out = mouth - grip;
        if (out.length() > 0.0f) out.normalize();
        const engine::Vec2 middle = level->convertToWorldSpace(mouth + out * (side / 2.0f));
        const float half = side * kBallNumberReach;
        numbers.push_back(numberOf(level, engine::Rect(middle.x - half, middle.y - half, 2.0f * half, 2.0f * half),
                                   true));
        numbers.back().ball = true;
        // A fire that does not sway is aimed at from one place.
        if (lowest == highest) break;
    }
}

// What is drawn over the level, in the window.
std::vector<engine::Rect> controlsOver(BaseLevel* level) {
    std::vector<engine::Rect> controls;
    engine::Node* scene = level->getParent();
    if (!scene) return controls;
    const auto add = [&controls](engine::Node* node) {
        if (node && shows(node)) controls.push_back(worldBox(node));
    };
    add(scene->getChildByTag(FactoryNozzle::kLaunchButtonTag));
    for (engine::Node* child : scene->getChildren()) {
        if (auto* pump = dynamic_cast<WaterFactory*>(child)) {
            auto* button = dynamic_cast<engine::ui::Button*>(pump->getChildByTag(WaterFactory::kPumpButtonTag));
            if (!button || !shows(button)) continue;
            // As big as it grows under a finger.
            engine::Rect box = worldBox(button);
            const float grow = button->getZoomScale();
            box.origin -= engine::Vec2(box.size.width, box.size.height) * (grow / 2.0f);
            box.size = box.size * (1.0f + grow);
            controls.push_back(box);
        } else if (dynamic_cast<WaterIndicator*>(child)) {
            add(child);
        }
    }
    if (auto* layer = dynamic_cast<ControlsLayer*>(scene->getChildByTag(ControlsLayer::kControlsTag))) {
        add(layer->getChildByTag(ZorvantaLayerBase::kPauseButtonTag));
        if (PowerUpPanel* panel = layer->getPowerUpPanel()) {
            for (const int tag : {PowerUpPanel::kSliceTag, PowerUpPanel::kJoinTag, PowerUpPanel::kBalloonTag}) {
                engine::Node* icon = panel->getChildByTag(tag);
                if (!icon || !shows(icon)) continue;
                for (engine::Node* part : icon->getChildren()) add(part);
            }
        }
    }
    return controls;
}

// Whether every number lies as it should with the level at x.
bool clearAt(float x, const std::vector<Number>& numbers, const std::vector<engine::Rect>& controls, float width) {
    for (const Number& number : numbers) {
        const float left = number.left + x;
        const float right = number.right + x;
        const bool inside = left >= -0.5f && right <= width + 0.5f;
        const bool outside = right <= 0.0f || left >= width;
        if (number.needed ? !inside : !(inside || outside)) return false;
        if (outside) continue;
        for (const engine::Rect& control : controls) {
            const bool across = number.bottom < control.getMaxY() && number.top > control.getMinY();
            if (across && left < control.getMaxX() && right > control.getMinX()) return false;
        }
    }
    return true;
}

// The x nearest `shown` within [lowest, 0] at which the numbers lie clear,
// tried at each x that brings a number's edge to a control's or the
// window's; false when there is none.
bool nearestClear(float shown, float lowest, const std::vector<Number>& numbers,
                  const std::vector<engine::Rect>& controls, float width, float apart, float* found) {
    std::vector<float> tries = {shown};
    for (const Number& number : numbers) {
        tries.insert(tries.end(), {apart - number.left, width - apart - number.right});
        if (!number.needed) tries.insert(tries.end(), {-apart - number.right, width + apart - number.left});
        for (const engine::Rect& control : controls) {
            if (number.bottom >= control.getMaxY() || number.top <= control.getMinY()) continue;
            tries.insert(tries.end(), {control.getMinX() - apart - number.right, control.getMaxX() + apart - number.left});
        }
    }
    for (float& each : tries) each = std::max(lowest, std::min(0.0f, each));
    std::sort(tries.begin(), tries.end(), [shown](float a, float b) { return std::fabs(a - shown) < std::fabs(b - shown); });
    for (const float x : tries) {
        if (clearAt(x, numbers, controls, width)) {
            *found = x;
            return true;
        }
    }
    return false;
}

} // namespace

float clearOfTheControls(BaseLevel* level, float shown) {
    GameBoard* board = level ? level->getGameBoard() : nullptr;
    LevelConfiguration* configuration = board ? board->getLevelConfiguration() : nullptr;
    if (!configuration || !level->getParent()) return shown;
    Connector* ahead = getNextFreeConnectorAhead(configuration->getWorld());
    std::vector<Number> numbers;
    addBats(level, ahead, numbers);
    addBall(level, ahead, numbers);
    if (numbers.empty()) return shown;
    const std::vector<engine::Rect> controls = controlsOver(level);
    const float width = level->getVisibleSize().width;
    const float lowest = std::min(0.0f, width - configuration->getMapSize().width);
    // A little apart from a control or the window's edge.
    const float apart = configuration->getTileSize().width / contentScale() / 8.0f;
    float found = shown;
    if (nearestClear(shown, lowest, numbers, controls, width, apart, &found)) return found;
    // Too many to lie clear at once: those the child plays with now, then
    // the fire ahead's bats alone.
    std::vector<Number> needed;
    std::copy_if(numbers.begin(), numbers.end(), std::back_inserter(needed), [](const Number& n) { return n.needed; });
    if (nearestClear(shown, lowest, needed, controls, width, apart, &found)) return found;
    needed.erase(std::remove_if(needed.begin(), needed.end(), [](const Number& n) { return n.ball; }), needed.end());
    if (nearestClear(shown, lowest, needed, controls, width, apart, &found)) return found;
    return shown;
}

} // namespace firewaterview
