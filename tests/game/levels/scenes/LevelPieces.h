#pragma once

// The pieces of a running level that a child must see or touch, for the
// legibility check's piece rule (tests/support/Legibility.h): the loose
// objects, the open gaps (a gap's bar and bat, a fire with its logs and bat,
// a beam with its pans and what hangs on them), the factories, the pump and
// the water tank, and the finish sign; and what may cover them: the player
// and the controls (the controls layer's buttons and icons, the launch
// button, the factories the child taps).
//
// Which pieces the child needs depends on the moment: while a gap is open,
// that gap (the first open one ahead of the player), the loose objects that
// lie before the open gap after it, the factories, the pump and the tank; at
// the win, the finish sign. Every other piece only must not lie across the
// window's edge. A built gap and what it holds are done with: the view
// leaves them behind as it follows the player, so they are not checked.

#include "engine/foundation/__Array.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Widget.h"
#include "game/levels/board/GameBoard.h"
#include "game/levels/board/LevelConfiguration.h"
#include "game/levels/connectors/BeamBalanceConnector.h"
#include "game/levels/connectors/Chain.h"
#include "game/levels/connectors/FireConnectors.h"
#include "game/levels/hud/ControlsLayer.h"
#include "game/levels/level/BaseLevel.h"
#include "game/levels/objects/Connectors.h"
#include "game/levels/objects/Factories.h"
#include "game/levels/objects/LevelObject.h"
#include "game/levels/objects/PhysicsQueries.h"
#include "game/levels/objects/Player.h"
#include "game/levels/objects/UserInputObject.h"
#include "game/levels/objects/Water.h"
#include "game/levels/objects/WaterNozzle.h"
#include "game/shell/IconWithText.h"
#include "tests/support/Legibility.h"

#include <cmath>
#include <string>
#include <vector>

namespace levelpieces {

enum class Moment { Play, Win };

// The open gaps of the level from left to right.
inline std::vector<Connector*> openGaps(BaseLevel* level) {
    std::vector<Connector*> gaps;
    for (engine::Node* child : level->getChildren()) {
        auto* gap = dynamic_cast<Connector*>(child);
        // A swaying group draws nothing of its own: its fires are gaps of their own.
        if (!gap || gap->isOccupied() || dynamic_cast<HorizontalMovingFireConnector*>(gap)) continue;
        gaps.push_back(gap);
    }
    std::sort(gaps.begin(), gaps.end(),
              [](Connector* a, Connector* b) { return a->getLeftPost().x < b->getLeftPost().x; });
    return gaps;
}

inline std::string gapName(Connector* gap) {
    if (dynamic_cast<BeamBalanceConnector*>(gap)) return "beam";
    if (dynamic_cast<FireConnector*>(gap)) return "fire";
    return "gap";
}

inline std::vector<legibility::Piece> piecesOf(BaseLevel* level, Moment moment) {
    std::vector<legibility::Piece> pieces;
    if (!level || !level->getGameBoard()) return pieces;
    const bool playing = moment == Moment::Play;
    const float tile = level->getGameBoard()->getLevelConfiguration()->getTileSize().width;
    const std::vector<Connector*> gaps = openGaps(level);
    // The gap the player stands at or walks to: the first open one ahead.
    Connector* next = nullptr;
    if (auto* player = dynamic_cast<Player*>(level->getChildByTag(kTagPlayer))) {
        for (Connector* gap : gaps) {
            if (gap->getRightPost().x > player->getPositionX()) {
                next = gap;
                break;
            }
        }
    }
    Connector* after = nullptr;
    for (size_t i = 0; next && i + 1 < gaps.size(); ++i) {
        if (gaps[i] == next) after = gaps[i + 1];
    }
    for (Connector* gap : gaps) {
        legibility::Piece piece{gapName(gap), {gap}, playing && gap == next};
        pieces.push_back(piece);
        auto* beam = dynamic_cast<BeamBalanceConnector*>(gap);
        engine::__Array* chains = beam ? beam->getChains() : nullptr;
        for (ssize_t c = 0; chains && c < chains->count(); ++c) {
            auto* chain = dynamic_cast<Chain*>(chains->getObjectAtIndex(c));
            if (!chain) continue;
            legibility::Piece pan{c == 0 ? "left pan" : "right pan", {}, piece.needed};
            for (ssize_t k = 0; chain->getLinks() && k < chain->getLinks()->count(); ++k) {
                pan.nodes.push_back(dynamic_cast<engine::Node*>(chain->getLinks()->getObjectAtIndex(k)));
            }
            // What hangs on the beam belongs to the pan of the nearer chain.
            for (engine::Node* child : level->getChildren()) {
                auto* held = dynamic_cast<UserInputObject*>(child);
                if (!held || held->getTag() != kTagHeldUserInputObject) continue;
                if (beam->nearestChain(held->getPosition()) == chain) pan.nodes.push_back(held);
            }
            pieces.push_back(pan);
        }
    }
    for (engine::Node* child : level->getChildren()) {
        auto* object = dynamic_cast<UserInputObject*>(child);
        if (object && object->getTag() == kTagUserInputObject && !dynamic_cast<Water*>(object)) {
            // The material of a later gap lies at or beyond it.
            const bool later = after && object->getPositionX() >= after->getLeftPost().x - tile;
            pieces.push_back({"loose object " + std::to_string(object->getValue()), {object}, playing && !later});
        }
        if (child->getTag() == kTagFinishLine) {
            legibility::Piece sign{"finish sign", {}, !playing};
            for (engine::Node* part : child->getChildren()) sign.nodes.push_back(part);
            pieces.push_back(sign);
        }
    }
    engine::Node* scene = level->getParent();
    for (engine::Node* child : scene ? scene->getChildren() : engine::Vector<engine::Node*>()) {
        if (!child->isVisible()) continue;
        if (child->getTag() == kTagFactory && dynamic_cast<BaseFactory*>(child)) {
            pieces.push_back({"factory", {child}, playing});
        } else if (child->getTag() == kTagWaterFactory) {
            pieces.push_back({"pump", {child}, playing});
        } else if (child->getTag() == kTagWaterIndicator) {
            pieces.push_back({"water tank", {child}, playing});
        }
    }
    return pieces;
}

// The player, the controls and the factories the child taps cover what they
// are drawn over.
inline bool coversPieces(engine::Node* node) {
    if (dynamic_cast<Player*>(node) || dynamic_cast<BaseFactory*>(node)) return true;
    if (!dynamic_cast<engine::ui::Widget*>(node) && !dynamic_cast<IconWithText*>(node)) return false;
    if (node->getTag() == FactoryNozzle::kLaunchButtonTag && dynamic_cast<engine::Scene*>(node->getParent())) {
        return true;
    }
    for (engine::Node* up = node->getParent(); up; up = up->getParent()) {
        if (dynamic_cast<ControlsLayer*>(up)) return true;
    }
    return false;
}

} // namespace levelpieces
