#pragma once

// Depends on: the connector base. The least forms of the gap kinds besides
// the simple one, as the connector builder makes them: what they are given,
// their posts, their connector type. Their puzzles come with the fire, the
// friendly-numbers and the balance levels.

#include "engine/foundation/__Array.h"
#include "game/levels/BeamBalanceConnector.h"
#include "game/levels/Chain.h"
#include "game/levels/Connectors.h"
#include "game/levels/MovingTriangleConnector.h"

#include <string>

// One fire of one intensity over a gap.
class FireConnector : public Connector {
public:
    static FireConnector* create(GameBoard* board, const engine::Vec2& leftPost, const engine::Vec2& rightPost,
                                 int intensity);
    virtual int getIntensity() { return _intensity; }
    virtual int getInitialIntensity() { return _initialIntensity; }
    std::string getClassName() override { return "FireConnector"; }

protected:
    FireConnector(GameBoard* board, const engine::Vec2& leftPost, const engine::Vec2& rightPost, int intensity);
    template <class T, class... Args> friend T* createLevelObject(Args&&...);

    int _intensity;
    int _igniteCount = 0;
    int _initialIntensity;
};

// Several fires side by side: intensities as texts of whole numbers.
class MultipleFireConnector : public FireConnector {
public:
    static MultipleFireConnector* create(GameBoard* board, const engine::Vec2& leftPost,
                                         const engine::Vec2& rightPost, engine::__Array* intensities);
    ~MultipleFireConnector() override;
    virtual engine::__Array* getIntensities() { return _intensities; }
    virtual void setIntensities(engine::__Array* intensities);
    std::string getClassName() override { return "MultipleFireConnector"; }

protected:
    MultipleFireConnector(GameBoard* board, const engine::Vec2& leftPost, const engine::Vec2& rightPost)
        : FireConnector(board, leftPost, rightPost, 0) {}
    template <class T, class... Args> friend T* createLevelObject(Args&&...);

private:
    engine::__Array* _intensities = nullptr;
};

// Holds one fire of a swaying group, with its own speed.
class MovingConnectorHolder : public engine::Ref {
public:
    static MovingConnectorHolder* create();
    ~MovingConnectorHolder() override;
    virtual Connector* getConnector() { return _connector; }
    virtual void setConnector(Connector* connector);
    virtual float getSpeed() { return _speed; }
    virtual void setSpeed(float speed) { _speed = speed; }

protected:
    MovingConnectorHolder() = default;

private:
    Connector* _connector = nullptr;
    float _speed = 1.5f;
};

// A group of fires, each in a holder; no body and no connector type of its
// own. It puts its fires into the level with itself.
class HorizontalMovingFireConnector : public Connector {
public:
    static HorizontalMovingFireConnector* create(GameBoard* board, const engine::Vec2& leftPost,
                                                 const engine::Vec2& rightPost, engine::__Array* fires);
    ~HorizontalMovingFireConnector() override;
    virtual engine::__Array* getHolders() { return _holders; }
    virtual void setHolders(engine::__Array* holders);
    void addToLevel(engine::Node* level) override;
    void activatePhysics() override;
    std::string getClassName() override { return "HorizontalMovingFireConnector"; }

protected:
    HorizontalMovingFireConnector(GameBoard* board, const engine::Vec2& leftPost, const engine::Vec2& rightPost)
        : Connector(board, (leftPost + rightPost) / 2.0f, leftPost, rightPost) {}
    template <class T, class... Args> friend T* createLevelObject(Args&&...);

private:
    double _elapsedTime = 0.0;
    engine::__Array* _holders = nullptr;
};

