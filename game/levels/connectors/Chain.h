#pragma once

// Depends on: the level object base and the movable objects (what hangs on a
// chain); the physics world is only named here and used in the .cpp.
//
// The chains of a beam balance and their links, and the triangle marker a
// moving-triangle gap lets the child drag.

#include "engine/foundation/__Array.h"
#include "engine/math/Geometry.h"
#include "game/levels/objects/LevelObject.h"

#include <string>
#include <vector>

class UserInputObject;

// One physical link with its picture; it follows its body every frame.
class ChainLink : public LevelObject {
public:
    static ChainLink* create(GameBoard* board, const engine::Vec2& position, float density);
    // Half a tile wide and a tile high, in points.
    static engine::Size getLinkSize(GameBoard* board);

    void onEnter() override;
    void update(float dt) override;
    void activatePhysics() override;
    // Moves the objects hanging below as well, down to the first balloon.
    void setPositionAndRotation(const engine::Vec2& position, float angle) override;
    void setObjectVisible(bool visible) override;
    std::string getClassName() override { return "ChainLink"; }
    float getDensity() const { return _density; }

protected:
    ChainLink(GameBoard* board, const engine::Vec2& position, float density)
        : LevelObject(board, position), _density(density) {}
    template <class T, class... Args> friend T* createLevelObject(Args&&...);
    bool init() override;

private:
    // The objects hanging below the link: weights lead on, a balloon ends
    // the walk.
    std::vector<UserInputObject*> objectsBelow();

    float _density;
};

// The invisible owner of a chain hanging from a beam end: it builds the
// links, pins the top one to the beam and reports what hangs on it.
class Chain : public LevelObject {
public:
    static Chain* create(GameBoard* board, const engine::Vec2& position, LevelObject* connector, int linkCount,
                         int maxObjects, float linkDensity);
    ~Chain() override;

    virtual engine::__Array* getLinks() { return _links; }
    virtual void setLinks(engine::__Array* links);

    // Stores the beam and builds the links in its world.
    void attachToConnector(LevelObject* connector);
    float getLength() const { return _length; }
    b2Body* getFirstLinkBody();
    b2Body* getLastLinkBody();
    // The values hanging on the chain: down from the bottom link (a stack
    // is followed to its end), then the balloons on the top link.
    engine::__Array* getHangingValues();
    int getTotalHangingValue();
    std::vector<UserInputObject*> getHangingObjects();

    void activatePhysics() override;
    void setTouchEnabledCascading(bool enabled) override;
    void setPositionAndRotation(const engine::Vec2& position, float angle) override;
    // Room for one more object.
    bool canConsume(LevelObject* object) override;
    void setObjectVisible(bool visible) override;
    std::string getClassName() override { return "Chain"; }

    int getLinkCount() const { return _linkCount; }
    int getMaxObjects() const { return _maxObjects; }
    float getLinkDensity() const { return _linkDensity; }
    LevelObject* getConnector() const { return _connector; }

protected:
    Chain(GameBoard* board, const engine::Vec2& position, LevelObject* connector, int linkCount, int maxObjects,
          float linkDensity)
        : LevelObject(board, position), _linkCount(linkCount), _maxObjects(maxObjects), _connector(connector),
          _linkDensity(linkDensity) {}
    template <class T, class... Args> friend T* createLevelObject(Args&&...);
    bool init() override;

private:
    ChainLink* linkAt(ssize_t index);

    engine::__Array* _links = nullptr;
    int _linkCount;
    int _maxObjects;
    float _length = 0.0f;
    LevelObject* _connector;
    float _linkDensity;
};

// The marker picture of a kind, half a tile each way, hanging from its top
// middle; its touch area reaches well beyond the picture.
class Triangle : public LevelObject {
public:
    // Null for a kind other than 0 to 4 or a picture that cannot be loaded.
    static Triangle* create(GameBoard* board, int kind, bool hidden);

    virtual int& getFirstProperty() { return _firstProperty; }
    virtual void setFirstProperty(int value) { _firstProperty = value; }
    virtual int& getSecondProperty() { return _secondProperty; }
    virtual void setSecondProperty(int value) { _secondProperty = value; }

    void onEnter() override;
    void onExit() override;
    engine::Rect getTouchRect(engine::Node* target) override;
    std::string getClassName() override { return "Triangle"; }
    int getKind() const { return _kind; }

protected:
    Triangle(GameBoard* board, int kind) : LevelObject(board), _kind(kind) {}
    template <class T, class... Args> friend T* createLevelObject(Args&&...);
    bool init() override;

private:
    int _kind;
    int _firstProperty = 0;
    int _secondProperty = 0;
};
