#pragma once

// Depends on: the connector base, the triangle marker and the characters
// (the bats carrying the two parts).
//
// The friendly-numbers gap: a total split by a triangle the child drags in
// whole units until one part is a multiple of ten; each part then takes a
// block of exactly its value. A bat carries the moved amount across.

#include "engine/math/Vec2.h"
#include "game/levels/connectors/Chain.h"
#include "game/levels/objects/Connectors.h"

#include <mutex>
#include <string>
#include <vector>

class MovingTriangleConnector : public Connector {
public:
    static MovingTriangleConnector* create(GameBoard* board, const engine::Vec2& leftPost,
                                           const engine::Vec2& rightPost, int leftDistance, int distance);
    ~MovingTriangleConnector() override;

    virtual Triangle* getTriangle() { return _triangle; }
    virtual void setTriangle(Triangle* triangle);
    virtual void disableTouch();

    using engine::Sprite::setPosition;
    void setPosition(const engine::Vec2& position) override;
    bool onTouchBegan(engine::Touch* touch, engine::Event* event) override;
    void onTouchMoved(engine::Touch* touch, engine::Event* event) override;
    void onTouchEnded(engine::Touch* touch, engine::Event* event) override;
    bool canConsume(LevelObject* object) override;
    void setOccupied(bool occupied) override;
    bool acceptsObject(UserInputObject* object) override;
    bool hasAcceptableObject(const std::vector<UserInputObject*>& objects) override;
    engine::Vec2 getSnapPosition(LevelObject* object) override;
    std::string getSnapNotificationName() override { return "snapped_to_moving_triangle_connector"; }
    void lock() override;
    bool requiresJoining() override;
    bool requiresSlicing() override;
    bool canBeCompletedWith(const bridgeplan::BridgeStock& stock) override;
    void showLightning(LevelObject* rejected) override;
    // Until a part takes its block (or the lock screen locks it), the child
    // may slide the split, and each part's bat with it.
    bool numbersTravelAlongTheGap() const override;
    std::string getClassName() override { return "MovingTriangleConnector"; }

    // Redraws the bars for the triangle at p; when animated a bat carries
    // the moved amount from the shrinking part to the growing one.
    void renderPath(const engine::Vec2& p, bool animated, bool movedLeft = false, int moved = 0);
    // Whole units from the left post to the triangle (halves away from 0).
    int getLeftValue();
    int getRightValue() { return _totalValue - getLeftValue(); }
    engine::Vec2 pointAlongGap(float fraction) const;
    engine::Vec2 pointOnGapLine(float x) const;
    engine::Node* addValueBat(engine::Node* bar, int value, int tag);
    void playFriendlyHint();

    int getTotalValue() const { return _totalValue; }
    int getStartLeftValue() const { return _startLeftValue; }
    int getShownLeftValue() const { return _shownLeftValue; }
    int getShownRightValue() const { return _shownRightValue; }
    int getHintCounter() const { return _hintCounter; }
    float getUnitLength() const { return _unitLength; }
    bool isLeftFilled() const { return _leftFilled; }
    bool isRightFilled() const { return _rightFilled; }
    // The triangle in the connector's parent (the level).
    engine::Vec2 getTriangleLevelPosition() const;

    static constexpr int kLeftBarTag = 345;
    static constexpr int kRightBarTag = 346;
    static constexpr int kLeftBatTag = 347;
    static constexpr int kRightBatTag = 348;
    static constexpr float kJumpSeconds = 0.7f;
    // Kept word for word: the tips follow the triangle by it.
    static constexpr const char* kTriangleMoved = "triangle_moved";

protected:
    MovingTriangleConnector(GameBoard* board, const engine::Vec2& leftPost, const engine::Vec2& rightPost,
                            int leftDistance, int distance);
    template <class T, class... Args> friend T* createLevelObject(Args&&...);
    bool init() override;

private:
    engine::Node* addBar(const char* picture, const engine::Vec2& from, const engine::Vec2& to, int tag);
    void onJumpLanded(engine::Node* flyingBat, bool movedLeft, int moved);
    void speak(const std::vector<std::string>& keys);

    float _unitLength = 0.0f;
    bool _leftFilled = false;
    bool _rightFilled = false;
    int _totalValue;
    int _shownLeftValue;
    int _shownRightValue;
    int _hintCounter = 0;
    int _startLeftValue;
    int _startRightValue;
    bool _explained = false;
    std::mutex _guard;
    engine::Vec2 _lastTrianglePoint;
    Triangle* _triangle = nullptr;
};
