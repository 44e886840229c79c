#pragma once

// Depends on: the tip base, the level's moving-triangle connectors.
//
// The friendly-numbers tip: a hand and an outline of the triangle glide to
// where the left number would be 10, with two voice lines; the tip ends
// three seconds after the child last moved a triangle to a split where one
// side is a multiple of ten, and locks that triangle there.
//
// The outline looks like the triangle, and a child drags it as if it were
// one: a drag that starts on it moves the triangle, as a drag on the
// triangle does, for as long as the outline shows.

#include "game/tips/Tip.h"

class MovingTriangleConnector;

class DragTriangleTip : public Tip {
public:
    DragTriangleTip() = default;
    ~DragTriangleTip() override;

    float getHintDelay() const override { return 3.0f; }
    void start() override;
    void cleanUp() override;
    void snappedToSimpleConnector(engine::Ref* sender);

    static constexpr int kMaskZ = 41;
    static constexpr int kConnectorZ = 42;
    static constexpr int kGestureZ = 43;
    static constexpr int kOutlineTag = 21;
    static constexpr float kCheckDelay = 3.0f;
    static constexpr float kPauseAfterHint = 8.0f;
    // Kept word for word: the connector posts it while its triangle moves.
    static constexpr const char* kTriangleMoved = "triangle_moved";

private:
    void firstStep();
    void show();
    void friendlyCheck(MovingTriangleConnector* connector);
    void stopPendingCheck();
    // A drag that starts on the outline moves the connector's triangle.
    static void passDragsToTriangle(engine::Node* outline, MovingTriangleConnector* connector);

    MovingTriangleConnector* _connector = nullptr;
    engine::Action* _pendingCheck = nullptr;
    // The connector running the pending check (retained with it).
    MovingTriangleConnector* _checkedConnector = nullptr;
};
