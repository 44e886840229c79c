#pragma once

// The wrong moves a child makes, for `--mistake`: before the intended
// solution the player makes one of them (a wrong block dropped on the gap or
// joined, a cut in the wrong place, a wrong weight or balloon hung, a pump
// too many or too few) and then plays on from what the level shows, undoing
// what can be undone (a weight is lifted off the beam again). The level must
// then still be won, or end as lost by itself: a child is never left with a
// level that can no longer be won and does not say so.
//
// The moves are made with the player's own hands (LevelPlayer.cpp gives
// them), so they are touches on the view like every other move.

#include "app/playthrough/HintWatch.h"

#include "engine/math/Vec2.h"
#include "game/levels/objects/BridgePlan.h"

#include <functional>
#include <string>
#include <vector>

class BaseFactory;
class BaseLevel;
class Chain;
class Connector;
class LevelObject;
class UserInputObject;

namespace engine {
class Node;
class Scene;
} // namespace engine

namespace playthrough {

class Frames;

enum class Mistake {
    WrongDrop,    // a block the gap refuses, dropped on it
    WrongJoin,    // two blocks joined into one the plan has no use for
    WrongCut,     // a block cut where the plan does not cut it
    WrongWeight,  // a weight hung where the beam does not balance (then lifted off)
    WrongBalloon, // a balloon hung where the beam does not balance (then lifted off)
    PumpMore,     // the first fire given a pump more than it takes
    PumpFewer,    // the first fire given a pump fewer than it takes
};

// The mistake's name in the output ("wrong-join").
const char* mistakeName(Mistake mistake);

// What the player lends the mistakes: where things are and its gestures,
// each counting the steps the board counts for it.
struct Hands {
    Frames& frames;
    BaseLevel* level;
    engine::Scene* scene;
    int& countedSteps;
    // The free objects in sight of a type (0 blocks, 1 weights), left to right.
    std::function<std::vector<UserInputObject*>(int type)> freeObjects;
    // The block factories the child can tap now.
    std::function<std::vector<BaseFactory*>()> blockFactories;
    // What the level offers for bridges; `blocks` gets the free blocks in
    // the order of the stock's values.
    std::function<bridgeplan::BridgeStock(std::vector<UserInputObject*>* blocks)> bridgeStock;
    std::function<bool(BaseFactory*)> tapFactory;
    // Drags the object so that its centre ends at the level point; `move`
    // names the move ("lifting the weight 7 off the beam") where it needs a
    // touch outside the window.
    std::function<void(LevelObject*, const engine::Vec2&, const std::string& move)> dragObject;
    // Lets the block go over the part of the gap at the level point `at`
    // (the gap's bar, or the triangle's part on that side), once, as the
    // finger lets a piece go on its place; named as above.
    std::function<void(UserInputObject*, Connector*, const engine::Vec2& at, const std::string& move)> dropOnGap;
    std::function<bool(UserInputObject*, UserInputObject*)> join;
    // Cuts `keep` units off the object.
    std::function<bool(UserInputObject*, int)> cut;
    std::function<bool(UserInputObject*, Chain*, engine::Node*)> hang;
    // A tap at a design point, the move named as above.
    std::function<void(const engine::Vec2&, const std::string& move)> tap;
};

// The kinds of mistake the level allows now, in the order they are played.
std::vector<Mistake> mistakesAllowed(Hands& hands);

// Makes the mistake (and undoes it where a child can: a weight lifted off
// again); what was done, in words, or empty when it could not be made.
// `undone` gets the kinds of move the mistake made that did not stand (the
// level refused them, or the child took them back): moves still to be made.
std::string makeMistake(Mistake mistake, Hands& hands, std::vector<Move>* undone);

// After a loss: the way the player still sees to fill the gap ahead, in
// words (a loss then is a level ended that could still be won), or empty.
std::string wayStillOpen(Hands& hands);

} // namespace playthrough
