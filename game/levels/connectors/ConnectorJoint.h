#pragma once

// Depends on: the level object base and the beam balance (whose chain an
// object hangs from); the physics world and the drawing node are only named
// here and used in the .cpp.
//
// The joints that hang a weight or balloon from a beam balance's chain; for
// a balloon it also draws the string to what holds it, anew every frame,
// and leaves once the balloon is lifted off.
//
// A balloon's string is at most 1.2 times its chain's length, and no longer
// than leaves the balloon under the ceiling (the window's top) with its end
// of the beam turned as high as the beam turns. So held it floats at its
// string's full length whichever way the beam turns, its whole lift on the
// beam; one held down by the ceiling instead would leave its string slack
// and its side of the beam heavier than its numbers say (the ceiling lets
// hung objects through, so it never does), and one on a string of the full
// length floats above a phone's window, out of sight and out of reach.
// The length is set once, when the balloon is hung: a rope whose length
// changed as the beam turned would lose, at each change, the pull the
// solver carries from step to step, and a heavy balloon would then tear
// the light links of its chain apart. Where the raised end stands too high
// for the balloon to fit under the ceiling even on the shortest string, it
// floats just above the end.
//
// A balloon floats upright beside its end of the beam, its edge toward the
// middle over its knot on the chain's top link: one floating over the knot
// would reach over the beam by half its width, and further as its end goes
// down, over where that side's sum is written; beside the end it stays
// clear of the beam however the beam turns.

#include "game/levels/objects/LevelObject.h"

#include <string>

class b2Body;
class b2Joint;
struct b2Vec2;
class BeamBalanceConnector;
class Connector;
class UserInputObject;

namespace engine {
class DrawNode;
}

class UserInputObjectConnectorJoint : public LevelObject {
public:
    static UserInputObjectConnectorJoint* create(GameBoard* board, Connector* connector, LevelObject* object);
    ~UserInputObjectConnectorJoint() override;

    // False when the connector is no beam balance or nothing can hang.
    bool build(Connector* connector, LevelObject* object);
    void onEnter() override;
    void update(float dt) override;
    std::string getClassName() override { return "UserInputObjectConnectorJoint"; }

    b2Joint* getRopeJoint() const { return _ropeJoint; }
    engine::DrawNode* getStringNode() const { return _stringNode; }

    static constexpr int kStringTag = 39392;

protected:
    explicit UserInputObjectConnectorJoint(GameBoard* board) : LevelObject(board) {}
    template <class T, class... Args> friend T* createLevelObject(Args&&...);
    bool init() override;

private:
    void dropString();
    // Each loose piece the hung balloon overlaps (their contact is let
    // through, so that it never holds the balloon down) slides sideways,
    // away from the balloon, until both show whole.
    void moveLooseAside(b2Body* balloon);
    // The string's length, up to `longest`, that leaves the balloon under
    // the ceiling with its end of the beam at its highest; `tied` is where
    // the string is tied on the chain's top link (`anchor`), in its frame,
    // and `knot` where on the balloon, in the balloon's.
    static float ropeUnderCeiling(BeamBalanceConnector* balance, b2Body* anchor, const b2Vec2& tied,
                                  UserInputObject* balloon, const b2Vec2& knot, float longest);

    engine::DrawNode* _stringNode = nullptr;
    b2Joint* _ropeJoint = nullptr;
    b2Body* _anchor = nullptr;
    LevelObject* _object = nullptr;
};
