#pragma once

// Depends on: the connector base. The least forms of the gap kinds besides
// the simple one, as the connector builder makes them: what they are given,
// their posts, their connector type. Their puzzles come with the fire, the
// friendly-numbers and the balance levels.

#include "engine/foundation/__Array.h"
#include "game/levels/Connectors.h"
#include "game/levels/FireConnectors.h"

#include <string>

// The friendly-numbers gap: a total split by a triangle.
class MovingTriangleConnector : public Connector {
public:
    static MovingTriangleConnector* create(GameBoard* board, const engine::Vec2& leftPost,
                                           const engine::Vec2& rightPost, int leftDistance, int distance);
    int getTotalValue() const { return _totalValue; }
    int getStartLeftValue() const { return _startLeftValue; }
    std::string getSnapNotificationName() override { return "snapped_to_moving_triangle_connector"; }
    std::string getClassName() override { return "MovingTriangleConnector"; }

protected:
    MovingTriangleConnector(GameBoard* board, const engine::Vec2& leftPost, const engine::Vec2& rightPost,
                            int leftDistance, int distance);
    template <class T, class... Args> friend T* createLevelObject(Args&&...);

private:
    int _totalValue;
    int _startLeftValue;
};

// The balance beam: weight lists (arrays of object texts) and its chains.
class BeamBalanceConnector : public Connector {
public:
    static BeamBalanceConnector* create(GameBoard* board, const engine::Vec2& leftPost,
                                        const engine::Vec2& rightPost, engine::__Array* weights,
                                        engine::__Array* chains);
    ~BeamBalanceConnector() override;
    virtual engine::__Array* getWeights() { return _weights; }
    virtual void setWeights(engine::__Array* weights);
    virtual engine::__Array* getChains() { return _chains; }
    virtual void setChains(engine::__Array* chains);
    bool acceptsObject(UserInputObject*) override { return true; }
    std::string getSnapNotificationName() override { return "snapped_to_beam_balance_connector"; }
    std::string getDisconnectNotificationName() override { return "disconnected_from_beam_balance_connector"; }
    std::string getClassName() override { return "BeamBalanceConnector"; }

    void setQuestion(const std::string& question, int answer) {
        _question = question;
        _answer = answer;
    }
    void setPrompt(const std::string& prompt) { _prompt = prompt; }
    const std::string& getQuestion() const { return _question; }
    int getAnswer() const { return _answer; }
    const std::string& getPrompt() const { return _prompt; }

protected:
    BeamBalanceConnector(GameBoard* board, const engine::Vec2& leftPost, const engine::Vec2& rightPost);
    template <class T, class... Args> friend T* createLevelObject(Args&&...);

private:
    std::string _question;
    std::string _prompt;
    int _answer = 0;
    engine::__Array* _weights = nullptr;
    engine::__Array* _chains = nullptr;
};

// The invisible owner of a chain hanging from a beam end.
class Chain : public LevelObject {
public:
    static Chain* create(GameBoard* board, const engine::Vec2& position, LevelObject* connector, int linkCount,
                         int maxObjects, float linkDensity);
    int getLinkCount() const { return _linkCount; }
    int getMaxObjects() const { return _maxObjects; }
    float getLinkDensity() const { return _linkDensity; }
    LevelObject* getConnector() const { return _connector; }
    std::string getClassName() override { return "Chain"; }

protected:
    Chain(GameBoard* board, const engine::Vec2& position, LevelObject* connector, int linkCount, int maxObjects,
          float linkDensity)
        : LevelObject(board, position), _linkCount(linkCount), _maxObjects(maxObjects), _connector(connector),
          _linkDensity(linkDensity) {}
    template <class T, class... Args> friend T* createLevelObject(Args&&...);
    bool init() override;

private:
    int _linkCount;
    int _maxObjects;
    LevelObject* _connector;
    float _linkDensity;
};
