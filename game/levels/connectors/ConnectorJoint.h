#pragma once

// Depends on: the level object base and the beam balance (whose chain an
// object hangs from); the physics world and the drawing node are only named
// here and used in the .cpp.
//
// The joints that hang a weight or balloon from a beam balance's chain; for
// a balloon it also draws the string to what holds it, anew every frame,
// and leaves once the balloon is lifted off.

#include "game/levels/objects/LevelObject.h"

#include <string>

class b2Joint;
class Connector;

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

    engine::DrawNode* _stringNode = nullptr;
    b2Joint* _ropeJoint = nullptr;
    b2Body* _anchor = nullptr;
    LevelObject* _object = nullptr;
};
